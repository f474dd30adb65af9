// The K40Z status decoder over any datagram a receiver could send, for each
// signal-strength scale a model can pick.
#include "FuzzInput.h"
#include "receiver/Receiver.h"
#include "receiver/families/K40ZStatusDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const int deviceType = input.u8();
    const std::vector<uint8_t> packet = receivedDatagram(input.rest(), STATUS_PACKET_SIZE);
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        (void)decodeK40ZIdentityValue(id, packet.data());
        (void)decodeK40ZStatusValue(id, packet.data(), 0, deviceType);
    }
    for (int index = 1; index < 16; ++index)
        (void)decodeK40ZStatusValue(CA_PROGRAM_STATUS, packet.data(), index, deviceType);
    return 0;
}
