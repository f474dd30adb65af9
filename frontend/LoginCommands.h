#pragma once

#include <list>
#include <string>

class Receiver;

// The commands that make, end or act on the login. Each prints its own texts
// and answers 0 for success, -1 for failure (exceptions noted).

// Finds the receiver at `address` (each status request waits timeoutMs), then
// checks `password` (null: none given). Interactive logins prompt for the
// password, up to three times. Any current login ends first.
int loginToReceiver(const char* address, int timeoutMs, bool interactive, const char* password);

// Ends the current login, if any. Always 0.
int logoutReceiver();

// The receivers heard on the local subnet, owned by the caller. Says on
// standard error when a limit cut the search short.
std::list<Receiver*> searchLocalReceivers();

// Lists the receivers heard on the local subnet; needs no login. Always 0.
int listLocalReceivers();
// One receiver of the list: its model, address and MAC, tab-separated.
std::string receiverListText(Receiver* receiver);

// Asks the receiver to reboot. 0 also when it does not acknowledge.
int rebootReceiver();

// Sends a new password (null: prompts for it twice).
int changePassword(const char* newPassword);
