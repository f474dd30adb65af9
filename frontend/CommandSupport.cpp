#include "frontend/CommandSupport.h"

#include <cctype>
#include <cstring>
#include <limits>
#include <strings.h>

#include "frontend/CommandConsole.h"
#include "frontend/LoginState.h"
#include "receiver/Receiver.h"

namespace {

// One "%d" conversion: blanks, a sign, at least one digit.
bool scanDecimalField(const char*& text, int32_t& value)
{
    const char* p = text;
    while (isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    if (!isdigit(static_cast<unsigned char>(*p))) {
        return false;
    }
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; isdigit(static_cast<unsigned char>(*p)); ++p) {
        if (magnitude <= limit) {
            magnitude = magnitude * 10 + (*p - '0');
        }
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int32_t>::max()) {
        value = std::numeric_limits<int32_t>::max();
    } else if (signedValue < std::numeric_limits<int32_t>::min()) {
        value = std::numeric_limits<int32_t>::min();
    } else {
        value = static_cast<int32_t>(signedValue);
    }
    text = p;
    return true;
}

struct QuadRange {
    int32_t low[4];
    int32_t high[4];
};

const QuadRange hostAddressRange = {{1, 0, 0, 1}, {255, 255, 255, 255}};
const QuadRange netmaskRange = {{1, 0, 0, 0}, {255, 255, 255, 252}};

bool isDottedQuadWithin(const char* text, const QuadRange& range)
{
    int32_t fields[4];
    if (scanDottedQuad(text, fields) != 4) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        if (fields[i] < range.low[i] || fields[i] > range.high[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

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
    for (int i = 0; i < count; ++i) {
        if (matchesKeyword(word, keywords[i])) {
            return i;
        }
    }
    return -1;
}

int scanDottedQuad(const char* text, int32_t fields[4])
{
    if (text == nullptr) {
        return 0;
    }
    const char* p = text;
    int read = 0;
    while (read < 4) {
        if (read > 0) {
            if (*p != '.') {
                break;
            }
            ++p;
        }
        if (!scanDecimalField(p, fields[read])) {
            break;
        }
        ++read;
    }
    return read;
}

bool isValidHostAddress(const char* text)
{
    return isDottedQuadWithin(text, hostAddressRange);
}

bool isValidNetmask(const char* text)
{
    return isDottedQuadWithin(text, netmaskRange);
}
