// The paths that exist only with a socket: asking one address for its status,
// listening for broadcasts on the status ports, connecting (status wait or
// poll), the liveness check and the list reads through the command sockets,
// and the firmware download's replies. The datagrams that come back are the
// input (see FakeUdpSocket.h); nothing is sent anywhere.
//
// Input: a scenario byte, then datagrams, each a sender byte (bit 0: a
// stranger's address, the rest picks the sending port), a u16 length and
// the bytes.
#include <arpa/inet.h>

#include <list>
#include <memory>

#include "FakeUdpSocket.h"
#include "FuzzInput.h"
#include "ReceiverWalk.h"
#include "frontend/CommandConsole.h"
#include "frontend/FirmwareDownload.h"
#include "receiver/ReceiverSearch.h"

namespace {

const char kReceiverAddress[] = "127.0.0.2";
const char kStrangerAddress[] = "127.0.0.3";
// The ports replies come from: the status request port, the firmware
// download's four, a status port and one nobody uses.
const uint16_t kSendingPorts[] = {8209, 6493, 6490, 6486, 6488, 6516, 1};

std::vector<ScriptedDatagram> readScript(FuzzInput& input)
{
    std::vector<ScriptedDatagram> script;
    while (input.remaining() > 0) {
        const uint8_t sender = input.u8();
        const size_t length = input.u16();
        ScriptedDatagram datagram;
        ::inet_pton(AF_INET, (sender & 1) ? kStrangerAddress : kReceiverAddress, &datagram.from);
        datagram.fromPort = kSendingPorts[(sender >> 1) % (sizeof kSendingPorts / sizeof kSendingPorts[0])];
        datagram.bytes = input.take(length);
        script.push_back(datagram);
    }
    return script;
}

void useReceiver(Receiver& receiver)
{
    int error = 0;
    if (!receiver.connect(1, &error, false))
        return;
    (void)receiver.isResponding(1);
    (void)receiver.readLists();
    (void)receiver.checkPassword("password");
    (void)receiver.decodeStatus();
    walkReceiverValues(receiver);
    receiver.disconnect();
}

void discardOutput(const char*, std::size_t) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setCommandOutputSink(discardOutput);
    setFirmwareStartDelay(0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const uint8_t scenario = input.u8();
    setNetworkScript(readScript(input));

    ReceiverSearch search;
    switch (scenario % 3) {
    case 0: {
        std::unique_ptr<Receiver> receiver(search.queryReceiver(kReceiverAddress, 1, 2));
        if (receiver)
            useReceiver(*receiver);
        break;
    }
    case 1: {
        std::list<Receiver*> found;
        (void)search.searchLocalSubnet(found);
        for (Receiver* receiver : found) {
            useReceiver(*receiver);
            delete receiver;
        }
        break;
    }
    case 2: {
        // Three blocks of code and an odd byte.
        std::vector<uint8_t> code(2 * DOWNLOAD_BLOCK_CODE_BYTES + 1, 0x5A);
        MemoryFile file(code.data(), code.size());
        (void)updateFirmware(file.path(), kReceiverAddress);
        closeUdpSocket();
        break;
    }
    }
    return 0;
}
