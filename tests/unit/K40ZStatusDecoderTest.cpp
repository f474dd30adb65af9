/*
 * Checks the K40Z status decoder by poking chosen bytes into a status buffer and comparing the
 * text decodeK40ZStatusValue returns for a parameter id, list index and DEVICE_TYPE code against a
 * table of expected strings. An empty expected string marks an id that the status decoder gives no
 * value for. The timestamp is matched by its pattern because it carries the time of decoding.
 * decodeK40ZIdentityValue is checked on its own, on the version byte at 33 and the two bytes at
 * 58-59.
 */
#include "receiver/families/K40ZStatusDecoder.h"
#include "receiver/ReceiverParameter.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/support/StatusPacket.h"

namespace {

// DEVICE_TYPE codes that matter to the decoder: the K40NZ rescales its signal
// level, every other model does not.
constexpr int kK40NZ = 10;
// Any code other than kK40NZ takes the unscaled signal path; the table also passes 0 to show that
// an unknown type behaves the same way.
constexpr int kK40ZB = 15;

// A K40Z-generation status in a 1500-byte status buffer, of firmware that
// sends its counters least significant word first.
StatusPacket k40zPacket()
{
    // Byte 33 is the version byte, and the counter rows show that 0x48 decodes least significant
    // 16-bit word first, so rows that leave byte 33 alone get that order.
    return StatusPacket('h').set(33, {0x48});
}

// One table row: a label shown by SCOPED_TRACE, the byte writes laid over k40zPacket, then the
// parameter id, DEVICE_TYPE code and list index handed to the decoder, and the exact text expected
// back.
struct DecodeCase {
    const char* what;
    std::vector<Poke> pokes;
    int id;
    int deviceType;
    int index;
    // Empty means the decoder must return no text for that id.
    const char* expected;
};

// The level rows fit 140 minus half the byte at 67: 100 gives 90, 0 gives 140 and 150 gives 65.
// The byte 0xFF yields 0 unless the lock bits of byte 66 allow a value: with signal lock (bit 0)
// the same rule gives 140 - 127.5 = 12.5. For the K40NZ, 65 becomes 65 × 1.25 = 81.25, and 90
// would become 112.5 but is capped at 100, while 20 and 30 pass unchanged.
const DecodeCase kCases[] = {
    // signal strength, every model but the K40NZ
    {"level 100, no lock", {{67, {100}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, kK40ZB, 0, "90.000000"},
    {"level 100, locked", {{66, {0x11}}, {67, {100}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, kK40ZB, 0, "90.000000"},
    {"level 0 is above 100", {{67, {0}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, kK40ZB, 0, "140.000000"},
    {"no level, no lock", {{67, {0xFF}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, kK40ZB, 0, "0.000000"},
    {"no level, locked", {{66, {0x01}}, {67, {0xFF}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, kK40ZB, 0, "12.500000"},
    {"no level, data lock only", {{66, {0x10}}, {67, {0xFF}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, kK40ZB, 0, "0.000000"},
    {"unknown device type", {{67, {150}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, 0, 0, "65.000000"},

    // signal strength of the K40NZ
    {"K40NZ 65 scaled", {{67, {150}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, kK40NZ, 0, "81.250000"},
    {"K40NZ 90 capped", {{67, {100}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, kK40NZ, 0, "100.000000"},
    {"K40NZ 20 unchanged", {{67, {240}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, kK40NZ, 0, "20.000000"},
    {"K40NZ 30 not scaled", {{67, {220}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, kK40NZ, 0, "30.000000"},
    {"K40NZ data lock lifts 0", {{66, {0x10}}, {67, {0xFF}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, kK40NZ, 0,
     "12.000000"},
    {"K40NZ no data lock stays 0", {{67, {0xFF}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, kK40NZ, 0, "0.000000"},
    {"K40NZ no level, both locks", {{66, {0x11}}, {67, {0xFF}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, kK40NZ, 0,
     "12.500000"},

    // error rate: 24-bit mantissa, exponent byte, single precision
    {"VBER", {{68, {0x00, 0x04, 0xD2, 0x07}}}, VBER, kK40ZB, 0, "1.23e-04"},
    {"VBER zero", {}, VBER, kK40ZB, 0, "0.00e+00"},
    {"VBER top mantissa byte", {{68, {0x01, 0x00, 0x00, 0x00}}}, VBER, kK40ZB, 0, "6.55e+04"},

    // carrier to noise from the same rate, only at code-rate index 2
    {"C/N 1e-5", {{65, {2}}, {68, {0x00, 0x00, 0x01, 0x05}}}, CARRIER_TO_NOISE, kK40ZB, 0, "7.125000"},
    {"C/N rate 0", {{65, {2}}}, CARRIER_TO_NOISE, kK40ZB, 0, "50.0"},
    {"C/N rate 0.5", {{65, {2}}, {68, {0x00, 0x00, 0x05, 0x01}}}, CARRIER_TO_NOISE, kK40ZB, 0, "0.0"},
    {"C/N index 4", {{65, {4}}, {68, {0x00, 0x00, 0x01, 0x05}}}, CARRIER_TO_NOISE, kK40ZB, 0, "100.0"},
    {"C/N index 0", {{65, {0}}, {68, {0x00, 0x00, 0x01, 0x05}}}, CARRIER_TO_NOISE, kK40ZB, 0, "100.0"},
    {"C/N 1e-8 rounds below", {{65, {2}}, {68, {0x00, 0x00, 0x01, 0x08}}}, CARRIER_TO_NOISE, kK40ZB, 0, "50.0"},
    {"C/N 1e-2 rounds below", {{65, {2}}, {68, {0x00, 0x00, 0x01, 0x02}}}, CARRIER_TO_NOISE, kK40ZB, 0,
     "5.250000"},
    {"C/N 2e-2", {{65, {2}}, {68, {0x00, 0x00, 0x02, 0x02}}}, CARRIER_TO_NOISE, kK40ZB, 0, "0.0"},

    // frequency error: signed steps of 1.46484 Hz, truncated toward zero
    {"frequency error -100", {{76, {0xFF, 0x9C}}}, FREQUENCY_ERROR, kK40ZB, 0, "-146"},
    {"frequency error 1000", {{76, {0x03, 0xE8}}}, FREQUENCY_ERROR, kK40ZB, 0, "1464"},
    {"frequency error lowest", {{76, {0x80, 0x00}}}, FREQUENCY_ERROR, kK40ZB, 0, "-47999"},

    // code-rate index
    {"index 0 is 1/2", {{65, {0}}}, VITERBI_RATE, kK40ZB, 0, "1"},
    {"index 1 is 2/3", {{65, {1}}}, VITERBI_RATE, kK40ZB, 0, "2"},
    {"index 2 is 3/4", {{65, {2}}}, VITERBI_RATE, kK40ZB, 0, "3"},
    {"index 3 unknown", {{65, {3}}}, VITERBI_RATE, kK40ZB, 0, "0"},
    {"index 4 is 5/6", {{65, {4}}}, VITERBI_RATE, kK40ZB, 0, "5"},
    {"index 5 unknown", {{65, {5}}}, VITERBI_RATE, kK40ZB, 0, "0"},
    {"index 6 is 7/8", {{65, {6}}}, VITERBI_RATE, kK40ZB, 0, "7"},
    {"index 7 unknown", {{65, {7}}}, VITERBI_RATE, kK40ZB, 0, "0"},
    {"index 255 unknown", {{65, {255}}}, VITERBI_RATE, kK40ZB, 0, "0"},

    // 64-bit counters: the version byte chooses the word order
    {"counter, new order", {{33, {0x48}}, {102, {0, 1, 0, 2, 0, 3, 0, 4}}}, TOTAL_DVB_PACKETS_ACCEPTED, kK40ZB, 0,
     "1125912791875585"},
    {"counter, old order", {{33, {0x47}}, {102, {0, 1, 0, 2, 0, 3, 0, 4}}}, TOTAL_DVB_PACKETS_ACCEPTED, kK40ZB, 0,
     "844442110066690"},
    {"counter, K40NZ firmware", {{33, {0x52}}, {118, {0, 1, 0, 2, 0, 3, 0, 4}}}, TOTAL_ETHERNET_PACKETS_OUT,
     kK40NZ, 0, "1125912791875585"},
    {"counter all ones", {{126, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}}, TOTAL_UNCORRECTABLE_TS_PACKETS,
     kK40ZB, 0, "18446744073709551615"},
    {"uncorrectable counter old order", {{33, {0x10}}, {126, {0x12, 0x34, 0, 0, 0, 0, 0, 0}}},
     TOTAL_UNCORRECTABLE_TS_PACKETS, kK40ZB, 0, "305397760"},

    // CA program status entries
    {"CA index 0", {{394, {0x00, 0x02}}}, CA_PROGRAM_STATUS, kK40ZB, 0, "2"},
    {"CA index 15", {{424, {0x12, 0x34}}}, CA_PROGRAM_STATUS, kK40ZB, 15, "4660"},
    {"CA index 16", {{424, {0x12, 0x34}}}, CA_PROGRAM_STATUS, kK40ZB, 16, "0"},
    {"CA index -1", {{394, {0x12, 0x34}}}, CA_PROGRAM_STATUS, kK40ZB, -1, "0"},

    // plain words and bytes
    {"lband drops tenths", {{62, {0x30, 0x3D}}}, LBAND_FREQUENCY, kK40ZB, 0, "1234"},
    {"symbol rate unsigned", {{60, {0x82, 0x35}}}, SYMBOL_RATE, kK40ZB, 0, "33333"},
    {"lo frequency", {{136, {0x29, 0xFE}}}, LO_FREQUENCY, kK40ZB, 0, "10750"},
    {"broadcast port", {{134, {0x19, 0x74}}}, BROADCAST_STATUS_PORT, kK40ZB, 0, "6516"},
    {"unicast port", {{56, {0x1F, 0x90}}}, UNICAST_STATUS_PORT, kK40ZB, 0, "8080"},
    {"subnet mask", {{44, {255, 255, 255, 0}}}, SUBNET_MASK, kK40ZB, 0, "255.255.255.0"},
    {"gateway", {{48, {192, 168, 1, 1}}}, DEFAULT_GATEWAY_IP, kK40ZB, 0, "192.168.1.1"},
    {"unicast ip", {{52, {10, 0, 0, 9}}}, UNICAST_STATUS_IP, kK40ZB, 0, "10.0.0.9"},
    {"uncorrectables byte", {{72, {0xFE}}}, UNCORRECTABLES, kK40ZB, 0, "254"},
    {"demodulator gain", {{73, {0x21}}}, DEMODULATOR_GAIN, kK40ZB, 0, "33"},
    {"agcn is the gain", {{73, {0x21}}}, AGCN, kK40ZB, 0, "33"},
    {"agca is the level", {{67, {0x90}}}, AGCA, kK40ZB, 0, "144"},
    {"nest", {{74, {0x05}}}, NEST, kK40ZB, 0, "5"},
    {"clock offset", {{75, {0xF0}}}, CLOCK_OFFSET, kK40ZB, 0, "240"},
    {"adc mid", {{78, {0x06}}}, ADC_MID, kK40ZB, 0, "6"},
    {"adc clip", {{79, {0x07}}}, ADC_CLIP, kK40ZB, 0, "7"},
    {"digital gain", {{80, {0xF7}}}, DIGITAL_GAIN, kK40ZB, 0, "247"},
    {"gnyqa bits 5-4", {{80, {0xF7}}}, GNYQA, kK40ZB, 0, "3"},
    {"gfara bits 3-0", {{80, {0xF7}}}, GFARA, kK40ZB, 0, "7"},
    {"aa clamp", {{81, {0x08}}}, AA_CLAMP, kK40ZB, 0, "8"},
    {"ethernet transmit", {{84, {0x01, 0x02}}}, ETHERNET_TRANSMIT, kK40ZB, 0, "258"},
    {"ethernet dropped", {{86, {0x00, 0x03}}}, ETHERNET_PACKET_DROPPED, kK40ZB, 0, "3"},
    {"ethernet receive", {{88, {0x00, 0x04}}}, ETHERNET_RECEIVE, kK40ZB, 0, "4"},
    {"ethernet receive error", {{90, {0x00, 0x05}}}, ETHERNET_RECEIVE_ERROR, kK40ZB, 0, "5"},
    {"scrambled", {{92, {0x00, 0x06}}}, DVB_SCRAMBLED, kK40ZB, 0, "6"},
    {"accepted", {{94, {0xFF, 0xFF}}}, DVB_ACCEPTED, kK40ZB, 0, "65535"},
    {"clear", {{96, {0x00, 0x08}}}, DVB_CLEAR, kK40ZB, 0, "8"},
    {"sync loss", {{98, {0x00, 0x09}}}, DATA_SYNC_LOSS, kK40ZB, 0, "9"},
    {"cam status", {{101, {0x07}}}, CAM_STATUS, kK40ZB, 0, "7"},
    {"igmp bit 2", {{100, {0x04}}}, IGMP_ENABLE, kK40ZB, 0, "1"},
    {"igmp not bit 0", {{100, {0x03}}}, IGMP_ENABLE, kK40ZB, 0, "0"},
    {"dsp version", {{33, {0x5A}}}, DSP_VERSION, kK40ZB, 0, "5"},
    {"dsp revision", {{33, {0x5A}}}, DSP_REVISION, kK40ZB, 0, "10"},

    // lock bits of byte 66
    {"signal lock bit 0", {{66, {0x01}}}, SIGNAL_LOCK, kK40ZB, 0, "1"},
    {"signal lock not bit 4", {{66, {0x10}}}, SIGNAL_LOCK, kK40ZB, 0, "0"},
    {"data lock bit 4", {{66, {0x10}}}, DATA_LOCK, kK40ZB, 0, "1"},
    {"data lock not bit 0", {{66, {0x01}}}, DATA_LOCK, kK40ZB, 0, "0"},

    // byte 64
    {"lnb power bit 0", {{64, {0x01}}}, LNB_POWER, kK40ZB, 0, "1"},
    {"polarity bit 1", {{64, {0x02}}}, POLARITY, kK40ZB, 0, "1"},
    {"band bit 2", {{64, {0x04}}}, BAND, kK40ZB, 0, "1"},
    {"band not bit 1", {{64, {0x02}}}, BAND, kK40ZB, 0, "0"},
    {"hi voltage bit 3", {{64, {0x08}}}, HI_VOLTAGE_SWITCH, kK40ZB, 0, "1"},
    {"long line bit 4", {{64, {0x10}}}, LONG_LINE_COMPENSATION_SWITCH, kK40ZB, 0, "1"},
    {"switching voltage bit 5", {{64, {0x20}}}, POLARITY_SWITCHING_VOLTAGE, kK40ZB, 0, "1"},
    {"tone bit 6", {{64, {0x40}}}, BAND_SWITCHING_TONE_FREQUENCY, kK40ZB, 0, "1"},
    {"lnb fault bit 7", {{64, {0x80}}}, LNB_FAULT, kK40ZB, 0, "1"},
    {"lnb fault not bit 6", {{64, {0x7F}}}, LNB_FAULT, kK40ZB, 0, "0"},

    // ids the status does not carry
    {"receiver ip", {{40, {127, 0, 0, 2}}}, RECEIVER_IP, kK40ZB, 0, ""},
    {"device type", {}, DEVICE_TYPE, kK40ZB, 0, ""},
    {"pid count", {}, PID_COUNT, kK40ZB, 0, ""},
    {"mac not here", {}, RECEIVER_MAC, kK40ZB, 0, ""},
    {"rf firmware not here", {{58, {1, 2}}}, RF_FIRMWARE_VERSION, kK40ZB, 0, ""},
    {"size pid list", {}, SIZE_PID_LIST, kK40ZB, 0, ""},
    {"mpe", {}, MPE, kK40ZB, 0, ""},
    {"no DVB-S2 here", {{64, {0x80}}}, DVB_SIGNAL_TYPE_CONTROL, kK40ZB, 0, ""},
    {"no carrier frequency", {}, CARRIER_FREQUENCY, kK40ZB, 0, ""},
    {"pid", {}, PID, kK40ZB, 0, ""},
    {"password", {}, PASSWORD, kK40ZB, 0, ""},
    {"id 0", {}, ALL_PARAMETERS, kK40ZB, 0, ""},
    {"id 170", {}, MAX_RECEIVER_PARAM, kK40ZB, 0, ""},
    {"negative id", {}, -1, kK40ZB, 0, ""},
};

// The error-rate rows read a 24-bit big-endian mantissa at 68-70 and a power-of-ten divisor byte
// at 71. 0x0004D2 with 7 is 1234e-7, printed as 1.23e-04, and 0x010000 with 0 is 65536, printed as
// 6.55e+04. Carrier to noise is derived from that rate only when byte 65 holds 2, and any other
// code-rate index gives the fixed text 100.0. A zero rate or 1e-8 gives the fixed 50.0, and rates
// of 2e-2 and 0.5 give the fixed 0.0, while 1e-5 and 1e-2 are computed.
TEST(K40ZStatusDecoder, FieldTable)
{
    // Frequency-error rows scale the signed big-endian word at 76-77 by 1.46484 and drop the
    // fraction. So -100 gives -146.484, kept as -146, and 0x8000 (-32768) gives -47999.9, kept as
    // -47999.
    for (const DecodeCase& c : kCases) {
        // The counter rows fix both word orders. With version 0x48, the bytes 0,1,0,2,0,3,0,4 are
        // 16-bit words 1,2,3,4 from the least significant up, giving 4×2^48 + 3×2^32 + 2×2^16 + 1.
        // With 0x47 they are two big-endian 32-bit halves with the low half first, giving
        // 0x00030004×2^32 + 0x00010002. The K40NZ row uses version 0x52 and offset 118 and gets
        // the first order.
        SCOPED_TRACE(c.what);
        // A fresh k40zPacket is built each pass, so no row sees another row's writes.
        StatusPacket packet = k40zPacket().poke(c.pokes);
        // CA entries are 16-bit words from byte 394, two bytes apart, so index 15 sits at 424;
        // indexes 16 and -1 give 0 instead of reading another field. L-band drops its tenths:
        // 0x303D is 12349, printed as 1234.
        EXPECT_EQ(decodeK40ZStatusValue(c.id, packet.data(), c.index, c.deviceType), c.expected);
    }
}

// STATUS_TIMESTAMP is not read from the buffer, so only its shape is checked: year/month/day, an
// hour of one or two digits, then minutes, seconds and milliseconds.
TEST(K40ZStatusDecoder, TimeStampIsTheTimeOfDecoding)
{
    StatusPacket packet = k40zPacket();
    const std::string text = decodeK40ZStatusValue(STATUS_TIMESTAMP, packet.data(), 0, kK40ZB);
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}/\d{2}/\d{2} \d{1,2}:\d{2}:\d{2}\.\d{3})"))) << text;
}

// Bytes 58-59 hold one version field each model reads under its own names.
TEST(K40ZStatusDecoder, IdentityFields)
{
    // RF_FIRMWARE_VERSION reads bytes 58-59 as one big-endian word (0x1234 = 4660). CAM and FPGA
    // versions take byte 58 whole, and their revisions take the high nibble of byte 59, so 0x34
    // gives 3 and 0x02 gives 0.
    const struct {
        uint8_t at58;
        uint8_t at59;
        int id;
        const char* expected;
    } cases[] = {
        {0x12, 0x34, RF_FIRMWARE_VERSION, "4660"},
        {0x12, 0x34, CAM_VERSION, "18"},
        {0x12, 0x34, CAM_REVISION, "3"},
        {0x12, 0x34, FPGA_VERSION, "18"},
        {0x12, 0x34, FPGA_REVISION, "3"},
        {0x01, 0x02, RF_FIRMWARE_VERSION, "258"},
        {0x01, 0x02, CAM_VERSION, "1"},
        {0x01, 0x02, CAM_REVISION, "0"},
        {0xFF, 0xFF, RF_FIRMWARE_VERSION, "65535"},
        {0xFF, 0xFF, FPGA_REVISION, "15"},
        {0, 0, DSP_VERSION, "5"},
        {0, 0, DSP_REVISION, "10"},
        {0, 0, RECEIVER_MAC, "02-14-37-0a-bc-de"},
        {0, 0, DEVICE_TYPE, ""},
        {0, 0, SIZE_PID_LIST, ""},
        {0, 0, SIGNAL_LOCK, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(parameterName(c.id));
        StatusPacket packet = k40zPacket();
        // 0x5A overrides the 0x48 from k40zPacket so that DSP_VERSION and DSP_REVISION come out as
        // its nibbles, 5 and 10.
        packet[33] = 0x5A;
        packet[58] = c.at58;
        packet[59] = c.at59;
        // RF_FIRMWARE_VERSION and RECEIVER_MAC get values only from this decoder, because the
        // status decoder returns empty text for both. DEVICE_TYPE and SIGNAL_LOCK are empty here.
        EXPECT_EQ(decodeK40ZIdentityValue(c.id, packet.data()), c.expected);
    }
}

} // namespace
