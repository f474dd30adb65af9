// The K40N status decoder over any datagram a receiver could send, and the
// receiver object built from such a reply, read back as the show commands
// would.
#include "FuzzInput.h"
#include "ReceiverWalk.h"
#include "receiver/Receiver.h"
#include "receiver/standalone/K40N.h"
#include "receiver/standalone/K40NStatusDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const std::vector<uint8_t> packet = receivedDatagram(input.rest(), STATUS_PACKET_SIZE);
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        (void)decodeK40NIdentityValue(id, packet.data());
        (void)decodeK40NStatusValue(id, packet.data());
    }
    K40N receiver(packet.data());
    walkReceiverValues(receiver);
    return 0;
}
