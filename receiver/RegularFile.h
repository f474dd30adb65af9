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
    // For writing over it where it stands: nothing in it is changed yet, and
    // the stream starts at its first byte.
    Opened openForWriting(const std::string& path);
    // False when the stream's last buffered bytes could not be written.
    bool close();

    bool isOpen() const { return stream_ != nullptr; }
    // The stream to read or write, null when nothing is open.
    FILE* stream() const { return stream_; }

private:
    Opened openAs(const std::string& path, int access, const char* mode);

    FILE* stream_ = nullptr;
};
