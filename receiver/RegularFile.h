#pragma once

#include <cstdio>
#include <string>

// A file from outside opened only when it is a regular file. The type is
// checked on the name before anything is opened, as the open alone acts on a
// device (a tape rewinds, a watchdog starts) and holds the program on a FIFO
// without a partner; it is checked again on the descriptor, which must be the
// very file seen on the name, so that nothing swapped in between is read or
// written. Closed when the object goes.
class RegularFile {
public:
    enum class Opened { Yes, Missing, NotRegular };

    RegularFile() = default;
    ~RegularFile() { close(); }

    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Missing covers every path that does not open at all (absent, no
    // permission, a name too long); NotRegular also a path that led to
    // another file by the time it was opened. Closes a file held before.
    Opened open(const std::string& path);
    void close();

    bool isOpen() const { return stream_ != nullptr; }
    // The stream to read, null when nothing is open.
    FILE* stream() const { return stream_; }

    // The file a save to `path` writes, opened for writing as a shell's
    // `> path` opens it (created where there is none, never truncated), so
    // that every protection the kernel gives such an open holds for the save
    // as well: a link it will not follow (fs.protected_symlinks, a mount
    // without link following), another user's file in a sticky folder that
    // it will not open (fs.protected_regular), a file the user may not
    // write. An earlier file must be a regular file, checked as open()
    // checks it, and nothing in it is changed yet; a new file is made only
    // where nothing at all stands under the name, not even a link that
    // leads nowhere. Answers the descriptor, which the caller closes, or -1;
    // `created` tells whether this open made the file.
    static int openForSaving(const std::string& path, bool* created);

private:
    FILE* stream_ = nullptr;
};
