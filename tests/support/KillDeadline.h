#pragma once

// A bound on a call that must not block: should it block anyway (a FIFO
// opened the old way waits for a partner for good), SIGALRM ends the test
// process and the test fails instead of hanging.

#include <signal.h>
#include <unistd.h>

class KillDeadline {
public:
    explicit KillDeadline(unsigned seconds)
    {
        signal(SIGALRM, SIG_DFL);
        alarm(seconds);
    }
    ~KillDeadline() { alarm(0); }

    KillDeadline(const KillDeadline&) = delete;
    KillDeadline& operator=(const KillDeadline&) = delete;
};
