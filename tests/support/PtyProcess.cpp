/*
 * Runs a program on a pseudo-terminal through forkpty, optionally as a foreground job under an
 * intermediate child, and gathers everything written to the terminal. The master side is
 * non-blocking: type writes keys to it, and pump reads from it into output_, which waitUntil and
 * waitForOutput check in slices of at most 50 ms until a deadline. pid_ is the forked child this
 * object reaps. program_ is the program itself: either that same process or, for a job, the
 * grandchild whose pid the child sends back through a pipe. A descriptor on the slave side, held
 * by the parent, keeps the terminal settings readable after the child ends.
 */
#include "support/PtyProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "support/DefaultSignals.h"

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0, so callers can test for 0 as expired and pass the value to poll.
int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// In the forked child: runs the program in a foreground process group of
// its own, waits for it and ends as it ended. Only async-signal-safe calls.
[[noreturn]] void runAsJob(char** words, int jobPipe)
{
    // The job is the test's grandchild; this child stays as its parent in the session that forkpty
    // made.
    const pid_t job = ::fork();
    if (job == 0) {
        // A job-control shell's child takes the terminal itself; from the
        // background that would stop it with SIGTTOU, so that waits.
        sigset_t ttou;
        ::sigemptyset(&ttou);
        ::sigaddset(&ttou, SIGTTOU);
        ::sigprocmask(SIG_BLOCK, &ttou, nullptr);
        ::setpgid(0, 0);
        ::tcsetpgrp(STDIN_FILENO, ::getpid());
        restoreDefaultSignals();
        ::execv(words[0], words);
        ::_exit(127);
    }
    // A failed fork ends this child with 127, as a failed exec would.
    if (job < 0)
        ::_exit(127);
    ::setpgid(job, job);
    // The job's pid goes to the test process so that it signals the program rather than this
    // parent; setpgid is called on both sides so the group exists whichever process runs first.
    const ssize_t written = ::write(jobPipe, &job, sizeof job);
    (void)written;
    ::close(jobPipe);
    int status = 0;
    // Without WUNTRACED this returns only when the job ends, not when Ctrl-Z stops it.
    while (::waitpid(job, &status, 0) < 0 && errno == EINTR) {
    }
    // The parent kills itself with the job's signal, reset to its default action, so the test sees
    // the same cause of death; 127 follows only if that signal does not end it.
    if (WIFSIGNALED(status)) {
        ::signal(WTERMSIG(status), SIG_DFL);
        ::kill(::getpid(), WTERMSIG(status));
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 127);
}

} // namespace

PtyProcess::~PtyProcess()
{
    // A child that has not been reaped is killed and reaped, so none outlives the object.
    if (pid_ > 0 && !reaped_)
        killChild();
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
}

bool PtyProcess::start(const std::vector<std::string>& argv)
{
    return startProcess(argv, false);
}

bool PtyProcess::startAsJob(const std::vector<std::string>& argv)
{
    return startProcess(argv, true);
}

bool PtyProcess::startProcess(const std::vector<std::string>& argv, bool asJob)
{
    // One child per object; pid_ stays set after the child ends.
    if (pid_ > 0 || argv.empty())
        return false;
    std::vector<char*> words;
    for (const std::string& word : argv)
        words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);

    int jobPipe[2] = {-1, -1};
    // The pipe carries the job's pid back from the intermediate child; O_CLOEXEC keeps it out of
    // the program.
    if (asJob && ::pipe2(jobPipe, O_CLOEXEC) != 0)
        return false;
    struct winsize size = {};
    // forkpty gives the terminal a window of 24 rows and 80 columns.
    size.ws_row = 24;
    size.ws_col = 80;
    const pid_t pid = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid == 0) {
        // runAsJob never returns, so the exec below runs only when there is no job.
        if (asJob) {
            ::close(jobPipe[0]);
            runAsJob(words.data(), jobPipe[1]);
        }
        restoreDefaultSignals();
        ::execv(words[0], words.data());
        ::_exit(127);
    }
    // The parent keeps only the read end, so a child that dies before writing leaves poll with a
    // hang-up, and read returns 0.
    if (asJob)
        ::close(jobPipe[1]);
    if (pid < 0) {
        if (asJob)
            ::close(jobPipe[0]);
        return false;
    }
    pid_ = pid;
    program_ = pid;
    // Opened without O_NOCTTY would risk making it the test's controlling terminal; this
    // descriptor is what the settings calls use.
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    if (asJob) {
        // The job's number comes at once; the bound only guards a broken fork.
        struct pollfd poller = {jobPipe[0], POLLIN, 0};
        pid_t job = -1;
        // Bounded at 10 s. A hang-up or a short read counts as not told, and start fails; pid_ is
        // already set, so the destructor still kills and reaps the child.
        const bool told = ::poll(&poller, 1, 10000) > 0 && ::read(jobPipe[0], &job, sizeof job) == sizeof job;
        ::close(jobPipe[0]);
        if (!told)
            return false;
        // From here on, pid() and killChild aim at the job rather than the intermediate child.
        program_ = job;
    }
    return true;
}

bool PtyProcess::type(const std::string& keys)
{
    std::size_t sent = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Limited to 10 s. While the terminal's input queue is full, writes fail with EAGAIN, and pump
    // reads output meanwhile so that a program blocked on writing can go on to read.
    while (sent < keys.size() && Clock::now() < deadline) {
        const ssize_t n = ::write(master_, keys.data() + sent, keys.size() - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
            return false;
        } else {
            pump(10);
        }
    }
    // Keys only partly written by the deadline give false.
    return sent == keys.size();
}

void PtyProcess::pump(int timeoutMs)
{
    struct pollfd poller = {master_, POLLIN, 0};
    // Waits only for the first data, then reads until the non-blocking master yields nothing more.
    if (::poll(&poller, 1, timeoutMs) <= 0)
        return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return;
    }
}

bool PtyProcess::waitForOutput(const std::string& text, int timeoutMs, std::size_t from)
{
    // from is an offset into output_, for example output().size() taken before typing, so only
    // newer text matches.
    return waitUntil([&](const std::string& output) { return output.size() >= from && output.find(text, from) != std::string::npos; },
                     timeoutMs);
}

bool PtyProcess::waitUntil(const std::function<bool(const std::string& output)>& condition, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // The condition is checked before any read, so output already gathered satisfies it at
        // once; with a timeout of 0 it is checked only once.
        if (condition(output_))
            return true;
        const int left = remainingMs(deadline);
        if (left == 0)
            return false;
        pump(left < 50 ? left : 50);
    }
}

bool PtyProcess::terminalSettings(struct termios& settings) const
{
    // False also when opening the slave in start failed.
    return slave_ >= 0 && ::tcgetattr(slave_, &settings) == 0;
}

bool PtyProcess::setTerminalSettings(const struct termios& settings)
{
    return slave_ >= 0 && ::tcsetattr(slave_, TCSANOW, &settings) == 0;
}

void PtyProcess::killChild()
{
    // The job first: its parent reaps it only once it has ended.
    if (program_ != pid_)
        ::kill(program_, SIGKILL);
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &status_, 0);
    // Marked reaped even if waitpid failed, so neither wait nor the destructor tries again.
    reaped_ = true;
}

bool PtyProcess::wait(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!reaped_) {
        // Only pid_ is reaped here; for a job, runAsJob's exit passes on the job's end and its
        // status.
        const pid_t done = ::waitpid(pid_, &status_, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            break;
        }
        // At the deadline the child is killed and reaped; pump(0) then collects whatever is
        // already readable.
        if (remainingMs(deadline) == 0) {
            killChild();
            pump(0);
            return false;
        }
        pump(20);
    }
    // One last read without waiting, for what the child wrote just before it ended.
    pump(0);
    return true;
}
