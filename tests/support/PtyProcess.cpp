#include "support/PtyProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

PtyProcess::~PtyProcess()
{
    if (pid_ > 0 && !reaped_) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
    }
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
}

bool PtyProcess::start(const std::vector<std::string>& argv)
{
    if (pid_ > 0 || argv.empty())
        return false;
    std::vector<char*> words;
    for (const std::string& word : argv)
        words.push_back(const_cast<char*>(word.c_str()));
    words.push_back(nullptr);

    struct winsize size = {};
    size.ws_row = 24;
    size.ws_col = 80;
    const pid_t pid = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::execv(words[0], words.data());
        ::_exit(127);
    }
    pid_ = pid;
    slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

bool PtyProcess::type(const std::string& keys)
{
    std::size_t sent = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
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
    return sent == keys.size();
}

void PtyProcess::pump(int timeoutMs)
{
    struct pollfd poller = {master_, POLLIN, 0};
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
    return waitUntil([&](const std::string& output) { return output.size() >= from && output.find(text, from) != std::string::npos; },
                     timeoutMs);
}

bool PtyProcess::waitUntil(const std::function<bool(const std::string& output)>& condition, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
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
    return slave_ >= 0 && ::tcgetattr(slave_, &settings) == 0;
}

bool PtyProcess::wait(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!reaped_) {
        const pid_t done = ::waitpid(pid_, &status_, WNOHANG);
        if (done == pid_) {
            reaped_ = true;
            break;
        }
        if (remainingMs(deadline) == 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            reaped_ = true;
            pump(0);
            return false;
        }
        pump(20);
    }
    pump(0);
    return true;
}
