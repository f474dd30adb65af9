#include "frontend/shell/ShellTerminal.h"

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Signals that end the program while the terminal may be in raw mode: those
// sent to end it, then those of a fault or an abort.
const int endingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGABRT};
constexpr std::size_t ENDING_SIGNAL_COUNT = sizeof endingSignals / sizeof endingSignals[0];
// What each of them did before the restore was armed: the default action,
// or a sanitizer's report in a test build.
struct sigaction earlierActions[ENDING_SIGNAL_COUNT];

struct termios savedSettings;
struct termios shellSettings;
volatile sig_atomic_t haveSavedSettings = 0;
// Whether the shell's mode is wanted: set and cleared together with the
// change of the terminal, so that the stop and continue handlers never see
// one without the other.
volatile sig_atomic_t inShellMode = 0;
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

bool isProcessorFault(int signalNumber)
{
    return signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE;
}

// Only async-signal-safe calls here and in the handlers below: tcsetattr,
// sigaction, sigprocmask, raise, write.
void restoreAndResend(int signalNumber, siginfo_t* info, void*)
{
    ShellTerminal::restoreTerminalSettings();
    for (std::size_t i = 0; i < ENDING_SIGNAL_COUNT; ++i) {
        if (endingSignals[i] == signalNumber) {
            sigaction(signalNumber, &earlierActions[i], nullptr);
        }
    }
    // A fault of the processor comes again when the handler returns, at the
    // same instruction and with its true address; a signal sent by someone
    // must be sent again.
    if (!isProcessorFault(signalNumber) || info == nullptr || info->si_code <= 0) {
        raise(signalNumber);
    }
}

sigset_t stopSignals()
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTSTP);
    sigaddset(&signals, SIGCONT);
    return signals;
}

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
    installStopHandler();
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
    for (std::size_t i = 0; i < ENDING_SIGNAL_COUNT; ++i) {
        struct sigaction action = {};
        action.sa_sigaction = restoreAndResend;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_SIGINFO;
        sigaction(endingSignals[i], &action, &earlierActions[i]);
        // Ignored when the program started: it still ends the program, as
        // it did before the restore was armed.
        struct sigaction& earlier = earlierActions[i];
        if ((earlier.sa_flags & SA_SIGINFO) == 0 && earlier.sa_handler == SIG_IGN) {
            earlier.sa_handler = SIG_DFL;
        }
    }
    if (pipe2(resumePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        resumePipe[0] = resumePipe[1] = -1;
    }
    installStopHandler();
    struct sigaction action = {};
    action.sa_handler = onContinue;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGCONT, &action, nullptr);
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
