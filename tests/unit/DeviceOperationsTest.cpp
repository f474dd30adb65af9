/*
 * Checks how DeviceOperations packs a K60's settings into the tuner and network messages it signs,
 * and that commits with nothing staged send nothing. The fixture builds a K60 from a status
 * packet, fills every current value the encoders read, and resets the shared AuthContext to the
 * receiver's MAC and a password. Each test stages pending values over those current values,
 * encodes into a local buffer, and compares bytes. Some tests also check that the signature
 * verifies against a copy of the shared context. Tests that loop over cases discard pending
 * changes first, so one case's staging never leaks into the next.
 */
#include "receiver/families/DeviceOperations.h"
#include "receiver/families/GroupMessage.h"
#include "receiver/families/K60.h"
#include "receiver/MessageAuth.h"
#include "receiver/ReceiverParameter.h"
#include "tests/support/HexText.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

// A K60 whose current values are what its last status said.
class DeviceOperationsTest : public ::testing::Test {
protected:
    DeviceOperationsTest()
    {
        // Bytes 34-39 of the status packet carry the MAC that the auth context below is also
        // given, so the K60 and the signature check agree on the address.
        std::array<uint8_t, 1500> packet{};
        packet[32] = 0x70;
        const uint8_t mac[6] = {0x02, 0x14, 0x37, 0x00, 0x00, 0x01};
        for (int i = 0; i < 6; ++i)
            packet[34 + i] = mac[i];
        receiver.reset(new K60(packet.data()));
        // These current values are the base every unstaged field falls back to. With them the
        // default tuner message starts 03 E8 25 1C: a symbol rate of 1000 and an L-band of 950
        // written as 9500.
        const std::pair<int, const char*> current[] = {
            {RECEIVER_IP, "127.0.0.2"},     {SUBNET_MASK, "255.0.0.0"},     {DEFAULT_GATEWAY_IP, "127.0.0.1"},
            {UNICAST_STATUS_IP, "10.1.2.3"}, {UNICAST_STATUS_PORT, "4660"},  {BROADCAST_STATUS_PORT, "6516"},
            {IGMP_ENABLE, "0"},              {SYMBOL_RATE, "1000"},          {LBAND_FREQUENCY, "950"},
            {LO_FREQUENCY, "10750"},         {DVB_SIGNAL_TYPE_CONTROL, "1"},
        };
        for (const auto& value : current)
            receiver->setCurrentValue(value.first, value.second, 0);
        // All seven switches start at 0, so byte 4 of the tuner message is 0x00 unless a case
        // stages one.
        for (int id : {LNB_POWER, BAND, POLARITY, HI_VOLTAGE_SWITCH, LONG_LINE_COMPENSATION_SWITCH,
                       POLARITY_SWITCHING_VOLTAGE, BAND_SWITCHING_TONE_FREQUENCY})
            receiver->setCurrentValue(id, "0", 0);

        // The context is shared with the encoders, so it is cleared and rekeyed before every test;
        // a digest from an earlier test cannot carry over.
        AuthContext* context = sharedAuthContext();
        *context = AuthContext{};
        macIn("02-14-37-00-00-01", context->mac);
        setAuthPassword(context, "secret");
    }

    // A value the K60 refuses to stage fails the test and names the parameter, so a case never
    // silently encodes the current value instead.
    void stage(const std::vector<std::pair<int, const char*>>& values)
    {
        for (const auto& value : values)
            ASSERT_TRUE(receiver->setPendingValue(value.first, value.second)) << parameterName(value.first);
    }

    // Verification runs on a copy, so checking a digest cannot change the shared context that
    // later encodes use.
    static bool signedBySharedContext(const uint8_t* message, int length)
    {
        AuthContext copy = *sharedAuthContext();
        return verifyAuthDigest(&copy, message, length) == 1;
    }

    std::unique_ptr<K60> receiver;
};

// With the first field true, signal type 2 sets bit 7 of byte 4. The second field appears as byte
// 5, which is 0x00 in every case here.
const DeviceOperations::TunerMessageShape kK60Tuner = {true, 0};

struct TunerCase {
    const char* what;
    std::vector<std::pair<int, const char*>> staged;
    // Bytes 0-1 are the symbol rate, 2-3 the L-band frequency times ten, 4 the switch bits, 5 the
    // shape byte, and 6-7 the LO frequency, all big-endian.
    std::vector<uint8_t> expected; // bytes 0-7
};

TEST_F(DeviceOperationsTest, TunerMessage)
{
    // Worked example from the first case: 1234.5 rounds to 1235 and becomes 12350 = 0x303E. 27500
    // = 0x6B6C. Byte 4 is 0x80 for DVB-S2 plus 0x01 for LNB power. 10750 = 0x29FE.
    const TunerCase cases[] = {
        {"rounded frequency, DVB-S2 with LNB power",
         {{LBAND_FREQUENCY, "1234.5"}, {SYMBOL_RATE, "27500"}, {DVB_SIGNAL_TYPE_CONTROL, "2"}, {LNB_POWER, "1"}},
         {0x6B, 0x6C, 0x30, 0x3E, 0x81, 0x00, 0x29, 0xFE}},
        {"DVB-S", {{DVB_SIGNAL_TYPE_CONTROL, "1"}, {LNB_POWER, "1"}}, {0x03, 0xE8, 0x25, 0x1C, 0x01, 0x00, 0x29, 0xFE}},
        {"auto is not DVB-S2", {{DVB_SIGNAL_TYPE_CONTROL, "0"}}, {0x03, 0xE8, 0x25, 0x1C, 0x00, 0x00, 0x29, 0xFE}},
        {"every switch on",
         {{LNB_POWER, "1"},
          {BAND, "1"},
          {POLARITY, "1"},
          {HI_VOLTAGE_SWITCH, "1"},
          {LONG_LINE_COMPENSATION_SWITCH, "1"},
          {POLARITY_SWITCHING_VOLTAGE, "1"},
          {BAND_SWITCHING_TONE_FREQUENCY, "1"}},
         {0x03, 0xE8, 0x25, 0x1C, 0x7F, 0x00, 0x29, 0xFE}},
        // A switch staged as 2 or 3 sets its own bit and no other.
        {"polarity 2", {{POLARITY, "2"}}, {0x03, 0xE8, 0x25, 0x1C, 0x02, 0x00, 0x29, 0xFE}},
        {"tone 3", {{BAND_SWITCHING_TONE_FREQUENCY, "3"}}, {0x03, 0xE8, 0x25, 0x1C, 0x40, 0x00, 0x29, 0xFE}},
        {"band -1", {{BAND, "-1"}}, {0x03, 0xE8, 0x25, 0x1C, 0x04, 0x00, 0x29, 0xFE}},
        {"frequency keeps its low 16 bits", {{LBAND_FREQUENCY, "7000"}}, {0x03, 0xE8, 0x11, 0x70, 0x00, 0x00, 0x29, 0xFE}},
        // Symbol rates above 32.767 Msps are unsigned 16-bit words, whether
        // staged as an integer or as a real text that rounds to one.
        {"symbol rate 33333.3", {{SYMBOL_RATE, "33333.3"}}, {0x82, 0x35, 0x25, 0x1C, 0x00, 0x00, 0x29, 0xFE}},
        {"symbol rate 45000", {{SYMBOL_RATE, "45000"}}, {0xAF, 0xC8, 0x25, 0x1C, 0x00, 0x00, 0x29, 0xFE}},
        {"symbol rate 65534.5", {{SYMBOL_RATE, "65534.5"}}, {0xFF, 0xFF, 0x25, 0x1C, 0x00, 0x00, 0x29, 0xFE}},
        {"lo frequency 40000.2", {{LO_FREQUENCY, "40000.2"}}, {0x03, 0xE8, 0x25, 0x1C, 0x00, 0x00, 0x9C, 0x40}},
    };
    for (const TunerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the staged fields differ from the fixture's current values, so each expected row
        // changes just the bytes its case names.
        receiver->discardPendingChanges();
        stage(c.staged);
        uint8_t message[DeviceOperations::TUNER_MESSAGE_LENGTH];
        DeviceOperations::encodeTunerMessage(*receiver, kK60Tuner, message);
        EXPECT_EQ(std::vector<uint8_t>(message, message + 8), c.expected)
            << "sent     " << hexText(message, 8, " ") << "\nexpected " << hexText(c.expected.data(), 8, " ");
        EXPECT_TRUE(signedBySharedContext(message, DeviceOperations::TUNER_MESSAGE_LENGTH));
    }
}

// Each case reads one big-endian word at its offset. 33333.3 gives 0x8235 and 44999.5 rounds up to
// 45000. L-band 2150 is written as 21500, and ports up to 65535 stay unsigned.
TEST_F(DeviceOperationsTest, SixteenBitFieldsCarryValuesAbove32767)
{
    enum Message { Tuner, Network };
    struct Case {
        Message message;
        int id;
        const char* staged;
        size_t offset;
        uint16_t expected;
    };
    const Case cases[] = {
        {Tuner, SYMBOL_RATE, "33333.3", 0, 33333}, // what 33.3333 Msym/s is staged as
        {Tuner, SYMBOL_RATE, "45000", 0, 45000},
        {Tuner, SYMBOL_RATE, "44999.5", 0, 45000},
        {Tuner, LBAND_FREQUENCY, "2150", 2, 21500},
        {Tuner, LO_FREQUENCY, "40000.4", 6, 40000},
        {Tuner, LO_FREQUENCY, "65535", 6, 65535},
        {Network, UNICAST_STATUS_PORT, "50000", 16, 50000},
        {Network, UNICAST_STATUS_PORT, "65535.0", 16, 65535},
        {Network, BROADCAST_STATUS_PORT, "40000.2", 18, 40000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(parameterName(c.id)) + " " + c.staged);
        receiver->discardPendingChanges();
        stage({{c.id, c.staged}});
        // The buffer is zeroed so that bytes an encoder leaves untouched read as zero in the hex
        // dump.
        uint8_t message[DeviceOperations::NETWORK_MESSAGE_LENGTH] = {};
        if (c.message == Tuner)
            DeviceOperations::encodeTunerMessage(*receiver, kK60Tuner, message);
        else
            ASSERT_TRUE(DeviceOperations::encodeNetworkMessage(*receiver, message));
        EXPECT_EQ((message[c.offset] << 8) | message[c.offset + 1], c.expected) << hexText(message, 24, " ");
    }
}

// With the shape {false, 8}, signal type 2 adds no bit 7, so byte 4 holds only polarity's 0x02.
// The shape's 8 lands in byte 5.
TEST_F(DeviceOperationsTest, TunerShapeWithoutSignalType)
{
    stage({{DVB_SIGNAL_TYPE_CONTROL, "2"}, {POLARITY, "1"}});
    uint8_t message[DeviceOperations::TUNER_MESSAGE_LENGTH];
    DeviceOperations::encodeTunerMessage(*receiver, {false, 8}, message);
    EXPECT_EQ(message[4], 0x02);
    EXPECT_EQ(message[5], 0x08);
}

// Only IGMP is staged, yet all four addresses and both ports come from current values. 4660 =
// 0x1234 and 6516 = 0x1974, and IGMP on gives 0x0004 in bytes 20-21. Bytes 22-23 stay zero.
TEST_F(DeviceOperationsTest, NetworkMessageCarriesEveryFieldStagedOrNot)
{
    stage({{IGMP_ENABLE, "1"}});
    uint8_t message[DeviceOperations::NETWORK_MESSAGE_LENGTH];
    ASSERT_TRUE(DeviceOperations::encodeNetworkMessage(*receiver, message));
    const std::vector<uint8_t> expected = {127, 0,    0,    2,    255,  0, 0, 0, 127, 0, 0, 1,
                                           10,  1,    2,    3,    0x12, 0x34, 0x19, 0x74, 0x00, 0x04, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(message, message + 24), expected) << hexText(message, 24, " ");
    EXPECT_TRUE(signedBySharedContext(message, DeviceOperations::NETWORK_MESSAGE_LENGTH));
}

TEST_F(DeviceOperationsTest, NetworkFlagIsBitTwoWhateverTheStagedNumber)
{
    // Any nonzero IGMP text, including -1, yields exactly 0x0004.
    for (const char* igmp : {"1", "2", "3", "-1"}) {
        SCOPED_TRACE(igmp);
        stage({{IGMP_ENABLE, igmp}});
        uint8_t message[DeviceOperations::NETWORK_MESSAGE_LENGTH];
        ASSERT_TRUE(DeviceOperations::encodeNetworkMessage(*receiver, message));
        EXPECT_EQ(message[20], 0x00);
        EXPECT_EQ(message[21], 0x04);
    }
}

TEST_F(DeviceOperationsTest, AddressSeparatorsAreAnySingleCharacter)
{
    // Dashes and spaces split the octets as well as dots do.
    stage({{RECEIVER_IP, "127-0-0-9"}, {SUBNET_MASK, "255 255 255 0"}});
    uint8_t message[DeviceOperations::NETWORK_MESSAGE_LENGTH];
    ASSERT_TRUE(DeviceOperations::encodeNetworkMessage(*receiver, message));
    EXPECT_EQ(std::vector<uint8_t>(message, message + 8), (std::vector<uint8_t>{127, 0, 0, 9, 255, 255, 255, 0}));
}

TEST_F(DeviceOperationsTest, NetworkMessageRefusesWhatIsNoAddress)
{
    // The refused texts are three octets, a word, an octet of 256, an empty text, and a negative
    // octet. Each makes the encoder return false.
    for (const std::pair<int, const char*>& bad : std::vector<std::pair<int, const char*>>{
             {RECEIVER_IP, "127.0.0"}, {RECEIVER_IP, "receiver"}, {SUBNET_MASK, "255.255.255.256"},
             {DEFAULT_GATEWAY_IP, ""}, {UNICAST_STATUS_IP, "1.2.3.-4"}}) {
        SCOPED_TRACE(bad.second);
        receiver->discardPendingChanges();
        stage({bad});
        uint8_t message[DeviceOperations::NETWORK_MESSAGE_LENGTH];
        EXPECT_FALSE(DeviceOperations::encodeNetworkMessage(*receiver, message));
    }
}

TEST_F(DeviceOperationsTest, CommitWithNothingChangedSendsNothing)
{
    // Not connected: any attempt to send would fail the commit.
    EXPECT_TRUE(receiver->commitTunerSettings());
    EXPECT_TRUE(receiver->commitNetworkSettings());
}

} // namespace
