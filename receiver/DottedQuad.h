#pragma once

#include <cstdint>

#include "receiver/SettingRanges.h"

// How the four numbers of an address text may be separated.
enum class QuadSeparator {
    Dot,          // "%d.%d.%d.%d": what commands and validators take
    AnyCharacter, // "%d%c%d%c%d%c%d": what the message fields take
};

// Reads up to four decimal fields the way the scan patterns above do (blanks
// and a sign before each number accepted, text after the fourth ignored), but
// numbers beyond the 32-bit range saturate instead of wrapping, so
// "4294967297.0.0.1" can never pass for 1.0.0.1. Answers how many fields
// were read; null reads none.
int scanDottedQuad(const char* text, int32_t fields[4], QuadSeparator separator = QuadSeparator::Dot);

// "%d.%d.%d.%d" read as above, each number within the range's bounds. Null
// is no address.
bool isDottedQuadWithin(const char* text, const SettingRanges::QuadRange& range);
