/*
 * Exercises the KY80 receiver model with no network. The tests cover identity read from a reply
 * whose model byte must match, and the per-id flag words with the supported, readable and writable
 * checks built on them. They also cover the 16-entry list tables, the stream-group message (read
 * and written through a subclass that exposes the protected coders) and the tuner message with its
 * trailing digest. Values live in a current copy, set from a reply or setCurrentValue, and a
 * pending copy, set by setPendingValue or setListValue. The encoders take pending values over
 * current ones.
 */
#include "receiver/families/KY80.h"
#include "receiver/MessageAuth.h"
#include "receiver/families/K60FlagTables.h"
#include "receiver/ReceiverParameter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/HexText.h"

namespace {

using Packet = std::array<uint8_t, 1500>;

// Byte 32 is the model byte: 0x90 is accepted as a K80, while the other codes tried give no
// identity. Byte 33 = 0x31 splits into DSP version 3 and revision 1.
Packet k80Reply(uint8_t modelByte = 0x90)
{
    // Zero-filled, so every field the helper does not set reads as 0.
    Packet packet{};
    packet[2] = 4; // FPGA version
    packet[3] = 2; // FPGA revision
    const uint8_t mac[6] = {0x02, 0x14, 0x37, 0x01, 0x02, 0x03};
    for (int i = 0; i < 6; ++i)
        packet[4 + i] = mac[i];
    packet[32] = modelByte;
    packet[33] = 0x31;
    return packet;
}

// The K80 with its stream group coder in reach.
class K80 : public KY80 {
public:
    // The using-declarations make the protected stream-group encoder and store callable from
    // tests. flagWord reads the protected parameterFlags array so that FlagWords can compare raw
    // words.
    explicit K80(const uint8_t* packet) : KY80(packet) {}
    using KYBase::encodeStreamGroup;
    using KYBase::storeStreamGroup;
    uint16_t flagWord(int id) const { return parameterFlags[id]; }
};

int supportedCount(Receiver& r)
{
    int count = 0;
    // Counts the ids from 0 to MAX_RECEIVER_PARAM-1 for which isParameterSupported holds.
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        count += r.isParameterSupported(id) ? 1 : 0;
    return count;
}

TEST(KY80, IdentityFromOwnReply)
{
    Packet packet = k80Reply();
    KY80 model(packet.data());
    EXPECT_EQ(model.deviceTypeCode(), 0x90);
    // 0x90 is the raw model byte, and 27 is the device-type value the model reports for it;
    // toString renders that value as the name K80.
    EXPECT_EQ(model.deviceTypeValue(), 27);
    EXPECT_EQ(model.getValue(DEVICE_TYPE, 0)->text, "27");
    EXPECT_EQ(model.getValue(DEVICE_TYPE, 0)->toString(), "K80");
    EXPECT_EQ(model.getValue(RECEIVER_MAC, 0)->text, "02-14-37-01-02-03");
    EXPECT_EQ(model.getValue(DSP_VERSION, 0)->text, "3");
    EXPECT_EQ(model.getValue(DSP_REVISION, 0)->text, "1");
    EXPECT_EQ(model.getValue(FPGA_VERSION, 0)->text, "4");
    EXPECT_EQ(model.getValue(FPGA_REVISION, 0)->text, "2");
    // The list sizes are reported as values and agree with the 16 entries that SixteenEntryTables
    // checks.
    EXPECT_EQ(model.getValue(SIZE_PID_LIST, 0)->text, "16");
    EXPECT_EQ(model.getValue(SIZE_IP_REMAP_LIST, 0)->text, "16");
    EXPECT_EQ(model.getValue(NETWORK_CODE_DOWNLOAD, 0)->text, "Supported");
    // The model gives no CAM version, although the stand-alone identity decoder reads one from the
    // same byte layout.
    EXPECT_FALSE(model.getValue(CAM_VERSION, 0)->valid);
}

TEST(KY80, AnotherModelsReplyGivesNoIdentity)
{
    // Each foreign code must leave every identity value invalid; 0x91 checks a code right next to
    // 0x90.
    for (uint8_t code : {0x00, 0x73, 0x91}) {
        Packet packet = k80Reply(code);
        KY80 model(packet.data());
        EXPECT_FALSE(model.getValue(DEVICE_TYPE, 0)->valid) << int{code};
        EXPECT_FALSE(model.getValue(RECEIVER_MAC, 0)->valid) << int{code};
        EXPECT_FALSE(model.getValue(SIZE_PID_LIST, 0)->valid) << int{code};
    }
}

// The K80's flag words as its documentation lists them: the K60's (its base
// rows) with these over them, word 0 where the K80 lacks the K60's
// parameter; every other id is unsupported.
const struct {
    int id;
    uint16_t word;
} kK80OverK60[] = {
    {NETWORK_CODE_DOWNLOAD, 0x1083},
    {AUTO_SYMBOL_RATE, 0x4087},
    {AUTO_DVBS_TYPE, 0x1083},
    {LOCKED_SYMBOL_RATE, 0x2043},
    {SYMBOL_RATE, 0x4047}, // the setting; the K60 reports it as a status value too
    {GOLD_CODE, 0x4027},
    {ISI_ENABLE, 0x4287},
    {INPUT_STREAM_IDENTIFIER, 0x4017},
    {INPUT_STREAM_IDENTIFIER_MASK, 0x4017},
    {TARGET_MODCOD, 0x4217},
    {FORWARD_ALL_FLAG, 0x4287},
    {FORWARD_NULLS_FLAG, 0x4287},
    {STREAM_DESTINATION_IP, 0x4017},
    {STREAM_DESTINATION_PORT, 0x4017},
    {SIGNAL_STRENGTH_AS_PERCENTAGE, 0}, // the K80 reports its level in dBm only
};

TEST(KY80, FlagWords)
{
    // Builds the expected word for every id: zero by default, then the K60 base rows, then the K80
    // rows on top. An override of 0 therefore removes a K60 parameter.
    uint16_t expected[MAX_RECEIVER_PARAM] = {};
    for (size_t i = 0; i < K60Flags::kBase.count; ++i)
        expected[K60Flags::kBase.entries[i].id] = K60Flags::kBase.entries[i].word;
    for (const auto& row : kK80OverK60)
        expected[row.id] = row.word;
    K80 model(k80Reply().data());
    // Every id is compared, so a missing or extra word in the model fails with the parameter's
    // name.
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        EXPECT_EQ(model.flagWord(id), expected[id]) << parameterName(id);
}

TEST(KY80, FlagTable)
{
    // Built without a reply: the flag-based answers still hold, while identity values such as
    // DEVICE_TYPE stay invalid.
    KY80 model;
    // The total supported count pins the whole table, so an id added or dropped anywhere changes
    // it.
    EXPECT_EQ(supportedCount(model), 78);
    EXPECT_FALSE(model.getValue(DEVICE_TYPE, 0)->valid);
    const struct {
        int id;
        bool supported, readable, writable, enumerated, list, status, configuration;
    } rows[] = {
        {SYMBOL_RATE, true, true, true, false, false, false, true},
        {GOLD_CODE, true, true, true, false, false, false, true},
        {TARGET_MODCOD, true, true, true, true, false, false, true},
        {ISI_ENABLE, true, true, true, true, false, false, true},
        {DVB_SIGNAL_TYPE_CONTROL, true, true, true, true, false, false, true},
        {LOCKED_SYMBOL_RATE, true, true, false, false, false, true, false},
        {MODCOD, true, true, false, true, false, true, false},
        {PID, true, true, true, false, true, false, true},
        {IP_REMAP_ACTION, true, true, true, true, true, false, true},
        {PASSWORD, true, false, true, false, false, false, false},
        {TOTAL_ETHERNET_PACKETS_OUT, true, true, false, false, false, true, false},
        {SIGNAL_STRENGTH_AS_PERCENTAGE, false, false, false, false, false, false, false},
        {CAM_STATUS, false, false, false, false, false, false, false},
        {CIPHER_SABER_ITERATIONS, false, false, false, false, false, false, false},
        {RAW_FORWARD_FLAG, false, false, false, false, false, false, false},
        {PMT_PID, false, false, false, false, false, false, false},
    };
    // Each row checks all seven predicates for one id. PASSWORD is the only write-only row. The
    // unsupported rows expect all false, so an id without a flag word reports no capability.
    for (const auto& row : rows) {
        SCOPED_TRACE(parameterName(row.id));
        EXPECT_EQ(model.isParameterSupported(row.id), row.supported);
        EXPECT_EQ(model.isReadable(row.id), row.readable);
        EXPECT_EQ(model.isWritable(row.id), row.writable);
        EXPECT_EQ(model.isEnumerated(row.id), row.enumerated);
        EXPECT_EQ(model.isListParameter(row.id), row.list);
        EXPECT_EQ(model.isStatusParameter(row.id), row.status);
        EXPECT_EQ(model.isConfigurationParameter(row.id), row.configuration);
    }
}

// The list ids accept indexes 0-15 only; 16 and -1 are refused for both staging and reading.
// FIXED_KEY has 64 entries, 0-63.
TEST(KY80, SixteenEntryTables)
{
    Packet packet = k80Reply();
    KY80 model(packet.data());
    for (int id : {PID, RAW_FORWARD_FLAG, DESTINATION_MASK, PID_DESTINATION_IP, ORIGINAL_IP}) {
        SCOPED_TRACE(parameterName(id));
        EXPECT_TRUE(model.setListValue(id, 15, "100"));
        // Passing 1 reads the pending copy, where the staged text appears.
        EXPECT_EQ(model.getListValue(id, 15, 1)->text, "100");
        EXPECT_FALSE(model.setListValue(id, 16, "100"));
        EXPECT_FALSE(model.getListValue(id, 16, 1)->valid);
        EXPECT_FALSE(model.setListValue(id, -1, "100"));
    }
    EXPECT_TRUE(model.setListValue(FIXED_KEY, 63, "0011223344556677"));
    EXPECT_FALSE(model.setListValue(FIXED_KEY, 64, "0011223344556677"));
    // A PID above 8191 would carry flag bits on the wire.
    EXPECT_FALSE(model.setListValue(PID, 0, "8192"));
}

std::vector<uint8_t> streamReply(uint16_t mode, std::vector<uint16_t> pids)
{
    std::vector<uint8_t> reply(64, 0);
    reply[1] = 1;
    reply[2] = static_cast<uint8_t>(mode >> 8);
    reply[3] = static_cast<uint8_t>(mode);
    const uint8_t destination[6] = {192, 168, 7, 9, 0x13, 0x88};
    std::memcpy(&reply[4], destination, sizeof destination);
    // Pads the list to the 16 entries the group carries, so every entry not given reads 0x1FFF
    // (8191).
    pids.resize(16, 0x1FFF);
    for (size_t i = 0; i < 16; ++i) {
        reply[10 + 2 * i] = static_cast<uint8_t>(pids[i] >> 8);
        reply[11 + 2 * i] = static_cast<uint8_t>(pids[i]);
    }
    return reply;
}

TEST(KY80, StreamGroupReadModes)
{
    const struct {
        uint16_t mode;
        const char* forwardAll;
        const char* forwardNulls;
    } cases[] = {{0, "0", "0"}, {1, "0", "0"}, {2, "1", "1"}, {3, "1", "0"}, {4, "1", "0"}};
    // Mode to flags: 0 and 1 give neither flag, 2 gives both forward-all and forward-nulls, and 3
    // and 4 give forward-all alone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Packet packet = k80Reply();
        K80 model(packet.data());
        // 0xFFFF shows that a PID keeps only its low 13 bits (8191), 0x2064 gives 100 and 0x0100
        // gives 256.
        const std::vector<uint8_t> reply = streamReply(c.mode, {0xFFFF, 0x2064, 0x0100});
        // The length is passed separately; 64 bytes are accepted here and 63 are refused below.
        ASSERT_TRUE(model.storeStreamGroup(reply.data(), static_cast<int>(reply.size())));
        EXPECT_EQ(model.getValue(FORWARD_ALL_FLAG, 0)->text, c.forwardAll);
        EXPECT_EQ(model.getValue(FORWARD_NULLS_FLAG, 0)->text, c.forwardNulls);
        EXPECT_EQ(model.getListValue(PID, 0, 0)->text, "8191"); // top 3 bits ignored
        EXPECT_EQ(model.getListValue(PID, 1, 0)->text, "100");
        EXPECT_EQ(model.getListValue(PID, 2, 1)->text, "256"); // pending follows
        EXPECT_EQ(model.getListValue(PID, 15, 0)->text, "8191");
        EXPECT_EQ(model.getValue(STREAM_DESTINATION_IP, 0)->text, "192.168.7.9");
        EXPECT_EQ(model.getValue(STREAM_DESTINATION_PORT, 0)->text, "5000");
        // A read leaves what is staged alone.
        EXPECT_FALSE(model.isPendingChanged(FORWARD_ALL_FLAG));
    }
    Packet packet = k80Reply();
    K80 model(packet.data());
    const std::vector<uint8_t> shortReply = streamReply(2, {});
    // A 63-byte reply is refused and stores nothing, so even forward-all, which mode 2 would set,
    // stays invalid.
    EXPECT_FALSE(model.storeStreamGroup(shortReply.data(), 63));
    EXPECT_FALSE(model.getValue(FORWARD_ALL_FLAG, 0)->valid);
}

TEST(KY80, StreamGroupWrite)
{
    const struct {
        const char* forwardAll;
        const char* forwardNulls;
        uint8_t mode;
    } cases[] = {{"0", "1", 1}, {"0", "0", 1}, {"1", "1", 2}, {"1", "0", 3}};
    // Flags to mode: forward-all off gives 1 whatever forward-nulls is; forward-all on gives 2
    // with nulls and 3 without.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.forwardAll << c.forwardNulls);
        Packet packet = k80Reply();
        K80 model(packet.data());
        ASSERT_TRUE(model.setPendingValue(FORWARD_ALL_FLAG, c.forwardAll));
        ASSERT_TRUE(model.setPendingValue(FORWARD_NULLS_FLAG, c.forwardNulls));
        ASSERT_TRUE(model.setPendingValue(STREAM_DESTINATION_IP, "10.1.2.3"));
        ASSERT_TRUE(model.setPendingValue(STREAM_DESTINATION_PORT, "45000"));
        ASSERT_TRUE(model.setListValue(PID, 0, "8191"));
        ASSERT_TRUE(model.setListValue(PID, 1, "100"));
        ASSERT_TRUE(model.setListValue(PID, 15, "4096"));
        // Entries 2-14 were never read or staged: not valid, sent as 0.
        uint8_t message[64];
        // Prefilled with 0xEE, so any byte the encoder leaves unwritten shows up in the
        // comparison.
        std::memset(message, 0xEE, sizeof message);
        model.encodeStreamGroup(message);
        std::vector<uint8_t> expected = {0x00, 0x02, 0x00, c.mode, 10, 1, 2, 3, 0xAF, 0xC8, 0x1F, 0xFF, 0x00, 0x64};
        expected.resize(40, 0x00);
        expected.push_back(0x10);
        expected.push_back(0x00);
        // Only the first 42 bytes are compared, up to and including the last PID word.
        EXPECT_EQ(hexText(message, 42), hexText(expected.data(), expected.size()));
    }
}

TEST(KY80, StreamGroupWriteWithABadDestinationSendsNoAddress)
{
    Packet packet = k80Reply();
    K80 model(packet.data());
    ASSERT_TRUE(model.setPendingValue(STREAM_DESTINATION_IP, "10.1.2"));
    uint8_t message[64] = {};
    model.encodeStreamGroup(message);
    // A three-part address does not parse, and bytes 4-7 go out as zeros instead of a partial
    // address.
    EXPECT_EQ(hexText(message + 4, 4), "00000000");
}

// A K80 whose tuner settings are as a status left them, for staging on top.
struct TunerBaseline {
    int id;
    const char* text;
};
// These values are set as current before any staging, so each tuner case changes only what it
// stages. DVB_SIGNAL_TYPE_CONTROL 2 puts 0x04 in the mode byte, and LNB power on puts 0x01 in the
// switch byte.
const TunerBaseline kBaseline[] = {
    {DVB_SIGNAL_TYPE_CONTROL, "2"}, {LBAND_FREQUENCY, "1234"},  {SYMBOL_RATE, "27500"},
    {AUTO_SYMBOL_RATE, "0"},        {GOLD_CODE, "0"},           {ISI_ENABLE, "0"},
    {INPUT_STREAM_IDENTIFIER, "0"}, {INPUT_STREAM_IDENTIFIER_MASK, "0"}, {TARGET_MODCOD, "0"},
    {LNB_POWER, "1"},               {BAND, "0"},                {POLARITY, "0"},
    {HI_VOLTAGE_SWITCH, "0"},       {LONG_LINE_COMPENSATION_SWITCH, "0"},
    {POLARITY_SWITCHING_VOLTAGE, "0"}, {BAND_SWITCHING_TONE_FREQUENCY, "0"}, {LO_FREQUENCY, "10750"},
};

struct Staged {
    int id;
    const char* text;
};

struct TunerCase {
    const char* what;
    std::vector<Staged> staged;
    const char* expected; // bytes 0-17 in hex
};

// Tuner message bytes: 0-1 symbol rate, 2-3 L-band in tenths of a MHz (1234 gives 0x3034 = 12340),
// 4 LNB switches, 5 mode, 6-7 LO frequency, 8-11 gold code, 12-13 stream id, 14-15 mask, 16-17
// target MODCOD.
const TunerCase kTunerCases[] = {
    {"baseline", {}, "6b6c" "3034" "01" "04" "29fe" "00000000" "0000" "0000" "0000"},
    {"automatic search", {{DVB_SIGNAL_TYPE_CONTROL, "0"}}, "6b6c303401" "06" "29fe000000000000000000 00"},
    {"DVB-S search", {{DVB_SIGNAL_TYPE_CONTROL, "1"}}, "6b6c303401" "02" "29fe00000000000000000000"},
    {"no search type", {{DVB_SIGNAL_TYPE_CONTROL, "3"}}, "6b6c303401" "00" "29fe00000000000000000000"},
    {"mode 0x0D",
     {{AUTO_SYMBOL_RATE, "1"}, {DVB_SIGNAL_TYPE_CONTROL, "2"}, {ISI_ENABLE, "1"}},
     "6b6c303401" "0d" "29fe00000000000000000000"},
    {"stray switch value stays in its bit", {{AUTO_SYMBOL_RATE, "7"}}, "6b6c303401" "05" "29fe00000000000000000000"},
    {"gold code 262143", {{GOLD_CODE, "262143"}}, "6b6c30340104" "29fe" "0003ffff" "000000000000"},
    {"gold code 262144", {{GOLD_CODE, "262144"}}, "6b6c30340104" "29fe" "00000000" "000000000000"},
    {"gold code 70000", {{GOLD_CODE, "70000"}}, "6b6c30340104" "29fe" "00011170" "000000000000"},
    {"frequency rounded to MHz", {{LBAND_FREQUENCY, "1250.6"}}, "6b6c" "30de" "010429fe00000000000000000000"},
    {"symbol rate above 32767", {{SYMBOL_RATE, "45000"}}, "afc8" "3034010429fe00000000000000000000"},
    {"symbol rate above 32767, real", {{SYMBOL_RATE, "45000.0"}}, "afc8" "3034010429fe00000000000000000000"},
    {"symbol rate rounded", {{SYMBOL_RATE, "27499.5"}}, "6b6c" "3034010429fe00000000000000000000"},
    {"LO frequency above 32767", {{LO_FREQUENCY, "40000.0"}}, "6b6c30340104" "9c40" "00000000000000000000"},
    {"stream filter and target",
     {{INPUT_STREAM_IDENTIFIER, "7"}, {INPUT_STREAM_IDENTIFIER_MASK, "240"}, {TARGET_MODCOD, "14"}},
     "6b6c30340104" "29fe" "00000000" "0007" "00f0" "000e"},
    {"LNB switches",
     {{LNB_POWER, "0"}, {POLARITY, "1"}, {BAND_SWITCHING_TONE_FREQUENCY, "1"}, {HI_VOLTAGE_SWITCH, "1"}},
     "6b6c3034" "4a" "0429fe00000000000000000000"},
};

// Drops spaces so that an expected hex string may contain a blank, as the automatic search case
// does.
std::string withoutBlanks(const char* text)
{
    std::string out;
    for (const char* p = text; *p; ++p)
        if (*p != ' ')
            out += *p;
    return out;
}

TEST(KY80, TunerMessage)
{
    // Worked values: 1250.6 MHz rounds to 1251 and goes out as 12510 = 0x30DE, and 27499.5 rounds
    // to 27500 = 0x6B6C. Gold code 262144 is past 18 bits and goes out as 0, while 70000 =
    // 0x11170. The switch byte 0x4A is 0x40 tone | 0x08 high voltage | 0x02 polarity, with power's
    // 0x01 cleared. DVB_SIGNAL_TYPE_CONTROL 3 sets neither type bit, and AUTO_SYMBOL_RATE 7 sets
    // only 0x01.
    for (const TunerCase& c : kTunerCases) {
        SCOPED_TRACE(c.what);
        Packet packet = k80Reply();
        KY80 model(packet.data());
        for (const TunerBaseline& value : kBaseline)
            model.setCurrentValue(value.id, value.text, 0);
        for (const Staged& value : c.staged)
            ASSERT_TRUE(model.setPendingValue(value.id, value.text));
        // Only bytes 0-17 are compared as hex. The rest of the buffer is checked through
        // verifyAuthDigest below.
        uint8_t message[KY80Base::TUNER_MESSAGE_LENGTH];
        model.encodeTunerMessage(message);
        EXPECT_EQ(hexText(message, 18), withoutBlanks(c.expected));
        // Nonce and the digest over bytes 0-19 under the shared context.
        EXPECT_EQ(verifyAuthDigest(sharedAuthContext(), message, KY80Base::TUNER_MESSAGE_LENGTH), 1);
    }
}

TEST(KY80, TunerMessageWithoutAnyValueIsZero)
{
    Packet packet = k80Reply();
    KY80 model(packet.data());
    uint8_t message[KY80Base::TUNER_MESSAGE_LENGTH];
    // With no values at all, every field encodes as 0 except the mode byte.
    model.encodeTunerMessage(message);
    // DVB_SIGNAL_TYPE_CONTROL without a value reads 0: the automatic search.
    EXPECT_EQ(hexText(message, 18), "000000000006000000000000000000000000");
}

TEST(KY80, TunerCommitWithNothingChangedSendsNothing)
{
    Packet packet = k80Reply();
    KY80 model(packet.data());
    // Not connected: anything sent would fail.
    EXPECT_TRUE(model.commitTunerSettings());
    EXPECT_TRUE(model.commitNetworkSettings());

    ASSERT_TRUE(model.setPendingValue(GOLD_CODE, "5"));
    // Once GOLD_CODE is staged, the tuner commit has to send, so it fails. The change stays
    // pending and is not copied to current.
    EXPECT_FALSE(model.commitTunerSettings());
    EXPECT_TRUE(model.isPendingChanged(GOLD_CODE));
    EXPECT_FALSE(model.getValue(GOLD_CODE, 0)->valid);
}

} // namespace
