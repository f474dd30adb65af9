#pragma once

// Where permissions matter a test runs as an ordinary user: CI runs the
// tests as root, whom no file permission stops, so a test process that is
// root hands such work to nobody (uid and gid 65534) in a child of its own.
// Any other user is ordinary already and stays who they are.

#include <grp.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>

#include "tests/support/WaitFor.h"

constexpr uid_t kNobodyUid = 65534;
constexpr gid_t kNobodyGid = 65534;

// Whom the child becomes, for a test that prepares files for them.
inline uid_t ordinaryUid()
{
    return geteuid() == 0 ? kNobodyUid : geteuid();
}

inline gid_t ordinaryGid()
{
    return geteuid() == 0 ? kNobodyGid : getegid();
}

// Makes this process the ordinary user, supplementary groups and all. Only
// async-signal-safe calls: a child calls it between fork and exec.
inline bool becomeOrdinaryUser()
{
    if (geteuid() != 0)
        return true;
    return setgroups(0, nullptr) == 0 && setgid(kNobodyGid) == 0 && setuid(kNobodyUid) == 0;
}

// `task` run in a child process as the ordinary user: its answer, or none
// when the child could not become the user or did not end by itself within
// a minute (it is killed then).
inline std::optional<bool> runAsOrdinaryUser(const std::function<bool()>& task)
{
    constexpr int kYes = 0;
    constexpr int kNo = 1;
    constexpr int kNoUser = 2;
    constexpr int kDeadlineMs = 60000;
    const pid_t child = fork();
    if (child == 0)
        _exit(!becomeOrdinaryUser() ? kNoUser : task() ? kYes : kNo);
    if (child < 0)
        return std::nullopt;
    int status = 0;
    if (!waitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, kDeadlineMs)) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        return std::nullopt;
    }
    if (!WIFEXITED(status))
        return std::nullopt;
    if (WEXITSTATUS(status) == kYes || WEXITSTATUS(status) == kNo)
        return WEXITSTATUS(status) == kYes;
    return std::nullopt;
}
