/*
 * Writes big-endian fields into a caller-owned buffer, advancing one position per byte. seek can
 * move the position back or forward within the capacity. The error flag is sticky, but a failed
 * write leaves the position where it was, so a later smaller write can still succeed: with
 * capacity 5 and position 4, putU16 fails while a following putU8 fills the last byte.
 */
#pragma once

#include <cstddef>
#include <cstdint>

// Big-endian writes into a message buffer of fixed capacity. A write past the
// end sets a sticky error flag and writes nothing.
class ByteWriter {
public:
    ByteWriter(uint8_t* data, size_t capacity) : data_(data), capacity_(capacity) {}

    bool ok() const { return ok_; }
    size_t position() const { return pos_; }

    void putU8(uint8_t v)
    {
        if (room(1))
            data_[pos_++] = v;
    }
    void putU16(uint16_t v)
    {
        if (room(2)) {
            data_[pos_++] = static_cast<uint8_t>(v >> 8);
            data_[pos_++] = static_cast<uint8_t>(v);
        }
    }
    void putU32(uint32_t v)
    {
        if (room(4)) {
            data_[pos_++] = static_cast<uint8_t>(v >> 24);
            data_[pos_++] = static_cast<uint8_t>(v >> 16);
            data_[pos_++] = static_cast<uint8_t>(v >> 8);
            data_[pos_++] = static_cast<uint8_t>(v);
        }
    }
    // The message nonce travels low byte first, unlike every other field.
    void putU16LowFirst(uint16_t v)
    {
        if (room(2)) {
            data_[pos_++] = static_cast<uint8_t>(v);
            data_[pos_++] = static_cast<uint8_t>(v >> 8);
        }
    }
    void putBytes(const uint8_t* bytes, size_t count)
    {
        if (room(count))
            for (size_t i = 0; i < count; ++i)
                data_[pos_++] = bytes[i];
    }
    void putZeros(size_t count)
    {
        if (room(count))
            for (size_t i = 0; i < count; ++i)
                data_[pos_++] = 0;
    }
    // Moving to the capacity itself is allowed. Moving beyond it sets the error and keeps the old
    // position.
    void seek(size_t offset)
    {
        if (offset > capacity_)
            ok_ = false;
        else
            pos_ = offset;
    }

private:
    bool room(size_t count)
    {
        // The position never exceeds the capacity, because writes check for room and seek checks
        // its bound, so capacity_ - pos_ cannot wrap around.
        if (count > capacity_ - pos_) {
            ok_ = false;
            return false;
        }
        return true;
    }

    uint8_t* data_;
    size_t capacity_;
    size_t pos_ = 0;
    bool ok_ = true;
};
