#include "frontend/shell/IdleAlarm.h"

#include <csignal>
#include <unistd.h>

namespace {

volatile sig_atomic_t runningFlag = 1;

// Spelled out with the number: the handler may only write, not format.
constexpr char idleMessage[] = "\nNo activity for 600 seconds.  Exiting.\n";
static_assert(IdleAlarm::IDLE_SECONDS == 600, "idleMessage names the idle time");

void onIdleAlarm(int)
{
    const ssize_t written = write(STDERR_FILENO, idleMessage, sizeof idleMessage - 1);
    (void)written;
    runningFlag = 0;
}

} // namespace

namespace IdleAlarm {

void install()
{
    struct sigaction action = {};
    action.sa_handler = onIdleAlarm;
    sigemptyset(&action.sa_mask);
    // The read waiting for a key goes on; the loop looks at the flag after it.
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, nullptr);
    runningFlag = 1;
}

void arm()
{
    alarm(IDLE_SECONDS);
}

void cancel()
{
    alarm(0);
}

bool running()
{
    return runningFlag != 0;
}

void setRunning(bool running)
{
    runningFlag = running ? 1 : 0;
}

} // namespace IdleAlarm
