#include "frontend/EndingSignals.h"

#include <csignal>

#include "frontend/shell/ShellTerminal.h"
#include "receiver/FileReplacement.h"

namespace {

// The signals whose default action ends the program, but for the real-time
// ones (a range) and SIGKILL (which no handler sees); SIGXFSZ is ignored.
const int endingSignals[] = {
    // Sent to end the program.
    SIGHUP, SIGINT, SIGQUIT, SIGTERM,
    // Notices the program does not ask for: a reader gone from a pipe,
    // timers, limits, user signals. (The shell's idle alarm puts a handler
    // of its own on SIGALRM.)
    SIGPIPE, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGUSR1, SIGUSR2, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
    // Faults, traps, a forbidden system call, an abort.
    SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGSYS, SIGABRT,
};

// Indexed by signal number: what each signal did before, for the handler to
// hand it on to.
struct sigaction earlierActions[NSIG];

// A stack overflow leaves no room on the program's own stack for a handler.
alignas(16) char alternateStack[64 * 1024];

bool isProcessorFault(int signalNumber)
{
    return signalNumber == SIGSEGV || signalNumber == SIGBUS || signalNumber == SIGFPE || signalNumber == SIGILL;
}

// The signals a sanitizer may report; its handler is in place before ours.
bool isFault(int signalNumber)
{
    return isProcessorFault(signalNumber) || signalNumber == SIGTRAP || signalNumber == SIGABRT;
}

// A fault of the processor comes again when the handler returns, at the same
// instruction and with its true address. A signal sent by someone (si_code
// not positive), a trap (the instruction after it runs next) and a forbidden
// system call (it returns) must be sent again.
bool comesAgain(int signalNumber, const siginfo_t* info)
{
    return isProcessorFault(signalNumber) && info != nullptr && info->si_code > 0;
}

// Only async-signal-safe calls: lstat, unlink, tcsetattr, sigaction, raise.
void cleanUpAndEnd(int signalNumber, siginfo_t* info, void*)
{
    removeUnfinishedReplacement();
    ShellTerminal::restoreTerminalSettings();
    sigaction(signalNumber, &earlierActions[signalNumber], nullptr);
    if (!comesAgain(signalNumber, info)) {
        // Blocked until the handler returns, then it takes its course.
        raise(signalNumber);
    }
}

void takeOver(int signalNumber)
{
    struct sigaction earlier = {};
    if (sigaction(signalNumber, nullptr, &earlier) != 0) {
        return;
    }
    // Ignored stays ignored; another handler than a fault's report may not
    // end the program, and a clean-up before it would remove the file of a
    // save that then goes on.
    if (earlier.sa_handler == SIG_IGN || (earlier.sa_handler != SIG_DFL && !isFault(signalNumber))) {
        return;
    }
    earlierActions[signalNumber] = earlier;
    struct sigaction action = {};
    action.sa_sigaction = cleanUpAndEnd;
    // Nothing else runs meanwhile: no stop, no second clean-up.
    sigfillset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigaction(signalNumber, &action, nullptr);
}

// A runtime that set up an alternate stack already (the sanitizers do) keeps it.
void giveHandlersAStack()
{
    stack_t current = {};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) {
        return;
    }
    stack_t ours = {};
    ours.ss_sp = alternateStack;
    ours.ss_size = sizeof alternateStack;
    sigaltstack(&ours, nullptr);
}

} // namespace

namespace EndingSignals {

void install()
{
    struct sigaction fileSize = {};
    if (sigaction(SIGXFSZ, nullptr, &fileSize) == 0 && fileSize.sa_handler == SIG_DFL) {
        signal(SIGXFSZ, SIG_IGN);
    }
    giveHandlersAStack();
    for (const int signalNumber : endingSignals) {
        takeOver(signalNumber);
    }
    for (int signalNumber = SIGRTMIN; signalNumber <= SIGRTMAX; ++signalNumber) {
        takeOver(signalNumber);
    }
}

} // namespace EndingSignals
