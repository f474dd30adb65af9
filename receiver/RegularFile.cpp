#include "receiver/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// `path` opened with `flags` only when it is a regular file, seen so on the
// name before the open and on the descriptor after it: the descriptor, or -1
// with the reason in `opened`.
int openRegular(const std::string& path, int flags, RegularFile::Opened* opened)
{
    struct stat named {};
    if (stat(path.c_str(), &named) != 0) {
        *opened = RegularFile::Opened::Missing;
        return -1;
    }
    if (!S_ISREG(named.st_mode)) {
        *opened = RegularFile::Opened::NotRegular;
        return -1;
    }
    // O_NONBLOCK keeps the open of a FIFO swapped in after the check from
    // waiting for a partner; a regular file's reads and writes ignore it.
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        *opened = RegularFile::Opened::Missing;
        return -1;
    }
    struct stat reached {};
    if (fstat(fd, &reached) != 0 || !S_ISREG(reached.st_mode) || !sameFile(named, reached)) {
        ::close(fd);
        *opened = RegularFile::Opened::NotRegular;
        return -1;
    }
    *opened = RegularFile::Opened::Yes;
    return fd;
}

} // namespace

RegularFile::Opened RegularFile::open(const std::string& path)
{
    close();
    Opened opened = Opened::Missing;
    const int fd = openRegular(path, O_RDONLY, &opened);
    if (fd < 0)
        return opened;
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

int RegularFile::openForSaving(const std::string& path, bool* created)
{
    // O_EXCL follows no link and opens nothing that is there already: a
    // FIFO or a device under the name is left unopened for the check below.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    *created = fd >= 0;
    if (fd >= 0 || errno != EEXIST)
        return fd;
    Opened opened = Opened::Missing;
    return openRegular(path, O_WRONLY | O_CREAT, &opened);
}
