// The K80 against the stand-in receiver on loopback addresses: login with the
// 64-byte stream read, the stream table, the DVB-S2 tuner message round trip,
// the status poll's checks, reboot and the move to a new address.

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "receiver/ByteReader.h"
#include "receiver/ProtocolSettings.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/ReceiverSearch.h"
#include "receiver/families/KY80.h"
#include "sim/SimK80Model.h"
#include "sim/SimReceiver.h"
#include "support/SimLoginTest.h"

namespace {

// The stand-in's ports, written out here.
constexpr uint16_t kStreamPort = 6519;
constexpr uint16_t kTunerPort = 6531;
constexpr uint16_t kNetworkPort = 6517;
constexpr uint16_t kRebootPort = 39321;
// Each readLists asks this port once, beside the stream port.
constexpr uint16_t kRemapPort = 39316;
// Every check on this port expects it to stay empty.
constexpr uint16_t kCipherSaberPort = 39065;
// Seven characters; the failing login case changes only the last one.
const char* const kPassword = "k80pass";

class K80NetTest : public SimLoginTest<KY80> {
protected:
    void SetUp() override
    {
        auto model = std::make_unique<SimK80Model>();
        // The raw pointer is kept before the model moves into startAndLogIn, so it still reaches
        // the model afterwards.
        simModel = model.get();
        ASSERT_NO_FATAL_FAILURE(startAndLogIn(std::move(model), kPassword));
        ASSERT_TRUE(receiver->isPollingForStatus());
    }

    SimK80Model* simModel = nullptr;
};

TEST_F(K80NetTest, ConnectDecodesTheStatus)
{
    // DEVICE_TYPE 27 and SIZE_PID_LIST 16 come from the status; 16 entries mean indices 0 to 15,
    // which the stream tests use.
    const struct {
        int id;
        const char* text;
    } expected[] = {
        {DEVICE_TYPE, "27"},         {SIZE_PID_LIST, "16"},        {FPGA_VERSION, "4"},
        {DSP_VERSION, "3"},          {SYMBOL_RATE, "27500"},       {LBAND_FREQUENCY, "1234"},
        {LO_FREQUENCY, "10750"},     {DVB_SIGNAL_TYPE_CONTROL, "2"}, {GOLD_CODE, "70000"},
        {ISI_ENABLE, "1"},           {INPUT_STREAM_IDENTIFIER, "5"}, {INPUT_STREAM_IDENTIFIER_MASK, "255"},
        {TARGET_MODCOD, "0"},        {MODCOD, "13"},               {SIGNAL_LOCK, "1"},
        {SIGNAL_STRENGTH_AS_DBM, "-45"}, {CARRIER_TO_NOISE, "9.500000"}, {FREQUENCY_OFFSET, "-12000"},
        {CARRIER_FREQUENCY, "1234 MHz (-12 kHz)"}, {TOTAL_DVB_PACKETS_ACCEPTED, "4294967296"},
        {SUBNET_MASK, "255.0.0.0"},  {BROADCAST_STATUS_PORT, "6516"}, {LNB_POWER, "1"},
    };
    for (const auto& value : expected)
        EXPECT_EQ(current(value.id), value.text) << parameterName(value.id);
}

TEST_F(K80NetTest, LoginIsTheSixtyFourByteStreamRead)
{
    // One login attempt: the password, the change to the reply length, whether login must pass,
    // and how many 64-byte datagrams it sends.
    struct Case {
        const char* password;
        int replyLengthDelta;
        bool loggedIn;
        size_t attempts;
    };
    const Case cases[] = {
        {kPassword, 0, true, 1},
        {kPassword, -1, false, 4}, // 63 bytes: no answer
        {kPassword, +1, true, 1},  // 65 bytes: cut to 64, an answer
        {"k80pasx", 0, false, 4},  // the receiver stays silent
    };
    // Each case sets a fresh SimFaults, so one case's length change does not carry into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.password << " " << c.replyLengthDelta);
        SimFaults faults;
        faults.replyLengthDelta = c.replyLengthDelta;
        sim->setFaults(faults);
        sim->clearLog();
        EXPECT_EQ(receiver->checkPassword(c.password), c.loggedIn);
        const std::vector<SimDatagram> sent = datagramsOn(kStreamPort);
        // Failing logins are sent four times, passing ones once.
        ASSERT_EQ(sent.size(), c.attempts);
        ASSERT_EQ(sent[0].bytes.size(), 64u);
        EXPECT_EQ(sent[0].bytes[1], 1); // read
        // Bytes 2 to 41 of the login request must all be zero.
        for (size_t i = 2; i < 42; ++i)
            ASSERT_EQ(sent[0].bytes[i], 0) << i;
    }
}

TEST_F(K80NetTest, StreamTableBothWaysWithoutCipherSaber)
{
    // One read asks the stream port and the remap port once each.
    ASSERT_TRUE(receiver->readLists());
    EXPECT_EQ(datagramsOn(kStreamPort).size(), 1u);
    EXPECT_EQ(datagramsOn(kRemapPort).size(), 1u);
    EXPECT_EQ(receiver->getListValue(PID, 15, 0)->text, "8191");
    EXPECT_EQ(current(FORWARD_ALL_FLAG), "0");

    // Each row: the two flags staged, the mode word the write must carry and the nulls flag read
    // back; forwardAll 0 with forwardNulls 1 writes mode 1 and reads nulls back as 0.
    const struct {
        const char* forwardAll;
        const char* forwardNulls;
        uint16_t mode;
        const char* readNulls;
    } modes[] = {{"1", "0", 3, "0"}, {"1", "1", 2, "1"}, {"0", "1", 1, "0"}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        sim->clearLog();
        // Entry 15 is staged in every round, and the destination address and port go in the same
        // group.
        ASSERT_TRUE(receiver->setListValue(PID, 15, "100"));
        ASSERT_TRUE(receiver->setPendingValue(FORWARD_ALL_FLAG, m.forwardAll));
        ASSERT_TRUE(receiver->setPendingValue(FORWARD_NULLS_FLAG, m.forwardNulls));
        ASSERT_TRUE(receiver->setPendingValue(STREAM_DESTINATION_IP, "10.2.3.4"));
        ASSERT_TRUE(receiver->setPendingValue(STREAM_DESTINATION_PORT, "5000"));
        ASSERT_TRUE(receiver->commit(0));
        const std::vector<SimDatagram> sent = datagramsOn(kStreamPort);
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].bytes.size(), 64u);
        // The datagram is read as 16-bit words: word 0 is 2 for this write, word 1 the mode, and
        // entry i sits at offset 10 plus 2 times i, so entry 15 is at 40 and entry 0 at 10.
        ByteReader written(sent[0].bytes.data(), sent[0].bytes.size());
        EXPECT_EQ(written.u16At(0), 2);
        EXPECT_EQ(written.u16At(2), m.mode);
        EXPECT_EQ(written.u16At(10 + 2 * 15), 100);
        EXPECT_EQ(written.u16At(10), 0x1FFF);
        EXPECT_FALSE(receiver->isPendingChanged(PID));
        EXPECT_FALSE(receiver->isPendingChanged(FORWARD_ALL_FLAG));

        // What the receiver now holds comes back by the read.
        ASSERT_TRUE(receiver->readLists());
        EXPECT_EQ(receiver->getListValue(PID, 15, 0)->text, "100");
        EXPECT_EQ(current(FORWARD_ALL_FLAG), m.forwardAll);
        EXPECT_EQ(current(FORWARD_NULLS_FLAG), m.readNulls);
        EXPECT_EQ(current(STREAM_DESTINATION_IP), "10.2.3.4");
        EXPECT_EQ(current(STREAM_DESTINATION_PORT), "5000");
        EXPECT_TRUE(datagramsOn(kCipherSaberPort).empty());
    }
}

TEST_F(K80NetTest, ARawForwardChangeAloneSendsTheWholeStreamGroup)
{
    // The lists are read and the log cleared, so only the commit's send is counted.
    ASSERT_TRUE(receiver->readLists());
    sim->clearLog();
    // The K80 has no raw-forward flags on the wire, but the change still
    // sends the group, with what it does carry.
    ASSERT_TRUE(receiver->setListValue(RAW_FORWARD_FLAG, 3, "1"));
    ASSERT_TRUE(receiver->commit(0));
    const std::vector<SimDatagram> sent = datagramsOn(kStreamPort);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].bytes.size(), 64u);
    ByteReader written(sent[0].bytes.data(), sent[0].bytes.size());
    // With no forward flag staged the mode word is 1, and all 16 entries go out as 0x1FFF, the
    // values read.
    EXPECT_EQ(written.u16At(2), 1);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(written.u16At(10 + 2 * i), 0x1FFF) << i;
    // The raw-forward mark is cleared though none of it went out.
    EXPECT_FALSE(receiver->isPendingChanged(RAW_FORWARD_FLAG));
}

// A K80 generation model that also names the Cipher Saber settings.
class K80WithCipherSaber : public KY80 {
public:
    // Builds a KY80 from a status packet, sets parameterFlags for the two Cipher Saber parameters
    // and only then calls allocateParameterValues, so the object takes a staged value for them.
    explicit K80WithCipherSaber(const uint8_t* packet) : KY80(packet)
    {
        parameterFlags[CIPHER_SABER_ITERATIONS] = 0x4017;
        parameterFlags[CIPHER_SABER_KEY_FILE] = 0x000D;
        allocateParameterValues();
    }
};

TEST_F(K80NetTest, NoCipherSaberGroupEvenWhenTheModelNamesIt)
{
    // The buffer is zeroed and the reply copied into it; the memcpy relies on the reply fitting in
    // STATUS_PACKET_SIZE.
    std::array<uint8_t, STATUS_PACKET_SIZE> packet{};
    const std::vector<uint8_t> reply = sim->model().statusPacket(sim->state().snapshot());
    std::memcpy(packet.data(), reply.data(), reply.size());
    K80WithCipherSaber model(packet.data());
    // The object is pointed at the simulated receiver's address and polling is turned on before
    // connect.
    model.setCurrentValue(RECEIVER_IP, "127.0.0.2", 0);
    model.setPollForStatus(true);
    int error = 0;
    ASSERT_TRUE(model.connect(2000, &error, false));
    ASSERT_TRUE(model.checkPassword(kPassword));
    sim->clearLog();

    // The read, a staged Cipher Saber value and a PID edit together send two datagrams to the
    // stream port and none to the Cipher Saber port.
    EXPECT_TRUE(model.readLists());
    ASSERT_TRUE(model.setPendingValue(CIPHER_SABER_ITERATIONS, "3"));
    ASSERT_TRUE(model.setListValue(PID, 0, "100"));
    EXPECT_TRUE(model.commit(0));
    EXPECT_EQ(datagramsOn(kStreamPort).size(), 2u); // the read and the write
    EXPECT_TRUE(datagramsOn(kCipherSaberPort).empty());
    model.disconnect();
}

TEST_F(K80NetTest, TunerRoundTripGivesBackTheStagedValues)
{
    // Each row: staged text, current right after the write, and what the next status decodes;
    // "2.0" becomes "2" at once, while 1250.6 stays until the status rounds it to 1251.
    const struct {
        int id;
        const char* staged;
        const char* writtenBack; // the current value after the write
        const char* decoded;     // and after the next status
    } values[] = {
        {DVB_SIGNAL_TYPE_CONTROL, "2.0", "2", "2"},
        {LBAND_FREQUENCY, "1250.6", "1250.6", "1251"},
        {SYMBOL_RATE, "45000.0", "45000.0", "45000"},
        {AUTO_SYMBOL_RATE, "1", "1", "1"},
        {GOLD_CODE, "262143", "262143", "262143"},
        {ISI_ENABLE, "0", "0", "0"},
        {INPUT_STREAM_IDENTIFIER, "7", "7", "7"},
        {INPUT_STREAM_IDENTIFIER_MASK, "240", "240", "240"},
        {TARGET_MODCOD, "14", "14", "14"},
        {POLARITY, "1", "1", "1"},
        {LO_FREQUENCY, "9750", "9750", "9750"},
    };
    for (const auto& value : values)
        ASSERT_TRUE(receiver->setPendingValue(value.id, value.staged)) << parameterName(value.id);
    ASSERT_TRUE(receiver->commit(0));

    const std::vector<SimDatagram> sent = datagramsOn(kTunerPort);
    ASSERT_EQ(sent.size(), 1u);
    // The K80 tuner message is 40 bytes, where the K40Z and K60 ones are 30.
    ASSERT_EQ(sent[0].bytes.size(), 40u);
    EXPECT_EQ(sent[0].bytes[5], 0x05); // DVB-S2 search, automatic symbol rate, no ISI filter
    // After the commit no tuner parameter is left pending.
    for (int id : KY80Base::TUNER_PARAMETERS)
        EXPECT_FALSE(receiver->isPendingChanged(id)) << parameterName(id);
    for (const auto& value : values)
        EXPECT_EQ(current(value.id), value.writtenBack) << parameterName(value.id);

    refresh();
    for (const auto& value : values)
        EXPECT_EQ(current(value.id), value.decoded) << parameterName(value.id);
    // The ones not staged went out as they were.
    EXPECT_EQ(current(LNB_POWER), "1");
    // 262143, 2 to the 18th minus 1, reaches the receiver's state unchanged.
    EXPECT_EQ(sim->state().value(GOLD_CODE), "262143");
}

TEST_F(K80NetTest, FailedTunerWriteKeepsItsMarks)
{
    SimFaults silent;
    silent.silent = true;
    sim->setFaults(silent);
    ASSERT_TRUE(receiver->setPendingValue(GOLD_CODE, "12"));
    // A silent receiver lets the commit use all four tuner sends; GOLD_CODE stays pending and
    // current keeps the 70000 from connect.
    EXPECT_FALSE(receiver->commit(0));
    EXPECT_EQ(datagramsOn(kTunerPort).size(), 4u);
    EXPECT_TRUE(receiver->isPendingChanged(GOLD_CODE));
    EXPECT_EQ(current(GOLD_CODE), "70000");

    sim->setFaults(SimFaults());
    // With the faults cleared the commit sends the still-pending 12.
    EXPECT_TRUE(receiver->commit(0));
    EXPECT_EQ(sim->state().value(GOLD_CODE), "12");
}

TEST_F(K80NetTest, AddressMoveAndBack)
{
    const struct {
        const char* to;
    } moves[] = {{"127.0.0.3"}, {"127.0.0.2"}};
    for (const auto& move : moves) {
        SCOPED_TRACE(move.to);
        sim->clearLog();
        ASSERT_TRUE(receiver->setPendingValue(RECEIVER_IP, move.to));
        ASSERT_TRUE(receiver->commit(0));
        EXPECT_EQ(sim->address(), move.to);
        const std::vector<SimDatagram> sent = datagramsOn(kNetworkPort);
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].bytes.size(), 46u);
        EXPECT_EQ(current(RECEIVER_IP), move.to);
        EXPECT_FALSE(receiver->isPendingChanged(RECEIVER_IP));

        // Every socket leads to the new address.
        EXPECT_TRUE(receiver->isResponding(1000));
        // ISI_ENABLE already reads 1 at connect, yet staging 1 is expected to send one tuner
        // datagram to the new address.
        ASSERT_TRUE(receiver->setPendingValue(ISI_ENABLE, "1"));
        EXPECT_TRUE(receiver->commit(0));
        EXPECT_EQ(datagramsOn(kTunerPort).size(), 1u);
    }
}

TEST_F(K80NetTest, PollAcceptsOnlyTheK80sOwnReply)
{
    // The check shared by the fixtures built on SimLoginTest, here with its default arguments.
    expectForeignStatusRepliesRejected();
}

TEST_F(K80NetTest, RebootSendsTheGuard)
{
    ASSERT_TRUE(receiver->reboot());
    const std::vector<SimDatagram> sent = datagramsOn(kRebootPort);
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].bytes.size(), 26u);
    // The first four of the 26 bytes must equal the guard.
    EXPECT_EQ(std::memcmp(sent[0].bytes.data(), protocolSettings().rebootGuard, 4), 0);
}

} // namespace
