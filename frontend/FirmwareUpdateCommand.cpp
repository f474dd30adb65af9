/*
 * Runs a firmware update on the command's receiver and then shows its device information whatever
 * the transfer's outcome. Before that, it gives the rebooting receiver up to six status polls to
 * answer.
 */
#include "frontend/FirmwareUpdateCommand.h"

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "frontend/FirmwareDownload.h"
#include "frontend/ShowCommands.h"
#include "receiver/Receiver.h"
#include "receiver/RegularFile.h"

namespace {

// A rebooting receiver takes a while to report again; each wait is one
// status poll.
constexpr int STATUS_WAITS_AFTER_UPDATE = 6;

} // namespace

int updateFirmwareFromFile(const char* path)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr || !requireParameter(receiver, NETWORK_CODE_DOWNLOAD)) {
        return -1;
    }
    RegularFile file;
    if (path == nullptr || file.open(path) != RegularFile::Opened::Yes) {
        commandPrintf("\nInvalid code file provided for firmware update.\n");
        return -1;
    }
    // The file is opened only to check that it opens, then closed so updateFirmware can open it
    // itself.
    file.close();
    const int result = updateFirmware(path, receiver->getValue(RECEIVER_IP, 0)->toString());

    for (int wait = 0; wait < STATUS_WAITS_AFTER_UPDATE; ++wait) {
        if (receiver->waitForStatus()) {
            break;
        }
    }
    receiver->decodeStatus();
    showDeviceInfo();
    return result < 0 ? -1 : 0;
}
