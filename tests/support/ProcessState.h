#pragma once

// What a child process is doing, read from /proc, for a test that must
// signal it at a known point: stopped, or blocked in a given system call.

#include <sys/syscall.h>
#include <sys/types.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/WaitFor.h"

// The state letter of /proc/<pid>/stat: 'T' while the process is stopped.
inline char processState(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t nameEnd = stat.rfind(')');
    return nameEnd != std::string::npos && nameEnd + 2 < stat.size() ? stat[nameEnd + 2] : '?';
}

// The number of the system call the process waits in (or is stopped in by a
// tracer), from /proc/<pid>/syscall; -1 while it runs or when unknown.
inline long systemCallOf(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    return file >> number ? number : -1;
}

// Waits until the process blocks in poll: the shell waiting for a key. A
// signal sent before that may find it anywhere in the editor's loop.
inline bool waitUntilBlockedInPoll(pid_t pid, int timeoutMs)
{
    return waitFor(
        [&] {
            const long call = systemCallOf(pid);
#ifdef SYS_poll
            if (call == SYS_poll)
                return true;
#endif
            return call == SYS_ppoll;
        },
        timeoutMs);
}
