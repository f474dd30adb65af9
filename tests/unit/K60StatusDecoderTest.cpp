/*
 * Checks the K60 status decoder, which takes no device type. Each row pokes bytes into a fresh
 * 1500-byte buffer and compares the text decodeK60StatusValue returns for a parameter id and list
 * index. Several fields read byte 67 in one of two bit layouts, and the alternative layout is
 * chosen when bytes 80 and 81 are both 0x55. Separate tests match the timestamp's shape, read
 * identity fields with decodeK60IdentityValue and sweep all 256 inputs of k60CodeRate.
 */
#include "receiver/families/K60StatusDecoder.h"
#include "receiver/ReceiverParameter.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/StatusPacket.h"

namespace {

// A K60 status in a 1500-byte status buffer.
StatusPacket k60Packet()
{
    // Rows poke on top of a fresh copy, so every byte they leave alone keeps what
    // StatusPacket(0x70) starts with.
    return StatusPacket(0x70);
}

// Unlike the K40Z row there is no DEVICE_TYPE field. An empty expected string means the decoder
// returns no value.
struct DecodeCase {
    const char* what;
    std::vector<Poke> pokes;
    int id;
    int index;
    const char* expected;
};

const DecodeCase kCases[] = {
    // L-band word and frequency offset
    {"positive offset", {{62, {0x30, 0x39}}, {68, {0x00, 0x64}}}, CARRIER_FREQUENCY, 0, "1234 MHz (+100 kHz)"},
    {"lband whole MHz", {{62, {0x30, 0x39}}}, LBAND_FREQUENCY, 0, "1234"},
    {"negative offset", {{62, {0x30, 0x39}}, {68, {0xFF, 0x9C}}}, CARRIER_FREQUENCY, 0, "1234 MHz (-100 kHz)"},
    {"negative offset value", {{68, {0xFF, 0x9C}}}, FREQUENCY_OFFSET, 0, "-100"},
    {"zero offset", {{62, {0x30, 0x39}}}, CARRIER_FREQUENCY, 0, "1234 MHz (0 kHz)"},

    // normal layout of byte 67, locked, -50 dBm
    {"normal lock", {{67, {0x03}}, {70, {0xFF, 0xCE}}}, SIGNAL_LOCK, 0, "1"},
    {"normal data lock", {{67, {0x03}}, {70, {0xFF, 0xCE}}}, DATA_LOCK, 0, "1"},
    {"locked dBm", {{67, {0x03}}, {70, {0xFF, 0xCE}}}, SIGNAL_STRENGTH_AS_DBM, 0, "-50"},
    {"locked percent", {{67, {0x03}}, {70, {0xFF, 0xCE}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, 0, "50.000000"},
    {"half lock is no lock", {{67, {0x01}}, {70, {0xFF, 0xCE}}}, SIGNAL_LOCK, 0, "0"},
    {"unlocked dBm", {{67, {0x01}}, {70, {0xFF, 0xCE}}}, SIGNAL_STRENGTH_AS_DBM, 0, "-100"},
    {"unlocked percent", {{67, {0x01}}, {70, {0xFF, 0xCE}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, 0, "0.0"},
    {"normal inversion bit 4", {{67, {0x10}}}, SPECTRAL_INVERSION_FLAG, 0, "1"},
    {"normal inversion not bit 1", {{67, {0x02}}}, SPECTRAL_INVERSION_FLAG, 0, "0"},
    {"normal lnb fault bit 5", {{67, {0x20}}}, LNB_FAULT, 0, "1"},
    {"normal lnb fault not bit 2", {{67, {0x04}}}, LNB_FAULT, 0, "0"},
    {"pilot bit 2", {{67, {0x04}}}, PILOT_SYMBOL_FLAG, 0, "1"},
    {"frame length bit 3", {{67, {0x08}}}, FRAME_LENGTH, 0, "1"},

    // alternative layout (0x55 0x55 at 80-81)
    {"alt lock bit 0", {{67, {0x01}}, {80, {0x55, 0x55}}}, SIGNAL_LOCK, 0, "1"},
    {"alt locked dBm", {{67, {0x01}}, {70, {0xFF, 0xCE}}, {80, {0x55, 0x55}}}, SIGNAL_STRENGTH_AS_DBM, 0, "-50"},
    {"one marker byte is not enough", {{67, {0x01}}, {80, {0x55, 0x00}}}, SIGNAL_LOCK, 0, "0"},
    {"alt inversion bit 1", {{67, {0x02}}, {80, {0x55, 0x55}}}, SPECTRAL_INVERSION_FLAG, 0, "1"},
    {"alt lnb fault bit 2", {{67, {0x04}}, {80, {0x55, 0x55}}}, LNB_FAULT, 0, "1"},
    {"alt pilot shares bit 2", {{67, {0x04}}, {80, {0x55, 0x55}}}, PILOT_SYMBOL_FLAG, 0, "1"},
    {"alt lnb fault not bit 5", {{67, {0x20}}, {80, {0x55, 0x55}}}, LNB_FAULT, 0, "0"},

    // signal level edges (locked)
    {"-20 dBm percent", {{67, {0x03}}, {70, {0xFF, 0xEC}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, 0, "101.000000"},
    {"-20 dBm", {{67, {0x03}}, {70, {0xFF, 0xEC}}}, SIGNAL_STRENGTH_AS_DBM, 0, "-20"},
    {"+4 dBm", {{67, {0x03}}, {70, {0x00, 0x04}}}, SIGNAL_STRENGTH_AS_DBM, 0, "4"},
    {"+5 dBm overflows", {{67, {0x03}}, {70, {0x00, 0x05}}}, SIGNAL_STRENGTH_AS_DBM, 0, "100"},
    {"-75 dBm percent", {{67, {0x03}}, {70, {0xFF, 0xB5}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, 0, "0.000000"},
    {"-74 dBm percent", {{67, {0x03}}, {70, {0xFF, 0xB6}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, 0, "2.000000"},
    {"-25 dBm percent", {{67, {0x03}}, {70, {0xFF, 0xE7}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, 0, "100.000000"},

    // C/N scale follows the layout
    {"C/N normal", {{72, {0x04, 0xD2}}}, CARRIER_TO_NOISE, 0, "12.340000"},
    {"C/N alternative", {{72, {0x04, 0xD2}}, {80, {0x55, 0x55}}}, CARRIER_TO_NOISE, 0, "123.400000"},

    // error rates share one word
    {"VBER", {{74, {0x00, 0xFA}}}, VBER, 0, "2.50e-05"},
    {"PER", {{74, {0x00, 0xFA}}}, PER, 0, "2.50e-04"},
    {"VBER zero", {}, VBER, 0, "0.00e+00"},

    // code table of byte 66
    {"code 13 viterbi", {{66, {13}}}, VITERBI_RATE, 0, "1"},
    {"code 13 modcod", {{66, {13}}}, MODCOD, 0, "13"},
    {"code 30 viterbi", {{66, {30}}}, VITERBI_RATE, 0, "0"},
    {"code 30 modcod", {{66, {30}}}, MODCOD, 0, "29"},
    {"code 31 modcod", {{66, {31}}}, MODCOD, 0, "30"},
    {"code 18 viterbi", {{66, {18}}}, VITERBI_RATE, 0, "2"},
    {"code 18 modcod", {{66, {18}}}, MODCOD, 0, "0"},
    {"code 26 viterbi", {{66, {26}}}, VITERBI_RATE, 0, "7"},
    {"code 12 modcod", {{66, {12}}}, MODCOD, 0, "12"},
    {"code 20 modcod", {{66, {20}}}, MODCOD, 0, "0"},
    {"code 255 viterbi", {{66, {255}}}, VITERBI_RATE, 0, "0"},

    // 64-bit counters: least significant word first, all 64 bits printed
    {"counter low word", {{100, {0x00, 0x01}}}, TOTAL_DVB_PACKETS_ACCEPTED, 0, "1"},
    {"counter high word", {{106, {0x00, 0x01}}}, TOTAL_DVB_PACKETS_ACCEPTED, 0, "281474976710656"},
    {"counter all ones", {{116, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}}, TOTAL_ETHERNET_PACKETS_OUT, 0,
     "18446744073709551615"},
    {"counter word order",
     {{124, {0x00, 0x04, 0x00, 0x03, 0x00, 0x02, 0x00, 0x01}}},
     TOTAL_UNCORRECTABLE_TS_PACKETS,
     0,
     "281483566841860"},

    // CA program status entries
    {"CA index 0", {{392, {0x00, 0x02}}}, CA_PROGRAM_STATUS, 0, "2"},
    {"CA index 15", {{422, {0x12, 0x34}}}, CA_PROGRAM_STATUS, 15, "4660"},
    {"CA index 16", {{422, {0x12, 0x34}}}, CA_PROGRAM_STATUS, 16, "0"},
    {"CA index -1", {{392, {0x12, 0x34}}}, CA_PROGRAM_STATUS, -1, "0"},

    // plain words and bytes
    {"uncorrectables", {{8, {0xFF, 0xFF}}}, UNCORRECTABLES, 0, "65535"},
    {"ethernet transmit", {{82, {0x01, 0x02}}}, ETHERNET_TRANSMIT, 0, "258"},
    {"ethernet dropped", {{84, {0x00, 0x03}}}, ETHERNET_PACKET_DROPPED, 0, "3"},
    {"ethernet receive", {{86, {0x00, 0x04}}}, ETHERNET_RECEIVE, 0, "4"},
    {"ethernet receive error", {{88, {0x00, 0x05}}}, ETHERNET_RECEIVE_ERROR, 0, "5"},
    {"scrambled", {{90, {0x00, 0x06}}}, DVB_SCRAMBLED, 0, "6"},
    {"accepted", {{92, {0x00, 0x07}}}, DVB_ACCEPTED, 0, "7"},
    {"clear", {{94, {0x00, 0x08}}}, DVB_CLEAR, 0, "8"},
    {"sync loss", {{96, {0x00, 0x09}}}, DATA_SYNC_LOSS, 0, "9"},
    {"cam status", {{99, {0x07}}}, CAM_STATUS, 0, "7"},
    {"igmp bit 2", {{98, {0x04}}}, IGMP_ENABLE, 0, "1"},
    {"igmp not bit 0", {{98, {0x01}}}, IGMP_ENABLE, 0, "0"},
    {"subnet mask", {{44, {255, 255, 255, 0}}}, SUBNET_MASK, 0, "255.255.255.0"},
    {"gateway", {{48, {192, 168, 1, 1}}}, DEFAULT_GATEWAY_IP, 0, "192.168.1.1"},
    {"unicast ip", {{52, {10, 0, 0, 9}}}, UNICAST_STATUS_IP, 0, "10.0.0.9"},
    {"unicast port", {{56, {0x1F, 0x90}}}, UNICAST_STATUS_PORT, 0, "8080"},
    {"broadcast port", {{132, {0x19, 0x74}}}, BROADCAST_STATUS_PORT, 0, "6516"},
    {"lo frequency", {{134, {0x27, 0x10}}}, LO_FREQUENCY, 0, "10000"},
    {"symbol rate", {{60, {0x6B, 0x6C}}}, SYMBOL_RATE, 0, "27500"},
    {"dsp version", {{33, {0x5A}}}, DSP_VERSION, 0, "5"},
    {"dsp revision", {{33, {0x5A}}}, DSP_REVISION, 0, "10"},

    // byte 64
    {"lnb power bit 0", {{64, {0x01}}}, LNB_POWER, 0, "1"},
    {"polarity bit 1", {{64, {0x02}}}, POLARITY, 0, "1"},
    {"band bit 2", {{64, {0x04}}}, BAND, 0, "1"},
    {"band not bit 1", {{64, {0x02}}}, BAND, 0, "0"},
    {"hi voltage bit 3", {{64, {0x08}}}, HI_VOLTAGE_SWITCH, 0, "1"},
    {"long line bit 4", {{64, {0x10}}}, LONG_LINE_COMPENSATION_SWITCH, 0, "1"},
    {"switching voltage bit 5", {{64, {0x20}}}, POLARITY_SWITCHING_VOLTAGE, 0, "1"},
    {"tone bit 6", {{64, {0x40}}}, BAND_SWITCHING_TONE_FREQUENCY, 0, "1"},
    {"dvb-s2 signal", {{64, {0x80}}}, DVB_SIGNAL_TYPE, 0, "1"},
    {"dvb-s2 control", {{64, {0x80}}}, DVB_SIGNAL_TYPE_CONTROL, 0, "2"},
    {"dvb-s control", {{64, {0x7F}}}, DVB_SIGNAL_TYPE_CONTROL, 0, "1"},

    // ids the status does not carry
    {"receiver ip", {{40, {127, 0, 0, 2}}}, RECEIVER_IP, 0, ""},
    {"pid count", {}, PID_COUNT, 0, ""},
    {"rf firmware", {}, RF_FIRMWARE_VERSION, 0, ""},
    {"mac not here", {}, RECEIVER_MAC, 0, ""},
    {"fpga not here", {{4, {7}}}, FPGA_VERSION, 0, ""},
    {"size pid list", {}, SIZE_PID_LIST, 0, ""},
    {"pid", {}, PID, 0, ""},
    {"password", {}, PASSWORD, 0, ""},
    {"id 0", {}, ALL_PARAMETERS, 0, ""},
    {"id 170", {}, MAX_RECEIVER_PARAM, 0, ""},
    {"negative id", {}, -1, 0, ""},
};

// The code rows pin byte 66 to pairs of Viterbi rate and MODCOD: 13 is rate 1 with MODCOD 13, 18
// is rate 2 with MODCOD 0, 26 is rate 7, 30 and 31 give MODCOD 29 and 30, and 255 gives neither.
// Counters are four big-endian 16-bit words, least significant first, so the words 4,3,2,1 at 124
// make 1×2^48 + 2×2^32 + 3×2^16 + 4.
TEST(K60StatusDecoder, FieldTable)
{
    for (const DecodeCase& c : kCases) {
        SCOPED_TRACE(c.what);
        // CA entries start at 392 here, two bytes apart, so index 15 is at 422; the out-of-range
        // indexes 16 and -1 give 0.
        StatusPacket packet = k60Packet().poke(c.pokes);
        // DVB_SIGNAL_TYPE reads bit 7 of byte 64 as 0 or 1, while DVB_SIGNAL_TYPE_CONTROL reports
        // the same bit as 2 or 1.
        EXPECT_EQ(decodeK60StatusValue(c.id, packet.data(), c.index), c.expected);
    }
}

// Only the shape is checked, because the text is the time of decoding and not a field of the
// buffer.
TEST(K60StatusDecoder, TimeStampIsTheTimeOfDecoding)
{
    StatusPacket packet = k60Packet();
    const std::string text = decodeK60StatusValue(STATUS_TIMESTAMP, packet.data(), 0);
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}/\d{2}/\d{2} \d{1,2}:\d{2}:\d{2}\.\d{3})"))) << text;
}

TEST(K60StatusDecoder, IdentityFields)
{
    StatusPacket packet = k60Packet();
    // FPGA version and revision are 9 and 3 at bytes 4-5, the DSP nibbles are at 33, and the CAM
    // bytes at 58-59 are 0x21 and 0x31. CAM version is byte 58 whole (33) and CAM revision is the
    // high nibble of byte 59 (3).
    packet.set(4, {9, 3}).set(33, {0x5A}).set(58, {0x21, 0x31});
    const struct {
        int id;
        const char* expected;
    } identity[] = {
        {DSP_VERSION, "5"},
        {DSP_REVISION, "10"},
        {RF_FIRMWARE_VERSION, ""},
        {CAM_VERSION, "33"},
        {CAM_REVISION, "3"},
        {FPGA_VERSION, "9"},
        {FPGA_REVISION, "3"},
        {RECEIVER_MAC, "02-14-37-0a-bc-de"},
        {DEVICE_TYPE, ""},
        {SIZE_PID_LIST, ""},
        {SIGNAL_LOCK, ""},
    };
    for (const auto& row : identity) {
        // RF_FIRMWARE_VERSION gives empty text even though bytes 58-59 are set, whereas the K40Z
        // identity decoder reads those bytes as one word.
        SCOPED_TRACE(row.id);
        EXPECT_EQ(decodeK60IdentityValue(row.id, packet.data()), row.expected);
    }
}

// Every byte value is swept, so a code-table entry for Viterbi 4 or 8, for MODCOD 18 to 28, or for
// any code from 32 up fails here.
TEST(K60StatusDecoder, CodeTableHasNoViterbi4Or8AndNoModcod18To28)
{
    for (int code = 0; code < 256; ++code) {
        // A code can carry one rate and 0 in the other, as code 18 (Viterbi 2, MODCOD 0) and code
        // 30 (Viterbi 0, MODCOD 29) do, so each field is checked on its own.
        const K60CodeRate rate = k60CodeRate(static_cast<uint8_t>(code));
        EXPECT_NE(rate.viterbiRate, 4);
        EXPECT_NE(rate.viterbiRate, 8);
        EXPECT_FALSE(rate.modcod >= 18 && rate.modcod <= 28) << code;
        if (code >= 32) {
            EXPECT_TRUE(rate.viterbiRate == 0 && rate.modcod == 0) << code;
        }
    }
}

} // namespace
