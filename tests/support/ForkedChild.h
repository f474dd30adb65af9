#pragma once

// A function run in a forked child of the test, for what may only happen in
// a process of its own: handlers installed for good, a signal that ends the
// process. The child's standard error goes to /dev/null (a sanitizer's
// report of a fault the test causes is no test output) and it ends with
// _exit(0) when the function returns. Every wait has a deadline; a child
// still running when the object goes away is killed and reaped.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/WaitFor.h"

class ForkedChild {
public:
    template <class Body>
    explicit ForkedChild(Body body)
    {
        pid_ = fork();
        if (pid_ == 0) {
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDERR_FILENO);
            body();
            _exit(0);
        }
    }
    ~ForkedChild()
    {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
    }
    ForkedChild(const ForkedChild&) = delete;
    ForkedChild& operator=(const ForkedChild&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Waits for the child to end; false (and the child killed) at the deadline.
    bool wait(int timeoutMs)
    {
        reaped_ = reaped_ || waitFor([&] { return waitpid(pid_, &status_, WNOHANG) == pid_; }, timeoutMs);
        return reaped_;
    }
    bool killedBy(int signal) const { return reaped_ && WIFSIGNALED(status_) && WTERMSIG(status_) == signal; }
    bool exited() const { return reaped_ && WIFEXITED(status_); }
    int exitStatus() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    int status() const { return status_; }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};
