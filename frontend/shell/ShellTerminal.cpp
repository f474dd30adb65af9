#include "frontend/shell/ShellTerminal.h"

#include <csignal>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

namespace {

// Signals that end the program while the terminal may be in raw mode.
const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

struct termios savedSettings;
volatile sig_atomic_t haveSavedSettings = 0;
bool restoreArmed = false;

void restoreAtExit()
{
    ShellTerminal::restoreTerminalSettings();
}

// Only async-signal-safe calls: tcsetattr, signal, raise.
void restoreAndReraise(int signalNumber)
{
    ShellTerminal::restoreTerminalSettings();
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void armRestore()
{
    if (restoreArmed) {
        return;
    }
    restoreArmed = true;
    std::atexit(restoreAtExit);
    for (int signalNumber : endingSignals) {
        struct sigaction action = {};
        action.sa_handler = restoreAndReraise;
        sigemptyset(&action.sa_mask);
        sigaction(signalNumber, &action, nullptr);
    }
}

} // namespace

namespace ShellTerminal {

void saveTerminalSettings()
{
    if (tcgetattr(STDIN_FILENO, &savedSettings) == 0) {
        haveSavedSettings = 1;
        armRestore();
    }
}

void setRawTerminalMode(int vmin, int vtime)
{
    struct termios working;
    if (tcgetattr(STDIN_FILENO, &working) != 0) {
        return;
    }
    working.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    working.c_cc[VMIN] = static_cast<cc_t>(vmin);
    working.c_cc[VTIME] = static_cast<cc_t>(vtime);
    tcsetattr(STDIN_FILENO, TCSANOW, &working);
}

void restoreTerminalSettings()
{
    if (haveSavedSettings) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
    }
}

} // namespace ShellTerminal
