// The K40Z-generation device operations against the stand-in receiver on
// loopback addresses: byte-exact tuner messages, the status poll's checks,
// the groups each model reads, and commits that show in the next status.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "receiver/ProtocolSettings.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/ReceiverSearch.h"
#include "receiver/families/K40D.h"
#include "receiver/families/K40E.h"
#include "receiver/families/K40H.h"
#include "receiver/families/K40M.h"
#include "receiver/families/K40NZ.h"
#include "receiver/families/K40Z.h"
#include "receiver/families/K40ZB.h"
#include "receiver/families/K40ZX.h"
#include "sim/SimModelRegistry.h"
#include "sim/SimReceiver.h"
#include "tests/support/HexText.h"
#include "support/SimLoginTest.h"

namespace {

constexpr uint16_t kTunerPort = 6531;
constexpr uint16_t kNetworkPort = 6517;
// Reboot datagrams are counted on this port; the guard test expects exactly one.
constexpr uint16_t kRebootPort = 39321;
// The same port number as the K40N PID port; every model's list read asks it, so the models test
// adds it to each expected set.
constexpr uint16_t kStreamTablePort = 6519;
const char* const kPassword = "secret";

class K40ZDeviceNetTest : public SimLoginTest<K40ZB> {
protected:
    // The "k40zb" model is paired with a K40ZB receiver object, and no hook runs before login, so
    // the status decoded at connect holds the model's own defaults.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(startAndLogIn(createSimModel("k40zb"), kPassword)); }
};

TEST_F(K40ZDeviceNetTest, ConnectDecodesTheStatus)
{
    // Each row pairs a parameter with the text current() must return after connect; a failing row
    // names its parameter.
    const struct {
        int id;
        const char* text;
    } expected[] = {
        {SYMBOL_RATE, "27500"},
        {LBAND_FREQUENCY, "1234"},
        {LO_FREQUENCY, "10750"},
        {LNB_POWER, "1"},
        {SIGNAL_LOCK, "1"},
        {DATA_LOCK, "1"},
        {SIGNAL_STRENGTH_AS_PERCENTAGE, "65.000000"},
        {VBER, "1.00e-05"},
        {CARRIER_TO_NOISE, "7.125000"},
        {VITERBI_RATE, "3"},
        {FREQUENCY_ERROR, "-146"},
        {TOTAL_DVB_PACKETS_ACCEPTED, "4294967296"},
        {TOTAL_ETHERNET_PACKETS_OUT, "123456"},
        {SUBNET_MASK, "255.0.0.0"},
        {BROADCAST_STATUS_PORT, "6516"},
        {DSP_VERSION, "4"},
        {DSP_REVISION, "8"},
        {DEVICE_TYPE, "15"},
        {RECEIVER_IP, "127.0.0.2"},
    };
    for (const auto& value : expected)
        EXPECT_EQ(current(value.id), value.text) << parameterName(value.id);
}

// One tuner commit: the values staged, in order, the first eight bytes of the 30-byte message
// expected for them, and the values the next status must report.
struct TunerCase {
    const char* what;
    std::vector<std::pair<int, const char*>> staged;
    std::vector<uint8_t> expected; // bytes 0-7
    std::vector<std::pair<int, const char*>> reported; // by the next status
};

TEST_F(K40ZDeviceNetTest, TunerMessagesAreByteExactAndShowInTheNextStatus)
{
    const char* const off = "0";
    // The cases run in order on one receiver without a reset, so each message carries what earlier
    // commits left: byte 4 stays 0x7F after "every switch on", and bytes 2 and 3 stay 0x30 0x3E
    // after "frequency rounded".
    const TunerCase cases[] = {
        {"polarity alone",
         {{POLARITY, "1"}, {LNB_POWER, off}},
         {0x6B, 0x6C, 0x30, 0x34, 0x02, 0x08, 0x29, 0xFE},
         {{POLARITY, "1"}, {LNB_POWER, "0"}}},
        {"every switch on",
         {{LNB_POWER, "1"},
          {BAND, "1"},
          {POLARITY, "1"},
          {HI_VOLTAGE_SWITCH, "1"},
          {LONG_LINE_COMPENSATION_SWITCH, "1"},
          {POLARITY_SWITCHING_VOLTAGE, "1"},
          {BAND_SWITCHING_TONE_FREQUENCY, "1"}},
         {0x6B, 0x6C, 0x30, 0x34, 0x7F, 0x08, 0x29, 0xFE},
         {{BAND_SWITCHING_TONE_FREQUENCY, "1"}, {LNB_FAULT, "0"}}},
        {"frequency rounded",
         {{LBAND_FREQUENCY, "1234.5"}},
         {0x6B, 0x6C, 0x30, 0x3E, 0x7F, 0x08, 0x29, 0xFE},
         {{LBAND_FREQUENCY, "1235"}}},
        {"symbol rate above 32767",
         {{SYMBOL_RATE, "33333.3"}, {LO_FREQUENCY, "9750"}},
         {0x82, 0x35, 0x30, 0x3E, 0x7F, 0x08, 0x26, 0x16},
         {{SYMBOL_RATE, "33333"}, {LO_FREQUENCY, "9750"}}},
    };
    for (const TunerCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is cleared for each case, so exactly one tuner datagram is expected per case.
        sim->clearLog();
        for (const auto& value : c.staged)
            ASSERT_TRUE(receiver->setPendingValue(value.first, value.second)) << parameterName(value.first);
        ASSERT_TRUE(receiver->commitTunerSettings());

        const std::vector<SimDatagram> sent = datagramsOn(kTunerPort);
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].bytes.size(), 30u);
        const std::vector<uint8_t> head(sent[0].bytes.begin(), sent[0].bytes.begin() + 8);
        // On a mismatch both eight-byte heads are printed as hex, one above the other.
        EXPECT_EQ(head, c.expected) << "sent     " << hexText(head.data(), 8, " ") << "\nexpected "
                                    << hexText(c.expected.data(), 8, " ");
        // A successful tuner commit leaves no tuner parameter pending.
        for (int id : K40ZBase::TUNER_PARAMETERS)
            EXPECT_FALSE(receiver->isPendingChanged(id)) << parameterName(id);

        refresh();
        for (const auto& value : c.reported)
            EXPECT_EQ(current(value.first), value.second) << parameterName(value.first);
    }
}

TEST_F(K40ZDeviceNetTest, NothingChangedSendsNothing)
{
    // With nothing staged each commit returns true and sends nothing on the tuner or network port.
    EXPECT_TRUE(receiver->commitTunerSettings());
    EXPECT_TRUE(receiver->commitNetworkSettings());
    EXPECT_TRUE(receiver->commit(0));
    EXPECT_TRUE(datagramsOn(kTunerPort).empty());
    EXPECT_TRUE(datagramsOn(kNetworkPort).empty());
}

TEST_F(K40ZDeviceNetTest, TunerWithoutEchoKeepsTheChange)
{
    SimFaults faults;
    faults.dropFirst = 4; // every attempt of the first commit
    sim->setFaults(faults);
    ASSERT_TRUE(receiver->setPendingValue(SYMBOL_RATE, "30000"));
    // All four attempts go unanswered, so the commit fails, the change stays pending and current
    // still reports the 27500 from connect.
    EXPECT_FALSE(receiver->commitTunerSettings());
    EXPECT_EQ(datagramsOn(kTunerPort).size(), 4u);
    EXPECT_TRUE(receiver->isPendingChanged(SYMBOL_RATE));
    EXPECT_EQ(current(SYMBOL_RATE), "27500");

    // The second commit resends the still-pending 30000 without staging it again, and the
    // simulated receiver now holds it.
    EXPECT_TRUE(receiver->commitTunerSettings());
    EXPECT_EQ(current(SYMBOL_RATE), "30000");
    EXPECT_EQ(sim->state().value(SYMBOL_RATE), "30000");
}

// A commit of the tuner with list changes: the tables go first, the tuner
// shows in the next status and the tables in the next read.
TEST_F(K40ZDeviceNetTest, CommitOfTunerAndListsShowsInTheNextStatusAndRead)
{
    // The lists are read first so the list edits start from the receiver's own tables.
    ASSERT_TRUE(receiver->readLists());
    ASSERT_TRUE(receiver->setPendingValue(SYMBOL_RATE, "30000"));
    ASSERT_TRUE(receiver->setPendingValue(BAND, "1"));
    ASSERT_TRUE(receiver->setListValue(PID, 0, "100"));
    ASSERT_TRUE(receiver->setListValue(PROGRAM_NUMBER, 0, "7"));
    ASSERT_TRUE(receiver->setListValue(PMT_PID, 0, "256"));
    // The log is cleared after staging, so the order below holds only the commit's sends.
    sim->clearLog();
    ASSERT_TRUE(receiver->commit(0));

    std::vector<uint16_t> order;
    for (const SimDatagram& d : sim->log())
        order.push_back(d.port);
    // The stream table goes first, then port 6482, which the models test lists as a group the
    // K40ZB reads, and the tuner last.
    EXPECT_EQ(order, (std::vector<uint16_t>{kStreamTablePort, 6482, kTunerPort}));

    refresh();
    EXPECT_EQ(current(SYMBOL_RATE), "30000");
    EXPECT_EQ(current(BAND), "1");
    EXPECT_EQ(sim->state().value(BAND), "1");

    // What another client reading the receiver now finds.
    ASSERT_TRUE(receiver->setListValue(PID, 0, "8191"));
    // Discarding drops the 8191 just staged, so the read that follows shows only what the receiver
    // holds, the values from the commit.
    receiver->discardPendingChanges();
    ASSERT_TRUE(receiver->readLists());
    EXPECT_EQ(receiver->getListValue(PID, 0, 0)->text, "100");
    EXPECT_EQ(receiver->getListValue(PROGRAM_NUMBER, 0, 0)->text, "7");
    EXPECT_EQ(receiver->getListValue(PMT_PID, 0, 0)->text, "256");
}

TEST_F(K40ZDeviceNetTest, PollRejectsForeignRepliesAndKeepsTheLastStatus)
{
    // 424 bytes is the K60 length; the signal level the receiver now reports
    // must not show either.
    sim->state().setValue(AGCA, "0");
    // With AGCA now 0 in the receiver's state, a reply taken by mistake would move the signal
    // strength, and the check below expects the 65 percent from connect.
    expectForeignStatusRepliesRejected({-2, -1, 1});
    EXPECT_EQ(current(SIGNAL_STRENGTH_AS_PERCENTAGE), "65.000000");
}

TEST_F(K40ZDeviceNetTest, AddressMoveReconnectsOnTheNewAddress)
{
    ASSERT_TRUE(receiver->setPendingValue(RECEIVER_IP, "127.0.0.3"));
    ASSERT_TRUE(receiver->setPendingValue(IGMP_ENABLE, "1"));
    ASSERT_TRUE(receiver->commitNetworkSettings());

    // The commit moves the simulated receiver itself to the new address.
    EXPECT_EQ(sim->address(), "127.0.0.3");
    const std::vector<SimDatagram> sent = datagramsOn(kNetworkPort);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].bytes.size(), 46u);
    const std::vector<uint8_t> expected = {127, 0, 0, 3, 255, 0, 0, 0, 127, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0x19, 0x74, 0x00, 0x04};
    EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes.begin(), sent[0].bytes.begin() + 22), expected);
    EXPECT_EQ(current(RECEIVER_IP), "127.0.0.3");
    EXPECT_EQ(current(IGMP_ENABLE), "1");
    EXPECT_FALSE(receiver->isPendingChanged(RECEIVER_IP));

    // Every socket now leads to the new address.
    sim->clearLog();
    EXPECT_TRUE(receiver->isResponding(1000));
    refresh();
    // IGMP still reads 1 in a status taken from the new address.
    EXPECT_EQ(current(IGMP_ENABLE), "1");
    ASSERT_TRUE(receiver->setPendingValue(SYMBOL_RATE, "30000"));
    EXPECT_TRUE(receiver->commitTunerSettings());
    EXPECT_EQ(datagramsOn(kTunerPort).size(), 1u);
    EXPECT_EQ(sim->state().value(SYMBOL_RATE), "30000");
}

TEST_F(K40ZDeviceNetTest, RebootSendsTheGuard)
{
    ASSERT_TRUE(receiver->reboot());
    const std::vector<SimDatagram> sent = datagramsOn(kRebootPort);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].bytes.size(), 26u);
    // Only the first four of the 26 bytes are compared with the guard.
    EXPECT_EQ(std::memcmp(sent[0].bytes.data(), protocolSettings().rebootGuard, 4), 0);
}

// A K40E object made from this K40ZB's packet: no identity, and its poll
// takes nothing from this receiver.
TEST_F(K40ZDeviceNetTest, AnotherModelsObjectNeverTakesThisReceiversStatus)
{
    // The buffer is zeroed and the reply copied into it; the memcpy relies on the reply fitting in
    // STATUS_PACKET_SIZE.
    std::array<uint8_t, STATUS_PACKET_SIZE> packet{};
    const std::vector<uint8_t> reply = sim->model().statusPacket(sim->state().snapshot());
    std::memcpy(packet.data(), reply.data(), reply.size());
    // A K40E object built from another model's status packet.
    K40E other(packet.data());
    // The MAC comes out invalid, so this packet gives the object no identity.
    EXPECT_FALSE(other.getValue(RECEIVER_MAC, 0)->valid);
    other.setCurrentValue(RECEIVER_IP, "127.0.0.2", 0);
    other.setPollForStatus(true);
    int error = 0;
    // Connect is expected to succeed; it is the poll and the packet check that refuse this
    // receiver.
    ASSERT_TRUE(other.connect(500, &error, false));
    EXPECT_FALSE(other.isResponding(300));
    EXPECT_FALSE(other.isOwnStatusPacket("127.0.0.2", packet.data()));
    other.disconnect();
}

// True when the object is of the given class or derives from it; it checks the class queryReceiver
// chose.
template <typename Model>
bool isA(Receiver* receiver)
{
    return dynamic_cast<Model*>(receiver) != nullptr;
}

// Each model against the stand-in of the same name: found by a direct query,
// login, the list groups it has and no other, and a commit.
TEST(K40ZModelsNetTest, EveryModelIsFoundLogsInReadsItsListsAndCommits)
{
    const struct {
        const char* simName;
        bool (*isModel)(Receiver*);
        std::set<uint16_t> listPorts; // besides the stream table
    } models[] = {
        {"k40z", isA<K40Z>, {}},
        {"k40nz", isA<K40NZ>, {}},
        {"k40d", isA<K40D>, {6488, 39319}},
        {"k40e", isA<K40E>, {6482, 6488, 39319}},
        {"k40h", isA<K40H>, {8226}},
        {"k40m", isA<K40M>, {6482, 8226}},
        {"k40zx", isA<K40ZX>, {39318}},
        {"k40zb", isA<K40ZB>, {6482}},
    };
    int host = 10;
    for (const auto& model : models) {
        SCOPED_TRACE(model.simName);
        const std::string address = "127.0.0." + std::to_string(host++);
        // The simulated receiver lives only for this iteration; the receiver object is
        // disconnected before it goes out of scope.
        SimReceiver sim(createSimModel(model.simName), address);
        sim.state().lock()->password = kPassword;
        sim.setPeriodicStatus(false);
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;

        // A direct query to the address must find the receiver and return an object of the model's
        // class.
        std::unique_ptr<Receiver> receiver(ReceiverSearch().queryReceiver(address, 1000, 4));
        ASSERT_NE(receiver, nullptr);
        EXPECT_TRUE(model.isModel(receiver.get()));
        ASSERT_TRUE(receiver->getValue(DEVICE_TYPE, 0)->valid);
        int connectError = 0;
        ASSERT_TRUE(receiver->connect(4000, &connectError, false));
        EXPECT_TRUE(receiver->isResponding(1000));
        ASSERT_TRUE(receiver->checkPassword(kPassword));

        sim.clearLog();
        EXPECT_TRUE(receiver->readLists());
        // The set of ports the read asked; a port asked but not listed fails the comparison just
        // as one listed but not asked.
        std::set<uint16_t> asked;
        for (const SimDatagram& d : sim.log())
            asked.insert(d.port);
        std::set<uint16_t> expected = model.listPorts;
        expected.insert(kStreamTablePort);
        EXPECT_EQ(asked, expected);

        // LNB power 0 must reach the simulated receiver's state and then the next decoded status.
        ASSERT_TRUE(receiver->setPendingValue(LNB_POWER, "0"));
        EXPECT_TRUE(receiver->commit(0));
        EXPECT_EQ(sim.state().value(LNB_POWER), "0");
        // waitForStatus followed by decodeStatus reads the change back.
        receiver->waitForStatus();
        receiver->decodeStatus();
        EXPECT_EQ(receiver->getValue(LNB_POWER, 0)->text, "0");
        receiver->disconnect();
    }
}

} // namespace
