// The paths that exist only with a socket: asking one address for its status,
// listening for broadcasts on the status ports, connecting (status wait or
// poll), the liveness check and the list reads through the command sockets,
// and the firmware download's replies. The datagrams that come back are the
// input (see FakeUdpSocket.h); nothing is sent anywhere.
//
// Input: a scenario byte, then the datagrams (see readNetworkScript).
#include <list>
#include <memory>

#include "FakeUdpSocket.h"
#include "FuzzInput.h"
#include "ReceiverWalk.h"
#include "frontend/CommandConsole.h"
#include "frontend/FirmwareDownload.h"
#include "receiver/ReceiverSearch.h"

namespace {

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
    setNetworkScript(readNetworkScript(input));

    ReceiverSearch search;
    switch (scenario % 3) {
    case 0: {
        std::unique_ptr<Receiver> receiver(search.queryReceiver(SCRIPTED_RECEIVER_ADDRESS, 1, 2));
        if (receiver)
            useConnectedReceiver(*receiver);
        break;
    }
    case 1: {
        std::list<Receiver*> found;
        (void)search.searchLocalSubnet(found);
        for (Receiver* receiver : found) {
            useConnectedReceiver(*receiver);
            delete receiver;
        }
        break;
    }
    case 2: {
        // Three blocks of code and an odd byte.
        std::vector<uint8_t> code(2 * DOWNLOAD_BLOCK_CODE_BYTES + 1, 0x5A);
        MemoryFile file(code.data(), code.size());
        (void)updateFirmware(file.path(), SCRIPTED_RECEIVER_ADDRESS);
        closeUdpSocket();
        break;
    }
    }
    return 0;
}
