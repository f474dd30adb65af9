#pragma once

// Whether anything opens a path while the watch lives: for a test that a
// path is refused before it is opened, since opening a device acts on it (a
// tape rewinds, a watchdog starts). A FIFO stands in for the device. The
// kernel queues the event within the open call, so an open that has
// returned has been seen.

#include <sys/inotify.h>
#include <unistd.h>

#include <string>

class OpenWatch {
public:
    explicit OpenWatch(const std::string& path) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        watching_ = fd_ >= 0 && inotify_add_watch(fd_, path.c_str(), IN_OPEN) >= 0;
    }
    ~OpenWatch()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    bool watching() const { return watching_; }

    // Whether the path was opened since the watch began or was last asked.
    bool opened() const
    {
        alignas(inotify_event) char events[4096];
        bool seen = false;
        ssize_t got;
        while ((got = read(fd_, events, sizeof events)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                seen = seen || (event->mask & IN_OPEN) != 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return seen;
    }

private:
    int fd_;
    bool watching_ = false;
};
