#pragma once

#include <list>
#include <string>

class Receiver;

// The login every command of both front ends shares. loggedIn implies a
// current receiver; a receiver may be current without a login (it answered
// but refused the password or could not be connected).
extern Receiver* currentReceiver;
extern bool loggedIn;
// RECEIVER_IP of the current login, for the shell prompt: at most 19
// characters.
constexpr int RECEIVER_IP_TEXT_SIZE = 20;
extern char currentReceiverIp[RECEIVER_IP_TEXT_SIZE];

// The current receiver when logged in to it, else null.
Receiver* loggedInReceiver();

// Disconnects and deletes the current receiver, clears the login and wipes
// the shared credentials. currentReceiverIp is left as it is.
void endCurrentLogin();

// Keeps the first 19 characters.
void setCurrentReceiverIp(const std::string& text);

// How receivers are found: the login asks one address, the listing listens
// on the local subnet. The program installs the network search; the tests
// put stand-ins here. A missing function finds nothing.
struct ReceiverLookup {
    // A new object owned by the caller, or null when nothing answered.
    Receiver* (*queryReceiver)(const std::string& ip, int timeoutMs, int attempts);
    // Appends new objects owned by the caller; answers as
    // ReceiverSearch::searchLocalSubnet does, telling whether a limit cut
    // the search short.
    int (*searchLocalSubnet)(std::list<Receiver*>& found);
};
void setReceiverLookup(const ReceiverLookup& lookup);
const ReceiverLookup& receiverLookup();
