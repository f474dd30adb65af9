#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// A child process for end-to-end tests: started from an argument vector
// (the first word is the program's path), standard input from /dev/null,
// standard output and error captured, every signal at its default action.
// Every wait has a deadline; a child still running when its object goes
// away is killed and reaped.
class Process {
public:
    Process() = default;
    ~Process();

    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // False when the pipes or the fork failed; a program that cannot be
    // executed shows as exit status 127.
    bool start(const std::vector<std::string>& argv);

    // The program started next runs as the ordinary user of OrdinaryUser.h;
    // a child that cannot become that user ends with status 126.
    void runAsOrdinaryUser() { asOrdinaryUser_ = true; }

    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && !exited_; }

    // Reads output until standard output holds `text`, the child closed its
    // output, or `timeoutMs` passed.
    bool waitForOutput(const std::string& text, int timeoutMs);

    // Waits for the child to end, collecting its output. On the deadline the
    // child is killed (SIGKILL) and reaped, and the answer is false.
    bool wait(int timeoutMs);

    // Sends `signal`, then waits as `wait` does.
    bool stop(int signal, int timeoutMs);

    // Valid once the child was reaped.
    bool exitedNormally() const { return exited_ && exitedNormally_; }
    int exitStatus() const { return exitStatus_; }
    bool killedOnDeadline() const { return killedOnDeadline_; }

    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }
    // Milliseconds from the start to the moment the child was seen to end.
    long long elapsedMs() const { return elapsedMs_; }

private:
    using Clock = std::chrono::steady_clock;

    // Reads what is there, waiting at most `timeoutMs` for something.
    void pump(int timeoutMs);
    bool reap(bool block);
    void killAndReap();
    void closePipes();

    pid_t pid_ = -1;
    bool asOrdinaryUser_ = false;
    int outFd_ = -1;
    int errFd_ = -1;
    bool exited_ = false;
    bool exitedNormally_ = false;
    int exitStatus_ = -1;
    bool killedOnDeadline_ = false;
    std::string out_;
    std::string err_;
    Clock::time_point started_;
    long long elapsedMs_ = -1;
};
