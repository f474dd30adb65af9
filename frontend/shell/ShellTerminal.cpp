#include "frontend/shell/ShellTerminal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct termios savedSettings;
struct termios shellSettings;
volatile sig_atomic_t haveSavedSettings = 0;
// Whether the shell's mode is wanted: set and cleared together with the
// change of the terminal, so that the stop and continue handlers never see
// one without the other.
volatile sig_atomic_t inShellMode = 0;
// Off when SIGTSTP was ignored at the start.
volatile sig_atomic_t catchStops = 0;
bool restoreArmed = false;
// The continue handler writes a byte here; the shell's input wakes on it and
// has the line drawn again.
int resumePipe[2] = {-1, -1};

void applySavedSettings()
{
    if (haveSavedSettings) {
        tcsetattr(STDIN_FILENO, TCSANOW, &savedSettings);
    }
}

void restoreAtExit()
{
    ShellTerminal::restoreTerminalSettings();
}

bool ignoredAtStart(int signalNumber)
{
    struct sigaction earlier = {};
    return sigaction(signalNumber, nullptr, &earlier) == 0 && earlier.sa_handler == SIG_IGN;
}

sigset_t stopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTSTP);
    sigaddset(&signals, SIGCONT);
    return signals;
}

// Only async-signal-safe calls here and in the handlers below: tcsetattr,
// sigaction, sigprocmask, raise, write.
void onStop(int);

void installStopHandler()
{
    struct sigaction action = {};
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTSTP, &action, nullptr);
}

void resumeShellMode()
{
    if (catchStops) {
        installStopHandler();
    }
    if (inShellMode) {
        tcsetattr(STDIN_FILENO, TCSANOW, &shellSettings);
    }
    if (resumePipe[1] >= 0) {
        const char wake = 0;
        const ssize_t written = write(resumePipe[1], &wake, 1);
        (void)written;   // full: a wake-up is waiting already
    }
}

// Ctrl-Z: the operator gets the terminal as it was, then the program stops
// as it would without the handler.
void onStop(int)
{
    const int savedErrno = errno;
    applySavedSettings();
    struct sigaction stop = {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTSTP, &stop, nullptr);
    raise(SIGTSTP);
    sigset_t blocked;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGTSTP);
    // The stop takes effect here and the call returns once the program is
    // continued, or at once where the system does not stop it (a process
    // group with no job-control shell over it).
    sigprocmask(SIG_UNBLOCK, &blocked, nullptr);
    // The next Ctrl-Z waits until this one is done, rather than running the
    // handler again inside this one.
    sigprocmask(SIG_BLOCK, &blocked, nullptr);
    resumeShellMode();
    errno = savedErrno;
}

// Continued after any stop: a job-control shell may have put its own
// settings on the terminal meanwhile.
void onContinue(int)
{
    const int savedErrno = errno;
    resumeShellMode();
    errno = savedErrno;
}

void armRestore()
{
    if (restoreArmed) {
        return;
    }
    restoreArmed = true;
    std::atexit(restoreAtExit);
    if (pipe2(resumePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        resumePipe[0] = resumePipe[1] = -1;
    }
    if (!ignoredAtStart(SIGTSTP)) {
        catchStops = 1;
        installStopHandler();
    }
    if (!ignoredAtStart(SIGCONT)) {
        struct sigaction action = {};
        action.sa_handler = onContinue;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGCONT, &action, nullptr);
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
    // A stop between the change and the note of it would resume in the
    // operator's mode: it waits until both are done.
    const sigset_t stops = stopSignals();
    sigset_t earlierMask;
    sigprocmask(SIG_BLOCK, &stops, &earlierMask);
    shellSettings = working;
    inShellMode = tcsetattr(STDIN_FILENO, TCSANOW, &working) == 0 ? 1 : 0;
    sigprocmask(SIG_SETMASK, &earlierMask, nullptr);
}

void restoreTerminalSettings()
{
    // Cleared first: a stop after it resumes in the operator's mode.
    inShellMode = 0;
    applySavedSettings();
}

int resumeDescriptor()
{
    return resumePipe[0];
}

void takeResume()
{
    char wakes[16];
    while (resumePipe[0] >= 0 && read(resumePipe[0], wakes, sizeof wakes) > 0) {
    }
}

} // namespace ShellTerminal
