/*
 * Tests ReceiverFactory, which reads a reply packet and builds the model that byte 32 names, or
 * nothing for an unknown code. The factory also reads the receiver's MAC from the first of offsets
 * 48, 34 and 4 that carries the maker prefix. The status port passed in chooses between polling
 * (0) and listening on a broadcast port. Receivers come back as raw pointers, and the caller owns
 * them, so each test wraps them in unique_ptr.
 */
#include "receiver/Receiver.h"
#include "receiver/ReceiverFactory.h"
#include "receiver/ReceiverParameter.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <memory>

namespace {

using Packet = std::array<uint8_t, 1500>;

// This does no bounds check of its own. The offsets used here (4, 34 and 48) all end far inside
// the 1500-byte packet.
void putMac(Packet& packet, int offset, const uint8_t (&mac)[6])
{
    for (int i = 0; i < 6; ++i)
        packet[offset + i] = mac[i];
}

// The first three bytes, 02-14-37, are the prefix that macAddressFromReply accepts.
// MacAddressSearchOrder shows that 02-14-38 is refused.
const uint8_t kMakerMac[6] = { 0x02, 0x14, 0x37, 0x5e, 0xa0, 0x01 };

// A packet that carries the maker's MAC in every family's place, so each
// model finds its identity.
Packet packetFor(uint8_t code)
{
    // The packet is zero-filled, so only the code at byte 32 and the three MAC copies can steer
    // the factory.
    Packet packet {};
    packet[32] = code;
    for (int offset : { 4, 34, 48 })
        putMac(packet, offset, kMakerMac);
    return packet;
}

// Every device-type code the factory knows, with the DEVICE_TYPE its model
// stores (null: the model takes no identity from this code). Every other code
// of 0..255 must make no receiver.
const std::map<uint8_t, const char*> kKnownCodes = {
    { '2', "3" },
    { '3', "4" },
    { '4', "6" },
    { 'C', "5" },
    { 'D', "8" },
    { 'U', "9" },
    { 'f', "13" },
    { 'g', "7" },
    { 'h', "15" },
    { 'i', "12" },
    { 'j', "14" },
    { 'k', "11" },
    { 'l', "16" },
    { 'p', "17" },
    { 'q', "18" },
    { 'r', "19" },
    { 's', "20" },
    { 't', "22" },
    { 'u', "23" },
    { 'v', nullptr },
    { 'w', "26" },
    { 'x', "21" },
    { 0x80, "24" },
    { 0x82, "25" },
    { 0x90, "27" },
};

// All 256 byte values are tried, so a code added to or dropped from the factory without updating
// kKnownCodes fails here.
TEST(ReceiverFactory, EveryDeviceTypeCode)
{
    ReceiverFactory factory;
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        Packet packet = packetFor(static_cast<uint8_t>(code));
        // A status port of 0 builds the receiver in polling mode, as PollModeOrStatusPort shows.
        std::unique_ptr<Receiver> r(factory.createReceiver(packet.data(), "127.0.0.2", 0));
        auto known = kKnownCodes.find(static_cast<uint8_t>(code));
        if (known == kKnownCodes.end()) {
            EXPECT_EQ(r, nullptr);
            continue;
        }
        ASSERT_NE(r, nullptr);
        // For code 'v' the receiver exists but neither its device type nor its MAC is filled.
        if (known->second == nullptr) {
            EXPECT_FALSE(r->getValue(DEVICE_TYPE, 0)->valid);
            EXPECT_FALSE(r->getValue(RECEIVER_MAC, 0)->valid);
            continue;
        }
        EXPECT_EQ(r->getValue(DEVICE_TYPE, 0)->text, known->second);
        // The search finds a listed receiver again by this equality.
        EXPECT_TRUE(r->valueEquals(RECEIVER_MAC, factory.macAddressFromReply(packet.data()), 0));
    }
}

// Code 'v' makes a K40E, which takes its identity only from its own code 'f'.
TEST(ReceiverFactory, CodeVMakesAK40EWithoutIdentity)
{
    Packet packet = packetFor('v');
    std::unique_ptr<Receiver> r(ReceiverFactory().createReceiver(packet.data(), "127.0.0.2", 0));
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->isParameterSupported(CA_PROGRAM_NUMBER));
    EXPECT_TRUE(r->isParameterSupported(FORWARD_ALL_FLAG));
    // The packet carries 'v', not the K40E's own code, so it is not taken as this receiver's
    // status even from the receiver's own address.
    EXPECT_FALSE(r->isOwnStatusPacket("127.0.0.2", packet.data()));
    EXPECT_EQ(r->valueText(DEVICE_TYPE, 13), "K40E");
}

// The K40NZ shares the K40Z's code; the DSP version (high nibble of byte 33)
// tells them apart.
TEST(ReceiverFactory, CodeIIsAK40NZOnlyForDspVersionFive)
{
    // Only the high nibble decides. 0x57, 0x50 and 0x5F have high nibble 5 and give "10". 0x05 has
    // 5 only in its low nibble and gives the K40Z's "12".
    const struct {
        uint8_t version;
        const char* deviceType;
    } cases[] = {
        { 0x57, "10" }, { 0x50, "10" }, { 0x5F, "10" }, { 0x47, "12" }, { 0x60, "12" }, { 0x05, "12" }, { 0x00, "12" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Packet packet = packetFor('i');
        packet[33] = c.version;
        std::unique_ptr<Receiver> r(ReceiverFactory().createReceiver(packet.data(), "127.0.0.2", 0));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->getValue(DEVICE_TYPE, 0)->text, c.deviceType);
    }
}

TEST(ReceiverFactory, PollModeOrStatusPort)
{
    ReceiverFactory factory;
    Packet packet = packetFor('4');

    // Port 0: the receiver polls for status and records no broadcast port.
    std::unique_ptr<Receiver> asked(factory.createReceiver(packet.data(), "127.0.0.3", 0));
    ASSERT_NE(asked, nullptr);
    EXPECT_TRUE(asked->isPollingForStatus());
    EXPECT_EQ(asked->getValue(RECEIVER_IP, 0)->toString(), "127.0.0.3");
    EXPECT_FALSE(asked->getValue(BROADCAST_STATUS_PORT, 0)->valid);

    // A nonzero port turns polling off and is stored as the BROADCAST_STATUS_PORT text.
    std::unique_ptr<Receiver> heard(factory.createReceiver(packet.data(), "127.0.0.4", 17525));
    ASSERT_NE(heard, nullptr);
    EXPECT_FALSE(heard->isPollingForStatus());
    EXPECT_EQ(heard->getValue(BROADCAST_STATUS_PORT, 0)->toString(), "17525");
    EXPECT_EQ(heard->getValue(RECEIVER_IP, 0)->toString(), "127.0.0.4");

    // An empty address leaves RECEIVER_IP invalid, even though the receiver is still built.
    std::unique_ptr<Receiver> noAddress(factory.createReceiver(packet.data(), "", 9077));
    ASSERT_NE(noAddress, nullptr);
    EXPECT_FALSE(noAddress->getValue(RECEIVER_IP, 0)->valid);
}

// The offsets are searched in the order 48, 34, 4, and the first MAC with the maker prefix wins.
// The result is dash-separated lower-case hex, or an empty string when no offset has the prefix.
TEST(ReceiverFactory, MacAddressSearchOrder)
{
    const uint8_t at48[6] = { 0x02, 0x14, 0x37, 0x00, 0x00, 0x48 };
    const uint8_t at34[6] = { 0x02, 0x14, 0x37, 0x00, 0x00, 0x34 };
    const uint8_t at4[6] = { 0x02, 0x14, 0x37, 0x00, 0x00, 0x04 };
    const uint8_t foreign[6] = { 0x02, 0x14, 0x38, 0xaa, 0xbb, 0xcc };
    const uint8_t upper[6] = { 0x02, 0x14, 0x37, 0xAB, 0xCD, 0xEF };
    struct Case {
        const char* name;
        const uint8_t* mac48;
        const uint8_t* mac34;
        const uint8_t* mac4;
        const char* expected;
    };
    const Case cases[] = {
        { "48 first", at48, at34, at4, "02-14-37-00-00-48" },
        { "34 before 4", foreign, at34, at4, "02-14-37-00-00-34" },
        { "4 last", foreign, foreign, at4, "02-14-37-00-00-04" },
        { "only 48", at48, nullptr, nullptr, "02-14-37-00-00-48" },
        { "no maker prefix", foreign, foreign, foreign, "" },
        { "all zero", nullptr, nullptr, nullptr, "" },
        { "lower-case hex", upper, nullptr, nullptr, "02-14-37-ab-cd-ef" },
    };
    ReceiverFactory factory;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Packet packet {};
        // The three ranges (4–9, 34–39, 48–53) do not overlap, so the write order does not matter.
        // A null entry leaves its range zero.
        const std::pair<int, const uint8_t*> places[] = { { 48, c.mac48 }, { 34, c.mac34 }, { 4, c.mac4 } };
        for (const auto& [offset, mac] : places)
            if (mac != nullptr)
                for (int i = 0; i < 6; ++i)
                    packet[offset + i] = mac[i];
        EXPECT_EQ(factory.macAddressFromReply(packet.data()), c.expected);
    }
}

} // namespace
