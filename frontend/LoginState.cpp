/*
 * Holds the login state both front ends share and the receiver-finding functions in force;
 * endCurrentLogin deletes the current receiver and clears the login together.
 */
#include "frontend/LoginState.h"

#include "receiver/MessageAuth.h"
#include "receiver/Receiver.h"

Receiver* currentReceiver = nullptr;
bool loggedIn = false;
char currentReceiverIp[RECEIVER_IP_TEXT_SIZE] = {};

namespace {

// Both functions start null, so nothing is found until setReceiverLookup installs them.
ReceiverLookup lookupInForce = {nullptr, nullptr};

} // namespace

Receiver* loggedInReceiver()
{
    return loggedIn ? currentReceiver : nullptr;
}

void endCurrentLogin()
{
    if (currentReceiver != nullptr) {
        currentReceiver->disconnect();
        delete currentReceiver;
        currentReceiver = nullptr;
    }
    loggedIn = false;
    wipeSharedAuthContext();
}

void setCurrentReceiverIp(const std::string& text)
{
    // copy takes at most 19 characters: a 25-character text keeps its first 19, and the terminator
    // goes at index 19.
    const std::string::size_type length = text.copy(currentReceiverIp, RECEIVER_IP_TEXT_SIZE - 1);
    currentReceiverIp[length] = '\0';
}

void setReceiverLookup(const ReceiverLookup& lookup)
{
    lookupInForce = lookup;
}

const ReceiverLookup& receiverLookup()
{
    return lookupInForce;
}
