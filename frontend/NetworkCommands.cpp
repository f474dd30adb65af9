/*
 * The network configuration commands and the LAN settings display for the current receiver. Each
 * command gets its receiver through receiverForCommand, checks its input and writes the change
 * through stageAndCommit. Most refresh the receiver's status around the change so the values kept
 * locally match the receiver. The two status-port commands share one routine driven by a small
 * table of parameter id and messages, and accept only the ports a ReceiverSearch lists.
 */
#include "frontend/NetworkCommands.h"

#include <string>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "frontend/LoginState.h"
#include "receiver/Receiver.h"
#include "receiver/ReceiverSearch.h"

namespace {

std::string currentText(Receiver* receiver, int id)
{
    return receiver->getValue(id, 0)->toString();
}

bool isAllowedStatusPort(int port)
{
    // A ReceiverSearch is built only to read its list of allowed status ports.
    ReceiverSearch ports;
    for (int i = 0; i < ports.statusPortCount(); ++i) {
        if (port == ports.statusPort(i)) {
            return true;
        }
    }
    return false;
}

void printAllowedStatusPorts()
{
    ReceiverSearch ports;
    commandPrintf("\nInvalid port specified.  Must be one of:\n\t");
    for (int i = 0; i < ports.statusPortCount(); ++i) {
        commandPrintf("%d ", ports.statusPort(i));
    }
    commandPrintf("\n");
}

// Pairs a status-port parameter with its messages so both port commands share setStatusPort.
struct StatusPortCommand {
    int id;
    const char* successText;
    const char* failureText;
};

const StatusPortCommand broadcastStatusPort = {BROADCAST_STATUS_PORT, "\nBroadcast status port set.\n",
                                               "\nBroadcast status port configuration failed.\n"};
const StatusPortCommand unicastStatusPort = {UNICAST_STATUS_PORT, "\nUnicast status port set.\n",
                                             "\nUnicast status port configuration failed.\n"};

int setStatusPort(const StatusPortCommand& command, int port)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    // Status is refreshed before the port is checked and again after the commit, so the values
    // kept locally stay current around the change.
    refreshStatus(receiver);
    // A port outside the list never reaches stageAndCommit.
    if (!isAllowedStatusPort(port)) {
        printAllowedStatusPorts();
        return -1;
    }
    if (!stageAndCommit(receiver, {{command.id, std::to_string(port)}})) {
        commandPrintf("%s", command.failureText);
        return -1;
    }
    refreshStatus(receiver);
    commandPrintf("%s", command.successText);
    return 0;
}

} // namespace

int setReceiverIpAddress(const char* address, const char* mask)
{
    // The login is checked first, so a logged-out call fails before any address is validated.
    if (requireLogin() == nullptr) {
        return -1;
    }
    if (!isValidHostAddress(address) || !isValidNetmask(mask)) {
        commandPrintf("Invalid receiver IP address or net mask specified.\n");
        return -1;
    }
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    refreshStatus(receiver);
    // Address and mask go to the receiver in one stageAndCommit call.
    if (stageAndCommit(receiver, {{RECEIVER_IP, address}, {SUBNET_MASK, mask}})) {
        commandPrintf("\nIP address configuration OK \n");
        // The receiver answers only at its new address now; the prompt keeps
        // showing the old one until the next login.
        endCurrentLogin();
    } else {
        commandPrintf("\nIP address configuration failed.\a \n");
    }
    // Answers 0 even when the configuration failed; only a missing login, bad input or no receiver
    // give -1.
    return 0;
}

int setDefaultGateway(const char* address)
{
    if (requireLogin() == nullptr) {
        return -1;
    }
    if (!isValidHostAddress(address)) {
        commandPrintf("Invalid gateway IP address specified.\n");
        return -1;
    }
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    if (!stageAndCommit(receiver, {{DEFAULT_GATEWAY_IP, address}})) {
        commandPrintf("\nDefault gateway configuration failed.\n");
        return -1;
    }
    commandPrintf("\nDefault gateway configuration OK \a \n");
    // Status is refreshed only after a successful commit.
    refreshStatus(receiver);
    return 0;
}

int setIgmp(const char* word)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    static const char* const words[] = {"on", "off"};
    // words, values and successTexts are indexed by the same choice, so their orders must match:
    // "on" gives oneText and the ON text.
    static const char* const values[] = {oneText, zeroText};
    static const char* const successTexts[] = {"\nIGMP ON. \a \n", "\nIGMP OFF. \a \n"};
    const int choice = firstMatchingKeyword(word, words, 2);
    // A word matching neither keyword gives choice -1 and fails before any commit.
    if (choice < 0 || !stageAndCommit(receiver, {{IGMP_ENABLE, values[choice]}})) {
        commandPrintf("\nIGMP configuration failed.\n");
        return -1;
    }
    commandPrintf("%s", successTexts[choice]);
    refreshStatus(receiver);
    return 0;
}

int showLanSettings()
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    // Status is refreshed first so every line shows the receiver's current values.
    refreshStatus(receiver);
    commandPrintf("\n\tNetwork Interface Settings:\n");
    commandPrintf("\n\tReceiver MAC Address:\t\t%s", currentText(receiver, RECEIVER_MAC).c_str());
    commandPrintf("\n\tReceiver IP:\t\t\t%s", currentText(receiver, RECEIVER_IP).c_str());
    commandPrintf("\n\tReceiver Subnet Mask:\t\t%s", currentText(receiver, SUBNET_MASK).c_str());
    commandPrintf("\n\tDefault Gateway IP address:\t%s", currentText(receiver, DEFAULT_GATEWAY_IP).c_str());
    commandPrintf("\n\tUnicast Status Destination:\t%s:%s", currentText(receiver, UNICAST_STATUS_IP).c_str(),
                  currentText(receiver, UNICAST_STATUS_PORT).c_str());
    commandPrintf("\n\tBroadcast Status Port:\t\t%s", currentText(receiver, BROADCAST_STATUS_PORT).c_str());
    // IGMP shows as ON or OFF from the value's truth, not its text.
    commandPrintf("\n\tIGMP:\t\t\t\t%s", receiver->getValue(IGMP_ENABLE, 0)->toBool() ? "ON " : "OFF ");
    commandPrintf("\n\n\tEthernet Packets out since boot: %s",
                  currentText(receiver, TOTAL_ETHERNET_PACKETS_OUT).c_str());
    return 0;
}

int setBroadcastStatusPort(int port)
{
    return setStatusPort(broadcastStatusPort, port);
}

int setUnicastStatusPort(int port)
{
    return setStatusPort(unicastStatusPort, port);
}

int setUnicastStatusAddress(const char* address)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    refreshStatus(receiver);
    if (!isValidHostAddress(address)) {
        commandPrintf("Invalid unicast status IP address specified.\n");
        return -1;
    }
    if (!stageAndCommit(receiver, {{UNICAST_STATUS_IP, address}})) {
        commandPrintf("\nUnicast status address configuration failed.\a \n");
        return -1;
    }
    // Unlike the port commands, no status refresh follows this commit.
    commandPrintf("\nUnicast IP address set.\a \n");
    return 0;
}
