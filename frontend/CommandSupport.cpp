/*
 * Helpers that every command calls first, or while it changes values. receiverForCommand chains
 * the login test and the liveness test, and each test prints its shared error text when it fails.
 * The staging helpers drop every pending change on any refusal or failed commit, because a commit
 * sends whatever is pending. Keyword matching is a case-insensitive prefix test over the keyword's
 * full length.
 */
#include "frontend/CommandSupport.h"

#include <cstring>
#include <strings.h>

#include "frontend/CommandConsole.h"
#include "frontend/LoginState.h"
#include "receiver/Receiver.h"

Receiver* requireLogin()
{
    Receiver* receiver = loggedInReceiver();
    if (receiver == nullptr) {
        commandPrintf("%s", notLoggedInText);
    }
    return receiver;
}

bool requireResponding(Receiver* receiver)
{
    // A status poll within LIVENESS_TIMEOUT_MS is tried first; a reconnection is attempted only
    // when that poll fails.
    if (receiver->isResponding(LIVENESS_TIMEOUT_MS)) {
        return true;
    }
    // Sockets that could be made again prove nothing: only a status that
    // came shows the receiver is there, and the values shown are its own.
    int code = 0;
    bool statusArrived = false;
    if (receiver->connect(LIVENESS_TIMEOUT_MS, &code, false, &statusArrived) && statusArrived) {
        return true;
    }
    commandPrintf("%s", notRespondingText);
    return false;
}

Receiver* receiverForCommand()
{
    Receiver* receiver = requireLogin();
    // The short-circuit order keeps the liveness test from running, and from printing, when no
    // receiver is logged in.
    if (receiver == nullptr || !requireResponding(receiver)) {
        return nullptr;
    }
    return receiver;
}

bool requireParameter(Receiver* receiver, int id)
{
    if (receiver->isParameterSupported(id)) {
        return true;
    }
    commandPrintf("%s", notAvailableText);
    return false;
}

void refreshStatus(Receiver* receiver)
{
    // Without a new packet the last one is decoded again; nothing to report.
    receiver->waitForStatus();
    receiver->decodeStatus();
}

void refreshStatusAndLists(Receiver* receiver)
{
    refreshStatus(receiver);
    receiver->readLists();
}

bool stageOrDiscard(Receiver* receiver, int id, const std::string& text)
{
    if (receiver->setPendingValue(id, text)) {
        return true;
    }
    receiver->discardPendingChanges();
    return false;
}

bool stageListOrDiscard(Receiver* receiver, int id, int index, const std::string& text)
{
    if (receiver->setListValue(id, index, text)) {
        return true;
    }
    receiver->discardPendingChanges();
    return false;
}

bool commitOrDiscard(Receiver* receiver, int id)
{
    if (receiver->commit(id)) {
        return true;
    }
    receiver->discardPendingChanges();
    return false;
}

bool stageAndCommit(Receiver* receiver, std::initializer_list<StagedValue> values)
{
    for (const StagedValue& value : values) {
        // On a refusal, stageOrDiscard has already dropped the values staged earlier from this
        // same list.
        if (!stageOrDiscard(receiver, value.id, value.text)) {
            return false;
        }
    }
    return commitOrDiscard(receiver, ALL_PARAMETERS);
}

bool matchesKeyword(const char* word, const char* keyword)
{
    if (word == nullptr || keyword == nullptr) {
        return false;
    }
    // A shorter word differs at its terminator, so it cannot match.
    return strncasecmp(word, keyword, strlen(keyword)) == 0;
}

int firstMatchingKeyword(const char* word, const char* const* keywords, int count)
{
    // The first match wins: with "DVB-S" listed before "DVB-S2", the word "DVB-S2" would get the
    // index of "DVB-S".
    for (int i = 0; i < count; ++i) {
        if (matchesKeyword(word, keywords[i])) {
            return i;
        }
    }
    return -1;
}

bool isValidHostAddress(const char* text)
{
    return isDottedQuadWithin(text, SettingRanges::kHostAddress);
}

bool isValidNetmask(const char* text)
{
    return isDottedQuadWithin(text, SettingRanges::kNetmask);
}
