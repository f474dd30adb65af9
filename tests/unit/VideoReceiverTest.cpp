// The K60T and K60W video receivers without a network: the flag tables, the
// identity from the status reply, the 136-byte status decoder, the list
// tables, and the reading of the broadcast's service list.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "receiver/ReceiverFactory.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/standalone/K60T.h"
#include "receiver/standalone/K60W.h"
#include "receiver/standalone/ServiceListReply.h"
#include "tests/support/StatusPacket.h"

namespace {

// A video receiver's status reply in a 1500-byte buffer.
StatusPacket videoStatus(uint8_t modelByte = 0x80)
{
    // The six trailing bytes come back as the MAC text 0a-1b-c2-00-00-ff in the identity test; the
    // default model byte 0x80 makes the factory build a K60T.
    return StatusPacket(modelByte, 34, {0x0A, 0x1B, 0xC2, 0x00, 0x00, 0xFF});
}

// pokes overwrite bytes of the default reply at the given offsets before decoding; expected is the
// decoder's text for id.
struct DecodeCase {
    std::vector<Poke> pokes;
    int id;
    const char* expected;
};

// Multi-byte fields are big-endian. 0x2EE0 at 62 is 12000 and shows as 1200 MHz, while read as
// LBAND_FREQUENCY 0x3039, 12345, shows as 1234. The offset at 68 is signed, so 0x01F4 adds +500
// kHz and 0xFE0C -500. Counters at 100, 116 and 124 take 16-bit words low word first, so 1 in
// bytes 4-5 gives 4294967296. Byte 33 splits into nibbles: 0x5A is version 5, revision 10. Byte 64
// gives one switch per bit.
const DecodeCase kDecodeCases[] = {
    {{{62, {0x2E, 0xE0}}, {68, {0x01, 0xF4}}}, CARRIER_FREQUENCY, "1200 MHz (+500 kHz)"},
    {{{62, {0x2E, 0xE0}}, {68, {0xFE, 0x0C}}}, CARRIER_FREQUENCY, "1200 MHz (-500 kHz)"},
    {{{62, {0x2E, 0xE0}}}, CARRIER_FREQUENCY, "1200 MHz (0 kHz)"},
    {{{62, {0x30, 0x39}}}, LBAND_FREQUENCY, "1234"},
    // first assignment of byte 67: lock needs bits 0 and 1
    {{{67, {0x03}}, {70, {0xFF, 0xCE}}}, SIGNAL_STRENGTH_AS_DBM, "-50"},
    {{{67, {0x03}}, {70, {0xFF, 0xCE}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "50.000000"},
    {{{67, {0x03}}, {70, {0xFF, 0xB5}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "0.000000"},
    {{{67, {0x03}}, {70, {0xFF, 0xB6}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "2.000000"},
    {{{67, {0x03}}, {70, {0xFF, 0xE7}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "100.000000"},
    {{{67, {0x03}}, {70, {0xFF, 0xE8}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "101.000000"},
    {{{67, {0x03}}, {70, {0x00, 0x04}}}, SIGNAL_STRENGTH_AS_DBM, "4"},
    {{{67, {0x03}}, {70, {0x00, 0x05}}}, SIGNAL_STRENGTH_AS_DBM, "100"},
    {{{67, {0x01}}, {70, {0xFF, 0xCE}}}, SIGNAL_STRENGTH_AS_DBM, "-100"},
    {{{67, {0x01}}, {70, {0xFF, 0xCE}}}, SIGNAL_STRENGTH_AS_PERCENTAGE, "0.0"},
    {{{67, {0x01}}}, SIGNAL_LOCK, "0"},
    {{{67, {0x01}}}, DATA_LOCK, "0"},
    // second assignment: bytes 80-81 both 0x55
    {{{67, {0x01}}, {80, {0x55, 0x55}}}, SIGNAL_LOCK, "1"},
    {{{67, {0x01}}, {80, {0x55, 0x55}}}, DATA_LOCK, "1"},
    {{{67, {0x04}}, {80, {0x55, 0x55}}}, LNB_FAULT, "1"},
    {{{67, {0x04}}, {80, {0x55, 0x55}}}, PILOT_SYMBOL_FLAG, "1"},
    {{{67, {0x04}}}, LNB_FAULT, "0"},
    {{{67, {0x04}}}, PILOT_SYMBOL_FLAG, "1"},
    {{{67, {0x10}}}, SPECTRAL_INVERSION_FLAG, "1"},
    {{{67, {0x08}}}, FRAME_LENGTH, "1"},
    {{{72, {0x04, 0xD2}}}, CARRIER_TO_NOISE, "12.340000"},
    {{{72, {0x04, 0xD2}}, {80, {0x55, 0x55}}}, CARRIER_TO_NOISE, "123.400000"},
    {{{74, {0x00, 0x01}}}, VBER, "1.00e-07"},
    {{{74, {0x00, 0x01}}}, PER, "1.00e-06"},
    {{}, VBER, "0.00e+00"},
    {{}, PER, "0.00e+00"},
    {{{66, {22}}}, VITERBI_RATE, "0"},
    {{{66, {22}}}, MODCOD, "0"},
    {{{66, {13}}}, VITERBI_RATE, "1"},
    {{{66, {13}}}, MODCOD, "13"},
    {{{66, {31}}}, MODCOD, "30"},
    {{{66, {31}}}, VITERBI_RATE, "0"},
    {{{100, {0x00, 0x01, 0, 0, 0, 0, 0, 0}}}, TOTAL_DVB_PACKETS_ACCEPTED, "1"},
    {{{100, {0, 0, 0x00, 0x01, 0, 0, 0, 0}}}, TOTAL_DVB_PACKETS_ACCEPTED, "65536"},
    {{{100, {0, 0, 0, 0, 0x00, 0x01, 0, 0}}}, TOTAL_DVB_PACKETS_ACCEPTED, "4294967296"},
    {{{100, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}}, TOTAL_DVB_PACKETS_ACCEPTED, "18446744073709551615"},
    {{{116, {0x00, 0x05, 0, 0, 0, 0, 0, 0}}}, TOTAL_ETHERNET_PACKETS_OUT, "5"},
    {{{124, {0x00, 0x07, 0, 0, 0, 0, 0, 0}}}, TOTAL_UNCORRECTABLE_TS_PACKETS, "7"},
    {{{64, {0x80}}}, DVB_SIGNAL_TYPE, "1"},
    {{{64, {0x80}}}, DVB_SIGNAL_TYPE_CONTROL, "2"},
    {{{64, {0x80}}}, LNB_POWER, "0"},
    {{{64, {0x80}}}, BAND_SWITCHING_TONE_FREQUENCY, "0"},
    {{}, DVB_SIGNAL_TYPE, "0"},
    {{}, DVB_SIGNAL_TYPE_CONTROL, "1"},
    {{{64, {0x01}}}, LNB_POWER, "1"},
    {{{64, {0x02}}}, POLARITY, "1"},
    {{{64, {0x04}}}, BAND, "1"},
    {{{64, {0x08}}}, HI_VOLTAGE_SWITCH, "1"},
    {{{64, {0x10}}}, LONG_LINE_COMPENSATION_SWITCH, "1"},
    {{{64, {0x20}}}, POLARITY_SWITCHING_VOLTAGE, "1"},
    {{{64, {0x40}}}, BAND_SWITCHING_TONE_FREQUENCY, "1"},
    {{{68, {0xFF, 0xFF}}}, FREQUENCY_OFFSET, "-1"},
    {{{8, {0xFF, 0xFF}}}, UNCORRECTABLES, "65535"},
    {{{33, {0x5A}}}, DSP_VERSION, "5"},
    {{{33, {0x5A}}}, DSP_REVISION, "10"},
    {{{44, {255, 255, 255, 0}}}, SUBNET_MASK, "255.255.255.0"},
    {{{48, {10, 0, 0, 1}}}, DEFAULT_GATEWAY_IP, "10.0.0.1"},
    {{{52, {10, 0, 0, 9}}}, UNICAST_STATUS_IP, "10.0.0.9"},
    {{{56, {0x1F, 0x90}}}, UNICAST_STATUS_PORT, "8080"},
    {{{132, {0x19, 0x74}}}, BROADCAST_STATUS_PORT, "6516"},
    {{{134, {0x29, 0xFE}}}, LO_FREQUENCY, "10750"},
    {{{60, {0x6B, 0x6C}}}, SYMBOL_RATE, "27500"},
    {{{98, {0x04}}}, IGMP_ENABLE, "1"},
    {{{98, {0xFB}}}, IGMP_ENABLE, "0"},
    {{{82, {0, 1}}}, ETHERNET_TRANSMIT, "1"},
    {{{84, {0, 2}}}, ETHERNET_PACKET_DROPPED, "2"},
    {{{86, {0, 3}}}, ETHERNET_RECEIVE, "3"},
    {{{88, {0, 4}}}, ETHERNET_RECEIVE_ERROR, "4"},
    {{{90, {0, 5}}}, DVB_SCRAMBLED, "5"},
    {{{92, {0, 6}}}, DVB_ACCEPTED, "6"},
    {{{94, {0, 7}}}, DVB_CLEAR, "7"},
    {{{96, {0, 8}}}, DATA_SYNC_LOSS, "8"},
    {{{99, {7}}}, CAM_STATUS, "7"},
    {{}, RECEIVER_MAC, ""},
    {{}, PID_COUNT, ""},
    {{}, 0, ""},
    {{}, 169, ""},
    {{}, CA_PROGRAM_STATUS, ""},
    {{}, FPGA_VERSION, ""},
    {{}, FORWARD_ALL_FLAG, ""},
};

// Signal strength at 70 is signed. With both lock bits set, 0xFFCE is -50 dBm and 50 percent, -75
// gives 0 percent, -25 gives 100 and -24 gives 101. With bit 0 alone the reply shows -100 dBm and
// "0.0". Filling bytes 80-81 with 0x55 makes bit 0 alone mean lock and turns carrier-to-noise 1234
// from 12.34 into 123.4.
TEST(VideoReceiverStatus, DecodesEveryFieldOfThe136ByteReply)
{
    // Each case must decode the same on both models, so the layout is shared; the K60W is still
    // built from its own model byte.
    StatusPacket plain = videoStatus();
    K60T k60t(plain.data());
    K60W k60w(videoStatus(0x82).data());
    for (const DecodeCase& c : kDecodeCases) {
        // Each case pokes a fresh copy, so bytes set for one case never reach the next.
        StatusPacket packet = videoStatus().poke(c.pokes);
        EXPECT_EQ(k60t.decodeParameter(c.id, packet.data(), 0), c.expected) << parameterName(c.id);
        EXPECT_EQ(k60w.decodeParameter(c.id, packet.data(), 0), c.expected) << parameterName(c.id) << " (K60W)";
    }
}

// The models share every flag except CAM_STATUS, which only the K60W supports, giving 80 and 81
// supported ids.
TEST(VideoReceiverModel, FlagTablesDifferOnlyInTheCamStatus)
{
    K60T k60t(videoStatus(0x80).data());
    K60W k60w(videoStatus(0x82).data());
    int supportedT = 0;
    int supportedW = 0;
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        supportedT += k60t.isParameterSupported(id) ? 1 : 0;
        supportedW += k60w.isParameterSupported(id) ? 1 : 0;
        if (id != CAM_STATUS) {
            EXPECT_EQ(k60t.isParameterSupported(id), k60w.isParameterSupported(id)) << parameterName(id);
        }
    }
    EXPECT_EQ(supportedT, 80);
    EXPECT_EQ(supportedW, 81);
    EXPECT_FALSE(k60t.isParameterSupported(CAM_STATUS));
    EXPECT_TRUE(k60w.isParameterSupported(CAM_STATUS));
    for (int id : {VPROGRAM_NUMBER, PROGRAM_GUIDE_PROGRAM_NAME, FACTORY_RESET, STREAM_DESTINATION_IP})
        EXPECT_TRUE(k60t.isParameterSupported(id)) << parameterName(id);
    for (int id : {PID, SIZE_PID_LIST, MPE, PID_COUNT, CAM_STATUS, CA_PROGRAM_STATUS, PID_DESTINATION_IP,
                   IP_REMAP_ENABLE})
        EXPECT_FALSE(k60t.isParameterSupported(id)) << parameterName(id);
    // PASSWORD is written, never read; PROGRAM_NAME read, never written.
    EXPECT_TRUE(k60t.isWritable(PASSWORD));
    EXPECT_FALSE(k60t.isReadable(PASSWORD));
    // Staging follows the write flag, not the read flag: the unreadable PASSWORD is accepted and
    // the readable PROGRAM_NAME is refused.
    EXPECT_TRUE(k60t.setPendingValue(PASSWORD, "x"));
    EXPECT_TRUE(k60t.isReadable(PROGRAM_NAME));
    EXPECT_FALSE(k60t.setPendingValue(PROGRAM_NAME, "x"));
}

TEST(VideoReceiverModel, CommandPortsAreTheFamilys)
{
    K60T receiver(videoStatus().data());
    // Indexes 0 to 17 have ports; index 18 and negatives answer 0.
    EXPECT_EQ(receiver.commandPortCount(), 18);
    const std::pair<int, uint16_t> ports[] = {{0, 6482}, {8, 8209},  {11, 39317}, {12, 39318}, {15, 39314},
                                              {16, 39315}, {17, 39065}, {18, 0},    {-1, 0}};
    for (const auto& port : ports)
        EXPECT_EQ(receiver.commandPort(port.first), port.second) << port.first;
}

TEST(VideoReceiverModel, IdentityComesFromTheModelsOwnReplyOnly)
{
    StatusPacket reply = videoStatus(0x82);
    // The bytes come back as FPGA version 7 and revision 2 (from 4-5), DSP 5 and 10 (from 33), and
    // the CAM revision "3" that decodeIdentityValue reads from 58-59.
    reply.set(4, {7, 2}).set(33, {0x5A}).set(58, {4, 0x3F});
    // The factory picks the class from the model byte: 0x82 builds a K60W and 0x80 a K60T.
    std::unique_ptr<Receiver> k60w(ReceiverFactory().createReceiver(reply.data(), "127.0.0.2", 0));
    ASSERT_NE(dynamic_cast<K60W*>(k60w.get()), nullptr);
    // DEVICE_TYPE holds the number, and valueText turns 25 into the model name.
    EXPECT_EQ(k60w->getValue(DEVICE_TYPE, 0)->text, "25");
    EXPECT_EQ(k60w->valueText(DEVICE_TYPE, 25), "K60W");
    EXPECT_EQ(k60w->getValue(RECEIVER_MAC, 0)->text, "0a-1b-c2-00-00-ff");
    EXPECT_EQ(k60w->getValue(DSP_VERSION, 0)->text, "5");
    EXPECT_EQ(k60w->getValue(DSP_REVISION, 0)->text, "10");
    EXPECT_EQ(k60w->getValue(FPGA_VERSION, 0)->text, "7");
    EXPECT_EQ(k60w->getValue(FPGA_REVISION, 0)->text, "2");
    // These sizes, 12, 300 and 16, are the bounds the list tests hit: program 12, guide entry 300
    // and audio index 16 lie outside.
    EXPECT_EQ(k60w->getValue(SIZE_VPROGRAM_LIST, 0)->text, "12");
    EXPECT_EQ(k60w->getValue(SIZE_PROGRAM_GUIDE, 0)->text, "300");
    EXPECT_EQ(k60w->getValue(SIZE_AUDIO_PID_LIST, 0)->text, "16");
    EXPECT_FALSE(k60w->getValue(CODE_DOWNLOAD, 0)->valid);
    EXPECT_EQ(k60w->decodeIdentityValue(CAM_REVISION, reply.data()), "3");
    // This field is not decoded for this model, so the text is empty.
    EXPECT_EQ(k60w->decodeIdentityValue(RF_FIRMWARE_VERSION, reply.data()), "");
    // The address comes from the caller, not from the reply.
    EXPECT_EQ(k60w->getValue(RECEIVER_IP, 0)->text, "127.0.0.2");
    EXPECT_TRUE(k60w->isPollingForStatus());

    std::unique_ptr<Receiver> k60t(ReceiverFactory().createReceiver(videoStatus(0x80).data(), "127.0.0.3", 0));
    ASSERT_NE(dynamic_cast<K60T*>(k60t.get()), nullptr);
    EXPECT_EQ(k60t->getValue(DEVICE_TYPE, 0)->text, "24");

    // A K60W made from a K60T's reply learns nothing from it.
    K60W mismatched(videoStatus(0x80).data());
    EXPECT_FALSE(mismatched.getValue(DEVICE_TYPE, 0)->valid);
    EXPECT_FALSE(mismatched.getValue(RECEIVER_MAC, 0)->valid);
    // initFromStatusReply refuses the other model's reply in both directions.
    EXPECT_FALSE(mismatched.initFromStatusReply(videoStatus(0x80).data()));
    EXPECT_FALSE(k60t->initFromStatusReply(videoStatus(0x82).data()));
}

TEST(VideoReceiverModel, OwnStatusPacketsComeFromItsAddressWithItsModelAndMac)
{
    std::unique_ptr<Receiver> k60t(ReceiverFactory().createReceiver(videoStatus(0x80).data(), "127.0.0.2", 6516));
    EXPECT_TRUE(k60t->isOwnStatusPacket("127.0.0.2", videoStatus(0x80).data()));
    EXPECT_FALSE(k60t->isOwnStatusPacket("127.0.0.2", videoStatus(0x82).data()));
    // A packet counts as the receiver's own only when address, model byte and the reply's own
    // bytes all match; changing byte 39 alone is enough to reject it.
    EXPECT_FALSE(k60t->isOwnStatusPacket("127.0.0.2", videoStatus(0x80).set(39, {0xFE}).data()));
    EXPECT_FALSE(k60t->isOwnStatusPacket("127.0.0.3", videoStatus(0x80).data()));
    // A staged new address is the receiver's too.
    ASSERT_TRUE(k60t->setPendingValue(RECEIVER_IP, "127.0.0.4"));
    EXPECT_TRUE(k60t->isOwnStatusPacket("127.0.0.4", videoStatus(0x80).data()));
    EXPECT_FALSE(k60t->isOwnStatusPacket("127.0.0.5", videoStatus(0x80).data()));
}

TEST(VideoReceiverLists, StageReadAndDiscardEntries)
{
    K60T receiver(videoStatus().data());
    // Nothing read yet: the pending entry falls back to the current one.
    EXPECT_EQ(receiver.getListValue(VPROGRAM_NUMBER, 3, 1), receiver.getListValue(VPROGRAM_NUMBER, 3, 0));
    // Staging writes only the pending copy (last argument 1); the current copy stays invalid until
    // read from the receiver.
    ASSERT_TRUE(receiver.setListValue(VPROGRAM_NUMBER, 3, "5"));
    EXPECT_EQ(receiver.getListValue(VPROGRAM_NUMBER, 3, 1)->text, "5");
    EXPECT_FALSE(receiver.getListValue(VPROGRAM_NUMBER, 3, 0)->valid);
    EXPECT_TRUE(receiver.isPendingChanged(VPROGRAM_NUMBER));

    // Names come from the receiver: current at once, no mark.
    ASSERT_TRUE(receiver.setListValue(PROGRAM_NAME, 0, "Sat - News"));
    EXPECT_EQ(receiver.getListValue(PROGRAM_NAME, 0, 0)->text, "Sat - News");
    EXPECT_FALSE(receiver.isPendingChanged(PROGRAM_NAME));

    // PID_DESTINATION_IP takes entries 0 to 15 and VPROGRAM_DESTINATION_PORT 0 to 11; PMT_PID and
    // PID are refused even at entry 0.
    EXPECT_TRUE(receiver.setListValue(PID_DESTINATION_IP, 15, "10.0.0.1"));
    EXPECT_FALSE(receiver.setListValue(PID_DESTINATION_IP, 16, "10.0.0.1"));
    EXPECT_FALSE(receiver.setListValue(VPROGRAM_DESTINATION_PORT, 12, "1"));
    EXPECT_FALSE(receiver.setListValue(VPROGRAM_DESTINATION_PORT, -1, "1"));
    EXPECT_FALSE(receiver.setListValue(PMT_PID, 0, "100"));
    EXPECT_FALSE(receiver.setListValue(PID, 0, "100"));

    // Out of range or not a list of this model: the empty value.
    for (const auto& probe : std::vector<std::pair<int, int>>{
             {PMT_PID, 12}, {PID_DESTINATION_IP, 16}, {PROGRAM_GUIDE_PROGRAM_NUMBER, 300}, {PID, 0}, {AUDIO_PID, 0}})
        EXPECT_EQ(receiver.getListValue(probe.first, probe.second, 0)->text, "") << parameterName(probe.first);
    // A guide entry inside the 300 but never read is invalid rather than missing.
    EXPECT_FALSE(receiver.getListValue(PROGRAM_GUIDE_PROGRAM_NAME, 5, 0)->valid);
    // Lookups return pointers, so equality means one stored object: DATA_PID and VIDEO_PID resolve
    // to the same object at entry 4.
    EXPECT_EQ(receiver.getListValue(DATA_PID, 4, 0), receiver.getListValue(VIDEO_PID, 4, 0));
    // Audio index 15 of program 11 is a slot of its own, unlike program 12; audio index 16 gives
    // the same object as PCR_PID's lookup.
    EXPECT_NE(receiver.getAudioValue(AUDIO_PID, 11, 15), receiver.getAudioValue(AUDIO_PID, 12, 0));
    EXPECT_EQ(receiver.getAudioValue(AUDIO_TYPE, 0, 16), receiver.getAudioValue(PCR_PID, 0, 0));

    receiver.clearPendingLists();
    EXPECT_EQ(receiver.getListValue(VPROGRAM_DESTINATION_IP, 11, 1)->text, "0.0.0.0");
    EXPECT_EQ(receiver.getListValue(VPROGRAM_DESTINATION_PORT, 0, 1)->text, "0");
    EXPECT_TRUE(receiver.isPendingChanged(VPROGRAM_NUMBER));

    // Never read: after the discard every pending entry is gone again.
    receiver.discardPendingListChanges();
    EXPECT_EQ(receiver.getListValue(VPROGRAM_DESTINATION_IP, 11, 1), receiver.getListValue(VPROGRAM_DESTINATION_IP, 11, 0));
    EXPECT_EQ(receiver.getListValue(PID_DESTINATION_IP, 15, 1), receiver.getListValue(PID_DESTINATION_IP, 15, 0));
}

TEST(VideoReceiverLists, CommitOfAnotherGroupIdIsRefused)
{
    K60T receiver(videoStatus().data());
    // With nothing marked, commit(0) has nothing to send and succeeds; another group id, 143 here,
    // is refused.
    EXPECT_TRUE(receiver.commit(0)); // nothing marked, nothing to send
    EXPECT_FALSE(receiver.commit(143));
}

TEST(VideoReceiverLists, ForwardingTableNeverReadIsNotWritten)
{
    // Not connected: any send would fail anyway, so the refusal must come
    // before it, with the marks kept for a later try.
    K60T receiver(videoStatus().data());
    ASSERT_TRUE(receiver.setListValue(VPROGRAM_NUMBER, 0, "101"));
    // The mark stays, so the staged entry can still go out once the table has been read.
    EXPECT_FALSE(receiver.commitVideoForwarding());
    EXPECT_TRUE(receiver.isPendingChanged(VPROGRAM_NUMBER));
}

// --- the service list ---

// A reply carrying `section` with the section count `count`.
std::vector<uint8_t> serviceReply(const std::vector<uint8_t>& section, uint16_t count, size_t sectionLength)
{
    // The 14-byte header carries the section length in bytes 8-9 and the section count in 12-13,
    // both big-endian; every other byte stays zero.
    std::vector<uint8_t> reply(14, 0);
    reply[8] = static_cast<uint8_t>(sectionLength >> 8);
    reply[9] = static_cast<uint8_t>(sectionLength);
    reply[12] = static_cast<uint8_t>(count >> 8);
    reply[13] = static_cast<uint8_t>(count);
    reply.insert(reply.end(), section.begin(), section.end());
    return reply;
}

// One service entry with a service descriptor.
std::vector<uint8_t> service(uint16_t id, bool scrambled, const std::string& provider, const std::string& name)
{
    // Descriptor body length is 3 plus both names: the byte 0x01, then each name after its own
    // length byte.
    std::vector<uint8_t> descriptor = {0x48, static_cast<uint8_t>(3 + provider.size() + name.size()), 0x01,
                                       static_cast<uint8_t>(provider.size())};
    descriptor.insert(descriptor.end(), provider.begin(), provider.end());
    descriptor.push_back(static_cast<uint8_t>(name.size()));
    descriptor.insert(descriptor.end(), name.begin(), name.end());
    // The entry holds the 16-bit service id and 0xFC. The next byte carries bit 7, bit 4 for
    // scrambled and the high bits of the descriptor-loop length, and a last byte holds the low
    // bits.
    std::vector<uint8_t> entry = {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id), 0xFC,
                                  static_cast<uint8_t>(0x80 | (scrambled ? 0x10 : 0) | (descriptor.size() >> 8)),
                                  static_cast<uint8_t>(descriptor.size())};
    entry.insert(entry.end(), descriptor.begin(), descriptor.end());
    return entry;
}

// An SDT section: 11 header bytes, the services, 4 CRC bytes. Answers the
// section with its full length (header included) in `length`.
std::vector<uint8_t> section(const std::vector<std::vector<uint8_t>>& services, size_t* length)
{
    std::vector<uint8_t> bytes = {0x42, 0xF0, 0x00, 0x04, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x55, 0xFF};
    for (const auto& s : services)
        bytes.insert(bytes.end(), s.begin(), s.end());
    bytes.insert(bytes.end(), 4, 0);
    *length = bytes.size();
    // Byte 2 receives the section length minus its first three bytes.
    bytes[2] = static_cast<uint8_t>(bytes.size() - 3);
    return bytes;
}

TEST(ServiceListReply, ReadsNamesFlagsAndEmptyLoops)
{
    std::vector<uint8_t> emptyLoop = {0x9C, 0x40, 0xFC, 0x90, 0x00}; // 40000, scrambled, no descriptors
    size_t length = 0;
    // Service 103's provider begins with control byte 5, and its name mixes bytes 5, 7 and 0xC3
    // into "Sp" and "ort".
    const std::vector<uint8_t> bytes = section(
        {service(101, true, "Sat", "News"), service(103, false, "\x05Sat", std::string("\x05Sp\x07ort\xC3", 8)),
         emptyLoop},
        &length);
    const std::vector<uint8_t> reply = serviceReply(bytes, 3, length);
    const ServiceListReply list = readServiceListReply(reply.data(), reply.size());
    EXPECT_EQ(list.sectionCount, 3);
    ASSERT_EQ(list.services.size(), 3u);
    EXPECT_EQ(list.services[0].serviceId, 101);
    // A scrambled service gets " (CA)" after "provider - name".
    EXPECT_EQ(list.services[0].text, "Sat - News (CA)");
    // A provider keeps its control byte; the service name drops it and
    // everything above 7 bits.
    EXPECT_EQ(list.services[1].text, "\x05Sat - Sport");
    EXPECT_EQ(list.services[2].serviceId, 40000);
    // An entry with no descriptors still appears, with empty names and its scrambled mark.
    EXPECT_EQ(list.services[2].text, " -  (CA)");
}

TEST(ServiceListReply, SectionsWithoutServicesAddNothing)
{
    size_t length = 0;
    const std::vector<uint8_t> empty = section({}, &length);
    // An empty section is 15 bytes: 11 of header and 4 of CRC.
    ASSERT_EQ(length, 15u);
    EXPECT_TRUE(readServiceListReply(serviceReply(empty, 1, 15).data(), 14 + 15).services.empty());
    const std::vector<uint8_t> none = serviceReply({}, 1, 0);
    EXPECT_TRUE(readServiceListReply(none.data(), none.size()).services.empty());
    // A section length below its own header and CRC.
    EXPECT_TRUE(readServiceListReply(serviceReply(empty, 1, 7).data(), 14 + 15).services.empty());
}

TEST(ServiceListReply, LengthsFromTheBroadcastStayWithinTheReceivedBytes)
{
    size_t length = 0;
    std::vector<uint8_t> bytes = section({service(101, false, "Sat", "News"), service(102, false, "Sat", "Film")}, &length);
    // The section claims far more than arrived: the services that arrived
    // whole are read, nothing beyond the datagram.
    std::vector<uint8_t> reply = serviceReply(bytes, 1, 4000);
    // Seven bytes are cut: the four CRC bytes and the last three of "Film".
    reply.resize(reply.size() - 4 - 3); // the CRC and the end of the last name missing
    const ServiceListReply cut = readServiceListReply(reply.data(), reply.size());
    ASSERT_EQ(cut.services.size(), 1u);
    EXPECT_EQ(cut.services[0].text, "Sat - News");

    // A descriptor loop longer than the section ends the walk.
    std::vector<uint8_t> overlong = service(105, false, "Sat", "News");
    // These two bytes set the loop length to 0xFFF, far past the end of the section.
    overlong[3] = 0x8F;
    overlong[4] = 0xFF;
    bytes = section({service(104, false, "A", "B"), overlong}, &length);
    reply = serviceReply(bytes, 1, length);
    const ServiceListReply stopped = readServiceListReply(reply.data(), reply.size());
    ASSERT_EQ(stopped.services.size(), 1u);
    EXPECT_EQ(stopped.services[0].serviceId, 104);

    // A descriptor whose name lengths run past its own length.
    std::vector<uint8_t> lying = service(106, false, "Sat", "News");
    // Byte 8 follows the five entry bytes and the tag, length and 0x01 bytes; 200 runs past the
    // descriptor.
    lying[5 + 3] = 200; // provider length
    bytes = section({lying}, &length);
    reply = serviceReply(bytes, 1, length);
    const ServiceListReply bounded = readServiceListReply(reply.data(), reply.size());
    ASSERT_EQ(bounded.services.size(), 1u);
    // The provider stops at the descriptor's end, taking "Sat", the name-length byte 4 and "News",
    // so the name is left empty.
    EXPECT_EQ(bounded.services[0].text, "Sat\x04News - ");

    // A first descriptor that is not a service descriptor ends the section.
    std::vector<uint8_t> other = service(107, false, "Sat", "News");
    // Byte 5 is the first byte of the descriptor; any other value there ends the section, so
    // service 108 after it is not read either.
    other[5] = 0x49;
    bytes = section({other, service(108, false, "A", "B")}, &length);
    reply = serviceReply(bytes, 1, length);
    EXPECT_TRUE(readServiceListReply(reply.data(), reply.size()).services.empty());

    // Less than the reply's own header.
    EXPECT_TRUE(readServiceListReply(reply.data(), 9).services.empty());
}

TEST(ServiceListReply, NamesKeepAtMost127Characters)
{
    size_t length = 0;
    const std::vector<uint8_t> bytes =
        section({service(109, false, std::string(150, 'p'), "x"), service(110, false, "", std::string(200, 'n'))},
                &length);
    const std::vector<uint8_t> reply = serviceReply(bytes, 1, length);
    const ServiceListReply list = readServiceListReply(reply.data(), reply.size());
    ASSERT_EQ(list.services.size(), 2u);
    // Provider (150 characters) and name (200 characters) are both cut to 127.
    EXPECT_EQ(list.services[0].text, std::string(127, 'p') + " - x");
    EXPECT_EQ(list.services[1].text, " - " + std::string(127, 'n'));
}

} // namespace
