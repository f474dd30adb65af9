#pragma once

// The terminal of standard input while the shell runs: non-canonical and
// without echo (the line editor echoes itself). Whatever way the program
// ends, the operator gets the terminal back as it was: restoreTerminalSettings
// also runs at exit() and on SIGINT, SIGTERM, SIGHUP and SIGQUIT (after which
// the signal takes its ordinary course). Failures of the terminal calls are
// ignored: on a pipe the shell simply reads what comes.
namespace ShellTerminal {

// Reads the settings to restore later and arms the restore at exit and on
// the signals above.
void saveTerminalSettings();

// Clears ICANON and ECHO (nothing else) and sets VMIN and VTIME.
void setRawTerminalMode(int vmin, int vtime);

// Puts back what saveTerminalSettings read (nothing when it read nothing).
void restoreTerminalSettings();

} // namespace ShellTerminal
