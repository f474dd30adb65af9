/*
 * Tests the K40Z family: eight models built on K40ZBase from a reply with a model letter at byte
 * 32, a version byte at 33, a MAC at 34-39 and a module version at 58-59. The ModelRow table gives
 * each model's letter, version, DEVICE_TYPE code, supported count and extra identity values, and
 * the helpers build any model from it by name. The tests cover identity decoding, refusal of
 * another model's reply, which optional parameters each model has, combined models as unions,
 * matching classification of shared parameters, and the shared flag table's integrity.
 */
#include "receiver/families/K40D.h"
#include "receiver/families/K40E.h"
#include "receiver/families/K40H.h"
#include "receiver/families/K40M.h"
#include "receiver/families/K40NZ.h"
#include "receiver/families/K40Z.h"
#include "receiver/families/K40ZB.h"
#include "receiver/families/K40ZFlagTable.h"
#include "receiver/families/K40ZX.h"
#include "receiver/ReceiverParameter.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using Packet = std::array<uint8_t, 1500>;

Packet k40zReply(uint8_t modelByte, uint8_t versionByte)
{
    // A zeroed 1500-byte reply. Unlike the identity-only models, the MAC sits at 34-39 rather than
    // 48-53.
    Packet packet{};
    packet[32] = modelByte;
    packet[33] = versionByte;
    const uint8_t mac[6] = {0x02, 0x14, 0x37, 0x01, 0x02, 0x03};
    for (int i = 0; i < 6; ++i)
        packet[34 + i] = mac[i];
    packet[58] = 0x01; // module version field: 258, or version 1 revision 0
    packet[59] = 0x02;
    return packet;
}

// supported is the exact number of ids that supportedIds finds for the model.
struct ModelRow {
    const char* name;
    std::function<K40ZBase*(const uint8_t*)> make;
    uint8_t modelByte;
    uint8_t versionByte;
    const char* deviceType;
    int supported;
    // Identity values besides DEVICE_TYPE, MAC and the DSP pair.
    std::vector<std::pair<int, const char*>> identity;
};

// Wraps a model's constructor so one table can hold all eight types behind K40ZBase pointers; the
// caller owns the object returned.
template <typename Model>
std::function<K40ZBase*(const uint8_t*)> maker()
{
    return [](const uint8_t* packet) { return new Model(packet); };
}

const std::vector<ModelRow>& models()
{
    // Built once on first call. K40Z and K40NZ share the letter 'i' with their own version bytes,
    // while the other six use 0x48, which splits into DSP version 4 and revision 8.
    static const std::vector<ModelRow> rows = {
        {"K40Z", maker<K40Z>(), 'i', 0x47, "12", 58, {{CODE_DOWNLOAD, "Supported"}}},
        {"K40NZ", maker<K40NZ>(), 'i', 0x57, "10", 59, {{MPE, "Supported"}, {CODE_DOWNLOAD, "Supported"}}},
        {"K40D", maker<K40D>(), 'g', 0x48, "7", 66,
         {{CAM_VERSION, "1"}, {CAM_REVISION, "0"}, {SIZE_CA_PROGRAM_LIST, "16"}, {MPE, "Supported"}}},
        {"K40E", maker<K40E>(), 'f', 0x48, "13", 78,
         {{CAM_VERSION, "1"},
          {CAM_REVISION, "0"},
          {SIZE_CA_PROGRAM_LIST, "16"},
          {SIZE_DESTINATION_LIST, "16"},
          {SIZE_MINI_PAT_LIST, "16"},
          {MPE, "Supported"}}},
        {"K40H", maker<K40H>(), 'k', 0x48, "11", 65,
         {{FPGA_VERSION, "1"}, {FPGA_REVISION, "0"}, {SIZE_FIXED_KEY_LIST, "64"}, {MPE, "Supported"}}},
        {"K40M", maker<K40M>(), 'j', 0x48, "14", 77,
         {{FPGA_VERSION, "1"},
          {FPGA_REVISION, "0"},
          {SIZE_FIXED_KEY_LIST, "64"},
          {SIZE_DESTINATION_LIST, "16"},
          {SIZE_MINI_PAT_LIST, "16"}}},
        {"K40ZX", maker<K40ZX>(), 'l', 0x48, "16", 67,
         {{RF_FIRMWARE_VERSION, "258"}, {SIZE_IP_REMAP_LIST, "16"}, {MPE, "Supported"}}},
        {"K40ZB", maker<K40ZB>(), 'h', 0x48, "15", 71,
         {{SIZE_DESTINATION_LIST, "16"}, {SIZE_MINI_PAT_LIST, "16"}, {MPE, "Supported"}}},
    };
    return rows;
}

// Scans every id from 0 below MAX_RECEIVER_PARAM, so a comparison of sets shows extra ids as well
// as missing ones.
std::set<int> supportedIds(Receiver& r)
{
    std::set<int> ids;
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        if (r.isParameterSupported(id))
            ids.insert(id);
    return ids;
}

// Builds a model from its own reply by row name, or returns null for an unknown name. The reply is
// destroyed on return, so the model is used only after that.
std::unique_ptr<K40ZBase> make(const char* name)
{
    for (const ModelRow& row : models())
        if (std::string(row.name) == name) {
            Packet packet = k40zReply(row.modelByte, row.versionByte);
            return std::unique_ptr<K40ZBase>(row.make(packet.data()));
        }
    return nullptr;
}

TEST(K40ZModels, IdentityFromOwnReply)
{
    for (const ModelRow& row : models()) {
        SCOPED_TRACE(row.name);
        Packet packet = k40zReply(row.modelByte, row.versionByte);
        std::unique_ptr<K40ZBase> model(row.make(packet.data()));
        // deviceTypeCode returns the model letter itself, while DEVICE_TYPE holds a numeric code
        // shown as the model's name.
        EXPECT_EQ(model->deviceTypeCode(), row.modelByte);
        EXPECT_EQ(model->getValue(DEVICE_TYPE, 0)->text, row.deviceType);
        EXPECT_EQ(model->getValue(DEVICE_TYPE, 0)->toString(), row.name);
        EXPECT_EQ(static_cast<int>(supportedIds(*model).size()), row.supported);
        EXPECT_EQ(model->getValue(RECEIVER_MAC, 0)->text, "02-14-37-01-02-03");
        // The version byte splits into nibbles: 0x47 gives 4 and 7, and 0x57 gives 5 and 7.
        EXPECT_EQ(model->getValue(DSP_VERSION, 0)->text, std::to_string(row.versionByte >> 4));
        EXPECT_EQ(model->getValue(DSP_REVISION, 0)->text, std::to_string(row.versionByte & 0x0F));
        EXPECT_EQ(model->getValue(SIZE_PID_LIST, 0)->text, "32");
        EXPECT_EQ(model->getValue(CODE_DOWNLOAD, 0)->text, "Supported");
        for (const auto& value : row.identity)
            EXPECT_EQ(model->getValue(value.first, 0)->text, value.second) << parameterName(value.first);
        // The module version field only under the names the model has.
        for (int id : {RF_FIRMWARE_VERSION, CAM_VERSION, CAM_REVISION, FPGA_VERSION, FPGA_REVISION}) {
            // A model without one of these names must leave it invalid, even though bytes 58-59
            // are set in every reply.
            if (!model->isParameterSupported(id)) {
                EXPECT_FALSE(model->getValue(id, 0)->valid) << parameterName(id);
            }
        }
        // The IP remap group's socket, and index 12 naming the same port.
        EXPECT_EQ(model->commandPort(KZBase::SOCKET_IP_REMAP), 39318);
        EXPECT_EQ(model->commandPort(12), 39318);
        // 18 ports in all for every model.
        EXPECT_EQ(model->commandPortCount(), 18);
    }
}

TEST(K40ZModels, AnotherModelsReplyGivesNoIdentity)
{
    for (const ModelRow& row : models()) {
        SCOPED_TRACE(row.name);
        // Every other model letter, plus 'v' and 'p', which no row uses.
        for (uint8_t other : {'f', 'g', 'h', 'i', 'j', 'k', 'l', 'v', 'p'}) {
            if (other == row.modelByte)
                continue;
            Packet packet = k40zReply(other, 0x48);
            std::unique_ptr<K40ZBase> model(row.make(packet.data()));
            // A foreign letter leaves each identity value invalid.
            EXPECT_FALSE(model->getValue(DEVICE_TYPE, 0)->valid) << other;
            EXPECT_FALSE(model->getValue(RECEIVER_MAC, 0)->valid) << other;
            EXPECT_FALSE(model->getValue(DSP_VERSION, 0)->valid) << other;
            EXPECT_FALSE(model->getValue(SIZE_PID_LIST, 0)->valid) << other;
            EXPECT_FALSE(model->getValue(CODE_DOWNLOAD, 0)->valid) << other;
            // Flags, values and list tables exist all the same.
            EXPECT_EQ(static_cast<int>(supportedIds(*model).size()), row.supported) << other;
            // A foreign reply still leaves the list tables usable: PID entry 0 accepts a value.
            EXPECT_TRUE(model->setListValue(PID, 0, "100")) << other;
            // Its own status packets are not its receiver's.
            EXPECT_FALSE(model->isOwnStatusPacket("127.0.0.2", packet.data())) << other;
        }
    }
}

// Both 'i' models take every 'i' packet, whatever its version byte; the
// factory chooses between them.
TEST(K40ZModels, K40ZAndK40NZTakeEveryIPacket)
{
    // Whatever the version byte, K40Z reports 12 and K40NZ 10, so neither constructor rejects an
    // 'i' packet by its version.
    for (uint8_t version : {0x47, 0x52, 0x57}) {
        SCOPED_TRACE(version);
        Packet packet = k40zReply('i', version);
        K40Z plain(packet.data());
        K40NZ nz(packet.data());
        EXPECT_EQ(plain.getValue(DEVICE_TYPE, 0)->text, "12");
        EXPECT_EQ(nz.getValue(DEVICE_TYPE, 0)->text, "10");
        // With the address set, the K40Z also takes the same packet as its receiver's own status.
        plain.setCurrentValue(RECEIVER_IP, "127.0.0.2", 0);
        EXPECT_TRUE(plain.isOwnStatusPacket("127.0.0.2", packet.data()));
    }
}

// The K40NZ's own signal scale follows its DEVICE_TYPE, through the model.
TEST(K40ZModels, SignalScaleFollowsTheDeviceType)
{
    Packet packet = k40zReply('i', 0x52);
    // Byte 67 is the raw value the signal percentage reads here; the same value scales to
    // different percentages in the two models.
    packet[67] = 150;
    K40Z plain(packet.data());
    K40NZ nz(packet.data());
    EXPECT_EQ(plain.decodeParameter(SIGNAL_STRENGTH_AS_PERCENTAGE, packet.data(), 0), "65.000000");
    EXPECT_EQ(nz.decodeParameter(SIGNAL_STRENGTH_AS_PERCENTAGE, packet.data(), 0), "81.250000");
}

TEST(K40ZModels, FeatureParameters)
{
    struct Feature {
        int id;
        std::vector<const char*> models; // the models that have it
    };
    // Each optional parameter with the exact models that must support it; an empty list means none
    // of the eight does.
    const Feature features[] = {
        {MPE, {"K40NZ", "K40D", "K40E", "K40H", "K40M", "K40ZX", "K40ZB"}},
        {CA_PROGRAM_STATUS, {"K40D", "K40E"}},
        {CAM_WATCHDOG_INTERVAL, {"K40D", "K40E"}},
        {CAM_STATUS, {"K40D", "K40E"}},
        {FORWARD_ALL_FLAG, {"K40E", "K40M", "K40ZB"}},
        {STREAM_DESTINATION_IP, {"K40E", "K40M", "K40ZB"}},
        {PMT_PID, {"K40E", "K40M", "K40ZB"}},
        {FIXED_KEY, {"K40H", "K40M"}},
        {FPGA_REVISION, {"K40H", "K40M"}},
        {RF_FIRMWARE_VERSION, {"K40ZX"}},
        {IP_REMAP_ACTION, {"K40ZX"}},
        {CARRIER_FREQUENCY, {}},
        {DVB_SIGNAL_TYPE_CONTROL, {}},
        {DVB_SIGNAL_TYPE, {}},
        {SIGNAL_STRENGTH_AS_DBM, {}},
        {MODCOD, {}},
        {CIPHER_SABER_ITERATIONS, {}},
        {CIPHER_SABER_KEY_FILE, {}},
        {NETWORK_CODE_DOWNLOAD, {}},
    };
    for (const ModelRow& row : models()) {
        std::unique_ptr<K40ZBase> model = make(row.name);
        for (const Feature& f : features) {
            // True only when the row's name appears in the feature's list.
            bool expected = false;
            for (const char* name : f.models)
                expected = expected || std::string(name) == row.name;
            EXPECT_EQ(model->isParameterSupported(f.id), expected) << row.name << " " << parameterName(f.id);
        }
        // PASSWORD, and FIXED_KEY where present, are write-only in every model.
        EXPECT_FALSE(model->isReadable(PASSWORD)) << row.name;
        EXPECT_TRUE(model->isWritable(PASSWORD)) << row.name;
        if (model->isParameterSupported(FIXED_KEY)) {
            EXPECT_FALSE(model->isReadable(FIXED_KEY)) << row.name;
            EXPECT_TRUE(model->isWritable(FIXED_KEY)) << row.name;
        }
        EXPECT_TRUE(model->isStatusParameter(SYMBOL_RATE));
        EXPECT_TRUE(model->isConfigurationParameter(SYMBOL_RATE));
        EXPECT_FALSE(model->isStatusParameter(LBAND_FREQUENCY));
        EXPECT_TRUE(model->isEnumerated(LNB_POWER));
        EXPECT_TRUE(model->isEnumerated(VITERBI_RATE));
        EXPECT_TRUE(model->isIdentityParameter(RECEIVER_IP));
    }
}

// The combined models have exactly the union of the two they combine.
TEST(K40ZModels, CombinedModelsAreUnions)
{
    const struct {
        const char* combined;
        const char* first;
        const char* second;
    } unions[] = {{"K40E", "K40D", "K40ZB"}, {"K40M", "K40H", "K40ZB"}};
    for (const auto& u : unions) {
        SCOPED_TRACE(u.combined);
        // make returns a temporary unique_ptr, so each model is destroyed at the end of its full
        // expression, after supportedIds has copied the ids.
        std::set<int> expected = supportedIds(*make(u.first));
        const std::set<int> second = supportedIds(*make(u.second));
        expected.insert(second.begin(), second.end());
        EXPECT_EQ(supportedIds(*make(u.combined)), expected);
    }
}

// Every model has the K40Z's core with the same words, and a parameter that
// two models have carries the same classification in both.
TEST(K40ZModels, SharedParametersHaveOneWord)
{
    std::vector<std::unique_ptr<K40ZBase>> all;
    for (const ModelRow& row : models())
        all.push_back(make(row.name));
    // The K40Z's set is the core: every model must support each of its ids.
    const std::set<int> coreIds = supportedIds(*make("K40Z"));
    for (auto& model : all) {
        SCOPED_TRACE(model->getValue(DEVICE_TYPE, 0)->toString());
        for (int id : coreIds)
            EXPECT_TRUE(model->isParameterSupported(id)) << parameterName(id);
        // Every pair of models that share an id must agree on all six classifications; the pairing
        // includes the model with itself.
        for (int id : supportedIds(*model)) {
            K40ZBase& a = *model;
            for (auto& other : all) {
                if (!other->isParameterSupported(id))
                    continue;
                EXPECT_EQ(a.isReadable(id), other->isReadable(id)) << parameterName(id);
                EXPECT_EQ(a.isWritable(id), other->isWritable(id)) << parameterName(id);
                EXPECT_EQ(a.isEnumerated(id), other->isEnumerated(id)) << parameterName(id);
                EXPECT_EQ(a.isListParameter(id), other->isListParameter(id)) << parameterName(id);
                EXPECT_EQ(a.isStatusParameter(id), other->isStatusParameter(id)) << parameterName(id);
                EXPECT_EQ(a.isConfigurationParameter(id), other->isConfigurationParameter(id)) << parameterName(id);
            }
        }
    }
}

TEST(K40ZFlagTable, EveryIdOnceAndInRange)
{
    size_t count = 0;
    // k40zFlagRows returns the table and writes its length into count.
    const K40ZFlagRow* rows = k40zFlagRows(&count);
    std::set<int> seen;
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(parameterName(rows[i].id));
        // insert's second member is false on a duplicate, so each id must appear once. Ids must
        // lie above 0 and below MAX_RECEIVER_PARAM, and bit 0 of each word must be set.
        EXPECT_TRUE(seen.insert(rows[i].id).second);
        EXPECT_GT(rows[i].id, 0);
        EXPECT_LT(rows[i].id, MAX_RECEIVER_PARAM);
        EXPECT_NE(rows[i].word & 0x0001, 0);
    }
}

TEST(K40ZModels, DefaultConstructorBuildsFlagsOnly)
{
    // Without a reply, K40E still builds its 78 flags and its command ports, but no identity
    // value.
    K40E model;
    EXPECT_EQ(supportedIds(model).size(), 78u);
    EXPECT_FALSE(model.getValue(DEVICE_TYPE, 0)->valid);
    EXPECT_FALSE(model.getValue(RECEIVER_MAC, 0)->valid);
    EXPECT_EQ(model.commandPort(KZBase::SOCKET_IP_REMAP), 39318);
}

} // namespace
