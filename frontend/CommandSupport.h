#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "receiver/DottedQuad.h"

class Receiver;

// Texts the table commands write into list entries and test them for.
constexpr char zeroText[] = "0";           // flag off; a free program or CA number
constexpr char oneText[] = "1";            // flag on; RAW_FORWARD_FLAG of a freed PID entry
constexpr char freePidText[] = "8191";     // the PID of a free PID table entry
constexpr char noAddressText[] = "0.0.0.0"; // the address of a free destination entry

// Texts every command shares.
constexpr char notLoggedInText[] = "\nError: Not logged in to any device.  Use LOGIN command.\n";
constexpr char notRespondingText[] = "\nDevice is not responding.\n";
constexpr char notAvailableText[] = "\nCommand not available for this receiver model.\n";

// Wait for the liveness test and for the reconnection after it.
constexpr int LIVENESS_TIMEOUT_MS = 4000;

// The steps every command begins with. Each prints the shared text when it
// fails.
// The current receiver when logged in, else null.
Receiver* requireLogin();
// True when the receiver answers a status poll, or is connected again and its
// first status arrives.
bool requireResponding(Receiver* receiver);
// The logged-in and liveness tests in one: the receiver to work on, or null.
Receiver* receiverForCommand();
// True when the model has the parameter the command works on.
bool requireParameter(Receiver* receiver, int id);

// The newest status packet becomes the current values.
void refreshStatus(Receiver* receiver);
// The same, then the list tables are read again.
void refreshStatusAndLists(Receiver* receiver);

// Staging and commit that leave nothing behind. A change stays pending in
// the receiver object until a commit sends it, and every commit sends all
// that is pending; so a change a command could not finish must be dropped,
// or the next command's commit would send it along unasked.
// Stages `text` for `id`; when the model refuses it, every change still
// pending (values and list entries) is dropped and false returned.
bool stageOrDiscard(Receiver* receiver, int id, const std::string& text);
// The same for entry `index` of list `id`.
bool stageListOrDiscard(Receiver* receiver, int id, int index, const std::string& text);
// Commits; when the commit fails, every change still pending is dropped and
// false returned.
bool commitOrDiscard(Receiver* receiver, int id);

// One value a setting command stages.
struct StagedValue {
    int id;
    std::string text;
};
// Stages the values in order, stopping at the first the model refuses, then
// commits them. True when every step succeeded; otherwise nothing of them is
// left pending.
bool stageAndCommit(Receiver* receiver, std::initializer_list<StagedValue> values);

// A typed word matches a keyword when it begins with the whole keyword,
// letter case aside ("onward" matches "on"; "o" matches nothing). No word
// matches nothing.
bool matchesKeyword(const char* word, const char* keyword);
// Index of the first keyword the word matches, -1 for none. Keywords that
// begin with another keyword must come before it ("DVB-S2" before "DVB-S").
int firstMatchingKeyword(const char* word, const char* const* keywords, int count);

// A unicast host address: 1-255 . 0-255 . 0-255 . 1-255. Null is not one.
bool isValidHostAddress(const char* text);
// A netmask as the receivers accept it: 1-255 . 0-255 . 0-255 . 0-252; the
// bits need not be contiguous.
bool isValidNetmask(const char* text);
