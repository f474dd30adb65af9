#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The K60 receivers' 424-byte status datagram: the broadcast and the reply to
// the status request share it. Multi-byte fields are big-endian; the 64-bit
// counters are four big-endian 16-bit words, least significant word first.
namespace K60Status {
constexpr size_t kLength = 424;

constexpr size_t kFpgaVersion = 4;              // byte
constexpr size_t kFpgaRevision = 5;             // byte
constexpr size_t kUncorrectables = 8;           // u16, blocks
constexpr size_t kDeviceTypeCode = 32;          // byte, the model byte
constexpr size_t kVersion = 33;                 // DSP version high nibble, revision low nibble
constexpr size_t kMac = 34;                     // 6 bytes
constexpr size_t kSubnetMask = 44;              // 4 bytes
constexpr size_t kDefaultGateway = 48;          // 4 bytes
constexpr size_t kUnicastStatusIp = 52;         // 4 bytes
constexpr size_t kUnicastStatusPort = 56;       // u16
constexpr size_t kCamVersion = 58;              // byte
constexpr size_t kCamRevision = 59;             // high nibble
constexpr size_t kSymbolRate = 60;              // u16, thousands of symbols per second
constexpr size_t kLbandFrequency = 62;          // u16, 100 kHz units
constexpr size_t kTunerBits = 64;               // byte, as byte 4 of the tuner message
constexpr size_t kCodeRate = 66;                // byte, code of the code-rate table
constexpr size_t kDemodFlags = 67;              // byte, two layouts (see kLayoutMarker)
constexpr size_t kFrequencyOffset = 68;         // s16, kHz
constexpr size_t kSignalLevel = 70;             // s16, dBm
constexpr size_t kCarrierToNoise = 72;          // u16, hundredths or tenths of a dB
constexpr size_t kErrorRate = 74;               // u16, scaled per parameter
constexpr size_t kLayoutMarker = 80;            // u16, 0x5555 selects the alternative byte-67 layout
constexpr size_t kEthernetTransmit = 82;        // u16, frames
constexpr size_t kEthernetDropped = 84;         // u16, packets
constexpr size_t kEthernetReceive = 86;         // u16, frames
constexpr size_t kEthernetReceiveError = 88;    // u16
constexpr size_t kDvbScrambled = 90;            // u16, packets
constexpr size_t kDvbAccepted = 92;             // u16, packets
constexpr size_t kDvbClear = 94;                // u16, packets
constexpr size_t kDataSyncLoss = 96;            // u16
constexpr size_t kNetworkFlags = 98;            // byte, bit 2 IGMP
constexpr size_t kCamStatus = 99;               // byte
constexpr size_t kTotalDvbAccepted = 100;       // 64-bit counter
constexpr size_t kTotalEthernetOut = 116;       // 64-bit counter
constexpr size_t kTotalUncorrectableTs = 124;   // 64-bit counter
constexpr size_t kBroadcastStatusPort = 132;    // u16
constexpr size_t kLoFrequency = 134;            // u16, as the tuner message carries it
constexpr size_t kCaProgramStatus = 392;        // 16 x u16
constexpr int kCaProgramStatusCount = 16;

constexpr uint16_t kAlternativeLayout = 0x5555;
constexpr uint8_t kIgmpBit = 0x04;
constexpr uint8_t kDvbS2Bit = 0x80;
} // namespace K60Status

// The text of one parameter in a K60 status datagram (at least kLength
// readable bytes); "" for every id the datagram does not carry. `index`
// selects the CA_PROGRAM_STATUS entry.
std::string decodeK60StatusValue(int id, const uint8_t* packet, int index);

// The identity fields (versions, MAC) of a K60 status datagram; "" for
// every other id.
std::string decodeK60IdentityValue(int id, const uint8_t* packet);

// What byte 66 of the status means, in the receivers' own code table.
struct K60CodeRate {
    int viterbiRate; // VITERBI_RATE code, 0 "Unknown"
    int modcod;      // MODCOD code, 0 "Unknown"
};
K60CodeRate k60CodeRate(uint8_t code);
