#pragma once

// A K60 model made from a status reply of its own, whose current values and
// lists a test sets as if decoded and read from the receiver.

#include <array>
#include <cstdint>
#include <string>

#include "receiver/families/KZBase.h"

template <typename Model>
class FilledK60 : public Model {
public:
    explicit FilledK60(const uint8_t* packet) : Model(packet) {}

    // Current and pending value, as after a status decode.
    FilledK60& value(int id, const std::string& text)
    {
        this->setCurrentValue(id, text, 0);
        this->discardPendingValue(id);
        return *this;
    }
    // Current and pending entry, as after a table read.
    FilledK60& entry(int id, int index, const std::string& text)
    {
        this->storeReadEntry(id, index, text);
        return *this;
    }
    using KZBase::listSize;
};

// A status reply with only the model byte and a MAC.
inline std::array<uint8_t, STATUS_PACKET_SIZE> k60ReplyOf(uint8_t modelByte)
{
    std::array<uint8_t, STATUS_PACKET_SIZE> packet{};
    packet[32] = modelByte;
    const uint8_t mac[6] = {0x02, 0x14, 0x37, 0x01, 0x02, 0x03};
    for (int i = 0; i < 6; ++i)
        packet[34 + i] = mac[i];
    return packet;
}
