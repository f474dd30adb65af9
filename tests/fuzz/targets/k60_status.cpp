// The K60 status decoder over any datagram a receiver could send.
#include "FuzzInput.h"
#include "receiver/Receiver.h"
#include "receiver/families/K60StatusDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    // The input is zero-padded or cut to STATUS_PACKET_SIZE, so the decoders always read a
    // full-size datagram.
    const std::vector<uint8_t> packet = receivedDatagram(input.rest(), STATUS_PACKET_SIZE);
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        (void)decodeK60IdentityValue(id, packet.data());
        (void)decodeK60StatusValue(id, packet.data(), 0);
    }
    // Index 0 of CA_PROGRAM_STATUS was decoded in the loop above; this covers the remaining
    // indexes up to kCaProgramStatusCount - 1.
    for (int index = 1; index < K60Status::kCaProgramStatusCount; ++index)
        (void)decodeK60StatusValue(CA_PROGRAM_STATUS, packet.data(), index);
    (void)k60CodeRate(packet[K60Status::kCodeRate]);
    return 0;
}
