#pragma once

#include <sys/types.h>
#include <sys/wait.h>
#include <termios.h>

#include <functional>
#include <string>
#include <vector>

// A child process on a pseudo-terminal, as a person at a terminal runs it:
// keys go in through the terminal, everything it writes (standard output
// and error) comes back from it. It starts with every signal at its
// default action, as from an operator's shell. Every wait has a deadline; a child still
// running when the object goes away is killed and reaped.
class PtyProcess {
public:
    PtyProcess() = default;
    ~PtyProcess();
    PtyProcess(const PtyProcess&) = delete;
    PtyProcess& operator=(const PtyProcess&) = delete;

    bool start(const std::vector<std::string>& argv);
    // Starts the program as a job-control shell starts a foreground job: in
    // a process group of its own that owns the terminal, under a parent that
    // stays in the terminal's session. Ctrl-Z (SIGTSTP) then stops it as at
    // a real terminal; a session leader alone in its group is never stopped
    // by it. The parent ends as the program ends, with its status.
    bool startAsJob(const std::vector<std::string>& argv);
    // The program's process.
    pid_t pid() const { return program_; }

    bool type(const std::string& keys);
    // Reads until what was written since `from` (an offset into output())
    // holds `text`, or the deadline passes.
    bool waitForOutput(const std::string& text, int timeoutMs, std::size_t from = 0);
    // Reads until `condition` holds for the output so far, or the deadline.
    bool waitUntil(const std::function<bool(const std::string& output)>& condition, int timeoutMs);
    const std::string& output() const { return output_; }

    // The settings of the child's terminal as they are now.
    bool terminalSettings(struct termios& settings) const;
    // Puts settings on it, as a job-control shell does while its job is stopped.
    bool setTerminalSettings(const struct termios& settings);

    // Waits for the child to end (killed with SIGKILL at the deadline).
    bool wait(int timeoutMs);
    bool exitedNormally() const { return reaped_ && WIFEXITED(status_); }
    int exitStatus() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    bool killedBy(int signal) const { return reaped_ && WIFSIGNALED(status_) && WTERMSIG(status_) == signal; }

private:
    bool startProcess(const std::vector<std::string>& argv, bool asJob);
    void pump(int timeoutMs);
    void killChild();

    pid_t pid_ = -1;       // the child this object reaps
    pid_t program_ = -1;   // the program: the child itself, or its job
    int master_ = -1;
    int slave_ = -1;   // kept open so the settings stay readable after the child ends
    bool reaped_ = false;
    int status_ = 0;
    std::string output_;
};
