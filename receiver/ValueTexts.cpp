/*
 * Turns enumerated parameter codes into display texts and back, using constant tables private to
 * this file. lookUpText dispatches by parameter id: id 0 names parameters, CA_SYSTEM_ID goes by
 * the id's high byte, POLARITY_SWITCHING_VOLTAGE depends on the high-voltage switch, and the
 * remaining ids use either a ListTable of code/text rows or a TwoValuedTable of zero and non-zero
 * texts. lookUpCode follows the same dispatch the other way; for range searches it feeds codes
 * back through lookUpText, so both directions agree. The public overloads add a per-receiver
 * supported-flag check before either lookup.
 */
#include "receiver/ValueTexts.h"

#include <cstdio>
#include <iterator>

#include "receiver/ParameterValue.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/TextUtil.h"

namespace {

// One row of a code-to-text table. Several rows may share a text, and a code without a row falls
// to its table's otherText.
struct ValueName {
    int code;
    const char* text;
};

// Texts that more than one table shows.
const char kUnknown[] = "Unknown";
const char kOff[] = "Off";
const char kOn[] = "On";
const char kDisabled[] = "Disabled";
const char kEnabled[] = "Enabled";
const char kNoLock[] = "No Lock";
const char kLocked[] = "Locked";
const char kNormal[] = "Normal";
const char kDvbs[] = "DVBS";
const char kDvbs2[] = "DVBS2";
const char kNoProgram[] = "No Program";
const char kDecoding[] = "Decoding";
// DVB-S code rates that DVB-S2 has as QPSK MODCODs too.
const char kQpsk1_2[] = "1/2 QPSK";
const char kQpsk2_3[] = "2/3 QPSK";
const char kQpsk3_4[] = "3/4 QPSK";
const char kQpsk4_5[] = "4/5 QPSK";
const char kQpsk5_6[] = "5/6 QPSK";
const char kQpsk8_9[] = "8/9 QPSK";

// Every code 0..27 has a row, so reading "Unknown" back gives 1, the first code that shows it.
const ValueName kDeviceTypes[] = {
    {0, "Any"},     {1, kUnknown},  {2, "K40 R1"}, {3, "K40 R2.1"}, {4, "K40 R3"}, {5, "L40"},   {6, "K40T"},
    {7, "K40D"},    {8, "L40T"},    {9, "K40N"},   {10, "K40NZ"},   {11, "K40H"},  {12, "K40Z"}, {13, "K40E"},
    {14, "K40M"},   {15, "K40ZB"},  {16, "K40ZX"}, {17, "K60"},     {18, "K60F"},  {19, "K60D"}, {20, "K60E"},
    {21, "K60G"},   {22, "K60H"},   {23, "K60M"},  {24, "K60T"},    {25, "K60W"},  {26, "K60N"}, {27, "K80"},
};

// DVB-S inner code rates; the receivers always name the modulation with them.
const ValueName kViterbiRates[] = {
    {1, kQpsk1_2}, {2, kQpsk2_3}, {3, kQpsk3_4}, {4, kQpsk4_5},
    {5, kQpsk5_6}, {6, "6/7 QPSK"}, {7, "7/8 QPSK"}, {8, kQpsk8_9},
};

// DVB-S2 MODCOD numbers 1-28; 29 and 30 are two BPSK rates the receivers
// add. The receivers write the APSK rows without the "A".
const ValueName kModcods[] = {
    {1, "1/4 QPSK"},   {2, "1/3 QPSK"},   {3, "2/5 QPSK"},   {4, kQpsk1_2},     {5, "3/5 QPSK"},
    {6, kQpsk2_3},     {7, kQpsk3_4},     {8, kQpsk4_5},     {9, kQpsk5_6},     {10, kQpsk8_9},
    {11, "9/10 QPSK"}, {12, "3/5 8PSK"},  {13, "2/3 8PSK"},  {14, "3/4 8PSK"},  {15, "5/6 8PSK"},
    {16, "8/9 8PSK"},  {17, "9/10 8PSK"}, {18, "2/3 16PSK"}, {19, "3/4 16PSK"}, {20, "4/5 16PSK"},
    {21, "5/6 16PSK"}, {22, "8/9 16PSK"}, {23, "9/10 16PSK"}, {24, "3/4 32PSK"}, {25, "4/5 32PSK"},
    {26, "5/6 32PSK"}, {27, "8/9 32PSK"}, {28, "9/10 32PSK"}, {29, "1/3 BPSK"},  {30, "1/4 BPSK"},
};

// MPEG-2 systems stream_type of a program's elementary stream.
const ValueName kStreamTypes[] = {
    {1, "MPEG-1 Video"},
    {2, "MPEG-2 Video"},
    {3, "MPEG-1 Audio"},
    {4, "MPEG-2 Audio"},
    {6, "MPEG-2 A/V"},
    {10, "ISO/IEC 13818-6 type A, MPE"},
    {13, "ISO/IEC 13818-6 type D, DSM-CC Sections"},
    {27, "H.264 Video"},
};

const ValueName kCamStates[] = {
    {0, "Not Inserted"},
    {1, "Initializing"},
    {3, "Initialized"},
    {7, "Ready"},
};

// The CAM reports two codes each for "no program" and "decoding".
const ValueName kCaProgramStates[] = {
    {0, kNoProgram}, {1, kNoProgram}, {2, "Searching"}, {3, kDecoding}, {4, kDecoding},
};

const ValueName kSignalTypeControls[] = {
    {0, "Auto"},
    {1, kDvbs},
    {2, kDvbs2},
};

const ValueName kRemapActions[] = {
    {0, "No Rule"},
    {1, kNormal},
    {2, "Forward"},
    {3, "Discard"},
};

// How valueFromText finds the code of a text: by trying every code of a
// range in ascending order (so a range may also find a default text), or by
// the rows in their order (default texts are never found).
enum class Search { CodeRange, Rows };

// Ties a parameter id to its rows. firstCode and lastCode matter only with Search::CodeRange,
// where they bound the codes tried.
struct ListTable {
    int id;
    const ValueName* rows;
    size_t rowCount;
    const char* otherText; // every code without a row
    Search search;
    int firstCode;
    int lastCode;
};

// findListTable returns the first entry for an id. Worked read-backs: VITERBI_RATE "Unknown" gives
// 0, because code 0 has no row and shows otherText. DVB_SIGNAL_TYPE_CONTROL "None" gives -1,
// because codes 0..2 all have rows. MODCOD and TARGET_MODCOD share one row set.
const ListTable kListTables[] = {
    {DEVICE_TYPE, kDeviceTypes, std::size(kDeviceTypes), kUnknown, Search::CodeRange, 0, 27},
    {VITERBI_RATE, kViterbiRates, std::size(kViterbiRates), kUnknown, Search::CodeRange, 0, 8},
    {MODCOD, kModcods, std::size(kModcods), kUnknown, Search::CodeRange, 0, 30},
    {TARGET_MODCOD, kModcods, std::size(kModcods), kUnknown, Search::CodeRange, 0, 30},
    {PROGRAM_STREAM_TYPE, kStreamTypes, std::size(kStreamTypes), "Unknown Stream Type", Search::Rows, 0, 0},
    {CAM_STATUS, kCamStates, std::size(kCamStates), kUnknown, Search::Rows, 0, 0},
    // Code 0 is never answered: "No Program" gives 1.
    {CA_PROGRAM_STATUS, kCaProgramStates, std::size(kCaProgramStates), kUnknown, Search::CodeRange, 1, 4},
    {DVB_SIGNAL_TYPE_CONTROL, kSignalTypeControls, std::size(kSignalTypeControls), "None", Search::CodeRange, 0, 2},
    {IP_REMAP_ACTION, kRemapActions, std::size(kRemapActions), "", Search::Rows, 0, 0},
};

// A flag-like parameter: value 0 shows zeroText, and any other value, negative included, shows
// nonZeroText. Reading back gives only 0 or 1.
struct TwoValuedTable {
    int id;
    const char* zeroText;
    const char* nonZeroText;
};

const TwoValuedTable kTwoValuedTables[] = {
    {DVB_SIGNAL_TYPE, kDvbs, kDvbs2},
    {SIGNAL_LOCK, kNoLock, kLocked},
    {DATA_LOCK, kNoLock, kLocked},
    {LNB_FAULT, "No Fault", "Fault"},
    {SPECTRAL_INVERSION_FLAG, "Inverted", kNormal},
    {PILOT_SYMBOL_FLAG, kOff, kOn},
    {FRAME_LENGTH, "Long", "Short"},
    {CA_PROGRAM_SCRAMBLED_FLAG, "Clear", "Scrambled"},
    {IGMP_ENABLE, kDisabled, kEnabled},
    {ISI_ENABLE, kDisabled, kEnabled},
    {LNB_POWER, kOff, kOn},
    {BAND, "Low", "High"},
    {POLARITY, "Vertical/Right", "Horizontal/Left"},
    {HI_VOLTAGE_SWITCH, kOff, kOn},
    {LONG_LINE_COMPENSATION_SWITCH, kOff, kOn},
    {BAND_SWITCHING_TONE_FREQUENCY, "22 kHz", "44 kHz"},
    {RAW_FORWARD_FLAG, "MPE", "RAW"},
    {FORWARD_ALL_FLAG, "Filtering", "Filters Off"},
    {FORWARD_NULLS_FLAG, "No NULLS", "NULLS On"},
    {IP_REMAP_ENABLE, kDisabled, kEnabled},
    {FIXED_KEY_SIGN, "Even", "Odd"},
};

// DVB CA_system_id: the owner is named by bits 8-15 of the id. Reading a name
// back gives the first id of its range.
struct CaSystemRange {
    // Compared with bits 8-15 of the CA_system_id.
    unsigned highByte;
    const char* text;
};

const char kNoCaSystem[] = "No CA System";

// A name read back gives highByte shifted left by 8, e.g. "Conax" gives 0x0B00. An id whose high
// byte is not listed shows as hex and cannot be read back.
const CaSystemRange kCaSystems[] = {
    {0x00, "Standardized"}, {0x01, "Canal Plus"}, {0x05, "France Telecom"}, {0x06, "Irdeto"},
    {0x0B, "Conax"},        {0x0D, "Philips"},    {0x17, "Beta Technik"},
};

// LNB supply voltage pairs. Code 0 is the high pair only on receivers whose
// HI_VOLTAGE_SWITCH is on; reading either text back gives 0.
const ValueName kPolarityVoltages[] = {
    {1, "11-15V"},
    {0, "12-20V"},
    {0, "13-18V"},
};
// Row indices into kPolarityVoltages, not codes: the non-zero row is the one holding code 1.
constexpr size_t kVoltageNonZero = 0;
constexpr size_t kVoltageZeroHigh = 1;
constexpr size_t kVoltageZero = 2;

// Linear search; null when the id has no list table, which lets lookUpText go on to the two-valued
// tables.
const ListTable* findListTable(int id)
{
    for (const ListTable& table : kListTables)
        if (table.id == id)
            return &table;
    return nullptr;
}

const TwoValuedTable* findTwoValuedTable(int id)
{
    for (const TwoValuedTable& table : kTwoValuedTables)
        if (table.id == id)
            return &table;
    return nullptr;
}

// Names for id 0. A value outside 0..MAX_RECEIVER_PARAM comes back as base-10 text from intToText,
// using a 12-byte buffer that fits any 32-bit int with its sign and terminator.
std::string parameterNameText(int value)
{
    if (value >= 0 && value <= MAX_RECEIVER_PARAM)
        return parameterName(value);
    char digits[12];
    return intToText(value, digits, 10);
}

// Zero shows kNoCaSystem; any other value is named by bits 8-15. For example, 0x0B05 gives
// highByte 0x0B and "Conax", while 0x4A10 matches no range and shows as "0x4a10". Negative values
// are printed as unsigned.
std::string caSystemText(int value)
{
    if (value == 0)
        return kNoCaSystem;
    const unsigned highByte = (static_cast<unsigned>(value) >> 8) & 0xFFu;
    for (const CaSystemRange& range : kCaSystems)
        if (range.highByte == highByte)
            return range.text;
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(value));
    return text;
}

// The first row with the code wins; no row gives otherText.
std::string listText(const ListTable& table, int value)
{
    for (size_t i = 0; i < table.rowCount; ++i)
        if (table.rows[i].code == value)
            return table.rows[i].text;
    return table.otherText;
}

// Bounds the id on every path, including the flags index in receiverHas.
bool isParameterId(int id)
{
    return id >= 0 && id < MAX_RECEIVER_PARAM;
}

// hiVoltageOn matters only for POLARITY_SWITCHING_VOLTAGE. The special ids are tested before the
// tables, so they take precedence over any table entry with the same id. An id found in no table
// gives an empty text.
std::string lookUpText(int id, int value, bool hiVoltageOn)
{
    if (!isParameterId(id))
        return "";
    if (id == ALL_PARAMETERS)
        return parameterNameText(value);
    if (id == CA_SYSTEM_ID)
        return caSystemText(value);
    if (id == POLARITY_SWITCHING_VOLTAGE) {
        // Any non-zero value shows "11-15V". Value 0 shows "12-20V" with the switch on and
        // "13-18V" otherwise.
        const size_t row = value != 0 ? kVoltageNonZero : (hiVoltageOn ? kVoltageZeroHigh : kVoltageZero);
        return kPolarityVoltages[row].text;
    }
    if (const ListTable* table = findListTable(id))
        return listText(*table, value);
    if (const TwoValuedTable* table = findTwoValuedTable(id))
        return value == 0 ? table->zeroText : table->nonZeroText;
    return "";
}

// Tries codes in ascending order with the switch taken as off and returns the first whose text
// matches. A text shared by several codes, as in kCaProgramStates, therefore gives the lowest:
// "Decoding" gives 3. Returns -1 when nothing matches.
int searchCodeRange(int id, int firstCode, int lastCode, const std::string& text)
{
    for (int code = firstCode; code <= lastCode; ++code)
        if (lookUpText(id, code, false) == text)
            return code;
    return -1;
}

// Compares only the listed texts, so otherText is never read back; the first matching row wins.
int searchRows(const ValueName* rows, size_t rowCount, const std::string& text)
{
    for (size_t i = 0; i < rowCount; ++i)
        if (text == rows[i].text)
            return rows[i].code;
    return -1;
}

int lookUpCode(int id, const std::string& text)
{
    if (!isParameterId(id))
        return -1;
    if (id == ALL_PARAMETERS)
        return parameterIdFromName(text);
    // kNoCaSystem and hexadecimal texts are not in kCaSystems, so they give -1.
    if (id == CA_SYSTEM_ID) {
        for (const CaSystemRange& range : kCaSystems)
            if (text == range.text)
                return static_cast<int>(range.highByte << 8);
        return -1;
    }
    // Either code-0 text gives 0 and "11-15V" gives 1, whatever the switch.
    if (id == POLARITY_SWITCHING_VOLTAGE)
        return searchRows(kPolarityVoltages, std::size(kPolarityVoltages), text);
    if (const ListTable* table = findListTable(id)) {
        if (table->search == Search::Rows)
            return searchRows(table->rows, table->rowCount, text);
        return searchCodeRange(id, table->firstCode, table->lastCode, text);
    }
    // Two-valued tables read back through codes 0 and 1: zeroText gives 0 and nonZeroText gives 1.
    if (findTwoValuedTable(id) != nullptr)
        return searchCodeRange(id, 0, 1, text);
    return -1;
}

// Parameter id 0 (the names) needs no flag word.
bool receiverHas(int id, const uint16_t* flags)
{
    if (id == ALL_PARAMETERS)
        return true;
    // flags must have an entry at id, which callers guarantee by checking isParameterId first. A
    // null flags array means nothing but id 0 is supported.
    return flags != nullptr && (flags[id] & ParameterFlag::FLAG_SUPPORTED) != 0;
}

} // namespace

std::string parameterValueText(int id, int value)
{
    return lookUpText(id, value, false);
}

int parameterValueFromText(int id, const std::string& text)
{
    return lookUpCode(id, text);
}

// The supported check comes first. The switch counts as on only when the receiver supports
// HI_VOLTAGE_SWITCH and a current value is given that reads as true.
std::string parameterValueText(int id, int value, const uint16_t* flags, const ParameterValue* hiVoltageSwitch)
{
    if (!isParameterId(id) || !receiverHas(id, flags))
        return "";
    const bool hiVoltageOn = id == POLARITY_SWITCHING_VOLTAGE && receiverHas(HI_VOLTAGE_SWITCH, flags)
                             && hiVoltageSwitch != nullptr && hiVoltageSwitch->toBool();
    return lookUpText(id, value, hiVoltageOn);
}

// No switch argument is needed, because voltage texts read back to the same code either way.
int parameterValueFromText(int id, const std::string& text, const uint16_t* flags)
{
    if (!isParameterId(id) || !receiverHas(id, flags))
        return -1;
    return lookUpCode(id, text);
}
