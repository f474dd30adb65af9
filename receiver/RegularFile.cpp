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
    close();
    struct stat named {};
    if (stat(path.c_str(), &named) != 0)
        return Opened::Missing;
    if (!S_ISREG(named.st_mode))
        return Opened::NotRegular;
    // O_NONBLOCK keeps the open of a FIFO swapped in after the check from
    // waiting for a partner; reads of a regular file ignore it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Opened::Missing;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || !sameFile(named, opened)) {
        ::close(fd);
        return Opened::NotRegular;
    }
    stream_ = fdopen(fd, "rb");
    if (stream_ == nullptr) {
        ::close(fd);
        return Opened::Missing;
    }
    return Opened::Yes;
}

void RegularFile::close()
{
    if (stream_ != nullptr)
        std::fclose(stream_);
    stream_ = nullptr;
}
