#pragma once

// Helpers the fuzz targets share: reading fields off the fuzzer's bytes, a
// file that holds given bytes, and a sink for output nobody reads.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Takes fields off the front of the input; past its end every read gives 0
// or nothing, so a short input is still a valid one.
class FuzzInput {
public:
    FuzzInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    size_t remaining() const { return size_ - pos_; }

    uint8_t u8() { return remaining() >= 1 ? data_[pos_++] : 0; }
    uint16_t u16()
    {
        const uint16_t high = u8();
        return static_cast<uint16_t>((high << 8) | u8());
    }
    std::vector<uint8_t> take(size_t count)
    {
        count = std::min(count, remaining());
        std::vector<uint8_t> out(data_ + pos_, data_ + pos_ + count);
        pos_ += count;
        return out;
    }
    std::vector<uint8_t> rest() { return take(remaining()); }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A file in memory holding `bytes`, for readers that take a path.
class MemoryFile {
public:
    MemoryFile(const uint8_t* data, size_t size) : fd_(::memfd_create("fuzz", 0))
    {
        size_t written = 0;
        while (fd_ >= 0 && written < size) {
            const ssize_t n = ::write(fd_, data + written, size - written);
            if (n <= 0)
                break;
            written += static_cast<size_t>(n);
        }
    }
    ~MemoryFile()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    std::string path() const { return "/proc/self/fd/" + std::to_string(fd_); }

private:
    int fd_;
};

// A status datagram as the receive path leaves it: the bytes received at the
// front of a zeroed buffer of the full datagram size, cut to that size.
inline std::vector<uint8_t> receivedDatagram(const std::vector<uint8_t>& bytes, size_t bufferSize)
{
    std::vector<uint8_t> buffer(bufferSize, 0);
    std::copy_n(bytes.begin(), std::min(bytes.size(), bufferSize), buffer.begin());
    return buffer;
}

// Calls `use` with each line of `text` (split at newlines, the last one
// without), empty lines included.
template <class Use>
void forEachLine(const std::string& text, Use use)
{
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        use(text.substr(start, end - start));
        start = end + 1;
    }
}

// Output that no one reads.
inline FILE* discardedOutput()
{
    static FILE* sink = std::fopen("/dev/null", "w");
    return sink;
}
