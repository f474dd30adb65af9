#pragma once

// A small file system of a test's own: a tmpfs mounted with the given flags
// and options on a temporary folder, seen only by this process and the
// programs it starts. The process first moves into a mount namespace of its
// own (once), every mount in it private, so that nothing reaches the
// machine's mounts. Unmounted when the object goes; mounting needs root.

#include <sched.h>
#include <sys/mount.h>

#include <string>

#include "tests/support/TestFiles.h"

#ifndef MS_NOSYMFOLLOW
#define MS_NOSYMFOLLOW 256
#endif

class PrivateTmpfs {
public:
    PrivateTmpfs(unsigned long flags, const std::string& options)
    {
        mounted_ = !folder_.path().empty() && enterPrivateMounts() &&
                   mount("tmpfs", folder_.path().c_str(), "tmpfs", flags, options.c_str()) == 0;
    }
    ~PrivateTmpfs()
    {
        if (mounted_)
            umount2(folder_.path().c_str(), MNT_DETACH);
    }
    PrivateTmpfs(const PrivateTmpfs&) = delete;
    PrivateTmpfs& operator=(const PrivateTmpfs&) = delete;

    bool mounted() const { return mounted_; }
    // The folder it is mounted on.
    const std::string& path() const { return folder_.path(); }

private:
    static bool enterPrivateMounts()
    {
        static const bool entered =
            unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        return entered;
    }

    TempDirectory folder_;
    bool mounted_ = false;
};
