#pragma once

// The terminal of standard input while the shell runs: non-canonical and
// without echo (the line editor echoes itself). Whatever way the program
// ends, the operator gets the terminal back as it was: restoreTerminalSettings
// also runs at exit(), and EndingSignals runs it when a signal ends the
// program. While Ctrl-Z has the program stopped the terminal is the
// operator's too; once continued, the mode the shell asked for last is
// applied again, whatever instruction the stop came at, and
// resumeDescriptor() becomes readable, so the editor can draw its line again.
// SIGTSTP ignored when the program started stays ignored (Ctrl-Z then
// leaves the shell running), and so does SIGCONT. Failures of the terminal
// calls are ignored: on a pipe the shell simply reads what comes.
namespace ShellTerminal {

// Reads the settings to restore later and arms the restore at exit and the
// handling of stops.
void saveTerminalSettings();

// Clears ICANON and ECHO (nothing else) and sets VMIN and VTIME.
void setRawTerminalMode(int vmin, int vtime);

// Puts back what saveTerminalSettings read (nothing when it read nothing).
// Async-signal-safe.
void restoreTerminalSettings();

// Readable after the program was continued from a stop; -1 when the restore
// was never armed.
int resumeDescriptor();
// Empties it again.
void takeResume();

} // namespace ShellTerminal
