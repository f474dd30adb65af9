/*
 * The login commands and those that act on the logged-in receiver. loginToReceiver ends any
 * current login, finds the receiver through the installed lookup and connects, then checks the
 * password. Only after that does it record the prompt address and load status. The shared login
 * state lives in LoginState, and each command reaches the receiver through receiverForCommand.
 */
#include "frontend/LoginCommands.h"

#include <cstdio>
#include <list>
#include <string>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "frontend/LoginState.h"
#include "receiver/ProtocolSettings.h"
#include "receiver/Receiver.h"
#include "receiver/ReceiverSearch.h"

namespace {

// Status requests a login sends before it gives up.
constexpr int LOGIN_QUERY_ATTEMPTS = 4;
constexpr int PASSWORD_ATTEMPTS = 3;
// The receivers compare only this many characters of a password.
constexpr std::string::size_type PASSWORD_LENGTH = 8;

// Cuts what was typed to PASSWORD_LENGTH; a password passed in as an argument reaches the receiver
// uncut.
std::string promptedPassword(const char* prompt)
{
    return readPassword(prompt).substr(0, PASSWORD_LENGTH);
}

// The password checks of a receiver that answered and is connected.
void checkLoginPassword(Receiver* receiver, bool interactive, const char* password)
{
    int attemptsLeft = PASSWORD_ATTEMPTS;
    // A given password is tried once without using an attempt. A wrong one in an interactive login
    // is followed by all three prompts, which report 2, 1 and 0 attempts left.
    if (password != nullptr) {
        loggedIn = receiver->checkPassword(password);
        if (!loggedIn && interactive) {
            commandPrintf("\nInvalid password. %d attempts left\n", attemptsLeft);
        }
    }
    // Non-interactive logins stop here, so with no password given they stay logged out.
    if (!interactive) {
        return;
    }
    while (!loggedIn && attemptsLeft > 0) {
        --attemptsLeft;
        const std::string answer = promptedPassword("Password: ");
        loggedIn = receiver->checkPassword(answer);
        if (!loggedIn) {
            commandPrintf("\nInvalid password. %d attempts left\n", attemptsLeft);
        }
    }
}

} // namespace

int loginToReceiver(const char* address, int timeoutMs, bool interactive, const char* password)
{
    // Ends any previous login first, so a failed login leaves none in force.
    endCurrentLogin();
    currentReceiverIp[0] = '\0';

    if (!isValidHostAddress(address)) {
        commandPrintf("Invalid receiver IP address specified: %s.\n", address != nullptr ? address : "");
        return -1;
    }

    const ReceiverLookup& lookup = receiverLookup();
    if (lookup.queryReceiver != nullptr) {
        // Without a query function currentReceiver stays null, which the check below reports as no
        // answer.
        currentReceiver = lookup.queryReceiver(address, timeoutMs, LOGIN_QUERY_ATTEMPTS);
    }

    // -1 stands for "nothing answered": the connection was never tried.
    int code = -1;
    // On a failed connect the receiver stays current without a login; the next login or logout
    // deletes it.
    if (currentReceiver == nullptr || !currentReceiver->connect(LIVENESS_TIMEOUT_MS, &code, false)) {
        commandPrintf("Unable to communicate with receiver at IP address %s\n.", address);
        commandPrintf("Error code: %d\n.", code);
        return -1;
    }

    checkLoginPassword(currentReceiver, interactive, password);
    if (!loggedIn) {
        return -1;
    }
    // The prompt shows the address the receiver reports, not the text typed.
    setCurrentReceiverIp(currentReceiver->getValue(RECEIVER_IP, 0)->toString());
    refreshStatusAndLists(currentReceiver);
    return 0;
}

int logoutReceiver()
{
    endCurrentLogin();
    return 0;
}

std::string receiverListText(Receiver* receiver)
{
    // valueText turns the numeric device type into its display text.
    const int deviceType = receiver->getValue(DEVICE_TYPE, 0)->toShort();
    return receiver->valueText(DEVICE_TYPE, deviceType) + "\tIP address: " +
           receiver->getValue(RECEIVER_IP, 0)->toString() + "\tMAC: " + receiver->getValue(RECEIVER_MAC, 0)->toString();
}

std::list<Receiver*> searchLocalReceivers()
{
    std::list<Receiver*> found;
    const ReceiverLookup& lookup = receiverLookup();
    if (lookup.searchLocalSubnet == nullptr) {
        return found;
    }
    // A list that was cut short must not pass for every receiver there is.
    switch (lookup.searchLocalSubnet(found)) {
    case ReceiverSearch::SEARCH_TIME_LIMIT_REACHED:
        fprintf(stderr, "Search stopped after %d seconds; the list may be incomplete.\n",
                ReceiverSearch::SEARCH_TIME_LIMIT_SECONDS);
        break;
    case ReceiverSearch::SEARCH_RECEIVER_LIMIT_REACHED:
        fprintf(stderr, "Search stopped after %d receivers; the list may be incomplete.\n",
                ReceiverSearch::SEARCH_RECEIVER_LIMIT);
        break;
    default:
        break;
    }
    return found;
}

int listLocalReceivers()
{
    std::list<Receiver*> found = searchLocalReceivers();
    if (found.empty()) {
        commandPrintf("No local receivers found.\n");
    }
    for (Receiver* receiver : found) {
        commandPrintf("%s\n", receiverListText(receiver).c_str());
    }
    // The listed receivers belong to this function, so each is deleted after printing.
    for (Receiver* receiver : found) {
        delete receiver;
    }
    return 0;
}

int rebootReceiver()
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    if (receiver->reboot()) {
        commandPrintf("\nReceiver reboot is complete.\n");
    } else {
        commandPrintf("\nReceiver is not responding.\n");
    }
    // Answers 0 whether or not the reboot was acknowledged; only a missing receiver fails.
    return 0;
}

int changePassword(const char* newPassword)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    std::string password;
    if (newPassword != nullptr) {
        password = newPassword;
    } else {
        const std::string first = promptedPassword("New password: ");
        const std::string second = promptedPassword("Re-enter new password: ");
        // A mismatch leaves password empty, which the check below turns into the error message; an
        // empty given password fails the same way.
        if (first != second) {
            commandPrintf("\nPasswords do not match.");
        } else {
            password = first;
        }
    }
    if (!password.empty() && receiver->setPassword(password.c_str(), protocolSettings().passwordChangeKey)) {
        commandPrintf("\nPassword changed successfully.\n");
        return 0;
    }
    commandPrintf("\n\aError changing password.\n");
    return -1;
}
