#include "receiver/KnownReceivers.h"
#include "receiver/Receiver.h"
#include "receiver/ReceiverFactory.h"
#include "receiver/ReceiverSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A status packet with the model byte and one MAC address at `macAt`.
std::array<uint8_t, STATUS_PACKET_SIZE> statusPacket(uint8_t modelByte, size_t macAt, const std::array<uint8_t, 6>& mac)
{
    std::array<uint8_t, STATUS_PACKET_SIZE> packet {};
    packet[32] = modelByte;
    std::copy(mac.begin(), mac.end(), packet.begin() + macAt);
    return packet;
}

std::array<uint8_t, 6> makerMac(uint8_t last)
{
    return { { 0x02, 0x14, 0x37, 0x00, 0x00, last } };
}

// The set must answer for every datagram what walking the list and the
// search's own record of what it made would answer: known by the MAC and
// address the object stores, or by those of the datagram it was made from.
TEST(KnownReceivers, AnswersAsTheListAndWhatTheSearchMade)
{
    ReceiverFactory factory;
    std::vector<std::unique_ptr<Receiver>> owned;
    std::list<Receiver*> list;
    KnownReceivers known;
    std::vector<std::pair<std::string, std::string>> heard;

    // Listed before the search: one MAC at two addresses (two receivers).
    for (const char* ip : { "127.0.0.11", "127.0.0.13" }) {
        const auto packet = statusPacket('4', 48, makerMac(0x01));
        owned.emplace_back(factory.createReceiver(packet.data(), ip, 6516));
        list.push_back(owned.back().get());
        known.add(list.back());
    }

    struct Made {
        std::array<uint8_t, STATUS_PACKET_SIZE> packet;
        const char* ip;
    };
    const Made made[] = {
        // Code 'v' makes a K40E, which stores no MAC from this packet.
        { statusPacket('v', 34, makerMac(0x04)), "127.0.0.14" },
        // A K40T stores the MAC at 48 (here another maker's); the search read
        // the maker's MAC at 34.
        { [] {
              auto packet = statusPacket('4', 34, makerMac(0x05));
              const uint8_t other[6] = { 0x00, 0x14, 0x37, 0x00, 0x00, 0x05 };
              std::copy(other, other + 6, packet.begin() + 48);
              return packet;
          }(),
            "127.0.0.15" },
    };
    for (const Made& m : made) {
        const std::string mac = factory.macAddressFromReply(m.packet.data());
        owned.emplace_back(factory.createReceiver(m.packet.data(), m.ip, 6516));
        ASSERT_NE(owned.back(), nullptr);
        list.push_back(owned.back().get());
        known.add(list.back(), mac, m.ip);
        heard.emplace_back(mac, m.ip);
    }
    ASSERT_FALSE(owned[2]->getValue(RECEIVER_MAC, 0)->valid);
    ASSERT_EQ(owned[3]->getValue(RECEIVER_MAC, 0)->toString(), "00-14-37-00-00-05");

    struct Case {
        const char* mac;
        const char* ip;
        bool known;
    };
    const Case cases[] = {
        { "02-14-37-00-00-01", "127.0.0.11", true },
        { "02-14-37-00-00-01", "127.0.0.13", true },
        { "02-14-37-00-00-01", "127.0.0.12", false }, // a known MAC from a new address
        { "02-14-37-00-00-04", "127.0.0.14", true },  // by the datagram it was made from
        { "02-14-37-00-00-04", "127.0.0.11", false },
        { "02-14-37-00-00-05", "127.0.0.15", true },  // by the datagram it was made from
        { "00-14-37-00-00-05", "127.0.0.15", true },  // by the MAC its object stores
        { "00-14-37-00-00-05", "127.0.0.11", false },
        { "02-14-37-00-00-09", "127.0.0.11", false },
    };
    ReceiverSearch search;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mac) + " " + c.ip);
        const bool walked = search.findReceiverInList(list, c.mac, c.ip) != nullptr ||
                            std::find(heard.begin(), heard.end(), std::make_pair(std::string(c.mac), std::string(c.ip))) != heard.end();
        EXPECT_EQ(walked, c.known);
        EXPECT_EQ(known.contains(c.mac, c.ip), c.known);
    }
}

} // namespace
