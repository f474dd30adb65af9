// Discovery and the factory: a status datagram names a model, the factory
// makes it, and a later datagram is accepted or refused as that receiver's
// own and decoded into its values.
//
// Input: u16 length of the first datagram, the first datagram, the second.
#include <memory>

#include "FuzzInput.h"
#include "ReceiverWalk.h"
#include "receiver/ReceiverFactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const size_t firstLength = input.u16();
    const std::vector<uint8_t> first = receivedDatagram(input.take(firstLength), STATUS_PACKET_SIZE);
    const std::vector<uint8_t> second = receivedDatagram(input.rest(), STATUS_PACKET_SIZE);

    ReceiverFactory factory;
    (void)factory.macAddressFromReply(first.data());
    const bool broadcast = (first[0] & 1) != 0;
    std::unique_ptr<Receiver> receiver(
        factory.createReceiver(first.data(), "127.0.0.2", broadcast ? ReceiverFactory::allowedStatusPorts[0] : 0));
    if (!receiver)
        return 0;
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        (void)receiver->decodeIdentityValue(id, second.data());
    if (receiver->acceptStatusPacket("127.0.0.2", second.data()))
        receiver->decodeStatus();
    walkReceiverValues(*receiver);
    return 0;
}
