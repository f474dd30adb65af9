#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The K40Z-generation receivers' 426-byte status datagram: the broadcast and
// the reply to the status request share it. Multi-byte fields are big-endian;
// the word order of the 64-bit counters depends on the firmware (kVersion).
namespace K40ZStatus {
constexpr size_t kLength = 426;

constexpr size_t kDeviceTypeCode = 32;          // byte, the model byte
constexpr size_t kVersion = 33;                 // DSP version high nibble, revision low nibble
constexpr size_t kMac = 34;                     // 6 bytes
constexpr size_t kSubnetMask = 44;              // 4 bytes
constexpr size_t kDefaultGateway = 48;          // 4 bytes
constexpr size_t kUnicastStatusIp = 52;         // 4 bytes
constexpr size_t kUnicastStatusPort = 56;       // u16
constexpr size_t kModuleVersion = 58;           // u16: RF firmware, or CAM/FPGA version byte + revision nibble
constexpr size_t kSymbolRate = 60;              // u16, thousands of symbols per second
constexpr size_t kLbandFrequency = 62;          // u16, 100 kHz units
constexpr size_t kTunerBits = 64;               // byte, bits 0-6 as byte 4 of the tuner message, bit 7 LNB fault
constexpr size_t kCodeRate = 65;                // byte, code-rate index
constexpr size_t kLockBits = 66;                // byte, bit 0 signal lock, bit 4 data lock
constexpr size_t kSignalLevel = 67;             // byte, 0xFF when nothing is received
constexpr size_t kErrorRateMantissa = 68;       // u24
constexpr size_t kErrorRateExponent = 71;       // byte, power of ten to divide by
constexpr size_t kUncorrectables = 72;          // byte, blocks
constexpr size_t kDemodulatorGain = 73;         // byte
constexpr size_t kNoiseEstimate = 74;           // byte
constexpr size_t kClockOffset = 75;             // byte
constexpr size_t kFrequencyOffset = 76;         // s16, demodulator steps of 1.46484 Hz
constexpr size_t kAdcMid = 78;                  // byte
constexpr size_t kAdcClip = 79;                 // byte
constexpr size_t kDigitalGain = 80;             // byte, bits 5-4 GNYQA, bits 3-0 GFARA
constexpr size_t kAaClamp = 81;                 // byte
constexpr size_t kEthernetTransmit = 84;        // u16, frames
constexpr size_t kEthernetDropped = 86;         // u16, packets
constexpr size_t kEthernetReceive = 88;         // u16, frames
constexpr size_t kEthernetReceiveError = 90;    // u16
constexpr size_t kDvbScrambled = 92;            // u16, packets
constexpr size_t kDvbAccepted = 94;             // u16, packets
constexpr size_t kDvbClear = 96;                // u16, packets
constexpr size_t kDataSyncLoss = 98;            // u16
constexpr size_t kNetworkFlags = 100;           // byte, bit 2 IGMP
constexpr size_t kCamStatus = 101;              // byte
constexpr size_t kTotalDvbAccepted = 102;       // 64-bit counter
constexpr size_t kTotalEthernetOut = 118;       // 64-bit counter
constexpr size_t kTotalUncorrectableTs = 126;   // 64-bit counter
constexpr size_t kBroadcastStatusPort = 134;    // u16
constexpr size_t kLoFrequency = 136;            // u16, as the tuner message carries it
constexpr size_t kCaProgramStatus = 394;        // 16 x u16
constexpr int kCaProgramStatusCount = 16;

// Firmware from this version byte on sends the counters' four words least
// significant first; older firmware sends the low 32-bit half first.
constexpr uint8_t kWordOrderVersion = 0x48;
constexpr uint8_t kIgmpBit = 0x04;
constexpr uint8_t kLnbFaultBit = 0x80;
} // namespace K40ZStatus

// The text of one parameter in a K40Z status datagram (at least kLength
// readable bytes); "" for every id the datagram does not carry. `index`
// selects the CA_PROGRAM_STATUS entry; `deviceType` is the receiver's
// DEVICE_TYPE code, which picks the signal-strength scale.
std::string decodeK40ZStatusValue(int id, const uint8_t* packet, int index, int deviceType);

// The identity fields (versions, MAC) of a K40Z status datagram; "" for
// every other id.
std::string decodeK40ZIdentityValue(int id, const uint8_t* packet);
