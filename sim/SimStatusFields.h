#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/SimState.h"

class ByteWriter;

// Reading the stand-in's state values and writing them as the status fields
// the family receivers share.
namespace SimStatusFields {

// The LNB switches as the tuner message's LNB byte and the status carry
// them, bit 0 upwards.
extern const int LNB_SWITCHES[7];

std::string valueOf(const SimStateData& state, int id);
// The value as a decimal integer, 0 when it is none.
long numberOf(const SimStateData& state, int id);
bool isOn(const SimStateData& state, int id);
// A real value as a status word of `scale` units per value unit.
uint16_t scaledWord(const SimStateData& state, int id, double scale);

// The LNB byte from the seven switches.
uint8_t lnbBits(const SimStateData& state);
// And back into the switches.
void storeLnbBits(SimStateData& state, uint8_t bits);

// An L-band field of 100 kHz units as the MHz text the receiver keeps.
std::string lbandText(uint16_t word);
// A 64-bit counter as four big-endian words, least significant word first.
void putCounter(ByteWriter& out, size_t offset, uint64_t value);

} // namespace SimStatusFields
