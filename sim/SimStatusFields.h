#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/SimState.h"

// Reading the stand-in's state values, and the codings that the status and
// the messages of the family receivers share.
namespace SimStatusFields {

// The LNB switches as the tuner message's LNB byte and the status carry
// them, bit 0 upwards.
extern const int LNB_SWITCHES[7];
constexpr size_t LNB_SWITCH_COUNT = sizeof LNB_SWITCHES / sizeof LNB_SWITCHES[0];

std::string valueOf(const SimStateData& state, int id);
// The value as a decimal integer, 0 when it is none.
long numberOf(const SimStateData& state, int id);
bool isOn(const SimStateData& state, int id);

// The LNB byte from the first `switches` switches (a receiver with fewer
// leaves the upper bits clear).
uint8_t lnbBits(const SimStateData& state, size_t switches = LNB_SWITCH_COUNT);
// And back into the switches; the ones past `switches` keep their values.
void storeLnbBits(SimStateData& state, uint8_t bits, size_t switches = LNB_SWITCH_COUNT);

// An L-band field of 100 kHz units as the MHz text the receiver keeps.
std::string lbandText(uint16_t word);

} // namespace SimStatusFields
