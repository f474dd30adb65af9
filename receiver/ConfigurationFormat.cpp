/*
 * Converts receiver parameters to and from the words used in configuration text. The switch
 * parameters map to on/off word pairs, the two LNB voltage flags map to one combined word, and the
 * search types map to numeric codes. Each of these conversions is a linear scan over a small
 * constant table. The number checks decide whether a text value is a plain decimal that lies
 * within a setting's range. Lookups of unknown ids, words or codes give "", nullptr, -1 or "AUTO",
 * depending on the function.
 */
#include "receiver/ConfigurationFormat.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "receiver/ReceiverParameter.h"

namespace ConfigurationFormat {

namespace {

struct SwitchWords {
    int id;
    const char* on;
    const char* off;
};

constexpr char kOn[] = "ON";
constexpr char kOff[] = "OFF";

// switchWord reads this table from id to word, and switchText reads it from word to "1" or "0".
// The band-switching tone row uses "44" for on and "22" for off.
const SwitchWords kSwitchWords[] = {
    {IGMP_ENABLE, kOn, kOff},
    {AUTO_SYMBOL_RATE, kOn, kOff},
    {HI_VOLTAGE_SWITCH, kOn, kOff},
    {LNB_POWER, kOn, kOff},
    {LONG_LINE_COMPENSATION_SWITCH, kOn, kOff},
    {POLARITY, "Horizontal/Left", "Vertical/Right"},
    {BAND, "High", "Low"},
    {BAND_SWITCHING_TONE_FREQUENCY, "44", "22"},
    {IP_REMAP_ENABLE, "true", "false"},
};

// The LNB supply voltages (polarity switching) of each setting; the pair
// (on, on) has no word.
struct VoltagePair {
    bool hiVoltage;
    bool polarityVoltage;
    const char* word;
};

// A pair matching no row, which can only be both flags on, gives nullptr from voltagePairWord.
const VoltagePair kVoltagePairs[] = {
    {false, true, "11 & 15"},
    {false, false, "13 & 18"},
    {true, false, "12 & 20"},
};

struct SearchType {
    int code;
    const char* word;
};

constexpr char kAutoSearch[] = "AUTO";

// searchTypeWord falls back to "AUTO" for any code outside the table, so an unknown code reads
// back as code 0.
const SearchType kSearchTypes[] = {
    {2, "DVBS2"},
    {1, "DVBS"},
    {0, kAutoSearch},
};

const SwitchWords* findSwitch(int id)
{
    for (const SwitchWords& row : kSwitchWords)
        if (row.id == id)
            return &row;
    return nullptr;
}

bool sameText(const char* a, const char* b)
{
    return a != nullptr && b != nullptr && std::strcmp(a, b) == 0;
}

} // namespace

// Bit j counts from the most significant bit: j = 0 gives 0x8000 and j = 15 gives 0x0001. Any j
// outside 0 to 15 gives 0.
uint16_t destinationBit(int j)
{
    return j >= 0 && j < 16 ? static_cast<uint16_t>(0x8000u >> j) : 0;
}

const char* switchWord(int id, bool on)
{
    const SwitchWords* row = findSwitch(id);
    if (row == nullptr)
        return "";
    return on ? row->on : row->off;
}

// The comparison is case-sensitive, so "on" does not match "ON". An unknown id, an unmatched word
// or a null word gives nullptr.
const char* switchText(int id, const char* word)
{
    const SwitchWords* row = findSwitch(id);
    if (row == nullptr)
        return nullptr;
    if (sameText(word, row->on))
        return "1";
    return sameText(word, row->off) ? "0" : nullptr;
}

const char* voltagePairWord(bool hiVoltage, bool polarityVoltage)
{
    for (const VoltagePair& pair : kVoltagePairs)
        if (pair.hiVoltage == hiVoltage && pair.polarityVoltage == polarityVoltage)
            return pair.word;
    return nullptr;
}

// On failure, both outputs are left untouched.
bool voltagePairFromWord(const char* word, bool* hiVoltage, bool* polarityVoltage)
{
    for (const VoltagePair& pair : kVoltagePairs) {
        if (sameText(word, pair.word)) {
            *hiVoltage = pair.hiVoltage;
            *polarityVoltage = pair.polarityVoltage;
            return true;
        }
    }
    return false;
}

const char* searchTypeWord(int code)
{
    for (const SearchType& type : kSearchTypes)
        if (type.code == code)
            return type.word;
    return kAutoSearch;
}

// An unknown word or a null word gives -1.
int searchTypeFromWord(const char* word)
{
    for (const SearchType& type : kSearchTypes)
        if (sameText(word, type.word))
            return type.code;
    return -1;
}

// Accepts an optional minus sign, at least one digit, and an optional fraction with at least one
// digit. So "-12" and "3.5" pass, while "", "+1", "1.", ".5", "1e3" and " 7" fail.
bool isNumberText(const std::string& text)
{
    size_t i = 0;
    if (i < text.size() && text[i] == '-')
        ++i;
    const size_t digitsStart = i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i;
    if (i == digitsStart)
        return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const size_t fractionStart = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i;
        if (i == fractionStart)
            return false;
    }
    return i == text.size();
}

bool isNumberWithin(const std::string& text, const SettingRanges::Range& range)
{
    // A whole-number range rejects any dot, so "5.0" fails even though its value is whole. Both
    // bounds are inclusive.
    if (!isNumberText(text) || (range.whole && text.find('.') != std::string::npos))
        return false;
    const double value = std::strtod(text.c_str(), nullptr);
    return value >= range.low && value <= range.high;
}

} // namespace ConfigurationFormat
