#pragma once

#include <cstdint>
#include <vector>

#include "frontend/shell/CommandShell.h"

// Readers of the numbers typed after a shell command. Messages go to
// standard error. Each answers `index` when the word there was read, -1 for a
// value too large (and, with `required`, for a missing or malformed word),
// index - 1 for a missing or malformed word otherwise (`value` untouched).

int readIntArgument(const ShellWords& words, int index, int32_t& value, bool required);

// "nan" and "inf" are no setting's value: malformed, as on the command line.
int readFloatArgument(const ShellWords& words, int index, float& value, bool required);

// Whole numbers from `index` on, at most `maximum` (-1: no limit), stopping
// at the first word that is not one. Answers index plus the number read; 0
// when fewer than `minimum` words are there; -1 for a value too large or
// fewer than `minimum` numbers.
int readIntListArgument(const ShellWords& words, int index, std::vector<int32_t>& values, int minimum, int maximum);
