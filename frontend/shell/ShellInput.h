#pragma once

#include <cstddef>
#include <string>

// Standard input of the shell, read through one buffer by everything that
// waits for the operator: the line editor, the "-- More --" key, the answer
// to "list" and the password prompts. Bytes read ahead by one of them are
// there for the next, so nothing typed is lost. Standard output is flushed
// before every read, so a prompt is on the screen before the wait.
//
// A carriage return followed by a newline reaches the reader as the carriage
// return alone: a script with CR LF line ends gives one line end per line.
namespace ShellInput {

// The next byte (0-255), or -1 at the end of input or on a read error.
int readByte();

// As readByte, for the line editor: RESUMED when the program was continued
// from a stop while it waited for the key, so the line can be drawn again.
constexpr int RESUMED = -2;
int readKey();

// Reads an answer up to and including a line end (newline or carriage
// return), edited as a terminal in canonical mode would edit it: Backspace
// and DEL take back the last character, Ctrl-U the whole answer. Nothing is
// echoed. Reading stops at the line end or once the answer holds
// `maxCharacters` characters; bytes beyond stay unread. Answers false when
// the input ended before anything was read. `line` holds the answer, without
// the line end.
bool readLine(std::string& line, std::size_t maxCharacters);

// Forgets what was buffered and reads from `fd` from now on (tests).
void reset(int fd = 0);

} // namespace ShellInput
