// The K80 status decoder over any datagram a receiver could send.
#include "FuzzInput.h"
#include "receiver/Receiver.h"
#include "receiver/families/KY80StatusDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::vector<uint8_t> packet = receivedDatagram(input.rest(), STATUS_PACKET_SIZE);
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        (void)decodeKY80IdentityValue(id, packet.data());
        (void)decodeKY80StatusValue(id, packet.data());
    }
    return 0;
}
