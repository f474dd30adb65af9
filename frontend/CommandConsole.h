#pragma once

#include <cstddef>
#include <string>

// The one way the command implementations talk to the operator: every text
// goes through commandPrintf, every hidden prompt through readPassword. Both
// front ends share the commands, and the tests take their texts from here.

// printf-like; the text goes to the installed sink (standard output unless
// replaced).
void commandPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Receives each formatted text. Null restores standard output.
using CommandOutputSink = void (*)(const char* text, std::size_t length);
void setCommandOutputSink(CommandOutputSink sink);

// Prompts without echo and answers the line typed ("" when nothing could be
// read). The terminal's prompt unless replaced.
std::string readPassword(const char* prompt);

// Answers the line for a prompt. Null restores the terminal prompt.
using PasswordReader = std::string (*)(const char* prompt);
void setPasswordReader(PasswordReader reader);
