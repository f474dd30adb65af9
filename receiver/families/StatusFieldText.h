#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

class ByteReader;

// The text forms the families' status decoders share, so that every model
// shows a signal, a frequency or a counter alike, and the field tables their
// layouts are written in.
namespace StatusFieldText {

// Decimal with a minus sign in front of a negative number.
std::string decimal(long long value);
// "%f".
std::string real(double value);
// "%.2e".
std::string errorRate(double value);
// "1" when any bit of `mask` is set, else "0".
std::string bit(unsigned value, unsigned mask);
// The unsigned decimal of the full 64-bit value.
std::string counter(uint64_t value);

// Four big-endian 16-bit words at `offset`, least significant word first.
uint64_t counterAt(ByteReader& reader, size_t offset);
// Four bytes at `offset` as "%d.%d.%d.%d".
std::string addressAt(ByteReader& reader, size_t offset);
// Entry `index` of `count` big-endian 16-bit words at `offset`, in decimal;
// "0" for an index outside them.
std::string wordEntryAt(ByteReader& reader, size_t offset, int count, int index);

// How a field of a status layout is read and written.
enum class FieldForm : uint8_t {
    kWord,          // u16, decimal
    kByte,          // decimal
    kHighNibble,    // decimal
    kLowNibble,     // decimal
    kWordFlag,      // u16, "1" unless it is 0
    kBit,           // "1" when any bit of the mask is set in the byte
    kWholeMegahertz, // u16 in 100 kHz units, in whole MHz
    kCounter,       // 64 bits in the family's word order
    kAddress,       // 4 bytes, "%d.%d.%d.%d"
    kMac,           // 6 bytes, "%02x-%02x-%02x-%02x-%02x-%02x"
};

// One parameter of a status layout.
struct StatusField {
    int id;
    FieldForm form;
    size_t offset;
    uint8_t mask = 0; // kBit only
};

// How a family's status lays out a 64-bit counter at `offset`.
using CounterReader = uint64_t (*)(ByteReader& reader, size_t offset);

// The text of `id` when the `count` rows of `fields` have it; nothing when
// they do not.
std::optional<std::string> fieldText(ByteReader& reader, const StatusField* fields, size_t count, int id,
                                     CounterReader readCounter = counterAt);

template <size_t N>
std::optional<std::string> fieldText(ByteReader& reader, const StatusField (&fields)[N], int id,
                                     CounterReader readCounter = counterAt)
{
    return fieldText(reader, fields, N, id, readCounter);
}

// Where a family's status keeps the identity of the receiver.
struct IdentityLayout {
    size_t length;       // readable bytes of the status
    size_t camVersion;   // byte
    size_t camRevision;  // high nibble
    size_t fpgaVersion;  // byte
    size_t fpgaRevision; // byte
    size_t version;      // DSP version high nibble, revision low nibble
    size_t mac;          // 6 bytes
};
// The decimal versions and the MAC text of a status; "" for every other id
// (RF_FIRMWARE_VERSION included: neither family with this layout carries it).
std::string identityValue(int id, const uint8_t* packet, const IdentityLayout& layout);

// "%d MHz (+%d kHz)" for a positive offset, else "%d MHz (%d kHz)".
std::string carrierFrequency(int megahertz, int offsetKhz);
// -100 without lock; levels above +4 dBm are the demodulator's overflow and
// read as 100.
std::string signalDbm(bool locked, int levelDbm);
// "0.0" without lock; else 0 up to -75 dBm, 2 per dB up to -25 dBm, 101 above.
std::string signalPercent(bool locked, int levelDbm);

// The demodulators' code-rate index as a VITERBI_RATE code: 1/2, 2/3, 3/4,
// 5/6 and 7/8 at indexes 0, 1, 2, 4 and 6; 0 ("Unknown") for any other.
int viterbiRate(unsigned index);
// The bit error rate as a 24-bit mantissa at `offset` over the power of ten
// in the byte after it, held in single precision like the receivers' own
// arithmetic (their C/N thresholds depend on it).
float decimalErrorRateAt(ByteReader& reader, size_t offset);
// The carrier to noise the K40Z and K40N demodulators estimate from that
// error rate: "50.0" below 1e-8, "0.0" above 1e-2, else 4 - 0.625 log10(rate)
// (the logarithm in double precision, the estimate kept in single).
std::string carrierToNoiseFromErrorRate(float rate);

} // namespace StatusFieldText
