#pragma once

// Folders for a test of what an ordinary user (OrdinaryUser.h) may save: a
// temporary folder that is theirs to write, and in it a folder "locked" that
// is theirs as well but that they may only enter and read, as an operator
// may write a file in a folder that is not theirs to change.

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/OrdinaryUser.h"
#include "tests/support/TestFiles.h"

class UserFolders {
public:
    UserFolders()
    {
        locked_ = files_.file("locked");
        ready_ = mkdir(locked_.c_str(), 0755) == 0 && give(files_.path(), 0755) && give(locked_, 0555);
    }
    ~UserFolders()
    {
        chmod(locked_.c_str(), 0755);
        for (const std::string& name : lockedNames_)
            std::remove(name.c_str());
    }
    UserFolders(const UserFolders&) = delete;
    UserFolders& operator=(const UserFolders&) = delete;

    bool ready() const { return ready_; }

    const std::string& writable() const { return files_.path(); }
    const std::string& locked() const { return locked_; }

    // A name in the folder the user may write, removed with it.
    std::string inWritable(const std::string& name) { return files_.file(name); }

    // A name in the locked folder, removed with it.
    std::string inLocked(const std::string& name)
    {
        lockedNames_.push_back(locked_ + "/" + name);
        return lockedNames_.back();
    }

    // A file with `text` that the user owns with `mode`.
    bool placeFile(const std::string& path, const std::string& text, mode_t mode)
    {
        return whileOpen([&] {
            writeFile(path, text);
            return give(path, mode);
        });
    }

    // A FIFO that the user owns and anyone may open.
    bool placeFifo(const std::string& path)
    {
        return whileOpen([&] { return mkfifo(path.c_str(), 0666) == 0 && give(path, 0666); });
    }

    // A symbolic link of the user's.
    static bool placeLink(const std::string& path, const std::string& leadsTo)
    {
        return symlink(leadsTo.c_str(), path.c_str()) == 0 && lchown(path.c_str(), ordinaryUid(), ordinaryGid()) == 0;
    }

    // Makes `path` the user's, with `mode`.
    static bool give(const std::string& path, mode_t mode)
    {
        return chown(path.c_str(), ordinaryUid(), ordinaryGid()) == 0 && chmod(path.c_str(), mode) == 0;
    }

private:
    // `make` run while the locked folder is open to its owner, should the
    // test not be root.
    template <class Make>
    bool whileOpen(const Make& make)
    {
        chmod(locked_.c_str(), 0755);
        const bool made = make();
        return chmod(locked_.c_str(), 0555) == 0 && made;
    }

    TempDirectory files_;
    std::string locked_;
    std::vector<std::string> lockedNames_;
    bool ready_ = false;
};
