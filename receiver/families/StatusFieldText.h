#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ByteReader;

// The text forms the families' status decoders share, so that every model
// shows a signal, a frequency or a counter alike.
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
// (RF_FIRMWARE_VERSION included: no family's status carries it).
std::string identityValue(int id, const uint8_t* packet, const IdentityLayout& layout);

// "%d MHz (+%d kHz)" for a positive offset, else "%d MHz (%d kHz)".
std::string carrierFrequency(int megahertz, int offsetKhz);
// -100 without lock; levels above +4 dBm are the demodulator's overflow and
// read as 100.
std::string signalDbm(bool locked, int levelDbm);
// "0.0" without lock; else 0 up to -75 dBm, 2 per dB up to -25 dBm, 101 above.
std::string signalPercent(bool locked, int levelDbm);

} // namespace StatusFieldText
