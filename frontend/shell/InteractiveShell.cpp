#include "frontend/shell/InteractiveShell.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "frontend/CommandConsole.h"
#include "frontend/LoginState.h"
#include "frontend/OptionParser.h"
#include "frontend/SwitchDriver.h"
#include "frontend/shell/CommandShell.h"
#include "frontend/shell/ShellCallbacks.h"
#include "frontend/shell/ShellCommandTable.h"
#include "frontend/shell/ShellInput.h"
#include "frontend/shell/ShellTerminal.h"

namespace {

// getpass reads the terminal itself; the shell's prompts read through the
// shell's one input buffer instead, so keys typed ahead are not lost.
constexpr std::size_t MAX_PASSWORD = 128;

std::string readShellPassword(const char* prompt)
{
    // On the screen before the wait, past any filter.
    fputs(prompt, stdout);
    fflush(stdout);
    // The whole line is taken, so no part of a long answer reaches the
    // editor as a command; like getpass, only the first 128 characters count.
    std::string answer;
    ShellInput::readLine(answer, std::string::npos);
    answer.resize(std::min(answer.size(), MAX_PASSWORD));
    fputs("\n", stdout);
    fflush(stdout);
    return answer;
}

} // namespace

int runInteractiveShell(int argc, char** argv)
{
    // Read before the terminal changes, so an option error leaves it as it was.
    const CommandLineOptions* options = argc > 2 ? parseCommandLine(argc, argv) : nullptr;

    ShellTerminal::saveTerminalSettings();
    ShellTerminal::setRawTerminalMode(1, 0);
    setPasswordReader(readShellPassword);

    {
        CommandShell shell;
        shell.setBanner("QVTS Utility");
        shell.setHostname("QVTS");
        registerShellCommands(shell);

        bool startLoop = true;
        if (argc == 2) {
            ShellWords address;
            address.all.push_back(argv[1]);
            address.count = 1;
            loginCommand(shell, "login", address);
        } else if (options != nullptr) {
            runSwitchCommands(*options);
            startLoop = loggedIn;
            showLoginInPrompt(shell, loggedIn);
        }
        if (startLoop) {
            shell.run();
        }
    }

    setPasswordReader(nullptr);
    ShellTerminal::restoreTerminalSettings();
    return 0;
}
