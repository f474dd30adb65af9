/*
 * Runs a child program with standard input from /dev/null and standard output and error on
 * non-blocking pipes, and gathers what the pipes carry into strings. start forks and execs;
 * waitForOutput and wait drive pump, which polls both pipes in slices of at most 50 ms, and wait
 * also calls reap between slices. At a deadline, killAndReap sends SIGKILL, reaps with a blocking
 * wait, drains the pipes and closes them; the destructor does the same for a child still running.
 * A pipe descriptor of -1 means closed, and pump, readAvailable and waitForOutput take that as the
 * end of output.
 */
#include "support/Process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "support/DefaultSignals.h"
#include "support/OrdinaryUser.h"

namespace {

// Upper bound on one poll, so each waiting loop checks its condition and deadline again at least
// this often.
constexpr int kPollSliceMs = 50;

void closeFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Appends what `fd` has now; closes it at end of file. True when it read
// something or reached the end.
bool readAvailable(int& fd, std::string& into)
{
    // A closed descriptor (-1) counts as no progress, so the drain loops stop on it.
    if (fd < 0)
        return false;
    bool progressed = false;
    char buffer[4096];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) {
            into.append(buffer, static_cast<size_t>(got));
            progressed = true;
            continue;
        }
        if (got == 0) {
            closeFd(fd);
            return true;
        }
        if (errno == EINTR)
            continue;
        // EAGAIN on the non-blocking pipe ends up here: nothing more to read for now.
        return progressed;
    }
}

} // namespace

Process::~Process()
{
    if (running())
        killAndReap();
    closePipes();
}

bool Process::start(const std::vector<std::string>& argv)
{
    // One child per object: pid_ stays set after the child ends, so a second start is refused.
    if (pid_ > 0 || argv.empty())
        return false;
    std::vector<char*> words;
    for (const std::string& word : argv)
        words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);

    int outPipe[2];
    int errPipe[2];
    // O_CLOEXEC keeps these ends out of the program; dup2 in the child gives it copies on 1 and 2
    // without close-on-exec.
    if (::pipe2(outPipe, O_CLOEXEC) != 0)
        return false;
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        ::close(outPipe[0]);
        ::close(outPipe[1]);
        return false;
    }
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    started_ = Clock::now();
    // When /dev/null cannot be opened no fork is made; pid -1 takes the failure path below, which
    // closes the pipes.
    const pid_t pid = devNull < 0 ? -1 : ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        ::dup2(devNull, STDIN_FILENO);
        ::dup2(outPipe[1], STDOUT_FILENO);
        ::dup2(errPipe[1], STDERR_FILENO);
        // Status 126 sets a failed user switch apart from a failed exec (127).
        if (asOrdinaryUser_ && !becomeOrdinaryUser())
            ::_exit(126);
        restoreDefaultSignals();
        ::execv(words[0], words.data());
        ::_exit(127);
    }
    // The parent drops its write ends; while it holds them, the pipes never reach end of file.
    if (devNull >= 0)
        ::close(devNull);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (pid < 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return false;
    }
    pid_ = pid;
    outFd_ = outPipe[0];
    errFd_ = errPipe[0];
    ::fcntl(outFd_, F_SETFL, ::fcntl(outFd_, F_GETFL) | O_NONBLOCK);
    ::fcntl(errFd_, F_SETFL, ::fcntl(errFd_, F_GETFL) | O_NONBLOCK);
    return true;
}

void Process::pump(int timeoutMs)
{
    pollfd fds[2];
    nfds_t count = 0;
    for (int fd : {outFd_, errFd_})
        if (fd >= 0)
            fds[count++] = pollfd{fd, POLLIN, 0};
    // With both pipes closed it only sleeps out the timeout, so the callers' loops keep their
    // pace.
    if (count == 0) {
        if (timeoutMs > 0)
            ::poll(nullptr, 0, timeoutMs);
        return;
    }
    // A timeout or a poll error means nothing is read this round.
    if (::poll(fds, count, timeoutMs) <= 0)
        return;
    readAvailable(outFd_, out_);
    readAvailable(errFd_, err_);
}

bool Process::reap(bool block)
{
    // Once reaped, the stored result stands; an object that never started answers false.
    if (pid_ <= 0 || exited_)
        return exited_;
    int status = 0;
    pid_t done;
    do
        done = ::waitpid(pid_, &status, block ? 0 : WNOHANG);
    while (done < 0 && errno == EINTR);
    // With WNOHANG, a result of 0 means the child is still running.
    if (done != pid_)
        return false;
    exited_ = true;
    exitedNormally_ = WIFEXITED(status);
    // A child ended by a signal keeps exit status -1.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    elapsedMs_ = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_).count();
    return true;
}

void Process::killAndReap()
{
    ::kill(pid_, SIGKILL);
    reap(true);
    // Set whenever this runs, including from the destructor and when the child had ended just
    // before the SIGKILL.
    killedOnDeadline_ = true;
    // What it wrote before it died is still in the pipes.
    while (readAvailable(outFd_, out_) || readAvailable(errFd_, err_)) {
    }
    closePipes();
}

void Process::closePipes()
{
    closeFd(outFd_);
    closeFd(errFd_);
}

bool Process::waitForOutput(const std::string& text, int timeoutMs)
{
    // Example: with timeoutMs 200 and text that never comes, about four 50 ms pumps run before
    // this answers false.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (out_.find(text) == std::string::npos) {
        // Standard output closed without the text: it can no longer arrive.
        if (outFd_ < 0)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        // Each wait is capped at 50 ms; with 30 ms left, the last pump waits 30.
        pump(static_cast<int>(std::min<long long>(left, kPollSliceMs)));
    }
    return true;
}

bool Process::wait(int timeoutMs)
{
    if (pid_ <= 0)
        return false;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Pumping between reap attempts empties the pipes, so a child that writes more than a pipe
    // holds does not block and can exit.
    while (!reap(false)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            killAndReap();
            return false;
        }
        pump(static_cast<int>(std::min<long long>(left, kPollSliceMs)));
    }
    // A grandchild may still hold the pipes open: take what is there and stop.
    while (readAvailable(outFd_, out_) || readAvailable(errFd_, err_)) {
    }
    closePipes();
    return true;
}

bool Process::stop(int signal, int timeoutMs)
{
    // Only a child that has not been reaped is signalled; otherwise wait finds exited_ set and
    // answers true at once.
    if (running())
        ::kill(pid_, signal);
    return wait(timeoutMs);
}
