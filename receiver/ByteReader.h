#pragma once

#include <cstddef>
#include <cstdint>

// Big-endian reads over a received datagram. A read past the received length
// sets a sticky error flag and gives 0, never bytes beyond the datagram.
class ByteReader {
public:
    ByteReader(const uint8_t* data, size_t length) : data_(data), length_(length) {}

    size_t length() const { return length_; }
    bool ok() const { return ok_; }

    // Reads at a fixed offset; the cursor is not used.
    uint8_t u8At(size_t offset)
    {
        if (!has(offset, 1))
            return 0;
        return data_[offset];
    }
    uint16_t u16At(size_t offset)
    {
        if (!has(offset, 2))
            return 0;
        return static_cast<uint16_t>((data_[offset] << 8) | data_[offset + 1]);
    }
    uint32_t u32At(size_t offset)
    {
        if (!has(offset, 4))
            return 0;
        return (static_cast<uint32_t>(data_[offset]) << 24) | (static_cast<uint32_t>(data_[offset + 1]) << 16)
            | (static_cast<uint32_t>(data_[offset + 2]) << 8) | data_[offset + 3];
    }
    // Copies `count` bytes at `offset` into `out`; on a short datagram `out` is zeroed.
    bool bytesAt(size_t offset, uint8_t* out, size_t count)
    {
        if (!has(offset, count)) {
            for (size_t i = 0; i < count; ++i)
                out[i] = 0;
            return false;
        }
        for (size_t i = 0; i < count; ++i)
            out[i] = data_[offset + i];
        return true;
    }

    // Sequential reads from the cursor.
    uint8_t getU8() { return u8At(advance(1)); }
    uint16_t getU16() { return u16At(advance(2)); }
    uint32_t getU32() { return u32At(advance(4)); }
    void skip(size_t count) { advance(count); }
    size_t position() const { return pos_; }

private:
    bool has(size_t offset, size_t count)
    {
        if (offset > length_ || count > length_ - offset) {
            ok_ = false;
            return false;
        }
        return true;
    }
    size_t advance(size_t count)
    {
        size_t at = pos_;
        pos_ += count;
        return at;
    }

    const uint8_t* data_;
    size_t length_;
    size_t pos_ = 0;
    bool ok_ = true;
};
