#include "frontend/shell/ShellTerminal.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "tests/support/ForkedChild.h"

namespace {

constexpr int kChildDeadlineMs = 120000;
constexpr int kNoTimer = 2;
constexpr int kOperatorsMode = 1;

bool inShellMode()
{
    struct termios now;
    return tcgetattr(STDIN_FILENO, &now) == 0 && (now.c_lflag & (ICANON | ECHO)) == 0;
}

// Ctrl-Z may come at any instruction, those that change the mode among
// them. Under a stream of SIGTSTP, the terminal is in the shell's mode each
// time setRawTerminalMode has returned.
TEST(ShellTerminalTest, AStopAtAnyPointResumesInTheShellsMode)
{
    int master = -1;
    int slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ForkedChild child([&] {
        // Alone in a session of its own the child's group is orphaned: the
        // system drops the stop, and the handler goes on as after a stop
        // and a continue.
        setsid();
        dup2(slave, STDIN_FILENO);
        ShellTerminal::saveTerminalSettings();
        struct sigevent event = {};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGTSTP;
        timer_t timer;
        const struct itimerspec every100us = {{0, 100000}, {0, 100000}};
        if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0 || timer_settime(timer, 0, &every100us, nullptr) != 0)
            _exit(kNoTimer);
        for (int round = 0; round < 10000; ++round) {
            ShellTerminal::setRawTerminalMode(1, 0);
            if (!inShellMode())
                _exit(kOperatorsMode);
            ShellTerminal::restoreTerminalSettings();
        }
    });
    ASSERT_TRUE(child.started());
    const bool ended = child.wait(kChildDeadlineMs);
    close(master);
    close(slave);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(child.exited()) << child.status();
    EXPECT_NE(child.exitStatus(), kNoTimer);
    EXPECT_NE(child.exitStatus(), kOperatorsMode) << "the operator's mode after setRawTerminalMode";
    EXPECT_EQ(child.exitStatus(), 0);
}

} // namespace
