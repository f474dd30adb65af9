/*
 * Checks the code-to-text tables behind parameterValueText and their reverse,
 * parameterValueFromText, for each parameter id. Both functions take an optional array of flag
 * words indexed by id. An id whose word lacks FLAG_SUPPORTED has no texts, while calls that leave
 * the array out use the tables alone. ALL_PARAMETERS maps codes to parameter names rather than
 * values. The last test walks every id over a range of codes and requires each text to read back
 * to a code showing the same text, apart from the cases isNeverReadBack lists.
 */
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "receiver/ParameterValue.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/ValueTexts.h"

namespace {

// The flag words of a receiver that has every parameter.
std::vector<uint16_t> allSupported()
{
    // One word per id, each holding only FLAG_SUPPORTED.
    return std::vector<uint16_t>(MAX_RECEIVER_PARAM, ParameterFlag::FLAG_SUPPORTED);
}

struct TextCase {
    int id;
    int value;
    const char* text;
};

// Codes outside a table fall back per parameter. Most show "Unknown", while IP_REMAP_ACTION and
// ids without a table show "". ALL_PARAMETERS past 170 (MAX_RECEIVER_PARAM, which still has a
// name) shows the number itself. Unnamed CA system ids show as hexadecimal, with -1 as its 32-bit
// pattern. A nonzero flag such as -7 takes the "on" text.
const TextCase kTextCases[] = {
    {DEVICE_TYPE, 0, "Any"},
    {DEVICE_TYPE, 1, "Unknown"},
    {DEVICE_TYPE, 28, "Unknown"},
    {DEVICE_TYPE, -5, "Unknown"},
    {DEVICE_TYPE, 27, "K80"},
    {VITERBI_RATE, 0, "Unknown"},
    {VITERBI_RATE, 6, "6/7 QPSK"},
    {MODCOD, 0, "Unknown"},
    {MODCOD, 18, "2/3 16PSK"},
    {MODCOD, 31, "Unknown"},
    {TARGET_MODCOD, 30, "1/4 BPSK"},
    {IP_REMAP_ACTION, 4, ""},
    {IP_REMAP_ACTION, -1, ""},
    {IP_REMAP_ACTION, 3, "Discard"},
    {DVB_SIGNAL_TYPE_CONTROL, 3, "None"},
    {DVB_SIGNAL_TYPE_CONTROL, 2, "DVBS2"},
    {CA_PROGRAM_STATUS, 0, "No Program"},
    {CA_PROGRAM_STATUS, 1, "No Program"},
    {CA_PROGRAM_STATUS, 4, "Decoding"},
    {CA_PROGRAM_STATUS, 5, "Unknown"},
    {CAM_STATUS, 2, "Unknown"},
    {CAM_STATUS, 7, "Ready"},
    {PROGRAM_STREAM_TYPE, 5, "Unknown Stream Type"},
    {PROGRAM_STREAM_TYPE, 13, "ISO/IEC 13818-6 type D, DSM-CC Sections"},
    {CA_SYSTEM_ID, 0, "No CA System"},
    {CA_SYSTEM_ID, 0x00FF, "Standardized"},
    {CA_SYSTEM_ID, 0x0B42, "Conax"},
    {CA_SYSTEM_ID, 0x17FF, "Beta Technik"},
    {CA_SYSTEM_ID, 0x4A02, "0x4a02"},
    {CA_SYSTEM_ID, 0x0200, "0x0200"},
    {CA_SYSTEM_ID, 0x10500, "France Telecom"}, // bits 8-15 decide
    {CA_SYSTEM_ID, 0x10200, "0x10200"},
    {CA_SYSTEM_ID, -1, "0xffffffff"},
    {ALL_PARAMETERS, 26, "STATUS_TIMESTAMP"},
    {ALL_PARAMETERS, 170, "MAX_RECEIVER_PARAM"},
    {ALL_PARAMETERS, 171, "171"},
    {ALL_PARAMETERS, -3, "-3"},
    {POLARITY_SWITCHING_VOLTAGE, 2, "11-15V"},
    {POLARITY_SWITCHING_VOLTAGE, 0, "13-18V"},
    {FORWARD_ALL_FLAG, 0, "Filtering"},
    {FORWARD_ALL_FLAG, -7, "Filters Off"},
    {SPECTRAL_INVERSION_FLAG, 0, "Inverted"},
    {BAND_SWITCHING_TONE_FREQUENCY, 1, "44 kHz"},
    {DSP_REVISION, 1, ""}, // no table
    {MAX_RECEIVER_PARAM, 0, ""},
    {-1, 0, ""},
};

struct CodeCase {
    int id;
    const char* text;
    int code;
};

// Reading back is exact and case-sensitive, so "device_type" and a trailing space both fail. Where
// several codes share a text, one code comes back: "No Program" reads 1 though 0 shows it too, and
// "Standardized" reads 0. "Unknown" reads 0 for VITERBI_RATE but -1 for CAM_STATUS. Both voltage
// texts for code 0, "13-18V" and "12-20V", read 0.
const CodeCase kCodeCases[] = {
    {MAX_RECEIVER_PARAM, "x", -1},
    {-1, "x", -1},
    {ALL_PARAMETERS, "DEVICE_TYPE", 1},
    {ALL_PARAMETERS, "FIXED_KEY_SIGN", 169},
    {ALL_PARAMETERS, "device_type", -1},
    {ALL_PARAMETERS, "MAX_RECEIVER_PARAM", -1},
    {ALL_PARAMETERS, "171", -1},
    {DEVICE_TYPE, "Any", 0},
    {DEVICE_TYPE, "Unknown", 1},
    {VITERBI_RATE, "Unknown", 0},
    {MODCOD, "Unknown", 0},
    {TARGET_MODCOD, "9/10 32PSK", 28},
    {CA_PROGRAM_STATUS, "No Program", 1},
    {CA_PROGRAM_STATUS, "Decoding", 3},
    {CA_PROGRAM_STATUS, "Unknown", -1},
    {CAM_STATUS, "Unknown", -1},
    {CA_SYSTEM_ID, "Irdeto", 0x0600},
    {CA_SYSTEM_ID, "Standardized", 0},
    {CA_SYSTEM_ID, "No CA System", -1},
    {CA_SYSTEM_ID, "0x4a02", -1},
    {PROGRAM_STREAM_TYPE, "Unknown Stream Type", -1},
    {POLARITY_SWITCHING_VOLTAGE, "13-18V", 0},
    {POLARITY_SWITCHING_VOLTAGE, "12-20V", 0},
    {POLARITY_SWITCHING_VOLTAGE, "11-15V", 1},
    {DVB_SIGNAL_TYPE_CONTROL, "None", -1},
    {DVB_SIGNAL_TYPE_CONTROL, "DVBS", 1},
    {IP_REMAP_ACTION, "", -1},
    {IP_REMAP_ACTION, "Forward", 2},
    {POLARITY, "Horizontal/Left", 1},
    {POLARITY, "horizontal/left", -1},
    {POLARITY, "Horizontal/Left ", -1},
    {SIGNAL_LOCK, "No Lock", 0},
    {DSP_REVISION, "On", -1}, // no table
};

TEST(ValueTextsTest, TextsOfCodesOnAReceiverWithEveryParameter)
{
    const std::vector<uint16_t> flags = allSupported();
    for (const TextCase& c : kTextCases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + " value " + std::to_string(c.value));
        // With every id supported and no switch value, the four-argument call must match the plain
        // call.
        EXPECT_EQ(parameterValueText(c.id, c.value, flags.data(), nullptr), c.text);
        EXPECT_EQ(parameterValueText(c.id, c.value), c.text);
    }
}

TEST(ValueTextsTest, CodesOfTextsOnAReceiverWithEveryParameter)
{
    const std::vector<uint16_t> flags = allSupported();
    for (const CodeCase& c : kCodeCases) {
        SCOPED_TRACE("id " + std::to_string(c.id) + " text \"" + c.text + "\"");
        EXPECT_EQ(parameterValueFromText(c.id, c.text, flags.data()), c.code);
        EXPECT_EQ(parameterValueFromText(c.id, c.text), c.code);
    }
}

TEST(ValueTextsTest, UnsupportedParametersHaveNoTexts)
{
    std::vector<uint16_t> flags = allSupported();
    // Only SIGNAL_LOCK loses its flag, so only its texts vanish.
    flags[SIGNAL_LOCK] = 0;
    EXPECT_EQ(parameterValueText(SIGNAL_LOCK, 1, flags.data(), nullptr), "");
    EXPECT_EQ(parameterValueFromText(SIGNAL_LOCK, "Locked", flags.data()), -1);
    // Without a receiver the table still answers.
    EXPECT_EQ(parameterValueText(SIGNAL_LOCK, 1), "Locked");

    // Parameter names need no flag word, not even a table of them.
    const std::vector<uint16_t> none(MAX_RECEIVER_PARAM, 0);
    // ALL_PARAMETERS answers with all-zero flags or no array at all. Any other id given a null
    // array answers "" and -1, unlike the plain call that leaves the array out.
    EXPECT_EQ(parameterValueText(ALL_PARAMETERS, 1, none.data(), nullptr), "DEVICE_TYPE");
    EXPECT_EQ(parameterValueFromText(ALL_PARAMETERS, "DEVICE_TYPE", nullptr), 1);
    EXPECT_EQ(parameterValueText(DEVICE_TYPE, 0, nullptr, nullptr), "");
    EXPECT_EQ(parameterValueFromText(DEVICE_TYPE, "Any", nullptr), -1);
}

TEST(ValueTextsTest, PolarityVoltageZeroDependsOnTheHighVoltageSwitch)
{
    struct Case {
        bool switchSupported;
        const char* switchText;
        bool switchValid;
        const char* zeroText;
    };
    // Code 0 reads "12-20V" only when HI_VOLTAGE_SWITCH is supported, valid and reads as the
    // number 1, "1" or "1.0". "On", "0", an invalid value or an unsupported switch give "13-18V".
    // Any other code, 5 here, gives "11-15V".
    const Case cases[] = {
        {true, "1", true, "12-20V"},   {true, "1.0", true, "12-20V"}, {true, "0", true, "13-18V"},
        {true, "1", false, "13-18V"},  {true, "On", true, "13-18V"},  {false, "1", true, "13-18V"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("switch \"") + c.switchText + "\"" + (c.switchSupported ? "" : " unsupported")
                     + (c.switchValid ? "" : " not valid"));
        std::vector<uint16_t> flags = allSupported();
        if (!c.switchSupported)
            flags[HI_VOLTAGE_SWITCH] = 0;
        ParameterValue hiVoltage;
        hiVoltage.text = c.switchText;
        hiVoltage.valid = c.switchValid;
        EXPECT_EQ(parameterValueText(POLARITY_SWITCHING_VOLTAGE, 0, flags.data(), &hiVoltage), c.zeroText);
        EXPECT_EQ(parameterValueText(POLARITY_SWITCHING_VOLTAGE, 5, flags.data(), &hiVoltage), "11-15V");
        // Reading back does not look at the switch.
        EXPECT_EQ(parameterValueFromText(POLARITY_SWITCHING_VOLTAGE, c.zeroText, flags.data()), 0);
    }
    // With no switch value at all, code 0 falls back to "13-18V".
    EXPECT_EQ(parameterValueText(POLARITY_SWITCHING_VOLTAGE, 0, allSupported().data(), nullptr), "13-18V");
}

// Texts whose code is deliberately never found: the default words, code 0 of
// CA_SYSTEM_ID, and the parameter name past the last parameter.
bool isNeverReadBack(int id, const std::string& text)
{
    struct NotFound {
        int id;
        const char* text;
    };
    static const NotFound kNotFound[] = {
        {ALL_PARAMETERS, "MAX_RECEIVER_PARAM"},    {CAM_STATUS, "Unknown"},
        {CA_PROGRAM_STATUS, "Unknown"},            {CA_SYSTEM_ID, "No CA System"},
        {PROGRAM_STREAM_TYPE, "Unknown Stream Type"}, {DVB_SIGNAL_TYPE_CONTROL, "None"},
        {IP_REMAP_ACTION, ""},
    };
    for (const NotFound& n : kNotFound)
        if (n.id == id && text == n.text)
            return true;
    // Unnamed CA ids show in hexadecimal, which reading does not parse.
    if (id == CA_SYSTEM_ID && text.compare(0, 2, "0x") == 0)
        return true;
    // Numbers shown for ids past the last parameter, negatives included, are not parsed back
    // either.
    return id == ALL_PARAMETERS && !text.empty() && text.find_first_not_of("-0123456789") == std::string::npos;
}

TEST(ValueTextsTest, EveryTextReadsBackToACodeWithTheSameText)
{
    // Codes -3 to 300 cover the small tables, and the extra codes reach into the CA system ranges,
    // one of them above 16 bits.
    std::vector<int> codes;
    for (int code = -3; code <= 300; ++code)
        codes.push_back(code);
    for (int code : {0x0100, 0x01FF, 0x0500, 0x0600, 0x0B00, 0x0D00, 0x1700, 0x4A02, 0xFFFF, 0x10500})
        codes.push_back(code);

    std::set<int> idsWithTexts;
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        for (int code : codes) {
            const std::string text = parameterValueText(id, code);
            if (!text.empty())
                idsWithTexts.insert(id);
            const int readBack = parameterValueFromText(id, text);
            SCOPED_TRACE("id " + std::to_string(id) + " code " + std::to_string(code) + " text \"" + text + "\"");
            if (id == CA_SYSTEM_ID && text == "Standardized") {
                // The one name that reads back to a code shown otherwise:
                // 0, "No CA System". CA ids are read-only, so nothing
                // writes it back to a receiver.
                EXPECT_EQ(readBack, 0);
            } else if (isNeverReadBack(id, text)) {
                EXPECT_EQ(readBack, -1);
            } else if (!text.empty()) {
                // ASSERT ends the test at the first text that reads back to nothing, since the
                // next check would look up code -1.
                ASSERT_NE(readBack, -1);
                EXPECT_EQ(parameterValueText(id, readBack), text);
            }
        }
    }
    // Parameter names and the 32 parameters with value names.
    EXPECT_EQ(idsWithTexts.size(), 33u);
}

} // namespace
