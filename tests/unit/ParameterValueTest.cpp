/*
 * Tests how a ParameterValue's accessors read its text and how EnumeratedReceiverParameter turns a
 * parameter's 16-bit code into display text. A ParameterValue holds a text and a valid flag; each
 * number accessor reads the text when valid and gives zero when not, while toString returns the
 * text either way. An EnumeratedReceiverParameter keeps a parameter id and looks the code up in
 * that id's table, showing empty text where the id has none. Both table-driven tests set text and
 * valid directly, then check every accessor per row.
 */
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "receiver/EnumeratedReceiverParameter.h"
#include "receiver/ParameterValue.h"
#include "receiver/ReceiverParameter.h"

namespace {

// One row per text: the valid flag and the expected result of each number accessor.
struct AccessorCase {
    const char* text;
    bool valid;
    int16_t asShort;
    int32_t asLong;
    float asFloat;
    bool asBool;
    uint64_t asUInt64;
};

constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr uint64_t kUInt64Max = std::numeric_limits<uint64_t>::max();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

// Reals add 0.5 and then drop the fraction, so 7.6 gives 8, 2.5 gives 3 and -2.7 gives -2. toShort
// keeps the low 16 bits of the pinned 32-bit value, so 40000 gives -25536 and INT32_MAX gives -1,
// but real text is pinned to the 16-bit range instead. toBool drops the fraction without adding
// 0.5, so "0.9" is false though toShort gives 1. toUInt64 gives 0 for any text with a leading
// sign, '+' included.
const AccessorCase kAccessorCases[] = {
    // text, valid, toShort, toLong, toFloat, toBool, toUInt64
    {"", false, 0, 0, 0.0f, false, 0},
    {"42", false, 0, 0, 0.0f, false, 0}, // not valid, an older text left behind
    {"", true, 0, 0, 0.0f, false, 0},
    {"300", true, 300, 300, 300.0f, true, 300},
    {"40000", true, -25536, 40000, 40000.0f, true, 40000},
    {"65543", true, 7, 65543, 65543.0f, true, 65543},
    {"-1", true, -1, -1, -1.0f, true, 0},
    {"+5", true, 5, 5, 5.0f, true, 0},
    {" \t12abc", true, 12, 12, 12.0f, true, 12},
    {"abc", true, 0, 0, 0.0f, false, 0},
    {"7.6", true, 8, 8, 7.6f, true, 8},
    {"7.4", true, 7, 7, 7.4f, true, 7},
    {"1.5", true, 2, 2, 1.5f, true, 2},
    {"2.5", true, 3, 3, 2.5f, true, 3},
    {"-2.7", true, -2, -2, -2.7f, true, 0},
    {"-0.7", true, 0, 0, -0.7f, false, 0},
    {"0.9", true, 1, 1, 0.9f, false, 1},
    {"1.0", true, 1, 1, 1.0f, true, 1},
    {"1.2.3.4", true, 1, 1, 1.2f, true, 1},
    {"0.0.0.0", true, 0, 0, 0.0f, false, 0},
    {"18446744073709551615", true, -1, kInt32Max, 18446744073709551615.0f, true, kUInt64Max},
    {"5000000000", true, -1, kInt32Max, 5000000000.0f, true, 5000000000ull},
    {"99999999999", true, -1, kInt32Max, 99999999999.0f, true, 99999999999ull},
    {"-99999999999", true, 0, kInt32Min, -99999999999.0f, true, 0},
    {"999999999999999999999999", true, -1, kInt32Max, 999999999999999999999999.0f, true, kUInt64Max},
    // Reals far outside the result types are pinned to their range.
    {"1.0e40", true, 32767, kInt32Max, kInf, true, kUInt64Max},
    {"-1.0e40", true, -32768, kInt32Min, -kInf, true, 0},
    {"40000.0", true, 32767, 40000, 40000.0f, true, 40000},
    {"nan.0", true, 0, 0, kNaN, false, 0},
};

TEST(ParameterValueTest, AccessorsFollowTheTextRules)
{
    for (const AccessorCase& c : kAccessorCases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"" + (c.valid ? "" : " (not valid)"));
        // A fresh value per row, so nothing from an earlier row carries over.
        ParameterValue value;
        value.text = c.text;
        value.valid = c.valid;
        EXPECT_EQ(value.toShort(), c.asShort);
        EXPECT_EQ(value.toLong(), c.asLong);
        if (std::isnan(c.asFloat))
            EXPECT_TRUE(std::isnan(value.toFloat()));
        else
            EXPECT_FLOAT_EQ(value.toFloat(), c.asFloat);
        EXPECT_EQ(value.toBool(), c.asBool);
        EXPECT_EQ(value.toUInt64(), c.asUInt64);
        EXPECT_EQ(value.toString(), c.text);
    }
}

TEST(ParameterValueTest, NewAndClearedValuesAreEmptyAndNotValid)
{
    ParameterValue value;
    EXPECT_FALSE(value.valid);
    EXPECT_EQ(value.toString(), "");

    // set stores the text and marks it valid; clear empties the text and marks it not valid.
    value.set("8191");
    EXPECT_TRUE(value.valid);
    EXPECT_EQ(value.toShort(), 8191);

    value.clear();
    EXPECT_FALSE(value.valid);
    EXPECT_EQ(value.toString(), "");
    EXPECT_EQ(value.toShort(), 0);
}

struct DisplayCase {
    int id;
    const char* text;
    bool valid;
    const char* shown;
};

// The code is read as toShort's 16 bits: "-1" is 65535, "65543" is 7 and "7.6" rounds to 8. A text
// not valid reads as code 0, as does "Normal", which shows IP_REMAP_ACTION's "No Rule". A code
// with no name shows as hex under CA_SYSTEM_ID and as decimal under ALL_PARAMETERS. A code past
// the table, an id with no table, or an id out of range shows empty.
const DisplayCase kDisplayCases[] = {
    {MODCOD, "7.6", true, "4/5 QPSK"},
    {MODCOD, "-1", true, "Unknown"}, // code 65535
    {MODCOD, "65543", true, "3/4 QPSK"},
    {MODCOD, "abc", true, "Unknown"},
    {MODCOD, "14", false, "Unknown"},
    {CA_SYSTEM_ID, "-1", true, "0xffff"},
    {CA_SYSTEM_ID, "1536", true, "Irdeto"},
    {CA_SYSTEM_ID, "0", false, "No CA System"},
    {POLARITY_SWITCHING_VOLTAGE, "0", true, "13-18V"},
    {POLARITY_SWITCHING_VOLTAGE, "1", true, "11-15V"},
    {IP_REMAP_ACTION, "Normal", true, "No Rule"},
    {IP_REMAP_ACTION, "1", true, "Normal"},
    {IP_REMAP_ACTION, "9", true, ""},
    {SIGNAL_LOCK, "1", true, "Locked"},
    {SIGNAL_LOCK, "", false, "No Lock"},
    {DEVICE_TYPE, "20", true, "K60E"},
    {ALL_PARAMETERS, "26", true, "STATUS_TIMESTAMP"},
    {ALL_PARAMETERS, "200", true, "200"},
    {ALL_PARAMETERS, "-1", true, "65535"},
    {RECEIVER_IP, "10", true, ""}, // no table
    {MAX_RECEIVER_PARAM, "1", true, ""},
    {-1, "1", true, ""},
};

TEST(EnumeratedReceiverParameterTest, ToStringShowsTheDisplayTextOfTheSixteenBitCode)
{
    for (const DisplayCase& c : kDisplayCases) {
        SCOPED_TRACE(std::string("id ") + std::to_string(c.id) + " text \"" + c.text + "\"");
        EnumeratedReceiverParameter value(c.id);
        value.text = c.text;
        value.valid = c.valid;
        EXPECT_EQ(value.toString(), c.shown);
        // Through the base class, as the receiver's tables hold it.
        const ParameterValue& base = value;
        EXPECT_EQ(base.toString(), c.shown);
    }
}

TEST(EnumeratedReceiverParameterTest, ConstructorsAndParameterId)
{
    // The default entry has id 0 and is not valid, so it shows the name of code 0 in id 0's table.
    EnumeratedReceiverParameter entry;
    EXPECT_EQ(entry.getParameterId(), 0);
    EXPECT_FALSE(entry.valid);
    EXPECT_EQ(entry.toString(), "ALL_PARAMETERS"); // code 0 of id 0

    entry.setParameterId(RAW_FORWARD_FLAG);
    EXPECT_EQ(entry.getParameterId(), RAW_FORWARD_FLAG);
    entry.set("1");
    EXPECT_EQ(entry.toString(), "RAW");
    // The number accessors still read the code.
    EXPECT_EQ(entry.toShort(), 1);
    EXPECT_TRUE(entry.toBool());

    // Giving the text at construction also marks the value valid.
    const EnumeratedReceiverParameter withText(CAM_STATUS, "7");
    EXPECT_TRUE(withText.valid);
    EXPECT_EQ(withText.getParameterId(), CAM_STATUS);
    EXPECT_EQ(withText.toString(), "Ready");
}

} // namespace
