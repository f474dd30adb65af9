#pragma once

#include <cstdio>

// Writes the help on every switch to `out` (standard error), stopping four
// times at "-- More --" until one character is read from `in`; at end of
// input it does not stop.
void printUsage(FILE* out = stderr, FILE* in = stdin);

// The version the usage text and the shell's "show version" name.
constexpr char QVTS_VERSION[] = "1.9";
