#include "receiver/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

RegularFile::Opened RegularFile::open(const std::string& path)
{
    return openAs(path, O_RDONLY, "rb");
}

RegularFile::Opened RegularFile::openForWriting(const std::string& path)
{
    return openAs(path, O_WRONLY, "wb");
}

RegularFile::Opened RegularFile::openAs(const std::string& path, int access, const char* mode)
{
    close();
    struct stat named {};
    if (stat(path.c_str(), &named) != 0)
        return Opened::Missing;
    if (!S_ISREG(named.st_mode))
        return Opened::NotRegular;
    // O_NONBLOCK keeps the open of a FIFO swapped in after the check from
    // waiting for a partner; a regular file's reads and writes ignore it.
    const int fd = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Opened::Missing;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !sameFile(named, opened)) {
        ::close(fd);
        return Opened::NotRegular;
    }
    // "wb" on a descriptor cuts nothing off.
    stream_ = fdopen(fd, mode);
    if (stream_ == nullptr) {
        ::close(fd);
        return Opened::Missing;
    }
    return Opened::Yes;
}

bool RegularFile::close()
{
    if (stream_ == nullptr)
        return true;
    const bool closed = std::fclose(stream_) == 0;
    stream_ = nullptr;
    return closed;
}
