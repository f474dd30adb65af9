// The receivers that keep their tables themselves: the K40N (its PID list)
// and the two video receivers (forwarding table, program table, the service
// list walked section by section). The target answers the status request
// itself, so that the model is the one the selector byte names; every
// datagram after that is the input, through the real transport over the
// scripted socket of FakeUdpSocket.h.
//
// Input: a model byte, then the datagrams (see readNetworkScript).
#include <arpa/inet.h>

#include <memory>

#include "FakeUdpSocket.h"
#include "FuzzInput.h"
#include "ReceiverWalk.h"
#include "receiver/ReceiverSearch.h"

namespace {

struct StandaloneModel {
    uint8_t modelByte;
    size_t statusLength;
};

// K40N, K60T, K60W: the byte at 32 and the length of their status reply.
const StandaloneModel kModels[] = {{0x55, 180}, {0x80, 136}, {0x82, 136}};

const uint8_t kMac[6] = {0x02, 0x14, 0x37, 0x00, 0x00, 0x42};

ScriptedDatagram statusReply(const StandaloneModel& model)
{
    ScriptedDatagram reply;
    ::inet_pton(AF_INET, SCRIPTED_RECEIVER_ADDRESS, &reply.from);
    reply.fromPort = 8209;
    reply.bytes.assign(model.statusLength, 0);
    reply.bytes[32] = model.modelByte;
    std::copy(kMac, kMac + sizeof kMac, reply.bytes.begin() + 34);
    return reply;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const StandaloneModel& model = kModels[input.u8() % (sizeof kModels / sizeof kModels[0])];
    std::vector<ScriptedDatagram> script{statusReply(model)};
    for (ScriptedDatagram& datagram : readNetworkScript(input))
        script.push_back(std::move(datagram));
    setNetworkScript(std::move(script));

    ReceiverSearch search;
    std::unique_ptr<Receiver> receiver(search.queryReceiver(SCRIPTED_RECEIVER_ADDRESS, 1, 2));
    // The factory makes every model of the table from its own reply.
    if (!receiver)
        __builtin_trap();
    useConnectedReceiver(*receiver);
    return 0;
}
