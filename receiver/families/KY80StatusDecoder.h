#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The K80's 130-byte status datagram: the reply to the status request and
// the periodic status share it. Multi-byte fields are big-endian; the 64-bit
// counters are four big-endian 16-bit words, least significant word first.
// Bytes 30-49 carry the tuner settings in the codings of the tuner message.
namespace KY80Status {
constexpr size_t kLength = 130;

constexpr size_t kCamVersion = 0;            // byte
constexpr size_t kCamRevision = 1;           // high nibble
constexpr size_t kFpgaVersion = 2;           // byte
constexpr size_t kFpgaRevision = 3;          // byte
constexpr size_t kMac = 4;                   // 6 bytes
constexpr size_t kSubnetMask = 14;           // 4 bytes
constexpr size_t kDefaultGateway = 18;       // 4 bytes
constexpr size_t kUnicastStatusIp = 22;      // 4 bytes
constexpr size_t kUnicastStatusPort = 26;    // u16
constexpr size_t kBroadcastStatusPort = 28;  // u16
constexpr size_t kLbandFrequency = 30;       // u16, 100 kHz units
constexpr size_t kDeviceTypeCode = 32;       // byte, 0x90
constexpr size_t kVersion = 33;              // DSP version high nibble, revision low nibble
constexpr size_t kLoFrequency = 34;          // u16, as the tuner message carries it
constexpr size_t kSymbolRate = 36;           // u16, thousands of symbols per second
constexpr size_t kLnbControl = 38;           // byte, as byte 4 of the tuner message
constexpr size_t kMode = 39;                 // byte, as byte 5 of the tuner message
constexpr size_t kGoldCodeHigh = 41;         // bits 0-1: gold code bits 16-17
constexpr size_t kGoldCodeLow = 42;          // u16, gold code bits 0-15
constexpr size_t kInputStreamId = 45;        // byte, low byte of a 16-bit field
constexpr size_t kInputStreamIdMask = 47;    // byte, low byte of a 16-bit field
constexpr size_t kTargetModcod = 48;         // u16
constexpr size_t kLnbFault = 52;             // u16, top bit
constexpr size_t kLock = 54;                 // u16, non-zero when locked
constexpr size_t kFrequencyOffset = 56;      // s16, kHz
constexpr size_t kLockedSymbolRate = 58;     // u16
constexpr size_t kSignalType = 62;           // u16
constexpr size_t kViterbiRate = 64;          // u16, demodulator's rate code
constexpr size_t kModcod = 66;               // u16
constexpr size_t kPilotSymbols = 70;         // u16, non-zero: on
constexpr size_t kFrameLength = 72;          // u16, non-zero: short frames
constexpr size_t kSpectralInversion = 76;    // u16, non-zero: inverted
constexpr size_t kSignalLevel = 78;          // s16, dBm
constexpr size_t kCarrierToNoise = 80;       // u16, tenths of a dB
constexpr size_t kErrorRate = 82;            // s32, millionths
constexpr size_t kEthernetTransmit = 86;     // u16
constexpr size_t kEthernetDropped = 88;      // u16
constexpr size_t kEthernetReceive = 90;      // u16
constexpr size_t kEthernetReceiveError = 92; // u16
constexpr size_t kDvbAccepted = 94;          // u16
constexpr size_t kDataSyncLoss = 96;         // u16
constexpr size_t kUncorrectables = 98;       // u16
constexpr size_t kDvbClear = 100;            // u16
constexpr size_t kDvbScrambled = 102;        // u16
constexpr size_t kNetworkFlags = 104;        // byte, bit 2 IGMP
constexpr size_t kCamStatus = 105;           // byte
constexpr size_t kTotalDvbAccepted = 106;    // 64-bit counter
constexpr size_t kTotalUncorrectableTs = 122; // 64-bit counter

constexpr uint8_t kIgmpBit = 0x04;
constexpr uint16_t kLnbFaultBit = 0x8000;
constexpr uint8_t kAutoSymbolRateBit = 0x01;
constexpr uint8_t kSearchBits = 0x06;
constexpr uint8_t kIsiEnableBit = 0x08;
} // namespace KY80Status

// The text of one parameter in a K80 status datagram (at least
// KY80Status::kLength readable bytes); "" for every id it does not carry.
std::string decodeKY80StatusValue(int id, const uint8_t* packet);

// The search-type bits (1-2) of the mode byte for a DVB_SIGNAL_TYPE_CONTROL
// code: 6 automatic, 2 DVB-S, 4 DVB-S2, none for any other code. The tuner
// message sets them, the status reports them back.
uint8_t ky80SearchBits(int control);

// The identity fields (versions, MAC) of a K80 status datagram; "" for every
// other id.
std::string decodeKY80IdentityValue(int id, const uint8_t* packet);
