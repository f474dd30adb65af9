// The K40N against its stand-in on loopback: login, PID list read and write,
// tuner, password and address changes, and the status poll's checks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "receiver/ProtocolSettings.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/ReceiverSearch.h"
#include "receiver/standalone/K40N.h"
#include "sim/SimK40NModel.h"
#include "sim/SimReceiver.h"
#include "support/SimLoginTest.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Login attempts and PID list reads and writes are all counted on this port, so a failed login and
// a failed list read both show four datagrams here.
constexpr uint16_t kPidPort = 6519;
constexpr uint16_t kTunerPort = 6531;
constexpr uint16_t kNetworkPort = 6517;
// The password change goes out as one 36-byte datagram on this port.
constexpr uint16_t kPasswordPort = 8208;
// Eight characters long, which is why the login test can append "tail" to it and still be let in.
const char* const kPassword = "k40npass";

class K40NNetTest : public SimLoginTest<K40N> {
protected:
    void SetUp() override
    {
        // The raw pointer is taken before ownership passes into the unique_ptr handed to
        // startAndLogIn, so tests can still reach the model's PID words; the fixture never deletes
        // it.
        model = new SimK40NModel();
        // The lambda seeds three PID words before login: 0x1FFF reads back as 8191, while 0x2064
        // and 0xE1F4 carry bits above 0x1FFF and read back as 100 (0x64) and 500 (0x1F4).
        ASSERT_NO_FATAL_FAILURE(startAndLogIn(std::unique_ptr<SimModel>(model), kPassword,
                                              [this] { model->setPidWords({0x1FFF, 0x2064, 0xE1F4}); }));
        // The lists are read once here and the log is cleared after, so every test's datagram
        // counts cover only its own sends.
        ASSERT_TRUE(receiver->readLists());
        sim->clearLog();
    }

    // Copies the payload of each datagram logged on the port, in log order, so tests can compare
    // raw bytes.
    std::vector<Bytes> sentTo(uint16_t port) const
    {
        std::vector<Bytes> found;
        for (const SimDatagram& d : datagramsOn(port))
            found.push_back(d.bytes);
        return found;
    }

    SimK40NModel* model = nullptr;
};

TEST_F(K40NNetTest, ConnectDecodesTheStandInsStatus)
{
    EXPECT_EQ("K40N", receiver->getValue(DEVICE_TYPE, 0)->toString());
    EXPECT_EQ("312", current(RF_FIRMWARE_VERSION));
    EXPECT_EQ("27500", current(SYMBOL_RATE));
    EXPECT_EQ("1234", current(LBAND_FREQUENCY));
    EXPECT_EQ("73.000000", current(SIGNAL_STRENGTH_AS_PERCENTAGE));
    EXPECT_EQ("1.50e-07", current(VBER));
    EXPECT_EQ("3", current(VITERBI_RATE));
    // 4294967296 is 2 to the 32nd, one past the largest 32-bit count, so the packet counter has to
    // be decoded wider than 32 bits.
    EXPECT_EQ("4294967296", current(TOTAL_DVB_PACKETS_ACCEPTED));
    EXPECT_EQ("6516", current(BROADCAST_STATUS_PORT));
}

TEST_F(K40NNetTest, LoginNeedsThePassword)
{
    // The wrong password is tried until the four attempts counted below are used up.
    EXPECT_FALSE(receiver->checkPassword("wrongpw"));
    EXPECT_EQ(4u, sentTo(kPidPort).size());
    // Only eight characters count.
    EXPECT_TRUE(receiver->checkPassword(std::string(kPassword) + "tail"));
}

TEST_F(K40NNetTest, PidListReadDropsTheFlagBits)
{
    EXPECT_EQ("8191", receiver->getListValue(PID, 0, 0)->text);
    EXPECT_EQ("100", receiver->getListValue(PID, 1, 0)->text);
    EXPECT_EQ("500", receiver->getListValue(PID, 2, 0)->text);
    EXPECT_EQ("8191", receiver->getListValue(PID, 3, 1)->text);
    EXPECT_EQ("2", receiver->getValue(PID_COUNT, 0)->text);
}

TEST_F(K40NNetTest, PidListWriteIsOneMessageAndBecomesCurrent)
{
    // Entry 3 becomes 4000 (0x0FA0) and entry 1 becomes 8191; both stay only staged until the
    // commit.
    ASSERT_TRUE(receiver->setListValue(PID, 3, "4000"));
    ASSERT_TRUE(receiver->setListValue(PID, 1, "8191"));
    ASSERT_TRUE(receiver->commit(ALL_PARAMETERS));
    const std::vector<Bytes> writes = sentTo(kPidPort);
    // Both list edits travel together in a single 56-byte datagram.
    ASSERT_EQ(1u, writes.size());
    ASSERT_EQ(56u, writes[0].size());
    // From byte 2 on come the entries in index order: the two 8191 entries as plain 0x1FFF, the
    // kept 500 as 0x21F4 and 4000 as 0x2FA0, so each entry other than 8191 goes out with 0x2000
    // added.
    EXPECT_EQ((Bytes{0x00, 0x02, 0x1F, 0xFF, 0x1F, 0xFF, 0x21, 0xF4, 0x2F, 0xA0}), Bytes(writes[0].begin(), writes[0].begin() + 10));
    // The model holds the word with the 0x2000 bit, while getListValue reports 4000, so the bit is
    // stripped on the way back.
    EXPECT_EQ(0x2FA0, model->pidWords()[3]);
    EXPECT_EQ("4000", receiver->getListValue(PID, 3, 0)->text);
    // A successful write clears the pending mark, and a list-only change sends nothing to the
    // tuner or network port.
    EXPECT_FALSE(receiver->isPendingChanged(PID));
    EXPECT_TRUE(sentTo(kTunerPort).empty());
    EXPECT_TRUE(sentTo(kNetworkPort).empty());
}

TEST_F(K40NNetTest, ShortListReplyFailsAndKeepsTheEntries)
{
    SimFaults faults;
    // Every reply comes back one byte short.
    faults.replyLengthDelta = -1;
    sim->setFaults(faults);
    // The short reply makes readLists fail after four sends, and the entries read in SetUp stay,
    // so entry 2 still reads 500.
    EXPECT_FALSE(receiver->readLists());
    EXPECT_EQ(4u, sentTo(kPidPort).size());
    EXPECT_EQ("500", receiver->getListValue(PID, 2, 0)->text);
}

TEST_F(K40NNetTest, TunerSettingsShowInTheNextStatus)
{
    // 1100.6 is expected back from the next status as 1101, rounded rather than cut.
    ASSERT_TRUE(receiver->setPendingValue(LBAND_FREQUENCY, "1100.6"));
    ASSERT_TRUE(receiver->setPendingValue(SYMBOL_RATE, "33333"));
    ASSERT_TRUE(receiver->setPendingValue(BAND, "1"));
    ASSERT_TRUE(receiver->commit(ALL_PARAMETERS));
    const std::vector<Bytes> sent = sentTo(kTunerPort);
    ASSERT_EQ(1u, sent.size());
    // Only the first eight of the 30 bytes are compared.
    ASSERT_EQ(30u, sent[0].size());
    // LNB power stays on from the status; band joins it; byte 5 is always 8.
    EXPECT_EQ((Bytes{0x82, 0x35, 0x2B, 0x02, 0x05, 0x08, 0x29, 0xFE}), Bytes(sent[0].begin(), sent[0].begin() + 8));
    // The checks after refresh expect what the simulated receiver reports, not just the staged
    // text.
    refresh();
    EXPECT_EQ("1101", current(LBAND_FREQUENCY));
    EXPECT_EQ("33333", current(SYMBOL_RATE));
    EXPECT_EQ("1", current(BAND));
}

TEST_F(K40NNetTest, PasswordChangeThenLoginWithTheNewOne)
{
    // The change is made with the passwordChangeKey from protocolSettings.
    ASSERT_TRUE(receiver->setPassword("newpw", protocolSettings().passwordChangeKey));
    ASSERT_EQ(36u, sentTo(kPasswordPort).at(0).size());
    // The simulated receiver stores the new password exactly as given; the state is locked for the
    // read.
    EXPECT_EQ("newpw", sim->state().lock()->password);
    EXPECT_TRUE(receiver->checkPassword("newpw"));
    // After the change only the new password logs in.
    EXPECT_FALSE(receiver->checkPassword(kPassword));
}

TEST_F(K40NNetTest, AddressChangeMovesTheReceiver)
{
    // The address and the IGMP change are committed together.
    ASSERT_TRUE(receiver->setPendingValue(RECEIVER_IP, "127.0.0.3"));
    ASSERT_TRUE(receiver->setPendingValue(IGMP_ENABLE, "1"));
    ASSERT_TRUE(receiver->commit(ALL_PARAMETERS));
    EXPECT_EQ("127.0.0.3", sim->address());
    EXPECT_EQ("127.0.0.3", current(RECEIVER_IP));
    // The receiver answers within 2000 ms at its new address, so its sockets followed the move.
    EXPECT_TRUE(receiver->isResponding(2000));
    const Bytes message = sentTo(kNetworkPort).at(0);
    // This network message is 48 bytes, where the K40Z and K60 ones are 46, yet bytes 20 and 21
    // hold the same 0x00 0x04 that those send with IGMP on.
    ASSERT_EQ(48u, message.size());
    EXPECT_EQ((Bytes{0x00, 0x04}), Bytes(message.begin() + 20, message.begin() + 22));
}

TEST_F(K40NNetTest, PollRejectsEveryOtherReply)
{
    // The check shared by the fixtures built on SimLoginTest, here with its default arguments.
    expectForeignStatusRepliesRejected();
}

} // namespace
