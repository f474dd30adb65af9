// The K60T and K60W against the stand-in on loopback: login, the
// video-forwarding table both ways, the program table, the service list walk
// into the guide, and the tuner and network messages under the model's own
// credentials.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "receiver/MessageAuth.h"
#include "receiver/ProtocolSettings.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/ReceiverSearch.h"
#include "receiver/standalone/K60T.h"
#include "receiver/standalone/K60W.h"
#include "sim/SimReceiver.h"
#include "sim/SimVideoModel.h"
#include "support/HexText.h"
#include "support/SimLoginTest.h"

namespace {

// UDP ports whose traffic the tests inspect through datagramsOn.
constexpr uint16_t kForwardingPort = 39315;
constexpr uint16_t kProgramTablePort = 39314;
constexpr uint16_t kServiceListPort = 39318;
constexpr uint16_t kTunerPort = 6531;
constexpr uint16_t kNetworkPort = 6517;
constexpr uint16_t kFactoryResetPort = 39317;
// The password the simulated receiver starts with and that start() logs in with.
const char* const kPassword = "video";

// Fixture over SimLoginTest. start builds a simulated model for a model byte, keeps a raw pointer
// to it as video for staging data and faults, and passes ownership to startAndLogIn, which logs
// receiver in with kPassword.
class VideoReceiverNetTest : public SimLoginTest<VideoReceiverBase> {
protected:
    void start(uint8_t modelByte)
    {
        // 0x82 builds the K60W simulation, and any other byte builds the 0x80 one.
        auto model = modelByte == 0x82 ? createSimVideoModel<0x82>() : createSimVideoModel<0x80>();
        // Taken before model is moved into startAndLogIn.
        video = static_cast<SimVideoModel*>(model.get());
        ASSERT_NO_FATAL_FAILURE(startAndLogIn(std::move(model), kPassword));
    }

    VideoReceiverBase& model() { return *receiver; }

    // which defaults to 0. The text is returned without checking whether the value is valid.
    std::string entry(int id, int index, int which = 0) { return receiver->getListValue(id, index, which)->text; }

    SimVideoModel* video = nullptr;
};

TEST_F(VideoReceiverNetTest, ConnectDecodesThe136ByteStatus)
{
    start(0x80);
    EXPECT_EQ(current(SYMBOL_RATE), "27500");
    EXPECT_EQ(current(LBAND_FREQUENCY), "1234");
    EXPECT_EQ(current(SIGNAL_LOCK), "1");
    EXPECT_EQ(current(SIGNAL_STRENGTH_AS_DBM), "-45");
    EXPECT_EQ(current(TOTAL_ETHERNET_PACKETS_OUT), "123456");
    EXPECT_EQ(current(DSP_VERSION), "3");
    EXPECT_EQ(current(BROADCAST_STATUS_PORT), "6516");
    // The 0x80 model's status carries no CAM status, so the value stays invalid; the K60W test
    // below shows it set.
    EXPECT_FALSE(receiver->getValue(CAM_STATUS, 0)->valid);
}

TEST_F(VideoReceiverNetTest, K60wHasItsCamStatusAndItsOwnCredentials)
{
    start(0x82);
    EXPECT_EQ(current(CAM_STATUS), "1");
    EXPECT_EQ(current(DEVICE_TYPE), "25");
    // A K60W login leaves the K60T's credentials alone.
    AuthContext before = K60T::authContext;
    ASSERT_TRUE(receiver->checkPassword(kPassword));
    EXPECT_EQ(std::memcmp(&before, &K60T::authContext, sizeof before), 0);
    // The K60W's stored password starts with the 5 characters of kPassword.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(K60W::authContext.password), 5), kPassword);
}

TEST_F(VideoReceiverNetTest, LoginNeedsTheRightPasswordAndA128ByteAnswer)
{
    start(0x80);
    EXPECT_FALSE(receiver->checkPassword("wrong"));
    // Only the first 8 characters count.
    sim->state().lock()->password = "abcdefgh";
    EXPECT_TRUE(receiver->checkPassword("abcdefghXYZ"));
    SimFaults faults;
    // A reply one byte short of 128 fails the login even when the password is right.
    faults.replyLengthDelta = -1;
    sim->setFaults(faults);
    EXPECT_FALSE(receiver->checkPassword("abcdefgh"));
}

TEST_F(VideoReceiverNetTest, ReadListsFillsTheForwardingTableAndTheGuide)
{
    start(0x80);
    // A single readLists call fills both the forwarding table and the guide.
    ASSERT_TRUE(receiver->readLists());
    EXPECT_EQ(entry(VPROGRAM_NUMBER, 0), "101");
    EXPECT_EQ(entry(VPROGRAM_DESTINATION_IP, 0), "127.0.0.1");
    EXPECT_EQ(entry(VPROGRAM_DESTINATION_PORT, 1), "5002");
    // Slot 2 holds data program 103, whose number appears under which = 1.
    EXPECT_EQ(entry(VPROGRAM_NUMBER, 2, 1), "103");
    // An unused slot reads as 0.0.0.0.
    EXPECT_EQ(entry(VPROGRAM_DESTINATION_IP, 3), "0.0.0.0");
    EXPECT_EQ(current(FORWARD_ALL_FLAG), "0");
    EXPECT_EQ(current(STREAM_DESTINATION_IP), "0.0.0.0");

    // The guide in the order received; a section without services adds none.
    const std::vector<std::pair<std::string, std::string>> guide = {
        {"101", "Sat - News"}, {"102", "Sat - Movies (CA)"}, {"103", "\x05Sat - Sport"}, {"40000", " -  (CA)"}};
    // Names keep their bytes as received, including the leading 0x05.
    for (size_t n = 0; n < guide.size(); ++n) {
        EXPECT_EQ(entry(PROGRAM_GUIDE_PROGRAM_NUMBER, static_cast<int>(n)), guide[n].first);
        EXPECT_EQ(entry(PROGRAM_GUIDE_PROGRAM_NAME, static_cast<int>(n)), guide[n].second);
    }
    // Guide entries past the services received read as program 0.
    EXPECT_EQ(entry(PROGRAM_GUIDE_PROGRAM_NUMBER, 4), "0");
    // PROGRAM_NAME is indexed by forwarding slot: slot 1 forwards 102 and slot 2 forwards 103.
    EXPECT_EQ(entry(PROGRAM_NAME, 1), "Sat - Movies (CA)");
    EXPECT_EQ(entry(PROGRAM_NAME, 2), "\x05Sat - Sport");
    EXPECT_EQ(datagramsOn(kServiceListPort).size(), 2u); // two sections
}

TEST_F(VideoReceiverNetTest, ProgramTableFillsTheMatchingSlots)
{
    start(0x80);
    // Makes slot 3 forward 40000, so that the program table has a fourth slot to match.
    video->setForwardingEntry(3, {40000, "127.0.0.1", 6000});
    ASSERT_TRUE(receiver->readLists());
    // Reads the program table and places each program's values in the slot that forwards it.
    ASSERT_TRUE(receiver->readProgramGuide());
    EXPECT_EQ(entry(CA_PROGRAM_SCRAMBLED_FLAG, 0), "0");
    EXPECT_EQ(entry(CA_PROGRAM_SCRAMBLED_FLAG, 1), "1");
    EXPECT_EQ(entry(CA_SYSTEM_ID, 1), "2816");
    EXPECT_EQ(entry(PMT_PID, 0), "256");
    EXPECT_EQ(entry(PMT_VERSION, 0), "3");
    EXPECT_EQ(entry(PROGRAM_STREAM_TYPE, 1), "27");
    EXPECT_EQ(entry(VIDEO_PID, 1), "513");
    EXPECT_EQ(entry(PCR_PID, 3), "770"); // program 40000 matches slot 3
    EXPECT_EQ(receiver->getAudioValue(AUDIO_PID, 0, 1)->text, "259");
    EXPECT_EQ(receiver->getAudioValue(AUDIO_PID_LANGUAGE, 0, 1)->text, "deu");
    EXPECT_EQ(receiver->getAudioValue(AUDIO_TYPE, 0, 1)->text, "3");
    EXPECT_EQ(receiver->getAudioValue(AUDIO_PID_LANGUAGE, 0, 2)->text, "");
    // Slot 2 forwards program 103, which the table does not have.
    EXPECT_FALSE(receiver->getListValue(PMT_PID, 2, 0)->valid);

    // With the program-table port silent, the read fails.
    video->setSilent(kProgramTablePort, true);
    EXPECT_FALSE(receiver->readProgramGuide());
}

TEST_F(VideoReceiverNetTest, GuideKeepsTheFirst300ServicesAndNamesTheRest)
{
    start(0x80);
    // Three sections of 120 services give 360 services, more than the 300 guide entries kept.
    std::vector<std::vector<SimService>> sections(3);
    for (uint16_t s = 0; s < 3; ++s)
        for (uint16_t i = 0; i < 120; ++i)
            sections[s].push_back({static_cast<uint16_t>(1000 + 120 * s + i), "", "", false, true});
    video->setServiceSections(sections);
    // Program 1330 is the 331st service, beyond the kept guide.
    video->setForwardingEntry(5, {1000 + 330, "127.0.0.1", 7000});
    ASSERT_TRUE(receiver->readLists());
    EXPECT_EQ(entry(PROGRAM_GUIDE_PROGRAM_NUMBER, 0), "1000");
    EXPECT_EQ(entry(PROGRAM_GUIDE_PROGRAM_NUMBER, 299), "1299");
    // Slot 5's program lies past entry 299 but is still named: empty provider and service names
    // joined as " - ".
    EXPECT_EQ(entry(PROGRAM_NAME, 5), " - ");

    // A later, shorter reading resets the rest of the guide.
    video->setServiceSections({{{7, "A", "B", false}}});
    ASSERT_TRUE(receiver->readLists());
    EXPECT_EQ(entry(PROGRAM_GUIDE_PROGRAM_NUMBER, 0), "7");
    EXPECT_EQ(entry(PROGRAM_GUIDE_PROGRAM_NUMBER, 1), "0");
    EXPECT_EQ(entry(PROGRAM_GUIDE_PROGRAM_NAME, 299), "");
    // Reset entries are valid empty values, not invalid ones.
    EXPECT_TRUE(receiver->getListValue(PROGRAM_GUIDE_PROGRAM_NAME, 299, 0)->valid);
}

TEST_F(VideoReceiverNetTest, ServiceListWalkEndsAfter256SectionsAndAtMalformedOnes)
{
    start(0x80);
    // The count comes from the datagram: 65535 sections are never asked for.
    std::vector<uint8_t> lying = simServiceSection({{9, "A", "B", false}}, 0, 0);
    // Section length bytes overwritten, so that the section claims far more data than it holds.
    lying[1] = 0xF3; // section length 1000, far beyond the datagram
    lying[2] = 0xE8;
    // 65535 is given to the simulator as the section count.
    video->setRawSections({lying}, 65535);
    ASSERT_TRUE(receiver->readLists());
    // The walk stops after 256 requests, and the malformed section still gives its one service,
    // named "A - B".
    EXPECT_EQ(datagramsOn(kServiceListPort).size(), 256u);
    EXPECT_EQ(entry(PROGRAM_GUIDE_PROGRAM_NUMBER, 0), "9");
    EXPECT_EQ(entry(PROGRAM_GUIDE_PROGRAM_NAME, 0), "A - B");
    EXPECT_EQ(entry(PROGRAM_GUIDE_PROGRAM_NUMBER, 1), "0");

    // An unanswered section ends the list; the table read still succeeds.
    sim->clearLog();
    video->setSilent(kServiceListPort, true);
    ASSERT_TRUE(receiver->readLists());
    // The guide is emptied, not left over from the previous reading.
    EXPECT_EQ(entry(PROGRAM_GUIDE_PROGRAM_NUMBER, 0), "0");
}

// One row: the flags and stream address staged before a commit, and the forwarding mode and
// destination bytes the simulator must then hold.
struct ModeCase {
    const char* forwardAll;
    const char* forwardNulls;
    const char* streamIp; // null: not staged
    uint16_t mode;
    std::vector<uint8_t> destination; // bytes 4-9
};

TEST_F(VideoReceiverNetTest, ForwardingModeFollowsThePendingFlags)
{
    start(0x80);
    // Forward-all off gives mode 0 and a zero destination even with an address staged. The second
    // row stages only the port and keeps the address read earlier. With forward-all on, nulls on
    // gives mode 1 and nulls off gives mode 2.
    const ModeCase cases[] = {
        {"0", "1", "10.0.0.7", 0, {0, 0, 0, 0, 0, 0}},
        {"1", "0", nullptr, 2, {0, 0, 0, 0, 0x13, 0x88}}, // the address as read
        {"1", "1", "10.0.0.7", 1, {10, 0, 0, 7, 0x13, 0x88}},
        {"1", "0", "10.0.0.7", 2, {10, 0, 0, 7, 0x13, 0x88}},
    };
    for (const ModeCase& c : cases) {
        // Re-read each round so the case starts from the receiver's current state, then clear the
        // log so that only this commit's datagrams are counted.
        ASSERT_TRUE(receiver->readLists());
        sim->clearLog();
        ASSERT_TRUE(receiver->setPendingValue(FORWARD_ALL_FLAG, c.forwardAll));
        ASSERT_TRUE(receiver->setPendingValue(FORWARD_NULLS_FLAG, c.forwardNulls));
        if (c.streamIp != nullptr) {
            ASSERT_TRUE(receiver->setPendingValue(STREAM_DESTINATION_IP, c.streamIp));
            ASSERT_TRUE(receiver->setPendingValue(STREAM_DESTINATION_PORT, "5000"));
        } else {
            ASSERT_TRUE(receiver->setPendingValue(STREAM_DESTINATION_PORT, "5000"));
        }
        ASSERT_TRUE(receiver->commit(0)) << c.forwardAll << c.forwardNulls;
        const std::vector<SimDatagram> sent = datagramsOn(kForwardingPort);
        // A single 128-byte write with byte 1 equal to 2, the same shape the end-to-end tests
        // count as a table write.
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].bytes.size(), 128u);
        EXPECT_EQ(sent[0].bytes[1], 2);
        EXPECT_EQ(video->forwardingMode(), c.mode) << c.forwardAll << c.forwardNulls;
        EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes.begin() + 4, sent[0].bytes.begin() + 10), c.destination)
            << hexText(sent[0].bytes.data(), 10);
        // A successful commit clears the pending flag.
        EXPECT_FALSE(receiver->isPendingChanged(FORWARD_ALL_FLAG));
    }
}

TEST_F(VideoReceiverNetTest, ForwardingWriteSendsEveryEntryAndMakesThemCurrent)
{
    start(0x80);
    ASSERT_TRUE(receiver->readLists());
    sim->clearLog();
    // Delete program 102, add 40000.
    ASSERT_TRUE(receiver->setListValue(VPROGRAM_NUMBER, 1, "0"));
    ASSERT_TRUE(receiver->setListValue(VPROGRAM_DESTINATION_IP, 1, "0.0.0.0"));
    ASSERT_TRUE(receiver->setListValue(VPROGRAM_DESTINATION_PORT, 1, "0"));
    ASSERT_TRUE(receiver->setListValue(VPROGRAM_NUMBER, 4, "40000"));
    ASSERT_TRUE(receiver->setListValue(VPROGRAM_DESTINATION_IP, 4, "10.1.2.3"));
    ASSERT_TRUE(receiver->setListValue(VPROGRAM_DESTINATION_PORT, 4, "65535"));
    // Only forwarding values changed, so the commit sends no tuner or network message, as checked
    // below.
    ASSERT_TRUE(receiver->commit(0));

    const std::vector<SimVideoModel::Forwarding> table = video->forwardingEntries();
    EXPECT_EQ(table[0].program, 101);
    EXPECT_EQ(table[1].program, 0);
    EXPECT_EQ(table[1].address, "0.0.0.0");
    EXPECT_EQ(table[2].program, 103);
    EXPECT_EQ(table[4].program, 40000);
    EXPECT_EQ(table[4].address, "10.1.2.3");
    EXPECT_EQ(table[4].port, 65535);
    EXPECT_EQ(entry(VPROGRAM_NUMBER, 4), "40000");
    EXPECT_FALSE(receiver->isPendingChanged(VPROGRAM_NUMBER));
    EXPECT_TRUE(datagramsOn(kTunerPort).empty());
    EXPECT_TRUE(datagramsOn(kNetworkPort).empty());

    // A destination that is not an address is never sent.
    sim->clearLog();
    ASSERT_TRUE(receiver->setListValue(VPROGRAM_DESTINATION_IP, 5, "10.0.0.300"));
    // The commit fails before any forwarding datagram is sent.
    EXPECT_FALSE(receiver->commit(0));
    EXPECT_TRUE(datagramsOn(kForwardingPort).empty());
}

TEST_F(VideoReceiverNetTest, TunerAndNetworkMessagesAreByteExactUnderTheModelsContext)
{
    start(0x82);
    // The fractional frequency is accepted, and its encoding is part of the exact tuner bytes
    // checked below.
    ASSERT_TRUE(receiver->setPendingValue(LBAND_FREQUENCY, "1234.5"));
    ASSERT_TRUE(receiver->setPendingValue(DVB_SIGNAL_TYPE_CONTROL, "2"));
    ASSERT_TRUE(receiver->setPendingValue(POLARITY, "1"));
    ASSERT_TRUE(receiver->setPendingValue(IGMP_ENABLE, "1"));
    ASSERT_TRUE(receiver->commit(0));

    // Exactly one 30-byte tuner message and one 46-byte network message. Only their leading bytes
    // are compared, and they are printed in hex on a mismatch.
    const std::vector<SimDatagram> tuner = datagramsOn(kTunerPort);
    ASSERT_EQ(tuner.size(), 1u);
    ASSERT_EQ(tuner[0].bytes.size(), 30u);
    const std::vector<uint8_t> tunerFields = {0x6B, 0x6C, 0x30, 0x3E, 0x83, 0x00, 0x29, 0xFE};
    EXPECT_EQ(std::vector<uint8_t>(tuner[0].bytes.begin(), tuner[0].bytes.begin() + 8), tunerFields)
        << hexText(tuner[0].bytes.data(), 8);

    const std::vector<SimDatagram> network = datagramsOn(kNetworkPort);
    ASSERT_EQ(network.size(), 1u);
    ASSERT_EQ(network[0].bytes.size(), 46u);
    const std::vector<uint8_t> networkFields = {127, 0,    0,    2,    255,  0, 0, 0, 127, 0, 0, 1,
                                                0,   0,    0,    0,    0x00, 0, 0x19, 0x74, 0x00, 0x04, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(network[0].bytes.begin(), network[0].bytes.begin() + 24), networkFields)
        << hexText(network[0].bytes.data(), 24);
    // Signed with the K60W's credentials: the stand-in took both.
    EXPECT_EQ(sim->state().value(IGMP_ENABLE), "1");
    EXPECT_EQ(sim->state().value(POLARITY), "1");
    // Committed values become current and leave nothing pending.
    EXPECT_EQ(current(DVB_SIGNAL_TYPE_CONTROL), "2");
    EXPECT_FALSE(receiver->isPendingChanged(IGMP_ENABLE));
}

TEST_F(VideoReceiverNetTest, FailedTunerStepLeavesForwardingCommittedAndTheRestMarked)
{
    start(0x80);
    ASSERT_TRUE(receiver->readLists());
    ASSERT_TRUE(receiver->setListValue(VPROGRAM_NUMBER, 5, "600"));
    ASSERT_TRUE(receiver->setListValue(VPROGRAM_DESTINATION_IP, 5, "10.0.0.6"));
    ASSERT_TRUE(receiver->setListValue(VPROGRAM_DESTINATION_PORT, 5, "6000"));
    ASSERT_TRUE(receiver->setPendingValue(SYMBOL_RATE, "30000"));
    ASSERT_TRUE(receiver->setPendingValue(IGMP_ENABLE, "1"));
    // Silencing the tuner port makes that step of the commit fail.
    video->setSilent(kTunerPort, true);
    EXPECT_FALSE(receiver->commit(0));
    // The forwarding step ran first and stays committed. The tuner change and the network change
    // after it stay pending, and no network message was sent.
    EXPECT_FALSE(receiver->isPendingChanged(VPROGRAM_NUMBER));
    EXPECT_EQ(entry(VPROGRAM_NUMBER, 5), "600");
    EXPECT_EQ(video->forwardingEntries()[5].program, 600);
    EXPECT_TRUE(receiver->isPendingChanged(SYMBOL_RATE));
    EXPECT_TRUE(receiver->isPendingChanged(IGMP_ENABLE));
    EXPECT_TRUE(datagramsOn(kNetworkPort).empty());
}

TEST_F(VideoReceiverNetTest, FactoryResetCarriesTheConfiguredGuard)
{
    start(0x80);
    ASSERT_TRUE(receiver->factoryReset());
    EXPECT_EQ(video->factoryResets(), 1);
    const std::vector<SimDatagram> sent = datagramsOn(kFactoryResetPort);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].bytes.size(), 26u);
    // The first 4 bytes match the guard taken from protocolSettings.
    EXPECT_EQ(std::memcmp(sent[0].bytes.data(), protocolSettings().factoryResetGuard, 4), 0);
    EXPECT_TRUE(receiver->reboot());
}

TEST_F(VideoReceiverNetTest, StatusPollRejectsAnotherModelByte)
{
    start(0x80);
    SimFaults faults;
    // With wrongModel set, status replies carry another model byte, and pollStatus rejects them
    // within its 300 ms wait.
    faults.wrongModel = true;
    sim->setFaults(faults);
    uint8_t buffer[STATUS_PACKET_SIZE] = {};
    EXPECT_FALSE(receiver->pollStatus(buffer, 300));
    sim->setFaults(SimFaults());
    // With the faults cleared the poll succeeds, and byte 32 holds the model byte 0x80.
    EXPECT_TRUE(receiver->pollStatus(buffer, 1000));
    EXPECT_EQ(buffer[32], 0x80);
}

// 135- and 137-byte replies, another MAC's and another model's.
TEST_F(VideoReceiverNetTest, K60tStatusPollRejectsEveryOtherReply)
{
    start(0x80);
    // The shared check from SimLoginTest, run once for each model byte.
    expectForeignStatusRepliesRejected();
}

TEST_F(VideoReceiverNetTest, K60wStatusPollRejectsEveryOtherReply)
{
    start(0x82);
    expectForeignStatusRepliesRejected();
}

} // namespace
