/*
 * Tests the group-protocol receiver base through KZTestReceiver, which is built from a status
 * reply and an optional list of ids the model is to lack. The tests check list index bounds and
 * the pending-copy marks, and that identity is accepted only from a reply of the receiver's own
 * model. They check how each stream-table entry word packs the PID with the forward and raw flags,
 * on read and on write. They also check the free text-to-byte converters used by group messages
 * and the order of the commit steps. Each test builds its own receiver from ownReply.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/families/GroupMessage.h"
#include "tests/support/KZTestReceiver.h"

// The list tables, the stream table's word layout and the text-to-byte
// conversions of the group-protocol families, without a network.

namespace {

// The MAC placed in the test status reply; the identity test expects it back as 00-20-9e-81-c4-ff.
const uint8_t kMac[6] = {0x00, 0x20, 0x9e, 0x81, 0xc4, 0xff};

std::vector<uint8_t> ownReply()
{
    // A status reply of the test receiver's own model, carrying kMac.
    return KZTestReceiver::statusReply(kMac);
}

// lastIndex is the highest index a list accepts; one past it and -1 must both be refused.
struct ListBound {
    int id;
    int lastIndex;
};

// The PID-level lists have 32 entries; the destination, program, CA and IP-remap lists have 16,
// and the fixed-key lists have 64.
const ListBound kListBounds[] = {
    {PID, 31},
    {RAW_FORWARD_FLAG, 31},
    {DESTINATION_MASK, 31},
    {PID_DESTINATION_IP, 15},
    {PID_DESTINATION_PORT, 15},
    {PROGRAM_NUMBER, 15},
    {PMT_PID, 15},
    {CA_PROGRAM_NUMBER, 15},
    {CA_PROGRAM_STATUS, 15},
    {FIXED_KEY_PID, 63},
    {FIXED_KEY_SIGN, 63},
    {FIXED_KEY, 63},
    {ORIGINAL_IP, 15},
    {NEW_IP, 15},
    {IP_REMAP_MASK, 15},
    {IP_REMAP_TTL, 15},
    {IP_REMAP_ACTION, 15},
};

TEST(KZBaseLists, IndexBoundsForGetAndSet)
{
    const std::vector<uint8_t> packet = ownReply();
    KZTestReceiver receiver(packet.data());
    // Every refused lookup returns this same invalid object, so the loop below compares pointers
    // against it.
    const ParameterValue* empty = receiver.getListValue(VPROGRAM_NUMBER, 0, 0); // no such list
    ASSERT_FALSE(empty->valid);
    EXPECT_FALSE(receiver.setListValue(VPROGRAM_NUMBER, 0, "1"));
    for (const ListBound& row : kListBounds) {
        SCOPED_TRACE(parameterName(row.id));
        // which 0 reads the current copy and 1 the pending one; both obey the same bounds.
        for (int which : {0, 1}) {
            EXPECT_NE(receiver.getListValue(row.id, row.lastIndex, which), empty);
            EXPECT_EQ(receiver.getListValue(row.id, row.lastIndex + 1, which), empty);
            EXPECT_EQ(receiver.getListValue(row.id, -1, which), empty);
        }
        EXPECT_TRUE(receiver.setListValue(row.id, row.lastIndex, "1"));
        EXPECT_FALSE(receiver.setListValue(row.id, row.lastIndex + 1, "1"));
        EXPECT_FALSE(receiver.setListValue(row.id, -1, "1"));
        // The staged text shows in the pending view.
        EXPECT_EQ(receiver.getListValue(row.id, row.lastIndex, 1)->text, "1");
    }
}

TEST(KZBaseLists, StagingSetsTheMarkOfItsOwnListOnly)
{
    const std::vector<uint8_t> packet = ownReply();
    KZTestReceiver receiver(packet.data());
    ParameterValue* current = receiver.getListValue(PID, 3, 0);
    EXPECT_EQ(receiver.getListValue(PID, 3, 1), current); // nothing staged yet

    ASSERT_TRUE(receiver.setListValue(PID, 3, "100"));
    EXPECT_TRUE(receiver.isPendingChanged(PID));
    // Staging creates a separate pending object, so the current entry keeps its old value.
    EXPECT_NE(receiver.getListValue(PID, 3, 1), current);
    EXPECT_EQ(receiver.getListValue(PID, 3, 1)->text, "100");

    ASSERT_TRUE(receiver.setListValue(FIXED_KEY_PID, 5, "200"));
    // Staging an entry in FIXED_KEY_PID leaves the FIXED_KEY_SIGN entry at the same index invalid.
    EXPECT_FALSE(receiver.getListValue(FIXED_KEY_SIGN, 5, 1)->valid);

    // Status entries have one copy and no mark.
    ASSERT_TRUE(receiver.setListValue(CA_PROGRAM_STATUS, 2, "3"));
    EXPECT_FALSE(receiver.isPendingChanged(CA_PROGRAM_STATUS));
    EXPECT_EQ(receiver.getListValue(CA_PROGRAM_STATUS, 2, 1), receiver.getListValue(CA_PROGRAM_STATUS, 2, 0));
    // Status value 3 renders as the enumerated name Decoding.
    EXPECT_EQ(receiver.getListValue(CA_PROGRAM_STATUS, 2, 0)->toString(), "Decoding");
}

TEST(KZBaseLists, PidAboveTheThirteenBitRangeIsRefused)
{
    const std::vector<uint8_t> packet = ownReply();
    KZTestReceiver receiver(packet.data());
    struct Case {
        const char* text;
        bool accepted;
    };
    // 8191 is the largest 13-bit PID; 8192, 65535 and -1 are refused for both PID lists.
    const Case cases[] = {{"0", true}, {"8191", true}, {"8192", false}, {"65535", false}, {"-1", false}};
    for (int id : {PID, FIXED_KEY_PID}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(parameterName(id)) + " " + c.text);
            EXPECT_EQ(receiver.setListValue(id, 0, c.text), c.accepted);
            if (!c.accepted) {
                // A refused value is not staged, so the pending text differs from it.
                EXPECT_NE(receiver.getListValue(id, 0, 1)->text, c.text);
            }
        }
    }
}

TEST(KZBaseLists, ClearAndDiscardMoveNoMark)
{
    const std::vector<uint8_t> packet = ownReply();
    KZTestReceiver receiver(packet.data());
    // Discarding with nothing staged leaves the pending entries invalid.
    receiver.discardPendingListChanges();
    EXPECT_FALSE(receiver.getListValue(PID, 0, 1)->valid);

    // Fills every pending entry with its default: PID 8191, a zero key, No Action and 0.0.0.0. The
    // CA_PROGRAM_STATUS entry checked below stays invalid, and no list gets a changed mark.
    receiver.clearPendingLists();
    EXPECT_EQ(receiver.getListValue(PID, 31, 1)->text, "8191");
    EXPECT_EQ(receiver.getListValue(FIXED_KEY, 63, 1)->text, "0000000000000000");
    EXPECT_EQ(receiver.getListValue(IP_REMAP_ACTION, 15, 1)->text, "No Action");
    EXPECT_EQ(receiver.getListValue(PID_DESTINATION_IP, 0, 1)->text, "0.0.0.0");
    EXPECT_TRUE(receiver.getListValue(PID, 31, 1)->valid);
    EXPECT_FALSE(receiver.getListValue(CA_PROGRAM_STATUS, 0, 0)->valid);
    for (const ListBound& row : kListBounds)
        EXPECT_FALSE(receiver.isPendingChanged(row.id)) << parameterName(row.id);
}

TEST(KZBaseIdentity, ValuesComeFromAReplyOfTheOwnModelOnly)
{
    const std::vector<uint8_t> packet = ownReply();
    KZTestReceiver receiver(packet.data());
    // initResult records whether the reply was accepted as one of this model's.
    EXPECT_TRUE(receiver.initResult);
    EXPECT_EQ(receiver.getValue(DEVICE_TYPE, 0)->text, "20");
    EXPECT_EQ(receiver.getValue(RECEIVER_MAC, 0)->text, "00-20-9e-81-c4-ff");
    EXPECT_EQ(receiver.getValue(SIZE_PID_LIST, 0)->text, "32");
    EXPECT_EQ(receiver.getValue(SIZE_FIXED_KEY_LIST, 0)->text, "64");
    EXPECT_EQ(receiver.getValue(SIZE_IP_REMAP_LIST, 0)->text, "16");
    EXPECT_EQ(receiver.getValue(MPE, 0)->text, "Supported");
    EXPECT_FALSE(receiver.getValue(CODE_DOWNLOAD, 0)->valid); // the model lacks it
    // The command port table has 18 entries: index 17 holds 39065, and index 18, one past the end,
    // gives 0.
    EXPECT_EQ(receiver.commandPort(17), 39065);
    EXPECT_EQ(receiver.commandPort(18), 0);
    EXPECT_EQ(receiver.commandPortCount(), 18);

    // A reply built with 0x11 comes from another model: init fails and no identity value is taken
    // from it.
    const std::vector<uint8_t> other = KZTestReceiver::statusReply(kMac, 0x11);
    KZTestReceiver foreign(other.data());
    EXPECT_FALSE(foreign.initResult);
    EXPECT_FALSE(foreign.getValue(DEVICE_TYPE, 0)->valid);
    EXPECT_FALSE(foreign.getValue(RECEIVER_MAC, 0)->valid);
}

TEST(KZBaseIdentity, OwnStatusPacketNeedsAddressModelAndMac)
{
    const std::vector<uint8_t> packet = ownReply();
    KZTestReceiver receiver(packet.data());
    receiver.setCurrentValue(RECEIVER_IP, "127.0.0.2", 0);
    // The sender may match either the current address or the staged one, as the second case shows.
    receiver.setPendingValue(RECEIVER_IP, "127.0.0.9"); // staged, not yet committed

    std::vector<uint8_t> otherModel = KZTestReceiver::statusReply(kMac, 0x11);
    uint8_t otherMac[6] = {0x00, 0x20, 0x9e, 0x81, 0xc4, 0xfe};
    std::vector<uint8_t> foreignMac = KZTestReceiver::statusReply(otherMac);
    struct Case {
        const char* from;
        const std::vector<uint8_t>* packet;
        bool own;
    };
    // Address, model and MAC must all match. A wrong address, another model's reply or a MAC that
    // differs only in its last byte each fail.
    const Case cases[] = {
        {"127.0.0.2", &packet, true},     {"127.0.0.9", &packet, true},
        {"127.0.0.3", &packet, false},    {"127.0.0.2", &otherModel, false},
        {"127.0.0.2", &foreignMac, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(receiver.isOwnStatusPacket(c.from, c.packet->data()), c.own) << c.from;
}

// --- stream table words ---

std::vector<uint8_t> streamReply(uint16_t firstWord, uint16_t firstMask)
{
    std::vector<uint8_t> reply(KZBase::STREAM_TABLE_LENGTH, 0);
    ByteWriter writer(reply.data(), reply.size());
    writer.seek(2);
    writer.putU16(firstWord);
    writer.putU16(firstMask);
    writer.seek(130);
    writer.putBytes(std::vector<uint8_t>{10, 1, 2, 3}.data(), 4);
    writer.putU16(5000);
    return reply;
}

TEST(KZBaseStreamTable, ReadWords)
{
    struct Case {
        uint16_t word;
        bool rawModel; // the model has RAW_FORWARD_FLAG
        const char* pid;
        const char* forwardAll;
        const char* forwardNulls;
        const char* raw; // nullptr: left untouched
    };
    // Word bits per the cases: the low 13 bits are the PID, and 0x8000 reads as forward-all. A
    // clear 0x2000 reads as the raw flag, so 0x0064 is raw and 0x2064 is not. Forward-nulls comes
    // with 0xE064 but not with 0x8064.
    const Case cases[] = {
        {0xE064, true, "100", "1", "1", "0"}, // 0x2000 is part of forward-with-nulls
        {0x8064, true, "100", "1", "0", "1"},
        {0x2064, true, "100", "0", "0", "0"},
        {0x0064, true, "100", "0", "0", "1"},
        {0xFFFF, true, "8191", "1", "1", "0"},
        {0x0064, false, "100", "0", "0", nullptr},
    };
    const std::vector<uint8_t> packet = ownReply();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.word << (c.rawModel ? "" : " no raw flags"));
        // An empty list keeps every id. Listing RAW_FORWARD_FLAG and DESTINATION_MASK removes
        // them, and then the raw flag is left invalid.
        KZTestReceiver receiver(packet.data(),
                                c.rawModel ? std::initializer_list<int>{}
                                           : std::initializer_list<int>{RAW_FORWARD_FLAG, DESTINATION_MASK});
        const std::vector<uint8_t> reply = streamReply(c.word, 7);
        ASSERT_TRUE(receiver.storeStreamTable(reply.data(), static_cast<int>(reply.size())));
        EXPECT_EQ(receiver.getListValue(PID, 0, 0)->text, c.pid);
        // After a read the pending view matches the current one.
        EXPECT_EQ(receiver.getListValue(PID, 0, 1)->text, c.pid);
        EXPECT_EQ(receiver.getValue(FORWARD_ALL_FLAG, 0)->text, c.forwardAll);
        EXPECT_EQ(receiver.getValue(FORWARD_NULLS_FLAG, 0)->text, c.forwardNulls);
        if (c.raw) {
            EXPECT_EQ(receiver.getListValue(RAW_FORWARD_FLAG, 0, 0)->text, c.raw);
            EXPECT_EQ(receiver.getListValue(DESTINATION_MASK, 0, 0)->text, "7");
        } else {
            EXPECT_FALSE(receiver.getListValue(RAW_FORWARD_FLAG, 0, 0)->valid);
        }
        EXPECT_EQ(receiver.getListValue(PID_DESTINATION_IP, 0, 0)->text, "10.1.2.3");
        // With forward-all on, destination 0 is the stream destination.
        const bool forwardAll = std::string(c.forwardAll) == "1";
        EXPECT_EQ(receiver.getValue(STREAM_DESTINATION_IP, 0)->valid, forwardAll);
        if (forwardAll) {
            EXPECT_EQ(receiver.getValue(STREAM_DESTINATION_PORT, 0)->text, "5000");
        }
    }
}

TEST(KZBaseStreamTable, ShortReplyStoresNothing)
{
    const std::vector<uint8_t> packet = ownReply();
    KZTestReceiver receiver(packet.data());
    const std::vector<uint8_t> reply = streamReply(0x2064, 0);
    // A reply one byte short of STREAM_TABLE_LENGTH is refused and stores nothing.
    EXPECT_FALSE(receiver.storeStreamTable(reply.data(), KZBase::STREAM_TABLE_LENGTH - 1));
    EXPECT_FALSE(receiver.getListValue(PID, 0, 0)->valid);
}

TEST(KZBaseStreamTable, WriteWords)
{
    struct Case {
        const char* pid;
        const char* raw;          // nullptr: not staged
        bool rawModel;
        const char* forwardAll;   // nullptr: not staged
        const char* forwardNulls; // nullptr: not staged
        const char* streamDestination;
        uint16_t word;
        uint16_t mask;
        const char* destination0;
    };
    // Encoding per the cases: a free entry (PID 8191) gets no flag bits. Otherwise 0x2000 is set
    // unless the raw flag is 1, and it is also set when the model has no raw flag, in which case
    // the mask goes out as 0. Staged forward-all without nulls on a free entry gives 0x9FFF and
    // mask 0x8000, and destination 0 takes the stream destination. With PID 100 the staged flags
    // give 0x6064 and destination 0 is kept.
    const Case cases[] = {
        {"8191", "1", true, nullptr, nullptr, nullptr, 0x1FFF, 3, "192.168.5.5"}, // a free entry has no flags
        {"100", "0", true, nullptr, nullptr, nullptr, 0x2064, 3, "192.168.5.5"},
        {"100", "1", true, nullptr, nullptr, nullptr, 0x0064, 3, "192.168.5.5"},
        {"100", "1", false, nullptr, nullptr, nullptr, 0x2064, 0, "192.168.5.5"},
        {"8191", "0", true, "1", "0", "10.9.8.7", 0x9FFF, 0x8000, "10.9.8.7"},
        {"100", "0", true, "1", "1", nullptr, 0x6064, 3, "192.168.5.5"},
        {"100", "0", true, "0", "1", "10.9.8.7", 0x2064, 3, "192.168.5.5"},
    };
    const std::vector<uint8_t> packet = ownReply();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pid << " raw " << (c.raw ? c.raw : "-") << " all "
                                        << (c.forwardAll ? c.forwardAll : "-"));
        KZTestReceiver receiver(packet.data(),
                                c.rawModel ? std::initializer_list<int>{}
                                           : std::initializer_list<int>{RAW_FORWARD_FLAG, DESTINATION_MASK});
        ASSERT_TRUE(receiver.setListValue(PID, 0, c.pid));
        if (c.raw)
            receiver.setListValue(RAW_FORWARD_FLAG, 0, c.raw);
        receiver.setListValue(DESTINATION_MASK, 0, "3");
        receiver.setListValue(PID_DESTINATION_IP, 0, "192.168.5.5");
        receiver.setListValue(PID_DESTINATION_PORT, 0, "1234");
        if (c.forwardAll)
            receiver.setPendingValue(FORWARD_ALL_FLAG, c.forwardAll);
        if (c.forwardNulls)
            receiver.setPendingValue(FORWARD_NULLS_FLAG, c.forwardNulls);
        if (c.streamDestination) {
            receiver.setPendingValue(STREAM_DESTINATION_IP, c.streamDestination);
            receiver.setPendingValue(STREAM_DESTINATION_PORT, "6000");
        }
        uint8_t message[KZBase::STREAM_TABLE_LENGTH] = {};
        receiver.encodeStreamTable(message);
        ByteReader reader(message, sizeof message);
        EXPECT_EQ(reader.u16At(0), KZBase::TYPE_WRITE);
        EXPECT_EQ(reader.u16At(2), c.word);
        EXPECT_EQ(reader.u16At(4), c.mask);
        EXPECT_EQ(addressOut(message + 130), c.destination0);
        // Port 6000 is expected only where a stream destination was staged and the word carries
        // forward-all.
        EXPECT_EQ(reader.u16At(134), c.streamDestination && c.word & 0x8000 ? 6000 : 1234);
        EXPECT_EQ(reader.u16At(6), 0x2000); // entry 1 not valid: PID 0, sent as MPE
    }
}

TEST(KZBaseStreamTable, ForwardAllAsReadSurvivesAPidChange)
{
    // Forward-all was read from the receiver, not staged: adding a PID must
    // not switch it off.
    const std::vector<uint8_t> packet = ownReply();
    KZTestReceiver receiver(packet.data());
    // 0x9FFF with mask 0x8000 is a forward-all entry on PID 8191, as read from the receiver.
    const std::vector<uint8_t> reply = streamReply(0x9FFF, 0x8000);
    ASSERT_TRUE(receiver.storeStreamTable(reply.data(), static_cast<int>(reply.size())));
    ASSERT_TRUE(receiver.setListValue(PID, 1, "300"));
    ASSERT_TRUE(receiver.setListValue(RAW_FORWARD_FLAG, 1, "0"));
    uint8_t message[KZBase::STREAM_TABLE_LENGTH] = {};
    receiver.encodeStreamTable(message);
    ByteReader reader(message, sizeof message);
    // Entry 0 goes back out unchanged, and the new entry 1 gets 0x2000 because its raw flag is 0.
    EXPECT_EQ(reader.u16At(2), 0x9FFF);
    EXPECT_EQ(reader.u16At(4), 0x8000);
    EXPECT_EQ(reader.u16At(6), 0x2000 | 300);
}

// --- text to bytes ---

TEST(GroupMessageText, AddressIn)
{
    struct Case {
        const char* text;
        uint8_t bytes[4];
        bool isAddress;
    };
    // addressIn accepts dots or dashes and a trailing blank, writes four bytes, and writes zeros
    // on any failure. 4294967297 is 2^32 + 1, which would wrap to 1 if it were parsed into 32
    // bits.
    const Case cases[] = {
        {"192.168.1.20", {192, 168, 1, 20}, true}, {"10-0-0-1", {10, 0, 0, 1}, true},
        {"0.0.0.0", {0, 0, 0, 0}, true}, {"255.255.255.255", {255, 255, 255, 255}, true},
        {"256.1.1.1", {0, 0, 0, 0}, false}, {"1.2.3.-4", {0, 0, 0, 0}, false}, {"1.2.3", {0, 0, 0, 0}, false},
        {"", {0, 0, 0, 0}, false}, {"abc", {0, 0, 0, 0}, false}, {"300.300.300.300", {0, 0, 0, 0}, false},
        // Numbers past 32 bits must not wrap around into the range.
        {"4294967297.0.0.1", {0, 0, 0, 0}, false}, {"1.0.0.4294967306", {0, 0, 0, 0}, false},
        {"1.2.3.", {0, 0, 0, 0}, false}, {"10.0.0.1 ", {10, 0, 0, 1}, true},
    };
    for (const Case& c : cases) {
        // Six bytes of 0xAA, so a write past the four address bytes is caught.
        uint8_t out[6] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
        EXPECT_EQ(addressIn(c.text, out), c.isAddress) << c.text;
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(c.bytes, c.bytes + 4)) << c.text;
        EXPECT_EQ(out[4], 0xAA) << c.text; // nothing past the field
    }
}

TEST(GroupMessageText, NumberInIsUnsignedSixteenBits)
{
    struct Case {
        const char* text; // null: no valid value
        uint16_t field;
    };
    // numberIn rounds to the nearest whole number, with halves going up (2.5 to 3, 40000.5 to
    // 40001). It keeps the low 16 bits: 65543 gives 7, 70000 gives 70000 - 65536 = 4464, and -1
    // gives 0xFFFF. Text that is not a number, and a value never set, both give 0.
    const Case cases[] = {
        {"300", 300},     {"40000", 40000}, {"65535", 65535},     {"33333.3", 33333}, {"40000.5", 40001},
        {"2.5", 3},       {"-1", 0xFFFF},   {"65543", 7},         {"70000.0", 4464},  {"abc", 0},
        {nullptr, 0},
    };
    for (const Case& c : cases) {
        ParameterValue value;
        if (c.text != nullptr)
            value.set(c.text);
        EXPECT_EQ(numberIn(value), c.field) << (c.text ? c.text : "(not valid)");
    }
}

TEST(GroupMessageText, MacAndKeyInFillEveryByteAndNoMore)
{
    struct Case {
        const char* text;
        int width; // 6: MAC, 8: key
        std::vector<uint8_t> bytes;
    };
    // Both converters read hex pairs in upper or lower case, with '-' or ':' between pairs. Short
    // or unreadable text leaves the remaining bytes 0, and longer text is cut at the field width.
    const Case cases[] = {
        {"00-20-9e-81-c4-ff", 6, {0x00, 0x20, 0x9e, 0x81, 0xc4, 0xff}},
        {"00:20:9E:81:C4:FF", 6, {0x00, 0x20, 0x9e, 0x81, 0xc4, 0xff}},
        {"00-20", 6, {0x00, 0x20, 0, 0, 0, 0}},
        {"", 6, {0, 0, 0, 0, 0, 0}},
        {"fedcba9876543210", 8, {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10}},
        {"0102", 8, {0x01, 0x02, 0, 0, 0, 0, 0, 0}},
        {"zz", 8, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"fedcba98765432101234", 8, {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10}},
    };
    for (const Case& c : cases) {
        // Ten bytes of 0xAA, so the byte just after the field shows any overrun.
        std::vector<uint8_t> out(10, 0xAA);
        if (c.width == 6)
            macIn(c.text, out.data());
        else
            keyIn(c.text, out.data());
        EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.width), c.bytes) << c.text;
        EXPECT_EQ(out[c.width], 0xAA) << c.text;
    }
}

TEST(GroupMessageText, HighBytesPrintAsTwoDigits)
{
    // Bytes at 0x80 and above print as two hex digits, not sign-extended; addressOut prints the
    // first four bytes in decimal.
    const uint8_t bytes[8] = {0xff, 0x80, 0x7f, 0x00, 0xc4, 0x9e, 0x01, 0xaa};
    EXPECT_EQ(macOut(bytes), "ff-80-7f-00-c4-9e");
    EXPECT_EQ(keyOut(bytes), "ff807f00c49e01aa");
    EXPECT_EQ(addressOut(bytes), "255.128.127.0");
}

// --- commit without a network ---

TEST(KZBaseCommit, NothingStagedRunsOnlyTheFamilySteps)
{
    const std::vector<uint8_t> packet = ownReply();
    KZTestReceiver receiver(packet.data());
    // With nothing staged, commit still runs the tuner and network steps once each, and
    // KZTestReceiver counts them.
    EXPECT_TRUE(receiver.commit(0));
    EXPECT_EQ(receiver.tunerCommits, 1);
    EXPECT_EQ(receiver.networkCommits, 1);

    // A failing tuner step keeps the network settings back.
    receiver.tunerResult = false;
    EXPECT_FALSE(receiver.commit(0));
    EXPECT_EQ(receiver.networkCommits, 1);

    // commit(5) runs the tuner step again; it still fails, so the commit returns false.
    EXPECT_FALSE(receiver.commit(5));
    EXPECT_EQ(receiver.tunerCommits, 2);

    KZTestReceiver noWatchdog(packet.data(), {CAM_WATCHDOG_INTERVAL});
    noWatchdog.setPendingValue(CAM_WATCHDOG_INTERVAL, "30"); // not writable there
    // Committing an id the model lacks returns true and runs no tuner step.
    EXPECT_TRUE(noWatchdog.commit(CAM_WATCHDOG_INTERVAL));
    EXPECT_EQ(noWatchdog.tunerCommits, 0);
}

} // namespace
