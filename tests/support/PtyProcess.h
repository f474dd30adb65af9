#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

// A child process on a pseudo-terminal, as a person at a terminal runs it:
// keys go in through the terminal, everything it writes (standard output
// and error) comes back from it. Every wait has a deadline; a child still
// running when the object goes away is killed and reaped.
class PtyProcess {
public:
    PtyProcess() = default;
    ~PtyProcess();
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    bool start(const std::vector<std::string>& argv);
    pid_t pid() const { return pid_; }

    bool type(const std::string& keys);
    // Reads until what was written since `from` (an offset into output())
    // holds `text`, or the deadline passes.
    bool waitForOutput(const std::string& text, int timeoutMs, std::size_t from = 0);
    // Reads until `condition` holds for the output so far, or the deadline.
    bool waitUntil(const std::function<bool(const std::string& output)>& condition, int timeoutMs);
    const std::string& output() const { return output_; }

    // The settings of the child's terminal as they are now.
    bool terminalSettings(struct termios& settings) const;

    // Waits for the child to end (killed with SIGKILL at the deadline).
    bool wait(int timeoutMs);
    bool exitedNormally() const { return reaped_ && WIFEXITED(status_); }
    int exitStatus() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    bool killedBy(int signal) const { return reaped_ && WIFSIGNALED(status_) && WTERMSIG(status_) == signal; }

private:
    void pump(int timeoutMs);

    pid_t pid_ = -1;
    int master_ = -1;
    int slave_ = -1;   // kept open so the settings stay readable after the child ends
    bool reaped_ = false;
    int status_ = 0;
    std::string output_;
};
