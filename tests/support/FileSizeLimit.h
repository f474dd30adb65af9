#pragma once

// While it lives, the files that this process and the programs it starts
// write may not grow past `bytes`. This process ignores SIGXFSZ meanwhile, so
// that its own write beyond the limit fails as on a full disk instead of
// killing it; the programs started by Process and PtyProcess get the signal
// at its default action all the same, as from an operator's shell.

#include <signal.h>
#include <sys/resource.h>

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &earlier_);
        earlierAction_ = signal(SIGXFSZ, SIG_IGN);
        const rlimit lower = {bytes, earlier_.rlim_max};
        set_ = setrlimit(RLIMIT_FSIZE, &lower) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &earlier_);
        signal(SIGXFSZ, earlierAction_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool set() const { return set_; }

private:
    rlimit earlier_ {};
    sighandler_t earlierAction_ = SIG_DFL;
    bool set_ = false;
};
