#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The K40N's 180-byte status datagram: the broadcast and the reply to the
// status request share it. Multi-byte fields are big-endian and unsigned;
// the 64-bit counters are one big-endian number (most significant word first,
// unlike the K60's).
namespace K40NStatus {
constexpr size_t kLength = 180;

constexpr size_t kDeviceTypeCode = 32;      // byte, 'U'
constexpr size_t kVersion = 33;             // DSP version high nibble, revision low nibble
constexpr size_t kMac = 34;                 // 6 bytes
constexpr size_t kSubnetMask = 44;          // 4 bytes
constexpr size_t kDefaultGateway = 48;      // 4 bytes
constexpr size_t kUnicastStatusIp = 52;     // 4 bytes
constexpr size_t kUnicastStatusPort = 56;   // u16
constexpr size_t kRfFirmwareVersion = 60;   // u16
constexpr size_t kSymbolRate = 62;          // u16, ksps
constexpr size_t kLbandFrequency = 64;      // u16, 100 kHz units
constexpr size_t kLnbSwitches = 66;         // byte, as byte 4 of the tuner message
constexpr size_t kCodeRate = 67;            // byte
constexpr size_t kSignalLevel = 68;         // byte, raw level (lower is stronger)
constexpr size_t kLockBits = 69;            // byte
constexpr size_t kErrorRateMantissa = 70;   // 24 bits
constexpr size_t kErrorRateExponent = 73;   // byte, decimal exponent
constexpr size_t kUncorrectables = 74;      // byte
constexpr size_t kGainMode = 75;            // byte
constexpr size_t kEthernetTransmit = 86;    // u16
constexpr size_t kEthernetDropped = 88;     // u16
constexpr size_t kEthernetReceive = 90;     // u16
constexpr size_t kEthernetReceiveError = 92; // u16
constexpr size_t kEthernetTransmitError = 94; // u16
constexpr size_t kDvbAccepted = 96;         // u16
constexpr size_t kFrontEndLockLoss = 98;    // u16
constexpr size_t kDataSyncLoss = 100;       // u16
constexpr size_t kNetworkFlags = 103;       // byte, bit 2 IGMP
constexpr size_t kTotalDvbAccepted = 144;   // 64-bit counter
constexpr size_t kTotalDvbInError = 152;    // 64-bit counter
constexpr size_t kTotalEthernetOut = 160;   // 64-bit counter
constexpr size_t kTotalUncorrectableTs = 168; // 64-bit counter
constexpr size_t kBroadcastStatusPort = 176; // u16
constexpr size_t kLoFrequency = 178;        // u16, MHz

constexpr uint8_t kModelByte = 0x55;
} // namespace K40NStatus

// The text of one parameter in a K40N status datagram (at least kLength
// readable bytes); "" for every id the datagram does not carry, and for the
// MAC and RF firmware version, which only the identity decode gives.
std::string decodeK40NStatusValue(int id, const uint8_t* packet);

// The identity fields (DSP version and revision, RF firmware version, MAC);
// "" for every other id.
std::string decodeK40NIdentityValue(int id, const uint8_t* packet);
