/*
 * Reads the numbers of an address text one field at a time, as sscanf with "%d" and a separator
 * pattern would, except that oversized numbers are clamped to the 32-bit limits. scanDottedQuad
 * alternates separator and number until four fields are read or one fails. isDottedQuadWithin
 * takes the dot form only and checks all four fields against the range.
 */
#include "receiver/DottedQuad.h"

#include <cctype>
#include <limits>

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
    // The accumulator stops growing once it passes 2^31, so it cannot overflow: "4294967297" stops
    // at 4294967297 and clamps to 2147483647.
    constexpr int64_t limit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; isdigit(static_cast<unsigned char>(*p)); ++p) {
        // Past the limit, digits are still consumed but ignored, so the text pointer ends after
        // the whole number and the next separator is read from the right place.
        if (magnitude <= limit) {
            magnitude = magnitude * 10 + (*p - '0');
        }
    }
    // Example: "-2147483648" gives a magnitude of exactly 2^31, which negates to the minimum and
    // is kept as it stands; "-3000000000" clamps to the minimum.
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int32_t>::max()) {
        value = std::numeric_limits<int32_t>::max();
    } else if (signedValue < std::numeric_limits<int32_t>::min()) {
        value = std::numeric_limits<int32_t>::min();
    } else {
        value = static_cast<int32_t>(signedValue);
    }
    // The caller's pointer moves only on success; a failed field leaves it where the blanks began.
    text = p;
    return true;
}

// One separator after a number: a dot, or any single character ("%c" takes
// even a blank), but never the end of the text.
bool scanSeparator(const char*& text, QuadSeparator separator)
{
    // In dot mode only '.' is accepted; in the other mode any character but the terminator is.
    if (*text == '\0' || (separator == QuadSeparator::Dot && *text != '.')) {
        return false;
    }
    ++text;
    return true;
}

} // namespace

int scanDottedQuad(const char* text, int32_t fields[4], QuadSeparator separator)
{
    if (text == nullptr) {
        return 0;
    }
    const char* p = text;
    int read = 0;
    while (read < 4) {
        // A separator is needed only between fields, so "10.0.0" stops after three fields and
        // returns 3.
        if (read > 0 && !scanSeparator(p, separator)) {
            break;
        }
        if (!scanDecimalField(p, fields[read])) {
            break;
        }
        ++read;
    }
    return read;
}

bool isDottedQuadWithin(const char* text, const SettingRanges::QuadRange& range)
{
    int32_t fields[4];
    if (scanDottedQuad(text, fields) != 4) {
        return false;
    }
    for (int i = 0; i < 4; ++i) {
        // Both bounds are inclusive, and each position has its own pair.
        if (fields[i] < range.low[i] || fields[i] > range.high[i]) {
            return false;
        }
    }
    return true;
}
