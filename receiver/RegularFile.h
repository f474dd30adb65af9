#pragma once

#include <cstdio>
#include <string>

// A file opened for reading only when it is a regular file. The open never
// waits: a FIFO without a writer, a terminal or a directory named where a
// file belongs is refused at once instead of holding the program for good.
// The type is checked on the very descriptor that is then read, so the path
// cannot be swapped between the check and the read. Closed when the object
// goes.
class RegularFile {
public:
    enum class Opened { Yes, Missing, NotRegular };

    RegularFile() = default;
    ~RegularFile() { close(); }

    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    // Missing covers every path that does not open at all (absent, no
    // permission, a name too long). Closes a file held before.
    Opened open(const std::string& path);
    void close();

    bool isOpen() const { return stream_ != nullptr; }
    // The stream to read, null when nothing is open.
    FILE* stream() const { return stream_; }

private:
    FILE* stream_ = nullptr;
};
