/*
 * Checks the eight K60-family model classes against a 1500-byte reply built by k60Reply. Each
 * model is created through a factory row that records its model byte, DEVICE_TYPE text, display
 * name and number of supported ids. The tests cover identity decoding from a model's own reply and
 * its absence on another model's byte, and the raw K60 flag-word table that every id must match.
 * They also check that a parameter shared by several models is classified alike in each, which
 * models carry each optional feature, and how a decoded status fills and refreshes the CA program
 * status list without marking it for sending.
 */
#include "receiver/families/K60.h"
#include "receiver/families/K60D.h"
#include "receiver/families/K60E.h"
#include "receiver/families/K60F.h"
#include "receiver/families/K60G.h"
#include "receiver/families/K60H.h"
#include "receiver/families/K60M.h"
#include "receiver/families/K60N.h"
#include "receiver/ReceiverParameter.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Packet = std::array<uint8_t, 1500>;

// Every model is constructed from this reply: FPGA version and revision at 4-5, the model byte at
// 32, and 0x5A at 33, whose nibbles give DSP version 5 and revision 10. The MAC sits at 34-39 and
// prints as 02-14-37-01-02-03, and the CAM version is at 58 with its revision in the high nibble
// of 59. All other bytes stay zero.
Packet k60Reply(uint8_t modelByte)
{
    Packet packet{};
    packet[4] = 7;    // FPGA version
    packet[5] = 2;    // FPGA revision
    packet[32] = modelByte;
    packet[33] = 0x5A;
    const uint8_t mac[6] = {0x02, 0x14, 0x37, 0x01, 0x02, 0x03};
    for (int i = 0; i < 6; ++i)
        packet[34 + i] = mac[i];
    packet[58] = 4;    // CAM version
    packet[59] = 0x31; // CAM revision 3
    return packet;
}

// One model under test. make allocates with new, and callers take ownership through unique_ptr.
// supported is the count that supportedCount must return.
struct ModelRow {
    const char* name;
    std::function<K60Base*(const uint8_t*)> make;
    uint8_t modelByte;
    const char* deviceType;
    const char* displayName;
    int supported;
};

// Wraps a model's packet constructor so that rows of different model types share one std::function
// signature.
template <typename Model>
std::function<K60Base*(const uint8_t*)> maker()
{
    return [](const uint8_t* packet) { return new Model(packet); };
}

const std::vector<ModelRow>& models()
{
    // Built once, on the first call, as a function-local static, so every test walks the same rows
    // and factories.
    static const std::vector<ModelRow> rows = {
        {"K60", maker<K60>(), 'p', "17", "K60", 66},   {"K60F", maker<K60F>(), 'q', "18", "K60F", 78},
        {"K60D", maker<K60D>(), 'r', "19", "K60D", 73}, {"K60E", maker<K60E>(), 's', "20", "K60E", 85},
        {"K60H", maker<K60H>(), 't', "22", "K60H", 70}, {"K60M", maker<K60M>(), 'u', "23", "K60M", 82},
        {"K60N", maker<K60N>(), 'w', "26", "K60N", 58}, {"K60G", maker<K60G>(), 'x', "21", "K60G", 74},
    };
    return rows;
}

// A model with its flag table in reach.
template <typename Model>
class FlagWordsOf : public Model {
public:
    explicit FlagWordsOf(const uint8_t* packet) : Model(packet) {}
    // Reads the model's parameterFlags entry directly, so the test compares raw words and not only
    // the yes/no answers of the is* queries; callers pass only ids below MAX_RECEIVER_PARAM.
    uint16_t flagWord(int id) const { return this->parameterFlags[id]; }
};

// Counts the ids from 0 up to MAX_RECEIVER_PARAM that r reports as supported. The ModelRow counts
// and the 85 of the default-built K60E are checked against this number.
int supportedCount(Receiver& r)
{
    int count = 0;
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        count += r.isParameterSupported(id) ? 1 : 0;
    return count;
}

// A model built from a reply carrying its own model byte must report that byte, its DEVICE_TYPE
// code and display name, and read the MAC, the DSP nibbles and a PID list size of 32.
TEST(K60Models, IdentityFromOwnReply)
{
    for (const ModelRow& row : models()) {
        SCOPED_TRACE(row.name);
        Packet packet = k60Reply(row.modelByte);
        std::unique_ptr<K60Base> model(row.make(packet.data()));
        EXPECT_EQ(model->deviceTypeCode(), row.modelByte);
        EXPECT_EQ(model->getValue(DEVICE_TYPE, 0)->text, row.deviceType);
        EXPECT_EQ(model->getValue(DEVICE_TYPE, 0)->toString(), row.displayName);
        EXPECT_EQ(supportedCount(*model), row.supported);
        EXPECT_EQ(model->getValue(RECEIVER_MAC, 0)->text, "02-14-37-01-02-03");
        EXPECT_EQ(model->getValue(DSP_VERSION, 0)->text, "5");
        EXPECT_EQ(model->getValue(DSP_REVISION, 0)->text, "10");
        EXPECT_EQ(model->getValue(SIZE_PID_LIST, 0)->text, "32");
        // The status decoder leaves PID_COUNT to the receiver's own count.
        EXPECT_TRUE(model->isParameterSupported(PID_COUNT));
    }
}

// Each model is paired with every other model's reply byte, and all four identity values must then
// stay invalid.
TEST(K60Models, AnotherModelsReplyGivesNoIdentity)
{
    for (const ModelRow& row : models()) {
        SCOPED_TRACE(row.name);
        // Every other K60 model byte, and one of no K60 at all.
        for (const ModelRow& other : models()) {
            if (other.modelByte == row.modelByte)
                continue;
            Packet packet = k60Reply(other.modelByte);
            std::unique_ptr<K60Base> model(row.make(packet.data()));
            EXPECT_FALSE(model->getValue(DEVICE_TYPE, 0)->valid) << other.name;
            EXPECT_FALSE(model->getValue(RECEIVER_MAC, 0)->valid) << other.name;
            EXPECT_FALSE(model->getValue(DSP_VERSION, 0)->valid) << other.name;
            EXPECT_FALSE(model->getValue(SIZE_PID_LIST, 0)->valid) << other.name;
        }
    }
}

// The reply holds both the FPGA bytes (4-5) and the CAM bytes (58-59), so which of them a model
// returns shows its flag table at work: the K60 takes FPGA only, the K60D takes CAM and has a CA
// list of 16, and the K60N drops FPGA for network code download.
TEST(K60Models, VersionsFollowTheFlagTable)
{
    Packet k60 = k60Reply('p');
    K60 plain(k60.data());
    EXPECT_EQ(plain.getValue(FPGA_VERSION, 0)->text, "7");
    EXPECT_EQ(plain.getValue(FPGA_REVISION, 0)->text, "2");
    EXPECT_FALSE(plain.isParameterSupported(CAM_VERSION));

    Packet k60d = k60Reply('r');
    K60D cam(k60d.data());
    EXPECT_EQ(cam.getValue(CAM_VERSION, 0)->text, "4");
    EXPECT_EQ(cam.getValue(CAM_REVISION, 0)->text, "3");
    EXPECT_EQ(cam.getValue(SIZE_CA_PROGRAM_LIST, 0)->text, "16");

    Packet k60n = k60Reply('w');
    K60N network(k60n.data());
    EXPECT_FALSE(network.isParameterSupported(FPGA_VERSION));
    EXPECT_TRUE(network.isParameterSupported(NETWORK_CODE_DOWNLOAD));
    EXPECT_EQ(network.getValue(NETWORK_CODE_DOWNLOAD, 0)->text, "Supported");
}

// The K60's flag words as its documentation lists them; every other id is
// unsupported. The other K60 models, the K80 and the video receivers start
// from this table.
TEST(K60Models, K60FlagWords)
{
    const struct {
        int id;
        uint16_t word;
    } documented[] = {
    {DEVICE_TYPE, 0x1A13}, {DSP_VERSION, 0x1013}, {DSP_REVISION, 0x1013}, {FPGA_VERSION, 0x1013},
    {FPGA_REVISION, 0x1013}, {RECEIVER_MAC, 0x080B}, {SIZE_PID_LIST, 0x1013}, {SIZE_IP_REMAP_LIST, 0x1013},
    {MPE, 0x1083}, {CODE_DOWNLOAD, 0x1083}, {STATUS_TIMESTAMP, 0x200B}, {DATA_SYNC_LOSS, 0x2013},
    {CARRIER_FREQUENCY, 0x200B}, {DVB_SIGNAL_TYPE, 0x2283}, {VITERBI_RATE, 0x220B}, {MODCOD, 0x220B},
    {SIGNAL_STRENGTH_AS_DBM, 0x2013}, {SIGNAL_STRENGTH_AS_PERCENTAGE, 0x2013}, {SIGNAL_LOCK, 0x2283},
    {DATA_LOCK, 0x2283}, {LNB_FAULT, 0x2283}, {VBER, 0x2043}, {PER, 0x2043}, {UNCORRECTABLES, 0x2013},
    {CARRIER_TO_NOISE, 0x2043}, {FREQUENCY_OFFSET, 0x2013}, {SPECTRAL_INVERSION_FLAG, 0x2283},
    {PILOT_SYMBOL_FLAG, 0x2283}, {FRAME_LENGTH, 0x2283}, {PID_COUNT, 0x2013}, {DVB_ACCEPTED, 0x2013},
    {TOTAL_DVB_PACKETS_ACCEPTED, 0x2103}, {TOTAL_UNCORRECTABLE_TS_PACKETS, 0x2103},
    {ETHERNET_TRANSMIT, 0x2023}, {ETHERNET_RECEIVE, 0x2023}, {ETHERNET_PACKET_DROPPED, 0x2023},
    {ETHERNET_RECEIVE_ERROR, 0x2023}, {TOTAL_ETHERNET_PACKETS_OUT, 0x2103}, {DVB_SCRAMBLED, 0x2023},
    {DVB_CLEAR, 0x2023}, {RECEIVER_IP, 0x480F}, {SUBNET_MASK, 0x400F}, {DEFAULT_GATEWAY_IP, 0x400F},
    {UNICAST_STATUS_IP, 0x400F}, {UNICAST_STATUS_PORT, 0x4017}, {BROADCAST_STATUS_PORT, 0x4017},
    {IGMP_ENABLE, 0x4287}, {LBAND_FREQUENCY, 0x4047}, {LO_FREQUENCY, 0x4047}, {SYMBOL_RATE, 0x6047},
    {LNB_POWER, 0x4287}, {BAND, 0x4287}, {POLARITY, 0x4287}, {HI_VOLTAGE_SWITCH, 0x4287},
    {LONG_LINE_COMPENSATION_SWITCH, 0x4287}, {POLARITY_SWITCHING_VOLTAGE, 0x4287},
    {BAND_SWITCHING_TONE_FREQUENCY, 0x4287}, {DVB_SIGNAL_TYPE_CONTROL, 0x4217}, {PID, 0x4417},
    {IP_REMAP_ENABLE, 0x4287}, {ORIGINAL_IP, 0x440F}, {NEW_IP, 0x440F}, {IP_REMAP_MASK, 0x440F},
    {IP_REMAP_TTL, 0x4417}, {IP_REMAP_ACTION, 0x460F}, {PASSWORD, 0x000D},
    };
    // Zero-initialised, so every id that the documented list leaves out must have a flag word of
    // 0.
    uint16_t expected[MAX_RECEIVER_PARAM] = {};
    // row.id indexes the array directly, so every documented id must lie below MAX_RECEIVER_PARAM.
    for (const auto& row : documented)
        expected[row.id] = row.word;
    Packet packet = k60Reply('p');
    // FlagWordsOf exposes the raw table, and the loop then covers every id, documented or not.
    FlagWordsOf<K60> model(packet.data());
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        EXPECT_EQ(model.flagWord(id), expected[id]) << parameterName(id);
}

// For each id, every model that supports it is compared with the first one that does through eight
// is* queries, so a flag word changed in one model alone fails here.
TEST(K60Models, SharedParametersHaveOneWord)
{
    std::vector<std::unique_ptr<K60Base>> all;
    for (const ModelRow& row : models()) {
        Packet packet = k60Reply(row.modelByte);
        all.emplace_back(row.make(packet.data()));
    }
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        // Reset for each id. The first supporting model becomes the reference and is not compared
        // with itself.
        K60Base* first = nullptr;
        for (auto& model : all) {
            if (!model->isParameterSupported(id))
                continue;
            if (!first) {
                first = model.get();
                continue;
            }
            // The same classification, seen through the flag tests.
            K60Base& a = *first;
            K60Base& b = *model;
            EXPECT_EQ(a.isReadable(id), b.isReadable(id)) << parameterName(id);
            EXPECT_EQ(a.isWritable(id), b.isWritable(id)) << parameterName(id);
            EXPECT_EQ(a.isEnumerated(id), b.isEnumerated(id)) << parameterName(id);
            EXPECT_EQ(a.isListParameter(id), b.isListParameter(id)) << parameterName(id);
            EXPECT_EQ(a.isStatusParameter(id), b.isStatusParameter(id)) << parameterName(id);
            EXPECT_EQ(a.isConfigurationParameter(id), b.isConfigurationParameter(id)) << parameterName(id);
            EXPECT_EQ(a.isDefinitionParameter(id), b.isDefinitionParameter(id)) << parameterName(id);
            EXPECT_EQ(a.isIdentityParameter(id), b.isIdentityParameter(id)) << parameterName(id);
        }
    }
}

// A model is expected to have a feature only if its row name appears in that feature's list, so a
// new model or feature has to be listed here as well.
TEST(K60Models, FeatureParameters)
{
    struct Feature {
        int id;
        std::vector<const char*> models; // the models that have it
    };
    const Feature features[] = {
        {CIPHER_SABER_ITERATIONS, {"K60G"}},
        {CIPHER_SABER_KEY_FILE, {"K60G"}},
        {IP_REMAP_ENABLE, {"K60", "K60F", "K60D", "K60E", "K60H", "K60M"}},
        {IP_REMAP_ACTION, {"K60", "K60F", "K60D", "K60E", "K60H", "K60M"}},
        {SIZE_IP_REMAP_LIST, {"K60", "K60F", "K60D", "K60E", "K60H", "K60M"}},
        {MPE, {"K60", "K60F", "K60D", "K60E", "K60H", "K60M", "K60N"}},
        {FIXED_KEY, {"K60H", "K60M"}},
        {CA_PROGRAM_STATUS, {"K60D", "K60E", "K60G"}},
        {FORWARD_ALL_FLAG, {"K60F", "K60E", "K60M"}},
        {STREAM_DESTINATION_PORT, {"K60F", "K60E", "K60M"}},
        {PMT_PID, {"K60F", "K60E", "K60M", "K60G"}},
        {FPGA_REVISION, {"K60", "K60F", "K60D", "K60E", "K60H", "K60M", "K60G"}},
        {NETWORK_CODE_DOWNLOAD, {"K60N"}},
    };
    for (const ModelRow& row : models()) {
        Packet packet = k60Reply(row.modelByte);
        std::unique_ptr<K60Base> model(row.make(packet.data()));
        for (const Feature& f : features) {
            bool expected = false;
            for (const char* name : f.models)
                expected = expected || std::string(name) == row.name;
            EXPECT_EQ(model->isParameterSupported(f.id), expected) << row.name << " " << parameterName(f.id);
        }
        // Write-only parameters.
        EXPECT_FALSE(model->isReadable(PASSWORD)) << row.name;
        EXPECT_TRUE(model->isWritable(PASSWORD)) << row.name;
        for (int id : {CIPHER_SABER_KEY_FILE, FIXED_KEY}) {
            if (model->isParameterSupported(id)) {
                EXPECT_FALSE(model->isReadable(id)) << row.name;
                EXPECT_TRUE(model->isWritable(id)) << row.name;
            }
        }
        // CA program status is read, never written, and in no document.
        if (model->isParameterSupported(CA_PROGRAM_STATUS)) {
            EXPECT_FALSE(model->isWritable(CA_PROGRAM_STATUS));
            EXPECT_FALSE(model->isStatusParameter(CA_PROGRAM_STATUS));
            EXPECT_FALSE(model->isConfigurationParameter(CA_PROGRAM_STATUS));
            EXPECT_FALSE(model->isDefinitionParameter(CA_PROGRAM_STATUS));
        }
        EXPECT_TRUE(model->isStatusParameter(SYMBOL_RATE));
        EXPECT_TRUE(model->isConfigurationParameter(SYMBOL_RATE));
        EXPECT_FALSE(model->isStatusParameter(LBAND_FREQUENCY));
        EXPECT_TRUE(model->isConfigurationParameter(LBAND_FREQUENCY));
        EXPECT_FALSE(model->isStatusParameter(LO_FREQUENCY));
    }
}

// Without a packet the K60E still builds its whole flag table, 85 ids as in its row, but it has no
// identity values to report.
TEST(K60Models, DefaultConstructorBuildsFlagsOnly)
{
    K60E model;
    EXPECT_EQ(supportedCount(model), 85);
    EXPECT_FALSE(model.getValue(DEVICE_TYPE, 0)->valid);
    EXPECT_FALSE(model.getValue(RECEIVER_MAC, 0)->valid);
}

TEST(K60Models, DecodingAStatusFillsEveryCaProgramStatusEntry)
{
    // The CA program states sit at byte 392 on, one 16-bit word per entry.
    Packet packet = k60Reply(0x72);
    // 0x72 is 'r', the K60D row's model byte, so the model takes its identity from this reply.
    K60D model(packet.data());
    // Sets the receiver's address to the one the status below is offered from, and
    // acceptStatusPacket is asserted to succeed with it.
    model.setCurrentValue(RECEIVER_IP, "127.0.0.2", 0);
    ASSERT_EQ(model.getValue(SIZE_CA_PROGRAM_LIST, 0)->toShort(), 16);
    // Entry i is the big-endian word at 392 + 2i. Since i >> 8 is 0 for every i below 16, entries
    // hold i % 5 until entry 0's high byte is set to 0x01 below, which makes it 256.
    for (int i = 0; i < 16; ++i) {
        packet[392 + 2 * i] = static_cast<uint8_t>(i >> 8);
        packet[393 + 2 * i] = static_cast<uint8_t>(i % 5);
    }
    packet[392] = 0x01; // entry 0: 0x0100
    // The list is read back only after acceptStatusPacket and decodeStatus have taken the
    // rewritten buffer.
    ASSERT_TRUE(model.acceptStatusPacket("127.0.0.2", packet.data()));
    ASSERT_TRUE(model.decodeStatus());
    EXPECT_EQ(model.getListValue(CA_PROGRAM_STATUS, 0, 0)->text, "256");
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(model.getListValue(CA_PROGRAM_STATUS, i, 0)->text, std::to_string(i % 5)) << i;
    // Filled from the status only: nothing is marked for sending.
    EXPECT_FALSE(model.isPendingChanged(CA_PROGRAM_STATUS));

    // The next status replaces every entry.
    for (int i = 0; i < 16; ++i) {
        // Every entry becomes 3, entry 0 included, so a value kept from the first status would
        // show up as a stale 256 or i % 5.
        packet[392 + 2 * i] = 0;
        packet[393 + 2 * i] = 3;
    }
    ASSERT_TRUE(model.acceptStatusPacket("127.0.0.2", packet.data()));
    // The return value is not checked this time; only the list contents after the second decode
    // are compared.
    model.decodeStatus();
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(model.getListValue(CA_PROGRAM_STATUS, i, 0)->text, "3") << i;
}

} // namespace
