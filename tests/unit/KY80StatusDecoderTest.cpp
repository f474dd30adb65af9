/*
 * Checks the K80 status decoder one table row at a time. Each case pokes bytes into an otherwise
 * zeroed buffer built by k80Status, decodes one parameter id and compares the exact text. Other
 * tests check which ids stay empty even with every byte set, the format of the timestamp, and the
 * identity decoder run over the same buffer layout. Decoding takes only an id and a buffer, and
 * each case builds a fresh packet, so no state passes from one case to the next.
 */
#include "receiver/families/KY80StatusDecoder.h"
#include "receiver/ReceiverParameter.h"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/StatusPacket.h"

namespace {

// A K80 status in a 1500-byte status buffer: locked unless a case clears the
// lock word, everything else zero.
StatusPacket k80Status(const std::vector<Poke>& pokes)
{
    // Byte 55 is the low byte of the lock word at 54, so every case reads as locked unless it
    // pokes 54 back to zero, as kUnlocked does. The pokes are applied after this set, so a case's
    // own bytes win: the lock word high byte case writes 0x80 0x00 over 54-55 and still expects a
    // lock.
    return StatusPacket(0x90, 4).set(55, {0x01}).poke(pokes);
}

// One row holds a label for the failure trace, offset/bytes pokes, the parameter id and the exact
// text expected. An empty expected text means the decoder gives nothing for that id.
struct DecodeCase {
    const char* what;
    std::vector<Poke> pokes;
    int id;
    const char* expected;
};

// Clears both bytes of the lock word and sets level 5. A lost lock overrides the level: it reads
// -100 dBm and 0.0 percent instead of the 100 that the level 5 overflows case gives while locked.
const std::vector<Poke> kUnlocked = {{54, {0x00, 0x00}}, {78, {0x00, 0x05}}};

// Multi-byte fields are big-endian, and most are signed: 0xFFE2 at 78 is -30 dBm, and 0xFF6A at 56
// is -150 kHz, or -150000 as FREQUENCY_OFFSET. The L-band word 0x30D9 = 12505 is in tenths of a
// MHz and is cut to 1250. The symbol rate (0xAFC8 = 45000) and the counters are unsigned. The
// 64-bit totals are four words with the low word first, so 0x0001 at 112 is 2^48.
const DecodeCase kCases[] = {
    // lock word
    {"unlocked signal", kUnlocked, SIGNAL_LOCK, "0"},
    {"unlocked data", kUnlocked, DATA_LOCK, "0"},
    {"unlocked level", kUnlocked, SIGNAL_STRENGTH_AS_DBM, "-100"},
    {"unlocked percent", kUnlocked, SIGNAL_STRENGTH_AS_PERCENTAGE, "0.0"},
    {"lock word high byte", {{54, {0x80, 0x00}}}, SIGNAL_LOCK, "1"},
    {"locked data", {}, DATA_LOCK, "1"},

    // signal level in dBm and percent
    {"level 5 overflows", {{78, {0x00, 0x05}}}, SIGNAL_STRENGTH_AS_DBM, "100"},
    {"level 4", {{78, {0x00, 0x04}}}, SIGNAL_STRENGTH_AS_DBM, "4"},
    {"level -30", {{78, {0xFF, 0xE2}}}, SIGNAL_STRENGTH_AS_DBM, "-30"},
    {"percent at -50", {{78, {0xFF, 0xCE}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "50.000000"},
    {"percent at -24", {{78, {0xFF, 0xE8}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "101.000000"},
    {"percent at -75", {{78, {0xFF, 0xB5}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "0.000000"},

    // L-band word and carrier offset
    {"lband truncated", {{30, {0x30, 0xD9}}}, LBAND_FREQUENCY, "1250"},
    {"no offset", {{30, {0x30, 0xD9}}}, CARRIER_FREQUENCY, "1250 MHz (0 kHz)"},
    {"negative offset", {{30, {0x30, 0xD9}}, {56, {0xFF, 0x6A}}}, CARRIER_FREQUENCY, "1250 MHz (-150 kHz)"},
    {"positive offset", {{30, {0x30, 0xD9}}, {56, {0x00, 0x96}}}, CARRIER_FREQUENCY, "1250 MHz (+150 kHz)"},
    {"offset in Hz", {{56, {0xFF, 0x6A}}}, FREQUENCY_OFFSET, "-150000"},

    // Viterbi rate codes and MODCOD
    {"viterbi 0", {{64, {0x00, 0x00}}}, VITERBI_RATE, "1"},
    {"viterbi 3 has no rate", {{64, {0x00, 0x03}}}, VITERBI_RATE, "0"},
    {"viterbi 4", {{64, {0x00, 0x04}}}, VITERBI_RATE, "5"},
    {"viterbi 6", {{64, {0x00, 0x06}}}, VITERBI_RATE, "7"},
    {"viterbi 7", {{64, {0x00, 0x07}}}, VITERBI_RATE, "0"},
    {"modcod 28", {{66, {0x00, 0x1C}}}, MODCOD, "28"},
    {"modcod 29", {{66, {0x00, 0x1D}}}, MODCOD, "0"},
    {"modcod high byte", {{66, {0x01, 0x01}}}, MODCOD, "0"},

    // mode byte
    {"mode 0x0D auto symbol rate", {{39, {0x0D}}}, AUTO_SYMBOL_RATE, "1"},
    {"mode 0x0D DVB-S2", {{39, {0x0D}}}, DVB_SIGNAL_TYPE_CONTROL, "2"},
    {"mode 0x0D ISI", {{39, {0x0D}}}, ISI_ENABLE, "1"},
    {"mode 0x06 automatic", {{39, {0x06}}}, DVB_SIGNAL_TYPE_CONTROL, "0"},
    {"mode 0x02 DVB-S", {{39, {0x02}}}, DVB_SIGNAL_TYPE_CONTROL, "1"},
    {"mode 0x00 automatic", {{39, {0x00}}}, DVB_SIGNAL_TYPE_CONTROL, "0"},
    {"mode 0xF0 no ISI", {{39, {0xF0}}}, ISI_ENABLE, "0"},

    // gold code, input stream filter, target MODCOD
    {"gold code 18 bits", {{41, {0xFF, 0xFF, 0xFF}}}, GOLD_CODE, "262143"},
    {"gold code bit 16", {{40, {0xFF, 0x01, 0x00, 0x00}}}, GOLD_CODE, "65536"},
    {"stream id low byte", {{44, {0x12, 0x34}}}, INPUT_STREAM_IDENTIFIER, "52"},
    {"stream mask low byte", {{46, {0x12, 0xF0}}}, INPUT_STREAM_IDENTIFIER_MASK, "240"},
    {"target modcod", {{48, {0x00, 0x0E}}}, TARGET_MODCOD, "14"},

    // tuner settings
    {"symbol rate unsigned", {{36, {0xAF, 0xC8}}}, SYMBOL_RATE, "45000"},
    {"LO frequency", {{34, {0x29, 0xFE}}}, LO_FREQUENCY, "10750"},
    {"LNB power", {{38, {0x01}}}, LNB_POWER, "1"},
    {"polarity", {{38, {0x02}}}, POLARITY, "1"},
    {"band", {{38, {0x04}}}, BAND, "1"},
    {"high voltage", {{38, {0x08}}}, HI_VOLTAGE_SWITCH, "1"},
    {"long line", {{38, {0x10}}}, LONG_LINE_COMPENSATION_SWITCH, "1"},
    {"switching voltage", {{38, {0x20}}}, POLARITY_SWITCHING_VOLTAGE, "1"},
    {"tone", {{38, {0x40}}}, BAND_SWITCHING_TONE_FREQUENCY, "1"},
    {"tone off", {{38, {0xBF}}}, BAND_SWITCHING_TONE_FREQUENCY, "0"},

    // demodulator flags
    {"LNB fault", {{52, {0x80, 0x00}}}, LNB_FAULT, "1"},
    {"no LNB fault", {{52, {0x7F, 0xFF}}}, LNB_FAULT, "0"},
    {"pilots", {{70, {0x01, 0x00}}}, PILOT_SYMBOL_FLAG, "1"},
    {"short frames", {{72, {0x00, 0x01}}}, FRAME_LENGTH, "1"},
    {"normal frames", {}, FRAME_LENGTH, "0"},
    {"inversion", {{76, {0x00, 0x02}}}, SPECTRAL_INVERSION_FLAG, "1"},
    {"signal type", {{62, {0x00, 0x01}}}, DVB_SIGNAL_TYPE, "1"},
    {"locked symbol rate", {{58, {0x6B, 0x6C}}}, LOCKED_SYMBOL_RATE, "27500"},

    // quality
    {"error rate one millionth", {{82, {0x00, 0x00, 0x00, 0x01}}}, VBER, "1.00e-06"},
    {"packet error rate alike", {{82, {0x00, 0x00, 0x00, 0x01}}}, PER, "1.00e-06"},
    {"error rate halves", {{82, {0x00, 0x01, 0x00, 0x00}}}, PER, "6.55e-02"},
    {"error rate signed", {{82, {0xFF, 0xFF, 0xFF, 0xFF}}}, PER, "-1.00e-06"},
    {"carrier to noise", {{80, {0x00, 0x7B}}}, CARRIER_TO_NOISE, "12.300000"},

    // network
    {"subnet mask", {{14, {255, 255, 0, 0}}}, SUBNET_MASK, "255.255.0.0"},
    {"gateway", {{18, {10, 0, 0, 1}}}, DEFAULT_GATEWAY_IP, "10.0.0.1"},
    {"unicast status address", {{22, {192, 168, 1, 9}}}, UNICAST_STATUS_IP, "192.168.1.9"},
    {"unicast status port", {{26, {0x23, 0x28}}}, UNICAST_STATUS_PORT, "9000"},
    {"broadcast status port", {{28, {0x19, 0x74}}}, BROADCAST_STATUS_PORT, "6516"},
    {"IGMP", {{104, {0x04}}}, IGMP_ENABLE, "1"},
    {"no IGMP", {{104, {0xFB}}}, IGMP_ENABLE, "0"},
    {"CAM status byte", {{105, {0x07}}}, CAM_STATUS, "7"},

    // counters
    {"ethernet transmit", {{86, {0xFF, 0xFF}}}, ETHERNET_TRANSMIT, "65535"},
    {"ethernet dropped", {{88, {0x00, 0x02}}}, ETHERNET_PACKET_DROPPED, "2"},
    {"ethernet receive", {{90, {0x00, 0x03}}}, ETHERNET_RECEIVE, "3"},
    {"ethernet receive error", {{92, {0x00, 0x04}}}, ETHERNET_RECEIVE_ERROR, "4"},
    {"accepted", {{94, {0x00, 0x05}}}, DVB_ACCEPTED, "5"},
    {"sync loss", {{96, {0x00, 0x06}}}, DATA_SYNC_LOSS, "6"},
    {"uncorrectables", {{98, {0x00, 0x07}}}, UNCORRECTABLES, "7"},
    {"clear", {{100, {0x00, 0x08}}}, DVB_CLEAR, "8"},
    {"scrambled", {{102, {0x00, 0x09}}}, DVB_SCRAMBLED, "9"},
    {"accepted total, top word", {{112, {0x00, 0x01}}}, TOTAL_DVB_PACKETS_ACCEPTED, "281474976710656"},
    {"accepted total, low word", {{106, {0x00, 0x01}}}, TOTAL_DVB_PACKETS_ACCEPTED, "1"},
    {"accepted total, full", {{106, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}}, TOTAL_DVB_PACKETS_ACCEPTED,
     "18446744073709551615"},
    {"uncorrectable total, top word", {{128, {0x00, 0x01}}}, TOTAL_UNCORRECTABLE_TS_PACKETS, "281474976710656"},
    {"uncorrectable total, low word", {{122, {0x00, 0x01}}}, TOTAL_UNCORRECTABLE_TS_PACKETS, "1"},

    // identity in the status, and what the status does not carry
    {"DSP version", {{33, {0x5A}}}, DSP_VERSION, "5"},
    {"DSP revision", {{33, {0x5A}}}, DSP_REVISION, "10"},
    {"receiver address", {}, RECEIVER_IP, ""},
    {"receiver MAC", {}, RECEIVER_MAC, ""},
    {"PID count", {}, PID_COUNT, ""},
    {"ethernet total has no field", {{114, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
     TOTAL_ETHERNET_PACKETS_OUT, ""},
    {"FPGA version", {{2, {0x04}}}, FPGA_VERSION, ""},
    {"device type", {}, DEVICE_TYPE, ""},
    {"PID", {}, PID, ""},
    {"forward all", {}, FORWARD_ALL_FLAG, ""},
};

// Mode byte 39 packs three flags: 0x01 is auto symbol rate and 0x08 is ISI. 0x04 is DVB-S2 (2) and
// 0x02 is DVB-S (1); both bits set or neither (0x06, 0x00) means automatic search (0). So 0x0D =
// 0x08|0x04|0x01 sets all three. The gold code is the low 18 bits of bytes 41-43, so byte 40 is
// ignored. Byte 33 splits into nibbles: 0x5A gives DSP 5, revision 10.
TEST(KY80StatusDecoder, FieldTable)
{
    for (const DecodeCase& c : kCases) {
        // The label names the failing case, since every case fails on the same EXPECT line.
        SCOPED_TRACE(c.what);
        // A fresh packet per case keeps one case's pokes out of the next.
        const auto packet = k80Status(c.pokes);
        EXPECT_EQ(decodeKY80StatusValue(c.id, packet.data()), c.expected);
    }
}

TEST(KY80StatusDecoder, NoIdOutsideTheLayoutHasText)
{
    // Every byte set: whatever the layout does not name must stay empty.
    std::array<uint8_t, 1500> packet;
    packet.fill(0xFF);
    // The id is streamed into the failure message because this loop has no SCOPED_TRACE.
    for (int id : {0, 1, 2, 129, 130, 131, 150, 169, 170})
        EXPECT_EQ(decodeKY80StatusValue(id, packet.data()), "") << id;
}

TEST(KY80StatusDecoder, TimeStampIsTheTimeOfDecoding)
{
    const auto packet = k80Status({});
    const std::string text = decodeKY80StatusValue(STATUS_TIMESTAMP, packet.data());
    // The timestamp comes from the clock at decode time, not from the buffer, so only its shape is
    // matched: year/month/day, an hour of one or two digits, and milliseconds.
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}/\d{2}/\d{2} \d{1,2}:\d{2}:\d{2}\.\d{3})"))) << text;
}

TEST(KY80StatusDecoder, IdentityFields)
{
    // In the identity layout, byte 0 gives CAM version 33 (0x21), bytes 2-3 give FPGA version 9
    // and revision 3, and byte 33 again splits into DSP 5 and revision 10.
    const auto packet = k80Status({{0, {0x21, 0x31, 0x09, 0x03}}, {33, {0x5A}}});
    const struct {
        int id;
        const char* expected;
    } identity[] = {
        {CAM_VERSION, "33"},     {CAM_REVISION, "3"},  {FPGA_VERSION, "9"},
        {FPGA_REVISION, "3"},    {DSP_VERSION, "5"},   {DSP_REVISION, "10"},
        {RECEIVER_MAC, "02-14-37-0a-bc-de"},           {RF_FIRMWARE_VERSION, ""},
        {DEVICE_TYPE, ""},       {SIGNAL_LOCK, ""},
    };
    for (const auto& row : identity) {
        SCOPED_TRACE(row.id);
        // The identity decoder returns empty text for SIGNAL_LOCK, a status id, and for
        // RF_FIRMWARE_VERSION and DEVICE_TYPE.
        EXPECT_EQ(decodeKY80IdentityValue(row.id, packet.data()), row.expected);
    }
}

} // namespace
