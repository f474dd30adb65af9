#pragma once

#include <ctime>
#include <string>

// Writes `value` in `base` into `buffer` (at least 12 characters for base 10)
// and answers `buffer`.
char* intToText(int value, char* buffer, int base);

// Reverses a NUL-terminated text in place.
void reverseText(char* text);

// The local time now as "2026/12/13 9:05:07.042".
std::string timeStampText();

// The same form for a given moment (seconds and microseconds since the epoch).
std::string timeStampText(time_t seconds, long microseconds);
