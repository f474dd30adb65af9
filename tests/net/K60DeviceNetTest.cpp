// The K60 device operations against the stand-in receiver on loopback
// addresses: byte-exact messages, the status poll's checks, and the move of
// a receiver to a new address.

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "receiver/ProtocolSettings.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/ReceiverSearch.h"
#include "receiver/families/K60.h"
#include "receiver/families/K60D.h"
#include "receiver/families/K60E.h"
#include "receiver/families/K60F.h"
#include "receiver/families/K60G.h"
#include "receiver/families/K60H.h"
#include "receiver/families/K60M.h"
#include "receiver/families/K60N.h"
#include "sim/SimK60Model.h"
#include "sim/SimModelRegistry.h"
#include "sim/SimReceiver.h"
#include "support/SimLoginTest.h"
#include "support/WaitFor.h"

namespace {

constexpr uint16_t kTunerPort = 6531;
constexpr uint16_t kNetworkPort = 6517;
constexpr uint16_t kRebootPort = 39321;
// Each status poll attempt is one datagram here; the late-reply test expects two.
constexpr uint16_t kStatusRequestPort = 8209;
const char* const kPassword = "secret";

class K60DeviceNetTest : public SimLoginTest<K60> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(startAndLogIn(createSimK60Model<0x70>(), kPassword));
        // Polling has to be on after login; the poll tests below depend on it.
        ASSERT_TRUE(receiver->isPollingForStatus());
    }
};

TEST_F(K60DeviceNetTest, ConnectDecodesTheStatus)
{
    EXPECT_EQ(current(SYMBOL_RATE), "27500");
    EXPECT_EQ(current(LBAND_FREQUENCY), "1234");
    EXPECT_EQ(current(DVB_SIGNAL_TYPE_CONTROL), "2");
    EXPECT_EQ(current(SIGNAL_LOCK), "1");
    EXPECT_EQ(current(SIGNAL_STRENGTH_AS_DBM), "-45");
    EXPECT_EQ(current(CARRIER_TO_NOISE), "9.500000");
    EXPECT_EQ(current(TOTAL_DVB_PACKETS_ACCEPTED), "4294967296");
    EXPECT_EQ(current(SUBNET_MASK), "255.0.0.0");
    EXPECT_EQ(current(BROADCAST_STATUS_PORT), "6516");
    EXPECT_EQ(current(MODCOD), "13");
    EXPECT_EQ(current(VITERBI_RATE), "1");
}

TEST_F(K60DeviceNetTest, TunerMessageIsByteExactAndShowsInTheNextStatus)
{
    // Four values are staged, two of them equal to what connect decoded, and all go out in one
    // 30-byte message.
    ASSERT_TRUE(receiver->setPendingValue(LBAND_FREQUENCY, "1234.5"));
    ASSERT_TRUE(receiver->setPendingValue(SYMBOL_RATE, "27500"));
    ASSERT_TRUE(receiver->setPendingValue(DVB_SIGNAL_TYPE_CONTROL, "2"));
    ASSERT_TRUE(receiver->setPendingValue(POLARITY, "1"));
    ASSERT_TRUE(receiver->commitTunerSettings());

    const std::vector<SimDatagram> sent = datagramsOn(kTunerPort);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].bytes.size(), 30u);
    // LNB power stays on from the status; polarity joins it; DVB-S2 on top.
    const std::vector<uint8_t> expected = {0x6B, 0x6C, 0x30, 0x3E, 0x83, 0x00, 0x29, 0xFE};
    EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes.begin(), sent[0].bytes.begin() + 8), expected);

    // After the commit no tuner parameter is left pending.
    for (int id : K60Base::TUNER_PARAMETERS)
        EXPECT_FALSE(receiver->isPendingChanged(id)) << parameterName(id);
    // Enumerated values are written back as their codes.
    EXPECT_EQ(current(DVB_SIGNAL_TYPE_CONTROL), "2");
    // Right after the write current holds the staged text 1234.5; only the next status reports
    // 1235.
    EXPECT_EQ(current(LBAND_FREQUENCY), "1234.5");

    refresh();
    EXPECT_EQ(current(LBAND_FREQUENCY), "1235");
    // The carrier frequency joins the rounded 1235 MHz with the -12 kHz offset the receiver
    // reports.
    EXPECT_EQ(current(CARRIER_FREQUENCY), "1235 MHz (-12 kHz)");
    EXPECT_EQ(current(POLARITY), "1");
    EXPECT_EQ(sim->state().value(POLARITY), "1");
}

TEST_F(K60DeviceNetTest, TunerWithNothingChangedSendsNothing)
{
    // With nothing staged both commits return true and nothing is sent.
    EXPECT_TRUE(receiver->commitTunerSettings());
    EXPECT_TRUE(receiver->commitNetworkSettings());
    EXPECT_TRUE(datagramsOn(kTunerPort).empty());
    EXPECT_TRUE(datagramsOn(kNetworkPort).empty());
}

TEST_F(K60DeviceNetTest, IgmpChangeSendsAllSevenNetworkFields)
{
    // Only IGMP changes, yet the whole network message goes out.
    ASSERT_TRUE(receiver->setPendingValue(IGMP_ENABLE, "1"));
    ASSERT_TRUE(receiver->commitNetworkSettings());

    const std::vector<SimDatagram> sent = datagramsOn(kNetworkPort);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].bytes.size(), 46u);
    // The 24 bytes follow the seven fields of the table below in order: address, mask, gateway and
    // unicast address four bytes each, unicast port 0, broadcast port 0x1974 (6516), then 0x00
    // 0x04 where IGMP sits, and two zero bytes.
    const std::vector<uint8_t> expected = {127, 0, 0, 2, 255, 0, 0, 0, 127, 0, 0, 1,
                                           0,   0, 0, 0, 0,   0, 0x19, 0x74, 0x00, 0x04, 0, 0};
    EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes.begin(), sent[0].bytes.begin() + 24), expected);

    const struct {
        int id;
        const char* text;
    } writtenBack[] = {
        {RECEIVER_IP, "127.0.0.2"},     {SUBNET_MASK, "255.0.0.0"},   {DEFAULT_GATEWAY_IP, "127.0.0.1"},
        {UNICAST_STATUS_IP, "0.0.0.0"}, {UNICAST_STATUS_PORT, "0"},   {BROADCAST_STATUS_PORT, "6516"},
        {IGMP_ENABLE, "1"},
    };
    // Every field is written back as current and loses its pending mark, not only the one that
    // changed.
    for (const auto& value : writtenBack) {
        EXPECT_EQ(current(value.id), value.text) << parameterName(value.id);
        EXPECT_FALSE(receiver->isPendingChanged(value.id)) << parameterName(value.id);
    }
    EXPECT_EQ(sim->state().value(IGMP_ENABLE), "1");
}

TEST_F(K60DeviceNetTest, AddressMoveReconnectsOnTheNewAddress)
{
    ASSERT_TRUE(receiver->setPendingValue(RECEIVER_IP, "127.0.0.3"));
    ASSERT_TRUE(receiver->commitNetworkSettings());

    EXPECT_EQ(sim->address(), "127.0.0.3");
    const std::vector<SimDatagram> sent = datagramsOn(kNetworkPort);
    ASSERT_EQ(sent.size(), 1u);
    // The first four bytes of the network message carry the new address.
    EXPECT_EQ(std::vector<uint8_t>(sent[0].bytes.begin(), sent[0].bytes.begin() + 4),
              (std::vector<uint8_t>{127, 0, 0, 3}));
    EXPECT_EQ(current(RECEIVER_IP), "127.0.0.3");
    EXPECT_FALSE(receiver->isPendingChanged(RECEIVER_IP));

    // Every socket now leads to the new address.
    sim->clearLog();
    // The receiver answers at the new address, and a tuner commit after it reaches the receiver
    // there.
    EXPECT_TRUE(receiver->isResponding(1000));
    ASSERT_TRUE(receiver->setPendingValue(SYMBOL_RATE, "30000"));
    EXPECT_TRUE(receiver->commitTunerSettings());
    EXPECT_EQ(datagramsOn(kTunerPort).size(), 1u);
    EXPECT_EQ(sim->state().value(SYMBOL_RATE), "30000");
}

TEST_F(K60DeviceNetTest, NetworkCommitWithoutEchoKeepsTheChange)
{
    SimFaults faults;
    faults.dropFirst = 4; // every attempt of the first commit
    sim->setFaults(faults);
    ASSERT_TRUE(receiver->setPendingValue(UNICAST_STATUS_PORT, "9000"));
    // Four unanswered sends make the commit fail; the port stays pending and current keeps 0.
    EXPECT_FALSE(receiver->commitNetworkSettings());
    EXPECT_EQ(datagramsOn(kNetworkPort).size(), 4u);
    EXPECT_TRUE(receiver->isPendingChanged(UNICAST_STATUS_PORT));
    EXPECT_EQ(current(UNICAST_STATUS_PORT), "0");

    // With the four drops used up, the retry succeeds with the still-pending 9000.
    EXPECT_TRUE(receiver->commitNetworkSettings());
    EXPECT_EQ(current(UNICAST_STATUS_PORT), "9000");
    EXPECT_EQ(sim->state().value(UNICAST_STATUS_PORT), "9000");
}

TEST_F(K60DeviceNetTest, PollRejectsForeignRepliesAndKeepsTheLastStatus)
{
    expectForeignStatusRepliesRejected();
}

TEST_F(K60DeviceNetTest, AStatusReplyThatCameTooLateDoesNotAnswerTheNextPoll)
{
    // The first request's reply comes while the second attempt waits; the
    // second request's reply is then left over in the socket.
    SimFaults late;
    // Each reply is held 400 ms, longer than the 300 ms each poll attempt waits.
    late.delayMs = 400;
    sim->setFaults(late);
    const int repliesBefore = sim->repliesSent();
    uint8_t buffer[STATUS_PACKET_SIZE];
    // The first attempt times out and a second request goes out, yet the poll still succeeds.
    ASSERT_TRUE(receiver->pollStatus(buffer, 300));
    ASSERT_EQ(datagramsOn(kStatusRequestPort).size(), 2u);
    // Waits until both replies have left the simulated receiver, so the second one sits in the
    // socket before the next check.
    ASSERT_TRUE(waitFor([&] { return sim->repliesSent() == repliesBefore + 2; }, 3000));

    // A receiver that no longer answers (gone to its new address) is not responding.
    SimFaults silent;
    silent.silent = true;
    sim->setFaults(silent);
    // With the receiver silent, the reply left in the socket must not count as an answer.
    EXPECT_FALSE(receiver->isResponding(300));
}

TEST_F(K60DeviceNetTest, RebootSendsTheGuard)
{
    ASSERT_TRUE(receiver->reboot());
    const std::vector<SimDatagram> sent = datagramsOn(kRebootPort);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].bytes.size(), 26u);
    // The first four of the 26 bytes must equal the guard.
    EXPECT_EQ(std::memcmp(sent[0].bytes.data(), protocolSettings().rebootGuard, 4), 0);
}

TEST_F(K60DeviceNetTest, AnotherK60ModelsStatusIsNotThisReceivers)
{
    // A K60E object for a receiver that reports itself as a K60.
    std::array<uint8_t, STATUS_PACKET_SIZE> packet{};
    const std::vector<uint8_t> reply = sim->model().statusPacket(sim->state().snapshot());
    std::memcpy(packet.data(), reply.data(), reply.size());
    // The byte at offset 32 is overwritten with 0x73 before the K60E object is built from the
    // packet.
    packet[32] = 0x73;
    K60E other(packet.data());
    other.setCurrentValue(RECEIVER_IP, "127.0.0.2", 0);
    other.setPollForStatus(true);
    int error = 0;
    ASSERT_TRUE(other.connect(500, &error, false));
    // The K60E object connects, but its poll gets no reply from this receiver that it accepts.
    EXPECT_FALSE(other.isResponding(300));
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
// login, the lists of the groups it has, and a commit.
TEST(K60ModelsNetTest, EveryModelIsFoundLogsInReadsItsListsAndCommits)
{
    const struct {
        const char* simName;
        bool (*isModel)(Receiver*);
    } models[] = {
        {"k60", isA<K60>},   {"k60f", isA<K60F>}, {"k60d", isA<K60D>}, {"k60e", isA<K60E>},
        {"k60h", isA<K60H>}, {"k60m", isA<K60M>}, {"k60n", isA<K60N>}, {"k60g", isA<K60G>},
    };
    int host = 10;
    for (const auto& model : models) {
        SCOPED_TRACE(model.simName);
        const std::string address = "127.0.0." + std::to_string(host++);
        SimReceiver sim(createSimModel(model.simName), address);
        sim.state().lock()->password = kPassword;
        sim.setPeriodicStatus(false);
        std::string error;
        ASSERT_TRUE(sim.start(&error)) << error;

        std::unique_ptr<Receiver> receiver(ReceiverSearch().queryReceiver(address, 1000, 4));
        ASSERT_NE(receiver, nullptr);
        EXPECT_TRUE(model.isModel(receiver.get()));
        ASSERT_TRUE(receiver->getValue(DEVICE_TYPE, 0)->valid);
        int connectError = 0;
        ASSERT_TRUE(receiver->connect(4000, &connectError, false));
        EXPECT_TRUE(receiver->isResponding(1000));
        ASSERT_TRUE(receiver->checkPassword(kPassword));
        // The lists are read here without checking which ports were asked.
        EXPECT_TRUE(receiver->readLists());

        ASSERT_TRUE(receiver->setPendingValue(LNB_POWER, "0"));
        // The commit has to carry LNB power 0 into the simulated receiver's state.
        EXPECT_TRUE(receiver->commit(0));
        EXPECT_EQ(sim.state().value(LNB_POWER), "0");
        // Disconnected before the simulated receiver goes out of scope at the end of the
        // iteration.
        receiver->disconnect();
    }
}

} // namespace
