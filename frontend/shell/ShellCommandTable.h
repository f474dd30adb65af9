#pragma once

#include "frontend/shell/CommandShell.h"

// One row of the shell's vocabulary.
struct ShellCommandRow {
    // The words from the top level, separated by single spaces; the path
    // before the last word names a row above.
    const char* path;
    ShellCallback callback;   // null: a grouping word
    const char* help;         // null for grouping words
    // History shows the words after the command masked.
    bool secretArguments;
};

// Registers every row in order under `shell`.
void registerShellCommands(CommandShell& shell);

// The rows, for tests that walk the table.
const ShellCommandRow* shellCommandRows(int* count);
