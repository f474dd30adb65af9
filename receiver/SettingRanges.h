#pragma once

#include <cstdint>

// The values a receiver takes for the settings that qvts checks before it
// sends them, in the units the receiver keeps their texts in. The switches,
// the shell commands and the configuration file all hold a value to these
// bounds (inclusive), so that none of them sends what another refuses.
namespace SettingRanges {

struct Range {
    int32_t low;
    int32_t high;
    // False for a real number, which the receiver rounds to a whole one.
    bool whole;
};

constexpr Range kReceiveFrequency = {950, 2150, false}; // MHz
constexpr Range kSymbolRate = {128, 45000, false};      // ksym/s
constexpr Range kLocalOscillator = {0, 65535, false};   // MHz, a 16-bit field
constexpr Range kGoldCode = {0, 262141, true};
constexpr Range kInputStreamId = {0, 255, true};
constexpr Range kCipherIterations = {1, 5, true};
constexpr Range kCamWatchdog = {0, 254, true}; // seconds
// PIDs a table entry may name: 8191 marks a free entry.
constexpr Range kTablePid = {0, 8190, true};
// Program numbers are unsigned 16 bits on the wire and 0 marks a free entry.
constexpr Range kProgramNumber = {1, 65535, true};
constexpr Range kPort = {0, 65535, true};
// The IP header's time-to-live has 8 bits.
constexpr Range kTimeToLive = {0, 255, true};

// An address as four dotted numbers, each within its own bounds.
struct QuadRange {
    int32_t low[4];
    int32_t high[4];
};

// A unicast host: neither a network (0.x.x.x) nor a broadcast (x.x.x.0) address.
constexpr QuadRange kHostAddress = {{1, 0, 0, 1}, {255, 255, 255, 255}};
// A netmask as the receivers accept it; its bits need not be contiguous.
constexpr QuadRange kNetmask = {{1, 0, 0, 0}, {255, 255, 255, 252}};
// Any address: what no command sets, so only its form is held.
constexpr QuadRange kAnyAddress = {{0, 0, 0, 0}, {255, 255, 255, 255}};

} // namespace SettingRanges
