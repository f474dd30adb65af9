#pragma once

// A status datagram as a receiver sends it, for the decoder tests. Offsets
// are written out in the tests, not taken from the decoders, so a wrong
// constant there shows up.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

// Bytes a case sets before it decodes.
struct Poke {
    size_t offset;
    std::vector<uint8_t> values;
};

// A 1500-byte status buffer: the model byte at 32, the MAC at `macAt`, every
// other byte 0 until a test sets it.
class StatusPacket {
public:
    explicit StatusPacket(uint8_t modelByte, size_t macAt = 34,
                          std::initializer_list<uint8_t> mac = {0x02, 0x14, 0x37, 0x0a, 0xbc, 0xde})
    {
        bytes[32] = modelByte;
        set(macAt, mac);
    }

    StatusPacket& set(size_t offset, std::initializer_list<uint8_t> values)
    {
        for (uint8_t v : values)
            bytes[offset++] = v;
        return *this;
    }

    StatusPacket& poke(const std::vector<Poke>& pokes)
    {
        for (const Poke& poke : pokes)
            for (size_t i = 0; i < poke.values.size(); ++i)
                bytes[poke.offset + i] = poke.values[i];
        return *this;
    }

    uint8_t& operator[](size_t offset) { return bytes[offset]; }
    const uint8_t* data() const { return bytes.data(); }

private:
    std::array<uint8_t, 1500> bytes{};
};
