#pragma once

// The shell front end: the terminal in raw mode, the engine with the command
// table, a login first when the command line names a receiver, the loop, and
// the terminal back as it was. Answers 0.
int runInteractiveShell(int argc, char** argv);
