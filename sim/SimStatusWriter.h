#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/SimState.h"

// Builds a stand-in's status packet from its state and a layout table of its
// own: one row per field, the bytes no row names left zero. Every model
// writes its table from its own reading of the receiver's layout, so a
// wrong offset on either side of the wire shows.
namespace SimStatusWriter {

enum class Kind {
    // The value's number.
    Byte,       // low 8 bits
    HighNibble, // low 4 bits, into the high nibble of the byte
    Word,       // 16 bits (a negative one as two's complement)
    Long,       // 32 bits; where `arg` is set, only those bits
    // A real value scaled to whole units.
    Tenths,        // times 10, 16 bits
    Hundredths,    // times 100, 16 bits
    TenMillionths, // times 10^7, 16 bits
    Millionths32,  // times 10^6, 32 bits
    // Texts of a shape of their own.
    Address,          // dotted text into 4 bytes
    Counter,          // a 64-bit number, 8 bytes in the layout's counter order
    MantissaExponent, // "mantissa,exponent": 24-bit mantissa, then the exponent byte
    WordList,         // "a,b,c": up to `arg` words, entry 0 first
    // Bits added to what the byte (Flag16: the word) holds already.
    Flag,        // `arg` when the value is on (its number not 0)
    Flag16,      // the same in a 16-bit word
    FlagWhen,    // `arg` when the value's number is `when`
    LnbSwitches, // the first `arg` of SimStatusFields::LNB_SWITCHES, bit 0 upwards
    // The state's own members rather than a value.
    ModelByte,
    VersionByte,
    Mac,        // 6 bytes
    StatusPort, // 16 bits: where the periodic status goes
};

// The order of a 64-bit counter's four 16-bit words, each big-endian.
enum class CounterOrder {
    LowWordFirst,
    LowHalfFirst, // the low 32-bit half first, each half high word first
    BigEndian,
};

struct Field {
    int id; // the parameter the field carries
    size_t offset;
    Kind kind;
    uint32_t arg = 0; // as the kind says
    long when = 0;    // FlagWhen: the value's number that sets the bits
};

std::vector<uint8_t> build(size_t length, const Field* layout, size_t rows, const SimStateData& state,
                           CounterOrder order);

template <size_t Rows>
std::vector<uint8_t> build(size_t length, const Field (&layout)[Rows], const SimStateData& state, CounterOrder order)
{
    return build(length, layout, Rows, state, order);
}

} // namespace SimStatusWriter
