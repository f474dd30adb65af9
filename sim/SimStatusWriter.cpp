/*
 * Fills a zeroed packet of the given length by applying each layout row in order. Each row reads
 * its value from the state and writes it through a ByteWriter that starts at the row's offset and
 * ends at the packet's end. Plain kinds overwrite bytes, so a later row wins where rows overlap.
 * The flag kinds OR their bits into what is already there, so several rows can share one byte.
 */
#include "sim/SimStatusWriter.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "receiver/ByteWriter.h"
#include "receiver/families/GroupMessage.h"
#include "sim/SimStatusFields.h"

namespace SimStatusWriter {

namespace {

using namespace SimStatusFields;

void putCounter(ByteWriter& out, uint64_t value, CounterOrder order)
{
    const uint16_t word[4] = {static_cast<uint16_t>(value), static_cast<uint16_t>(value >> 16),
                              static_cast<uint16_t>(value >> 32), static_cast<uint16_t>(value >> 48)};
    // Rows follow the order of the CounterOrder enum, which indexes them. For example,
    // 0x0001000200030004 goes out as the words 0004 0003 0002 0001 with LowWordFirst, 0003 0004
    // 0001 0002 with LowHalfFirst, and 0001 0002 0003 0004 with BigEndian.
    static const int kWordOrder[][4] = {
        {0, 1, 2, 3}, // LowWordFirst
        {1, 0, 3, 2}, // LowHalfFirst
        {3, 2, 1, 0}, // BigEndian
    };
    for (int index : kWordOrder[static_cast<int>(order)])
        out.putU16(word[index]);
}

void putMantissaExponent(ByteWriter& out, const std::string& text)
{
    // For example, "1234,-5" writes mantissa 1234 over three bytes (0x00, then 0x04D2) and
    // exponent 0xFB. Text without a comma gets exponent 0.
    const unsigned long mantissa = std::strtoul(text.c_str(), nullptr, 10);
    const size_t comma = text.find(',');
    const long exponent = comma == std::string::npos ? 0 : std::strtol(text.c_str() + comma + 1, nullptr, 10);
    out.putU8(static_cast<uint8_t>(mantissa >> 16));
    out.putU16(static_cast<uint16_t>(mantissa));
    out.putU8(static_cast<uint8_t>(exponent));
}

void putWordList(ByteWriter& out, const std::string& list, uint32_t most)
{
    const char* p = list.c_str();
    // Writes at most `most` words; a shorter list writes fewer, leaving the rest of the field
    // zero.
    for (uint32_t entry = 0; entry < most && *p != '\0'; ++entry) {
        char* end = nullptr;
        out.putU16(static_cast<uint16_t>(std::strtoul(p, &end, 10)));
        p = (*end == ',') ? end + 1 : end;
    }
}

// Adds `bits` to the `width` bytes at `at`; nothing past the packet's end.
void addBits(std::vector<uint8_t>& packet, size_t at, size_t width, uint32_t bits)
{
    // The most significant byte goes first. For example, width 2 with bits 0x0180 ORs 0x01 into
    // `at` and 0x80 into the next byte.
    for (size_t i = 0; i < width && at + i < packet.size(); ++i)
        packet[at + i] = static_cast<uint8_t>(packet[at + i] | (bits >> (8 * (width - 1 - i))));
}

uint32_t real(const SimStateData& state, int id, double scale)
{
    // Rounds half away from zero: "3.75" with scale 10 gives 37.5, which becomes 38.
    return static_cast<uint32_t>(std::lround(std::strtod(valueOf(state, id).c_str(), nullptr) * scale));
}

void putField(std::vector<uint8_t>& packet, const Field& field, const SimStateData& state, CounterOrder order)
{
    // An offset equal to the size gives a writer of zero length, so the row writes nothing.
    if (field.offset > packet.size())
        return;
    // Writes that would run past the packet's end are dropped.
    ByteWriter out(packet.data() + field.offset, packet.size() - field.offset);
    const long number = numberOf(state, field.id);
    switch (field.kind) {
    case Kind::Byte:
        out.putU8(static_cast<uint8_t>(number));
        break;
    case Kind::HighNibble:
        out.putU8(static_cast<uint8_t>((static_cast<unsigned long>(number) & 0x0F) << 4));
        break;
    case Kind::Word:
        out.putU16(static_cast<uint16_t>(number));
        break;
    case Kind::Long:
        // A nonzero arg acts as a mask. For example, 0x00FFFFFF keeps the low 24 bits and zeroes
        // the top byte.
        out.putU32(static_cast<uint32_t>(number) & (field.arg != 0 ? field.arg : 0xFFFFFFFFu));
        break;
    case Kind::Tenths:
        out.putU16(static_cast<uint16_t>(real(state, field.id, 10)));
        break;
    case Kind::Hundredths:
        out.putU16(static_cast<uint16_t>(real(state, field.id, 100)));
        break;
    case Kind::TenMillionths:
        out.putU16(static_cast<uint16_t>(real(state, field.id, 1e7)));
        break;
    case Kind::Millionths32:
        out.putU32(real(state, field.id, 1e6));
        break;
    case Kind::Address: {
        uint8_t address[4];
        addressIn(valueOf(state, field.id), address);
        out.putBytes(address, sizeof address);
        break;
    }
    case Kind::Counter:
        putCounter(out, std::strtoull(valueOf(state, field.id).c_str(), nullptr, 10), order);
        break;
    case Kind::MantissaExponent:
        putMantissaExponent(out, valueOf(state, field.id));
        break;
    case Kind::WordList:
        putWordList(out, valueOf(state, field.id), field.arg);
        break;
    case Kind::Flag:
        // Flag kinds OR into the packet directly rather than writing through out, so earlier rows'
        // bits in the same byte survive.
        if (number != 0)
            addBits(packet, field.offset, 1, field.arg);
        break;
    case Kind::Flag16:
        if (number != 0)
            addBits(packet, field.offset, 2, field.arg);
        break;
    case Kind::FlagWhen:
        if (number == field.when)
            addBits(packet, field.offset, 1, field.arg);
        break;
    case Kind::LnbSwitches:
        // Here arg is a count of switches, not a bit pattern.
        addBits(packet, field.offset, 1, lnbBits(state, field.arg));
        break;
    case Kind::ModelByte:
        out.putU8(state.modelByte);
        break;
    case Kind::VersionByte:
        out.putU8(state.versionByte);
        break;
    case Kind::Mac:
        out.putBytes(state.mac.data(), state.mac.size());
        break;
    case Kind::StatusPort:
        out.putU16(state.statusPort);
        break;
    }
}

} // namespace

std::vector<uint8_t> build(size_t length, const Field* layout, size_t rows, const SimStateData& state,
                           CounterOrder order)
{
    std::vector<uint8_t> packet(length, 0);
    for (size_t row = 0; row < rows; ++row)
        putField(packet, layout[row], state, order);
    return packet;
}

} // namespace SimStatusWriter
