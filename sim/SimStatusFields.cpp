/*
 * Reads state values as text, numbers or switches, and converts the LNB byte and L-band words to
 * and from what the state keeps. Every reader goes through valueOf, so a missing value reads as
 * empty text and a number of 0.
 */
#include "sim/SimStatusFields.h"

#include <cstdio>
#include <cstdlib>

#include "receiver/ReceiverParameter.h"

namespace SimStatusFields {

const int LNB_SWITCHES[7] = {
    LNB_POWER,
    POLARITY,
    BAND,
    HI_VOLTAGE_SWITCH,
    LONG_LINE_COMPENSATION_SWITCH,
    POLARITY_SWITCHING_VOLTAGE,
    BAND_SWITCHING_TONE_FREQUENCY,
};

std::string valueOf(const SimStateData& state, int id)
{
    auto found = state.values.find(id);
    return found == state.values.end() ? std::string() : found->second;
}

long numberOf(const SimStateData& state, int id)
{
    // A missing or non-numeric value gives 0, so isOn reports it as off.
    return std::strtol(valueOf(state, id).c_str(), nullptr, 10);
}

bool isOn(const SimStateData& state, int id)
{
    return numberOf(state, id) != 0;
}

uint8_t lnbBits(const SimStateData& state, size_t switches)
{
    uint8_t bits = 0;
    // Capped at LNB_SWITCH_COUNT, so asking for more than seven switches is the same as asking for
    // seven.
    for (size_t bit = 0; bit < switches && bit < LNB_SWITCH_COUNT; ++bit)
        if (isOn(state, LNB_SWITCHES[bit]))
            bits = static_cast<uint8_t>(bits | (1u << bit));
    return bits;
}

void storeLnbBits(SimStateData& state, uint8_t bits, size_t switches)
{
    for (size_t bit = 0; bit < switches && bit < LNB_SWITCH_COUNT; ++bit)
        state.values[LNB_SWITCHES[bit]] = (bits & (1u << bit)) ? "1" : "0";
}

std::string lbandText(uint16_t word)
{
    char text[16];
    // For example, word 125 gives "12.5" and word 120 gives "12".
    if (word % 10 == 0)
        std::snprintf(text, sizeof text, "%u", word / 10u);
    else
        std::snprintf(text, sizeof text, "%u.%u", word / 10u, word % 10u);
    return text;
}

} // namespace SimStatusFields
