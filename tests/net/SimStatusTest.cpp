#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "receiver/ReceiverParameter.h"
#include "sim/SimModelRegistry.h"
#include "sim/SimState.h"
#include "support/HexText.h"

// Each stand-in's status from one state, pinned here byte for byte. The
// stand-ins keep their own reading of every layout apart from the client's
// decoders; pinned a third time here, a field that moves in a stand-in is
// seen rather than followed.
namespace {

// Over every model's starting values: network, tuner and demodulator
// settings away from the defaults, the status going elsewhere, and a counter
// whose four words all differ, so that their order shows.
const SimValue kChanges[] = {
    {SUBNET_MASK, "255.255.240.0"},
    {DEFAULT_GATEWAY_IP, "127.0.0.254"},
    {UNICAST_STATUS_IP, "127.0.0.9"},
    {UNICAST_STATUS_PORT, "5001"},
    {IGMP_ENABLE, "1"},
    {SYMBOL_RATE, "30000"},
    {LBAND_FREQUENCY, "1450.7"},
    {LO_FREQUENCY, "9750"},
    {POLARITY, "1"},
    {HI_VOLTAGE_SWITCH, "1"},
    {BAND_SWITCHING_TONE_FREQUENCY, "1"},
    {LNB_FAULT, "1"},
    {SPECTRAL_INVERSION_FLAG, "1"},
    {FRAME_LENGTH, "1"},
    {TOTAL_ETHERNET_PACKETS_OUT, "81985529216486895"}, // 0x0123456789ABCDEF
    {TOTAL_DVB_PACKETS_RX_IN_ERROR, "81985529216486895"},
};
constexpr uint16_t kStatusPort = 7000;

struct Pinned {
    const char* model;
    std::vector<SimValue> errorRate; // in the model's own coding
    size_t length;
    // The packet 32 bytes a line, "offset: hex"; the lines not shown are zero.
    std::vector<std::string> lines;
};

const Pinned kPinned[] = {
    // The K60 family: counters low word first, CA program status at 392.
    {"k60", {{VBER, "0.0001234"}}, 424,
     {"0: 0000000003010000000000000000000000000000000000000000000000000000",
      "32: 702502143700000100000000fffff0007f0000fe7f00000913890210753038ab",
      "64: cb000d3ffff4ffd303b604d20000000000000000000000000000000004b00000",
      "96: 0000040100000000000100000000000000000000cdef89ab4567012300000000",
      "128: 000000001b582616000000000000000000000000000000000000000000000000",
      "384: 0000000000000000000100000002000000000000000000000000000000000000"}},
    // K40Z generation, newer firmware: counters low word first.
    {"k40e", {{VBER, "70000,7"}}, 426,
     {"32: 664802143700000100000000fffff0007f0000fe7f00000913891230753038ab",
      "64: cb0211960111700700280000ff9c0000000000000000000000000000000004b0",
      "96: 00000000040100000000000100000000000000000000cdef89ab456701230000",
      "128: 0000000000001b58261600000000000000000000000000000000000000000000",
      "384: 0000000000000000000000010000000200000000000000000000000000000000"}},
    // Older firmware: the counters' 32-bit halves the other way round.
    {"k40z", {{VBER, "70000,7"}}, 426,
     {"32: 694702143700000100000000fffff0007f0000fe7f00000913891230753038ab",
      "64: cb0211960111700700280000ff9c0000000000000000000000000000000004b0",
      "96: 0000000004010000000000000001000000000000000089abcdef012345670000",
      "128: 0000000000001b58261600000000000000000000000000000000000000000000",
      "384: 0000000000000000000000010000000200000000000000000000000000000000"}},
    // The K80's own order of fields: the MAC at 4, the tuner settings from 30.
    {"k80", {{PER, "0.000125"}}, 130,
     {"0: 0000040202143700000100000000fffff0007f0000fe7f00000913891b5838ab",
      "32: 9031261675304b0c00011170000500ff0000000080000001fff46b6c00000001",
      "64: 0000000d00000001000100000001ffd3005f0000007d000000000000000004b0",
      "96: 0000000000000000040000000000000100000000000000000000000000000000"}},
    // Plain big-endian counters; five LNB switches.
    {"k40n", {{VBER, "70000,7"}}, 180,
     {"32: 551302143700000100000000fffff0007f0000fe7f0000091389000001387530",
      "64: 38ab0b028c070111700703010000000000000000000000190000000000000000",
      "96: 0320000000000004000000000000000000000000000000000000000000000000",
      "128: 0000000000000000000000000000000000000001000000000123456789abcdef",
      "160: 0123456789abcdef00000000000000001b582616"}},
    // The K60 family's status cut at 136 bytes.
    {"k60t", {{VBER, "0.0001234"}}, 136,
     {"0: 0000000003010000000000000000000000000000000000000000000000000000",
      "32: 803102143700000100000000fffff0007f0000fe7f00000913890210753038ab",
      "64: cb000d3ffff4ffd303b604d20000000000000000000000000000000004b00000",
      "96: 0000040100000000000100000000000000000000cdef89ab4567012300000000",
      "128: 000000001b582616"}},
    // Identity only: model byte and MAC.
    {"k40t", {}, 54,
     {"32: 34000000000000000000000000000000021437000001"}},
};

std::string joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

// The packet as the pinned lines show it.
std::vector<std::string> nonZeroLines(const std::vector<uint8_t>& packet)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < packet.size(); at += 32) {
        const size_t count = std::min<size_t>(32, packet.size() - at);
        if (std::all_of(packet.begin() + at, packet.begin() + at + count, [](uint8_t b) { return b == 0; }))
            continue;
        lines.push_back(std::to_string(at) + ": " + hexText(packet.data() + at, count));
    }
    return lines;
}

} // namespace

TEST(SimStatus, EachLayoutSendsTheBytesPinnedHere)
{
    for (const Pinned& pinned : kPinned) {
        SCOPED_TRACE(pinned.model);
        std::unique_ptr<SimModel> model = createSimModel(pinned.model);
        ASSERT_NE(model, nullptr);
        SimStateData state;
        model->initState(state);
        storeValues(state, kChanges);
        for (const SimValue& value : pinned.errorRate)
            state.values[value.id] = value.text;
        state.statusPort = kStatusPort;
        const std::vector<uint8_t> packet = model->statusPacket(state);
        EXPECT_EQ(pinned.length, packet.size());
        EXPECT_EQ(joined(pinned.lines), joined(nonZeroLines(packet)));
    }
}
