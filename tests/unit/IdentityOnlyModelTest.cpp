/*
 * Tests five standalone receiver models built from a status broadcast that carries only a model
 * byte and a MAC. Each model takes its identity only from a packet whose byte 32 is its own code.
 * Each exposes the same ten parameters with fixed flags and has no command ports. Every operation
 * that would need an answer from the receiver fails at once. The ModelCase table lets each test
 * run across all five models through the IdentityOnlyModel pointer its maker returns.
 */
#include "receiver/ReceiverParameter.h"
#include "receiver/standalone/K40R21.h"
#include "receiver/standalone/K40R3.h"
#include "receiver/standalone/K40T.h"
#include "receiver/standalone/L40.h"
#include "receiver/standalone/L40T.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>

namespace {

using Packet = std::array<uint8_t, 1500>;

// A status broadcast of these models: model byte at 32, MAC at 48-53.
Packet identityPacket(uint8_t modelByte)
{
    // Every byte not set below stays zero, so the only identity the models can read is the model
    // byte and the MAC.
    Packet packet {};
    packet[32] = modelByte;
    const uint8_t mac[6] = { 0x02, 0x14, 0x37, 0x0a, 0x0b, 0x0c };
    for (int i = 0; i < 6; ++i)
        packet[48 + i] = mac[i];
    return packet;
}

// One row per model: how to construct it from a packet, the model byte it answers to, and the
// expected DEVICE_TYPE raw text, display text and PID list size.
struct ModelCase {
    const char* name;
    std::function<IdentityOnlyModel*(const uint8_t*)> make;
    uint8_t modelByte;
    const char* deviceType;
    const char* deviceTypeText;
    const char* sizePidList;
};

const ModelCase kModels[] = {
    { "K40T", [](const uint8_t* p) { return new K40T(p); }, 0x34, "6", "K40T", "32" },
    { "K40R21", [](const uint8_t* p) { return new K40R21(p); }, 0x32, "3", "K40 R2.1", "32" },
    { "K40R3", [](const uint8_t* p) { return new K40R3(p); }, 0x33, "4", "K40 R3", "16" },
    { "L40", [](const uint8_t* p) { return new L40(p); }, 0x43, "5", "L40", "16" },
    { "L40T", [](const uint8_t* p) { return new L40T(p); }, 0x44, "8", "L40T", "32" },
};

TEST(IdentityOnlyModel, IdentityFromOwnPacket)
{
    for (const ModelCase& m : kModels) {
        SCOPED_TRACE(m.name);
        Packet packet = identityPacket(m.modelByte);
        std::unique_ptr<Receiver> r(m.make(packet.data()));
        // text holds the stored code while toString() maps it to the model name; for the K40T row,
        // "6" shows as "K40T".
        EXPECT_EQ(r->getValue(DEVICE_TYPE, 0)->text, m.deviceType);
        EXPECT_EQ(r->getValue(DEVICE_TYPE, 0)->toString(), m.deviceTypeText);
        EXPECT_EQ(r->getValue(RECEIVER_MAC, 0)->toString(), "02-14-37-0a-0b-0c");
        EXPECT_EQ(r->getValue(SIZE_PID_LIST, 0)->toString(), m.sizePidList);
        // The version parameters are marked valid with empty text, while the network ones below
        // stay invalid.
        for (int id : { DSP_VERSION, DSP_REVISION, RF_FIRMWARE_VERSION }) {
            EXPECT_TRUE(r->getValue(id, 0)->valid) << parameterName(id);
            EXPECT_EQ(r->getValue(id, 0)->text, "") << parameterName(id);
        }
        for (int id : { RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP, BROADCAST_STATUS_PORT })
            EXPECT_FALSE(r->getValue(id, 0)->valid) << parameterName(id);
    }
}

TEST(IdentityOnlyModel, ForeignModelByteSetsNothing)
{
    // Byte 32 is 0x34, the K40T's code. A K40R3 built from this packet must leave even its
    // identity unset, and a later initFromStatusReply with the same packet must refuse it.
    Packet packet = identityPacket(0x34); // a K40T's packet
    K40R3 r(packet.data());
    for (int id : { DEVICE_TYPE, RECEIVER_MAC, DSP_VERSION, SIZE_PID_LIST })
        EXPECT_FALSE(r.getValue(id, 0)->valid) << parameterName(id);
    EXPECT_FALSE(r.initFromStatusReply(packet.data()));
    EXPECT_FALSE(r.getValue(DEVICE_TYPE, 0)->valid);
}

TEST(IdentityOnlyModel, TenParameterTable)
{
    using namespace ParameterFlag;
    struct Expected {
        int id;
        bool identity, definition, enumerated, writable, configuration;
    };
    const Expected expected[] = {
        { DEVICE_TYPE, true, true, true, false, false },
        { DSP_VERSION, false, true, false, false, false },
        { DSP_REVISION, false, true, false, false, false },
        { RF_FIRMWARE_VERSION, false, true, false, false, false },
        { SIZE_PID_LIST, false, true, false, false, false },
        { RECEIVER_MAC, true, false, false, false, false },
        { RECEIVER_IP, true, false, false, true, true },
        { SUBNET_MASK, false, false, false, true, true },
        { DEFAULT_GATEWAY_IP, false, false, false, true, true },
        { BROADCAST_STATUS_PORT, false, false, false, true, true },
    };
    for (const ModelCase& m : kModels) {
        SCOPED_TRACE(m.name);
        Packet packet = identityPacket(m.modelByte);
        std::unique_ptr<Receiver> r(m.make(packet.data()));
        // Counts over every id below MAX_RECEIVER_PARAM, so one stray extra supported id fails the
        // total of ten even when every listed row matches.
        int supported = 0;
        for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
            supported += r->isParameterSupported(id) ? 1 : 0;
        EXPECT_EQ(supported, 10);
        for (const Expected& e : expected) {
            SCOPED_TRACE(parameterName(e.id));
            EXPECT_TRUE(r->isParameterSupported(e.id));
            EXPECT_TRUE(r->isReadable(e.id));
            EXPECT_EQ(r->isIdentityParameter(e.id), e.identity);
            EXPECT_EQ(r->isDefinitionParameter(e.id), e.definition);
            EXPECT_EQ(r->isEnumerated(e.id), e.enumerated);
            EXPECT_EQ(r->isWritable(e.id), e.writable);
            EXPECT_EQ(r->isConfigurationParameter(e.id), e.configuration);
            EXPECT_FALSE(r->isStatusParameter(e.id));
            EXPECT_FALSE(r->isListParameter(e.id));
        }
        // No command ports: the count is 0, and index 0 still answers with port 0 rather than
        // failing.
        EXPECT_EQ(r->commandPortCount(), 0);
        EXPECT_EQ(r->commandPort(0), 0);
    }
}

TEST(IdentityOnlyModel, OwnStatusPacket)
{
    Packet own = identityPacket(0x34);
    K40T r(own.data());
    // The address is the other half of ownership: isOwnStatusPacket compares the sender with it,
    // as well as checking the packet's model byte and MAC.
    r.setCurrentValue(RECEIVER_IP, "127.0.0.7", 0);

    EXPECT_TRUE(r.isOwnStatusPacket("127.0.0.7", own.data()));
    EXPECT_FALSE(r.isOwnStatusPacket("127.0.0.8", own.data()));
    Packet otherModel = identityPacket(0x43);
    EXPECT_FALSE(r.isOwnStatusPacket("127.0.0.7", otherModel.data()));
    Packet otherMac = own;
    // Changing only the last MAC byte is enough to make the packet foreign.
    otherMac[53] = 0x0d;
    EXPECT_FALSE(r.isOwnStatusPacket("127.0.0.7", otherMac.data()));
    // The same MAC where the other families keep it is not this model's.
    Packet macAt34 = otherMac;
    // Copies the right MAC into bytes 34-39 while 48-53 keep the altered one, so a match there
    // would show the wrong position being read.
    for (int i = 0; i < 6; ++i)
        macAt34[34 + i] = own[48 + i];
    EXPECT_FALSE(r.isOwnStatusPacket("127.0.0.7", macAt34.data()));
}

TEST(IdentityOnlyModel, EveryReceiverOperationFailsAtOnce)
{
    Packet packet = identityPacket(0x44);
    L40T r(packet.data());

    // checkPassword accepts any text, while every call below that would send or fetch something
    // returns false or an invalid value.
    EXPECT_TRUE(r.checkPassword("anything"));
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(r.isResponding(4000));
    // Far less than the 4 s it was given: nothing is asked.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(3000));
    EXPECT_FALSE(r.commit(0));
    EXPECT_FALSE(r.reboot());
    EXPECT_FALSE(r.readLists());
    const uint8_t key[16] = {};
    EXPECT_FALSE(r.setPassword("newpass", key));
    EXPECT_FALSE(r.setListValue(PID, 0, "100"));
    // PID is not among the ten parameters, yet getListValue still returns an entry, invalid and
    // empty, rather than null.
    ParameterValue* entry = r.getListValue(PID, 0, 1);
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->valid);
    EXPECT_EQ(entry->text, "");
}

TEST(IdentityOnlyModel, StatusDecodeChangesNothing)
{
    Packet packet = identityPacket(0x32);
    K40R21 r(packet.data());
    r.setCurrentValue(RECEIVER_IP, "127.0.0.9", 0);
    // decodeParameter returns empty text for every supported id, so a status decode has nothing to
    // store.
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        if (r.isParameterSupported(id)) {
            EXPECT_EQ(r.decodeParameter(id, packet.data(), 0), "") << parameterName(id);
        }
    // decodeStatus still reports success, and the values set at construction and by
    // setCurrentValue survive it unchanged.
    EXPECT_TRUE(r.decodeStatus());
    EXPECT_EQ(r.getValue(RECEIVER_IP, 0)->toString(), "127.0.0.9");
    EXPECT_EQ(r.getValue(SIZE_PID_LIST, 0)->toString(), "32");
    EXPECT_FALSE(r.getValue(SUBNET_MASK, 0)->valid);
    // Staged network values stay pending: nothing can send them.
    EXPECT_TRUE(r.setPendingValue(SUBNET_MASK, "255.255.255.0"));
    // commit fails, and the staged mask never becomes a current value.
    EXPECT_FALSE(r.commit(0));
    EXPECT_FALSE(r.getValue(SUBNET_MASK, 0)->valid);
}

} // namespace
