// The configuration reader over any file an operator could load, into each
// kind of receiver; then what was staged is read back, written out again as
// a configuration and as the XML documents, and that file loaded once more.
//
// Input: a model byte, then the file.
#include <memory>

#include "FuzzInput.h"
#include "ReceiverWalk.h"
#include "receiver/ReceiverFactory.h"

namespace {

// Codes the factory knows, the list-rich models first.
const uint8_t kModels[] = {'s', 'x', 't', 'u', 'q', 'p', 0x90, 'r', 'w', '4', 'f', 'j', 'h', 'i', 'k', 'l', 'g'};

std::unique_ptr<Receiver> receiverOf(uint8_t model)
{
    std::vector<uint8_t> packet(STATUS_PACKET_SIZE, 0);
    packet[32] = model;
    const uint8_t mac[6] = {0x02, 0x14, 0x37, 0x01, 0x02, 0x03};
    // Each family keeps the MAC in one of these places.
    for (size_t at : {4, 34, 48})
        std::copy(mac, mac + 6, packet.begin() + static_cast<long>(at));
    return std::unique_ptr<Receiver>(ReceiverFactory().createReceiver(packet.data(), "127.0.0.2", 0));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t selector = input.u8();
    std::unique_ptr<Receiver> receiver = receiverOf(kModels[(selector >> 1) % sizeof kModels]);
    if (!receiver)
        return 0;
    receiver->allocateListStorage();
    const std::vector<uint8_t> text = input.rest();
    MemoryFile file(text.data(), text.size());
    (void)receiver->loadConfiguration(file.path(), (selector & 1) != 0);
    walkReceiverValues(*receiver);
    (void)receiver->printConfigurationXml(discardedOutput());
    (void)receiver->printStatusXml(discardedOutput());

    MemoryFile saved(nullptr, 0);
    if (receiver->saveConfiguration(saved.path()) == 0)
        (void)receiver->loadConfiguration(saved.path(), (selector & 1) != 0);
    return 0;
}
