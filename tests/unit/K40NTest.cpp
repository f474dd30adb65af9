// The K40N's 180-byte status decode, its list tables and the bytes of its
// messages, without a network.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "receiver/MessageAuth.h"
#include "receiver/ReceiverFactory.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/standalone/K40N.h"
#include "receiver/standalone/K40NStatusDecoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A K40N status reply with the given bytes set; the rest zero.
Bytes statusWith(std::initializer_list<std::pair<size_t, uint8_t>> bytes)
{
    // A 1500-byte buffer, zero except for the identity: model code 0x55 at 32, version byte 0x27
    // at 33 and the MAC at 34-39. The version byte's nibbles are why the DSP cases below expect 2
    // and 7.
    Bytes packet(1500, 0);
    packet[32] = 0x55;
    packet[33] = 0x27;
    const uint8_t mac[6] = {0x02, 0x14, 0x37, 0x0a, 0x0b, 0x0c};
    std::memcpy(&packet[34], mac, sizeof mac);
    // Applied after the identity bytes, so a case may overwrite them.
    for (const auto& b : bytes)
        packet[b.first] = b.second;
    return packet;
}

// One decode: the bytes to set over statusWith's defaults, the parameter to decode, and the exact
// text expected.
struct DecodeCase {
    const char* name;
    std::initializer_list<std::pair<size_t, uint8_t>> bytes;
    int id;
    const char* text;
};

// Counters are unsigned 64-bit: a single 1 at byte 147 reads as 2^32, and eight 0xFF bytes from
// 152 give 18446744073709551615. Flag fields read one bit each. Status byte 69 with 0x02 sets
// DATA_LOCK but not SIGNAL_LOCK, and IGMP looks only at bit 0x04 of byte 103.
TEST(K40NStatusDecoder, DecodesEveryKindOfField)
{
    // Multi-byte fields are read high byte first. Symbol rate 0x6B,0x6C is 27392+108 = 27500, LO
    // 0x29FE is 10750, and the status port 0x1974 is 6516. The L-band pair 0x3039 is 12345 and
    // comes out in whole MHz as 1234.
    const DecodeCase cases[] = {
        // Signal strength: raw level 68, lock bits 69, gain mode 75.
        {"strongest", {{68, 0}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "100.000000"},
        {"no signal, gain 2", {{68, 250}, {75, 2}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "32.000000"},
        {"no signal, lock, gain 1", {{68, 250}, {69, 2}, {75, 1}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "58.000000"},
        {"break point", {{68, 140}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "40.000000"},
        {"break point, gain 1", {{68, 140}, {75, 1}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "73.000000"},
        {"weak", {{68, 249}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "5.000000"},
        {"weak with lock", {{68, 249}, {69, 2}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "10.000000"},
        {"gain 4 with lock", {{68, 200}, {69, 2}, {75, 4}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "37.000000"},
        {"gain 8", {{68, 100}, {75, 8}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "55.000000"},
        {"gain 2", {{68, 220}, {75, 2}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "54.000000"},
        // Error rate: mantissa 70-72, exponent 73, code rate 67.
        {"VBER", {{72, 150}, {73, 9}}, VBER, "1.50e-07"},
        {"C/N from the error rate", {{67, 2}, {72, 150}, {73, 9}}, CARRIER_TO_NOISE, "8.264943"},
        {"C/N at 1e-2", {{67, 2}, {72, 1}, {73, 2}}, CARRIER_TO_NOISE, "5.250000"},
        // Where a single-precision logarithm rounds the sixth decimal the other way.
        {"C/N with a double-precision logarithm", {{67, 2}, {70, 0xC4}, {71, 0x3C}, {72, 0x6B}, {73, 0x0B}},
         CARRIER_TO_NOISE, "6.431714"},
        {"C/N without errors", {{67, 2}}, CARRIER_TO_NOISE, "50.0"},
        {"C/N above 1e-2", {{67, 2}, {72, 2}, {73, 1}}, CARRIER_TO_NOISE, "0.0"},
        {"C/N of another rate", {{67, 3}, {72, 150}, {73, 9}}, CARRIER_TO_NOISE, "100.0"},
        {"24-bit mantissa", {{70, 0x01}, {71, 0x00}, {72, 0x00}, {73, 6}}, VBER, "6.55e-02"},
        {"rate 3/4", {{67, 4}}, VITERBI_RATE, "5"},
        {"unknown rate", {{67, 3}}, VITERBI_RATE, "0"},
        {"rate code 7 and above", {{67, 9}}, VITERBI_RATE, "0"},
        // Words, bytes, bits, addresses.
        {"L-band whole MHz", {{64, 0x30}, {65, 0x39}}, LBAND_FREQUENCY, "1234"},
        {"symbol rate", {{62, 0x6B}, {63, 0x6C}}, SYMBOL_RATE, "27500"},
        {"LO", {{178, 0x29}, {179, 0xFE}}, LO_FREQUENCY, "10750"},
        {"status port", {{176, 0x19}, {177, 0x74}}, BROADCAST_STATUS_PORT, "6516"},
        {"unicast port above 32767", {{56, 0xFF}, {57, 0xFE}}, UNICAST_STATUS_PORT, "65534"},
        {"transmit errors", {{94, 0x01}, {95, 0x02}}, ETHERNET_TRANSMIT_ERROR, "258"},
        {"gain as AGCN", {{75, 4}}, AGCN, "4"},
        {"raw level as AGCA", {{68, 77}}, AGCA, "77"},
        {"uncorrectables", {{74, 200}}, UNCORRECTABLES, "200"},
        {"data lock", {{69, 0x02}}, DATA_LOCK, "1"},
        {"signal lock off", {{69, 0x02}}, SIGNAL_LOCK, "0"},
        {"LNB fault", {{69, 0x04}}, LNB_FAULT, "1"},
        {"long-line compensation", {{66, 0x10}}, LONG_LINE_COMPENSATION_SWITCH, "1"},
        {"polarity", {{66, 0x02}}, POLARITY, "1"},
        {"IGMP", {{103, 0x04}}, IGMP_ENABLE, "1"},
        {"IGMP other bits", {{103, 0x03}}, IGMP_ENABLE, "0"},
        {"mask", {{44, 255}, {45, 255}, {46, 0}, {47, 0}}, SUBNET_MASK, "255.255.0.0"},
        {"counter, high word first", {{147, 1}}, TOTAL_DVB_PACKETS_ACCEPTED, "4294967296"},
        {"counter, all ones",
         {{152, 0xFF}, {153, 0xFF}, {154, 0xFF}, {155, 0xFF}, {156, 0xFF}, {157, 0xFF}, {158, 0xFF}, {159, 0xFF}},
         TOTAL_DVB_PACKETS_RX_IN_ERROR, "18446744073709551615"},
        {"DSP version", {}, DSP_VERSION, "2"},
        {"DSP revision", {}, DSP_REVISION, "7"},
        // Only the identity decode gives these; a status decode leaves them.
        {"MAC", {}, RECEIVER_MAC, ""},
        {"RF firmware", {{60, 1}}, RF_FIRMWARE_VERSION, ""},
        {"PID count", {}, PID_COUNT, ""},
        {"address", {}, RECEIVER_IP, ""},
        {"MPE", {}, MPE, ""},
    };
    // The error rate is the mantissa times ten to the minus exponent. So 150 with exponent 9 is
    // 1.50e-07, and 0x010000 = 65536 with exponent 6 is 6.55e-02. C/N for code rate 2 is 50.0 with
    // no errors, 5.25 at exactly 1e-2 and 0.0 above it, while rate code 3 gives 100.0.
    for (const DecodeCase& c : cases) {
        const Bytes packet = statusWith(c.bytes);
        EXPECT_EQ(c.text, decodeK40NStatusValue(c.id, packet.data())) << c.name;
    }
    // Bytes 60-61 hold 0x0138, which the identity decode reads as RF firmware 1*256+56 = 312. The
    // identity decode gives nothing for a status field such as SYMBOL_RATE.
    const Bytes packet = statusWith({{60, 0x01}, {61, 0x38}});
    EXPECT_EQ("02-14-37-0a-0b-0c", decodeK40NIdentityValue(RECEIVER_MAC, packet.data()));
    EXPECT_EQ("312", decodeK40NIdentityValue(RF_FIRMWARE_VERSION, packet.data()));
    EXPECT_EQ("", decodeK40NIdentityValue(SYMBOL_RATE, packet.data()));
}

class K40NModelTest : public testing::Test {
protected:
    // Every test starts from a K40N built from a reply with RF firmware 0x0138. packet is declared
    // before receiver, so it is initialized first and the constructor reads a filled buffer.
    K40NModelTest() : packet(statusWith({{60, 0x01}, {61, 0x38}})), receiver(new K40N(packet.data())) {}

    // Reads the pending copy (the argument 1) of PID entry index; 0 reads the current copy, as
    // PidListStaging shows.
    std::string pending(int index) { return receiver->getListValue(PID, index, 1)->text; }

    Bytes packet;
    std::unique_ptr<K40N> receiver;
};

TEST_F(K40NModelTest, IdentityPortsAndFactory)
{
    EXPECT_EQ("9", receiver->getValue(DEVICE_TYPE, 0)->text);
    EXPECT_EQ("K40N", receiver->getValue(DEVICE_TYPE, 0)->toString());
    EXPECT_EQ("16", receiver->getValue(SIZE_PID_LIST, 0)->text);
    EXPECT_EQ("312", receiver->getValue(RF_FIRMWARE_VERSION, 0)->text);
    EXPECT_EQ("02-14-37-0a-0b-0c", receiver->getValue(RECEIVER_MAC, 0)->text);
    // 18 command ports; indexes outside 0-17, negative ones included, give port 0.
    EXPECT_EQ(18, receiver->commandPortCount());
    EXPECT_EQ(6519, receiver->commandPort(3));
    EXPECT_EQ(39065, receiver->commandPort(17));
    EXPECT_EQ(0, receiver->commandPort(18));
    EXPECT_EQ(0, receiver->commandPort(-1));

    int supported = 0;
    // Counting starts at id 1, so id 0 is left out of the 49.
    for (int id = 1; id < MAX_RECEIVER_PARAM; ++id)
        supported += receiver->isParameterSupported(id) ? 1 : 0;
    EXPECT_EQ(49, supported);
    for (int id : {RAW_FORWARD_FLAG, DESTINATION_MASK, DVB_SIGNAL_TYPE_CONTROL, POLARITY_SWITCHING_VOLTAGE})
        EXPECT_FALSE(receiver->isParameterSupported(id)) << parameterName(id);
    // PASSWORD is write-only.
    EXPECT_FALSE(receiver->isReadable(PASSWORD));
    EXPECT_TRUE(receiver->isWritable(PASSWORD));

    // Given the same reply, the factory must construct a K40N, which the dynamic_cast confirms.
    std::unique_ptr<Receiver> made(ReceiverFactory().createReceiver(packet.data(), "127.0.0.2", 0));
    EXPECT_NE(nullptr, dynamic_cast<K40N*>(made.get()));

    Bytes other = packet;
    // Replacing the model byte 0x55 with 0x34 makes the reply foreign, so reinitializing from it
    // fails.
    other[32] = 0x34;
    EXPECT_FALSE(receiver->initFromStatusReply(other.data()));
}

TEST_F(K40NModelTest, PidListStaging)
{
    // Before any list is read, entries have no value and their pending text is empty.
    EXPECT_FALSE(receiver->getListValue(PID, 0, 1)->valid);
    EXPECT_EQ("", pending(0));
    EXPECT_TRUE(receiver->setListValue(PID, 15, "4000"));
    EXPECT_TRUE(receiver->isPendingChanged(PID));
    EXPECT_EQ("4000", pending(15));
    // Setting changes only the pending copy; the current entry 15 stays invalid.
    EXPECT_FALSE(receiver->getListValue(PID, 15, 0)->valid);

    // A fresh receiver, so the rejections below are checked against an untouched pending state.
    K40N fresh(packet.data());
    // Out of the table, another list, or a PID whose bits would reach the used flag.
    for (auto bad : {std::make_pair(PID, 16), std::make_pair(VIDEO_PID, 0), std::make_pair(PID, -1)})
        EXPECT_FALSE(fresh.setListValue(bad.first, bad.second, "4000"));
    // 8192 is 0x2000, the bit the write uses as the used flag, so it is refused along with
    // negative PIDs.
    EXPECT_FALSE(fresh.setListValue(PID, 0, "8192"));
    EXPECT_FALSE(fresh.setListValue(PID, 0, "-1"));
    EXPECT_FALSE(fresh.isPendingChanged(PID));
    // A list the K40N does not support still yields an invalid entry object rather than null.
    EXPECT_FALSE(fresh.getListValue(DESTINATION_MASK, 0, 1)->valid);

    // Clearing fills every pending entry with 8191, the value the write sends as an unused slot.
    receiver->clearPendingLists();
    for (int i = 0; i < K40N::PID_ENTRIES; ++i)
        EXPECT_EQ("8191", pending(i));
    // Nothing was ever read: discarding leaves the entries without a value.
    receiver->discardPendingListChanges();
    EXPECT_FALSE(receiver->getListValue(PID, 3, 1)->valid);
}

TEST_F(K40NModelTest, PidListWriteMarksUsedEntries)
{
    // Starting from a cleared list, entries 1-3 get values and the rest stay 8191.
    receiver->clearPendingLists();
    ASSERT_TRUE(receiver->setListValue(PID, 1, "100"));
    ASSERT_TRUE(receiver->setListValue(PID, 2, "500"));
    ASSERT_TRUE(receiver->setListValue(PID, 3, "0"));
    uint8_t message[K40N::PID_LIST_LENGTH];
    receiver->encodePidListWrite(message);
    // After the leading 0x00,0x02, each entry is a big-endian word. Cleared entries are 0x1FFF
    // with no flag, and set entries carry 0x2000 plus the PID. So 100 becomes 0x2064, 500 becomes
    // 0x21F4 and 0 becomes 0x2000.
    const Bytes head = {0x00, 0x02, 0x1F, 0xFF, 0x20, 0x64, 0x21, 0xF4, 0x20, 0x00, 0x1F, 0xFF};
    EXPECT_EQ(head, Bytes(message, message + head.size()));
    // Offsets 10 to 32 are entries 4 to 15, all still cleared.
    for (size_t at = 10; at < 34; at += 2)
        EXPECT_EQ((Bytes{0x1F, 0xFF}), Bytes(message + at, message + at + 2)) << at;

    // An entry that never had a value goes out as PID 0.
    K40N unread(packet.data());
    unread.encodePidListWrite(message);
    // Offset 2 is entry 0; 0x2000 is the used flag around PID 0.
    EXPECT_EQ((Bytes{0x20, 0x00}), Bytes(message + 2, message + 4));
}

TEST_F(K40NModelTest, NetworkMessageLayout)
{
    // encodeNetworkMessage takes a pending value where one is staged and otherwise the current
    // one, as the failed encode below shows.
    ASSERT_TRUE(receiver->setCurrentValue(RECEIVER_IP, "10.1.2.3", 0));
    ASSERT_TRUE(receiver->setCurrentValue(SUBNET_MASK, "255.255.255.0", 0));
    ASSERT_TRUE(receiver->setCurrentValue(DEFAULT_GATEWAY_IP, "10.1.2.1", 0));
    ASSERT_TRUE(receiver->setCurrentValue(UNICAST_STATUS_IP, "10.1.2.9", 0));
    ASSERT_TRUE(receiver->setCurrentValue(UNICAST_STATUS_PORT, "40000", 0));
    ASSERT_TRUE(receiver->setCurrentValue(BROADCAST_STATUS_PORT, "6516", 0));
    ASSERT_TRUE(receiver->setPendingValue(IGMP_ENABLE, "1"));
    uint8_t message[K40N::NETWORK_LENGTH];
    ASSERT_TRUE(receiver->encodeNetworkMessage(message));
    // The order is address, mask, gateway, unicast port 40000 = 0x9C40, unicast address, broadcast
    // port 6516 = 0x1974, then a word whose 0x04 bit is IGMP, the same bit as in status byte 103.
    // The last four bytes stay zero.
    const Bytes expected = {10, 1, 2, 3, 255, 255, 255, 0, 10, 1, 2, 1, 0x9C, 0x40, 10, 1, 2, 9,
                            0x19, 0x74, 0x00, 0x04, 0, 0, 0, 0};
    EXPECT_EQ(expected, Bytes(message, message + expected.size()));

    // A pending three-field address overrides the valid current one and cannot be encoded, so the
    // whole message fails.
    ASSERT_TRUE(receiver->setPendingValue(RECEIVER_IP, "10.1.2"));
    EXPECT_FALSE(receiver->encodeNetworkMessage(message));
}

TEST_F(K40NModelTest, CommitOfAnotherIdSendsNothing)
{
    // An id that commit does not take returns false.
    EXPECT_FALSE(receiver->commit(143));
    // Nothing marked: nothing to send, and no socket is needed for that.
    EXPECT_TRUE(receiver->commit(ALL_PARAMETERS));
}

} // namespace
