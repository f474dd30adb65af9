/*
 * Exercises the staging and status logic shared by receiver models, through TestReceiver and its
 * test model. A parameter has a current value, and a pending one if it is writable. getValue with
 * which 0 reads the current value. With which 1 it reads the pending value only while that is
 * marked changed, and otherwise the current one. Status packets are built with ByteWriter at the
 * test model's offsets, then accepted and decoded without a network. With no sockets open,
 * transport calls fail at once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "receiver/ByteWriter.h"
#include "receiver/EnumeratedReceiverParameter.h"
#include "tests/support/TestReceiver.h"

using namespace ParameterFlag;

namespace {

const uint8_t kMac[6] = {0x02, 0x14, 0x37, 0x00, 0x00, 0x01};

// A status packet of the test model, in the 1500-byte buffer every receive uses.
std::vector<uint8_t> statusPacket(uint32_t frequency, uint32_t sequence, uint8_t modelByte = SimTestModel::kModelByte)
{
    // The buffer is zero-filled, and only the fields the tests need are written into it.
    std::vector<uint8_t> packet(STATUS_PACKET_SIZE, 0);
    ByteWriter out(packet.data(), packet.size());
    // Each put advances the writer, so the model byte lands at 32, the version byte at 33 and the
    // MAC at 34–39.
    out.seek(32);
    out.putU8(modelByte);
    out.putU8(SimTestModel::kVersionByte);
    out.putBytes(kMac, sizeof kMac);
    out.seek(SimTestModel::kLbandFrequency);
    out.putU32(frequency);
    // The sequence follows the frequency directly. With sequence 1, the byte at kSequence + 3
    // holds 0x01, which is the byte OnlyAnAcceptedPacketIsDecodedAndOnlyOnce reads back.
    out.putU32(sequence);
    return packet;
}

TEST(ReceiverStaging, PendingValueMovesThroughItsStates)
{
    TestReceiver receiver;
    ASSERT_TRUE(receiver.setCurrentValue(LBAND_FREQUENCY, "5", 0));

    struct Step {
        const char* what;
        std::function<void(TestReceiver&)> act;
        bool pendingValid;
        const char* pendingText;
        bool changed;
        const char* seenWithWhich1;
    };
    // The steps run in order against one receiver, so each starts from the state the one before
    // left. Discarding copies the current "5" into the pending value: it stays valid but is no
    // longer changed, so which 1 falls back to the current value. Clearing stages "0" and marks it
    // changed.
    const Step steps[] = {
        {"nothing staged", [](TestReceiver&) {}, false, "", false, "5"},
        {"staged", [](TestReceiver& r) { EXPECT_TRUE(r.setPendingValue(LBAND_FREQUENCY, "7")); }, true, "7", true, "7"},
        {"one value discarded", [](TestReceiver& r) { EXPECT_TRUE(r.discardPendingValue(LBAND_FREQUENCY)); }, true, "5", false, "5"},
        {"staged again", [](TestReceiver& r) { EXPECT_TRUE(r.setPendingValue(LBAND_FREQUENCY, "9")); }, true, "9", true, "9"},
        {"all discarded", [](TestReceiver& r) { r.discardPendingChanges(); }, true, "5", false, "5"},
        {"all cleared", [](TestReceiver& r) { r.clearPendingValues(); }, true, "0", true, "0"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(receiver);
        const ParameterValue* pending = receiver.pendingObject(LBAND_FREQUENCY);
        EXPECT_EQ(step.pendingValid, pending->valid);
        EXPECT_EQ(step.pendingText, pending->text);
        EXPECT_EQ(step.changed, receiver.isPendingChanged(LBAND_FREQUENCY));
        EXPECT_EQ(step.seenWithWhich1, receiver.getValue(LBAND_FREQUENCY, 1)->text);
        // No step touches the current value, so staging and discarding never write through to it.
        EXPECT_EQ("5", receiver.getValue(LBAND_FREQUENCY, 0)->text);
    }
}

TEST(ReceiverStaging, ValueObjectsFollowTheFlagWords)
{
    TestReceiver receiver;
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        SCOPED_TRACE(parameterName(id));
        const uint16_t word = receiver.flagWord(id);
        const bool supported = word & FLAG_SUPPORTED;
        // A current object exists when the parameter is supported and either readable or writable.
        // A pending object exists only when it is supported and writable.
        EXPECT_EQ(supported && (word & (FLAG_READABLE | FLAG_WRITABLE)), receiver.currentObject(id) != nullptr);
        EXPECT_EQ(supported && (word & FLAG_WRITABLE), receiver.pendingObject(id) != nullptr);
        for (ParameterValue* value : {receiver.currentObject(id), receiver.pendingObject(id)}) {
            if (value == nullptr)
                continue;
            auto* enumerated = dynamic_cast<EnumeratedReceiverParameter*>(value);
            // The object type follows FLAG_ENUMERATED, and each enumerated object carries its own
            // id. Every object starts out invalid.
            EXPECT_EQ((word & FLAG_ENUMERATED) != 0, enumerated != nullptr);
            if (enumerated != nullptr) {
                EXPECT_EQ(id, enumerated->getParameterId());
            }
            EXPECT_FALSE(value->valid);
        }
        EXPECT_FALSE(receiver.isPendingChanged(id));
    }
}

TEST(ReceiverStaging, ParametersTheModelLacksGiveTheEmptyValueAndChangeNothing)
{
    TestReceiver receiver;
    // This covers a parameter the test model lacks, -1, the end marker and an id far out of range.
    // All of them get a non-null, invalid, empty value, so callers can read it without a null
    // check.
    for (int id : {static_cast<int>(CARRIER_FREQUENCY), -1, static_cast<int>(MAX_RECEIVER_PARAM), 5000}) {
        SCOPED_TRACE(id);
        for (int which : {0, 1}) {
            const ParameterValue* value = receiver.getValue(id, which);
            ASSERT_NE(nullptr, value);
            EXPECT_FALSE(value->valid);
            EXPECT_EQ("", value->text);
        }
        EXPECT_FALSE(receiver.setPendingValue(id, "1"));
        EXPECT_FALSE(receiver.setCurrentValue(id, "1", 0));
        EXPECT_FALSE(receiver.valueEquals(id, "", 0));
        EXPECT_FALSE(receiver.valueEquals(id, "", 1));
        EXPECT_FALSE(receiver.discardPendingValue(id));
        EXPECT_FALSE(receiver.isWritable(id));
        EXPECT_FALSE(receiver.isParameterSupported(id));
        EXPECT_FALSE(receiver.getValue(id, 0)->valid);
    }
}

TEST(ReceiverStaging, StatusValuesCannotBeStagedAndWriteOnlyValuesHaveACurrentObject)
{
    TestReceiver receiver;
    ASSERT_TRUE(receiver.setCurrentValue(SIGNAL_LOCK, "1", 0));
    EXPECT_FALSE(receiver.setPendingValue(SIGNAL_LOCK, "0"));
    // SIGNAL_LOCK has no pending object, so which 1 gives back the current object itself.
    EXPECT_EQ(receiver.currentObject(SIGNAL_LOCK), receiver.getValue(SIGNAL_LOCK, 1));
    EXPECT_FALSE(receiver.isPendingChanged(SIGNAL_LOCK));

    // PASSWORD is writable, not readable: it still has a current object, never filled.
    ASSERT_NE(nullptr, receiver.currentObject(PASSWORD));
    EXPECT_FALSE(receiver.getValue(PASSWORD, 0)->valid);
    EXPECT_TRUE(receiver.setPendingValue(PASSWORD, "secret"));
    EXPECT_EQ("secret", receiver.getValue(PASSWORD, 1)->text);
}

TEST(ReceiverStaging, EnumeratedValuesCompareByDisplayText)
{
    TestReceiver receiver;
    receiver.setCurrentValue(SIGNAL_LOCK, "1", 0);
    // An enumerated value compares by its display text, so stored "1" equals "Locked" but not "1".
    // LBAND_FREQUENCY is not enumerated and compares its plain text.
    EXPECT_TRUE(receiver.valueEquals(SIGNAL_LOCK, "Locked", 0));
    EXPECT_FALSE(receiver.valueEquals(SIGNAL_LOCK, "1", 0));
    receiver.setCurrentValue(LBAND_FREQUENCY, "1200000", 0);
    EXPECT_TRUE(receiver.valueEquals(LBAND_FREQUENCY, "1200000", 0));
    receiver.setPendingValue(LBAND_FREQUENCY, "1300000");
    EXPECT_TRUE(receiver.valueEquals(LBAND_FREQUENCY, "1300000", 1));
    EXPECT_FALSE(receiver.valueEquals(LBAND_FREQUENCY, "1300000", 0));
}

TEST(ReceiverStaging, DiscardingAllLeavesAPendingValueInvalidWhereTheCurrentOneIs)
{
    TestReceiver receiver;
    ASSERT_FALSE(receiver.getValue(SYMBOL_RATE, 0)->valid);
    receiver.setPendingValue(SYMBOL_RATE, "27.5");
    // Discarding copies the current value's invalid state into the pending value. The list hook
    // runs once per discard-all, which discardListCalls counts.
    receiver.discardPendingChanges();
    EXPECT_FALSE(receiver.pendingObject(SYMBOL_RATE)->valid);
    EXPECT_FALSE(receiver.isPendingChanged(SYMBOL_RATE));
    EXPECT_EQ(receiver.currentObject(SYMBOL_RATE), receiver.getValue(SYMBOL_RATE, 1));
    EXPECT_EQ(1, receiver.discardListCalls);
}

TEST(ReceiverStaging, ClearingStagesZeroForEveryWritableParameterAndFreesTheLists)
{
    TestReceiver receiver;
    receiver.setCurrentValue(SIGNAL_LOCK, "1", 0);
    // Clearing stages "0" for every writable parameter and marks each as changed, while current
    // values such as SIGNAL_LOCK keep their text. Every PID entry is staged as FREE_PID_TEXT.
    receiver.clearPendingValues();
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        SCOPED_TRACE(parameterName(id));
        if (receiver.isWritable(id)) {
            EXPECT_EQ("0", receiver.pendingObject(id)->text);
            EXPECT_TRUE(receiver.pendingObject(id)->valid);
            EXPECT_TRUE(receiver.isPendingChanged(id));
        } else {
            EXPECT_FALSE(receiver.isPendingChanged(id));
        }
    }
    EXPECT_EQ("1", receiver.getValue(SIGNAL_LOCK, 0)->text);
    EXPECT_EQ(1, receiver.clearListCalls);
    for (int i = 0; i < TestReceiver::kPidEntries; ++i)
        EXPECT_EQ(FREE_PID_TEXT, receiver.getListValue(PID, i, 1)->text);
}

TEST(ReceiverStaging, PidCountIsRecountedFromTheCurrentPidList)
{
    const std::vector<uint8_t> packet = statusPacket(0, 0);
    TestReceiver receiver(packet.data());
    ASSERT_EQ("8", receiver.getValue(SIZE_PID_LIST, 0)->text);
    // The stored "99" is ignored. PID_COUNT is recomputed from the current PID list, counting
    // entries whose text is not FREE_PID_TEXT. With entries 1, 4 and 7 used, the count is 3.
    receiver.setCurrentValue(PID_COUNT, "99", 0);
    for (int i = 0; i < TestReceiver::kPidEntries; ++i)
        receiver.setCurrentPid(i, FREE_PID_TEXT);
    receiver.setCurrentPid(1, "100");
    receiver.setCurrentPid(4, "200");
    receiver.setCurrentPid(7, "300");
    // Staged entries do not count until they are current.
    receiver.setListValue(PID, 2, "400");
    EXPECT_EQ("3", receiver.getValue(PID_COUNT, 0)->text);
    EXPECT_TRUE(receiver.getValue(PID_COUNT, 0)->valid);

    // An entry never read counts as used: it does not say 8191.
    TestReceiver unread(packet.data());
    EXPECT_EQ("8", unread.getValue(PID_COUNT, 0)->text);

    // Without a list size there is nothing to count.
    TestReceiver noSize;
    EXPECT_EQ("0", noSize.getValue(PID_COUNT, 0)->text);
}

TEST(ReceiverStaging, DefaultsOfTheVirtualInterface)
{
    TestReceiver receiver;
    EXPECT_TRUE(receiver.checkPassword("anything"));
    EXPECT_FALSE(receiver.factoryReset());
    EXPECT_FALSE(receiver.readProgramGuide());
    // These are the base class's answers when a model overrides nothing.
    EXPECT_FALSE(receiver.getAudioValue(AUDIO_PID, 0, 0)->valid);
    EXPECT_FALSE(receiver.isPollingForStatus());
}

TEST(ReceiverStaging, ValueTextsAskTheModelsFlagWords)
{
    TestReceiver receiver;
    EXPECT_EQ("Locked", receiver.valueText(SIGNAL_LOCK, 1));
    EXPECT_EQ(1, receiver.valueFromText(SIGNAL_LOCK, "Locked"));
    // DATA_LOCK has the same texts but this model lacks it.
    EXPECT_EQ("", receiver.valueText(DATA_LOCK, 1));
    EXPECT_EQ(-1, receiver.valueFromText(DATA_LOCK, "Locked"));
    // With id 0 the value texts are parameter names, so the value DEVICE_TYPE reads as
    // "DEVICE_TYPE".
    EXPECT_EQ("DEVICE_TYPE", receiver.valueText(0, DEVICE_TYPE));
}

// --- status packets without a network: accept, then decode ---

TEST(ReceiverStatus, OnlyAnAcceptedPacketIsDecodedAndOnlyOnce)
{
    // A packet is accepted only from the address stored in RECEIVER_IP and only with this model's
    // byte. STATUS_TIMESTAMP takes the packet's sequence number, 1 here.
    const std::vector<uint8_t> first = statusPacket(1200000, 1);
    TestReceiver receiver(first.data());
    receiver.setCurrentValue(RECEIVER_IP, "127.0.0.2", 0);

    EXPECT_TRUE(receiver.acceptStatusPacket("127.0.0.2", first.data()));
    EXPECT_TRUE(receiver.decodeStatus());
    EXPECT_EQ("1200000", receiver.getValue(LBAND_FREQUENCY, 0)->text);
    EXPECT_EQ("1", receiver.getValue(STATUS_TIMESTAMP, 0)->text);

    // A value written since (as a commit does) is not undone by decoding
    // the same old packet again.
    receiver.setCurrentValue(LBAND_FREQUENCY, "1300000", 0);
    EXPECT_TRUE(receiver.decodeStatus());
    EXPECT_EQ("1300000", receiver.getValue(LBAND_FREQUENCY, 0)->text);

    struct Foreign {
        const char* what;
        std::string fromIp;
        std::vector<uint8_t> packet;
    };
    const Foreign foreign[] = {
        {"another sender", "127.0.0.3", statusPacket(1400000, 2)},
        {"another model", "127.0.0.2", statusPacket(1400000, 2, SimTestModel::kModelByte + 1)},
    };
    for (const Foreign& f : foreign) {
        SCOPED_TRACE(f.what);
        EXPECT_FALSE(receiver.acceptStatusPacket(f.fromIp, f.packet.data()));
        receiver.decodeStatus();
        EXPECT_EQ("1300000", receiver.getValue(LBAND_FREQUENCY, 0)->text);
        // A refused packet leaves the last accepted one in place, which still has sequence 1.
        EXPECT_EQ(0x01, receiver.lastStatusPacket()[SimTestModel::kSequence + 3]);
    }
}

TEST(ReceiverStatus, EmptyDecodedTextsChangeNothing)
{
    const std::vector<uint8_t> packet = statusPacket(1200000, 1);
    TestReceiver receiver(packet.data());
    receiver.setCurrentValue(RECEIVER_IP, "127.0.0.2", 0);
    receiver.setCurrentValue(LBAND_FREQUENCY, "1100000", 0);
    // With decodeNothing set, the decoder yields empty texts. Empty texts leave the current values
    // alone, so even STATUS_TIMESTAMP stays invalid.
    receiver.decodeNothing = true;
    ASSERT_TRUE(receiver.acceptStatusPacket("127.0.0.2", packet.data()));
    EXPECT_TRUE(receiver.decodeStatus());
    EXPECT_EQ("1100000", receiver.getValue(LBAND_FREQUENCY, 0)->text);
    EXPECT_FALSE(receiver.getValue(STATUS_TIMESTAMP, 0)->valid);
}

TEST(ReceiverTransportOffline, CommandsWithoutSocketsFailAtOnce)
{
    TestReceiver receiver;
    const uint8_t message[4] = {1, 2, 3, 4};
    uint8_t reply[STATUS_PACKET_SIZE];
    // With no sockets opened, each call returns false at once instead of waiting.
    EXPECT_FALSE(receiver.sendCommand(0, message, sizeof message));
    EXPECT_FALSE(receiver.sendRequest(0, message, reply, sizeof message, 0));
    EXPECT_FALSE(receiver.waitForStatus());
    receiver.disconnect();
    // A second disconnect must be harmless. Afterwards the status socket reads as -1.
    receiver.disconnect();
    EXPECT_EQ(-1, receiver.statusSocketFd());
    EXPECT_FALSE(receiver.hasCommandTable());
}

} // namespace
