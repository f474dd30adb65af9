// The shell's word splitting, command matching, output filters and argument
// readers over any line an operator could type. The command table is a small
// one of the target's own whose callbacks only read their arguments: the
// real commands talk to receivers at addresses the line would name.
//
// Input: lines separated by newlines.
#include <fcntl.h>

#include "FuzzInput.h"
#include "frontend/CommandConsole.h"
#include "frontend/shell/ArgumentReaders.h"
#include "frontend/shell/CommandShell.h"
#include "frontend/shell/ShellInput.h"

namespace {

int readNumbers(CommandShell&, const std::string&, const ShellWords& words)
{
    int32_t number = 0;
    float rate = 0.0f;
    std::vector<int32_t> pids;
    const int afterNumber = readIntArgument(words, 0, number, false);
    const int afterRate = readFloatArgument(words, afterNumber + 1, rate, false);
    const int afterList = readIntListArgument(words, afterRate + 1, pids, 1, 16);
    commandPrintf("number %d\nrate %f\n", static_cast<int>(number), static_cast<double>(rate));
    for (int32_t pid : pids)
        commandPrintf("pid %d\n", static_cast<int>(pid));
    (void)afterList;
    return 0;
}

int readRequired(CommandShell&, const std::string&, const ShellWords& words)
{
    int32_t port = 0;
    float frequency = 0.0f;
    std::vector<int32_t> pids;
    (void)readIntArgument(words, 0, port, true);
    (void)readFloatArgument(words, 1, frequency, true);
    (void)readIntListArgument(words, 2, pids, 2, -1);
    for (int i = 0; i < words.count; ++i)
        commandPrintf("%s\n", words.at(i));
    return 0;
}

void registerCommands(CommandShell& shell)
{
    ShellCommand* show = shell.registerCommand(nullptr, "show", nullptr, 0, 0, nullptr);
    shell.registerCommand(show, "pids", readNumbers, 0, 0, "Display numbers.");
    shell.registerCommand(show, "ports", readRequired, 0, 0, "Display ports.");
    ShellCommand* set = shell.registerCommand(nullptr, "set", nullptr, 0, 0, nullptr);
    shell.registerCommand(set, "password", readRequired, 0, 0, "Change it.", true);
    shell.registerCommand(set, "pids", readNumbers, 0, -1, "Set numbers.");
    shell.registerCommand(nullptr, "login", readRequired, 0, 0, "Log in.");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Help paging waits for a key; there is none to read.
    ShellInput::reset(::open("/dev/null", O_RDONLY));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CommandShell shell;
    registerCommands(shell);
    shell.setOutput(discardedOutput());
    forEachLine(std::string(reinterpret_cast<const char*>(data), size), [&shell](const std::string& line) {
        (void)CommandShell::splitWords(line);
        (void)shell.historyText(line);
        shell.addHistory(line);
        (void)shell.runCommandLine(line.c_str());
    });
    return 0;
}
