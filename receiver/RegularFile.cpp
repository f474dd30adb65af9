#include "receiver/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

RegularFile::Opened RegularFile::open(const std::string& path)
{
    close();
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; reads of
    // a regular file ignore it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Opened::Missing;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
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
