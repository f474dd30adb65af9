/*
 * Tests ReceiverSearch's fixed table of status ports and its lookup of a listed receiver by MAC
 * and address. The receivers come from ReceiverFactory and are owned by a vector, while the search
 * is given a list of raw pointers to them.
 */
#include "receiver/Receiver.h"
#include "receiver/ReceiverFactory.h"
#include "receiver/ReceiverSearch.h"

#include <gtest/gtest.h>

#include <array>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(ReceiverSearch, StatusPortTable)
{
    ReceiverSearch search;
    const uint16_t expected[] = { 6516, 8309, 8565, 8821, 9077, 9333, 13429, 17525, 17781, 18037 };
    // Out-of-range indexes give port 0, and ports not in the table give index -1.
    ASSERT_EQ(search.statusPortCount(), 10);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(search.statusPort(i), expected[i]);
        EXPECT_EQ(search.statusPortIndex(expected[i]), i);
    }
    EXPECT_EQ(search.statusPort(10), 0);
    EXPECT_EQ(search.statusPort(-1), 0);
    EXPECT_EQ(search.statusPortIndex(8209), -1);
    EXPECT_EQ(search.statusPortIndex(0), -1);
}

// An identity-only receiver (a K40T) with the given MAC's last octet.
Receiver* k40t(uint8_t lastOctet, const std::string& ip)
{
    // Code '4' at byte 32 plus a maker MAC at offset 48 is enough for the factory to build a K40T.
    // The nonzero port 6516 keeps it out of polling mode.
    std::array<uint8_t, 1500> packet {};
    packet[32] = '4';
    const uint8_t mac[6] = { 0x02, 0x14, 0x37, 0x00, 0x00, lastOctet };
    for (int i = 0; i < 6; ++i)
        packet[48 + i] = mac[i];
    return ReceiverFactory().createReceiver(packet.data(), ip, 6516);
}

TEST(ReceiverSearch, FindReceiverInList)
{
    // The vector owns the receivers. The list only borrows their pointers, which are the form
    // findReceiverInList takes.
    std::vector<std::unique_ptr<Receiver>> owned;
    owned.emplace_back(k40t(1, "127.0.0.11"));
    owned.emplace_back(k40t(2, "127.0.0.12"));
    owned.emplace_back(k40t(1, "127.0.0.13")); // same MAC, another address
    std::list<Receiver*> list;
    for (auto& r : owned)
        list.push_back(r.get());

    struct Case {
        const char* mac;
        const char* ip;
        int expected; // index into `owned`, -1 for none
    };
    // With both a MAC and an address, both must match. With no address, the first receiver with
    // that MAC in list order wins. With no MAC, the address alone decides.
    const Case cases[] = {
        { "02-14-37-00-00-01", "127.0.0.11", 0 },
        { "02-14-37-00-00-01", "127.0.0.13", 2 },
        { "02-14-37-00-00-01", "", 0 },          // no address: the first with the MAC
        { "02-14-37-00-00-02", "127.0.0.11", -1 }, // the MAC is listed at another address
        { "02-14-37-00-00-09", "", -1 },
        { "", "127.0.0.12", 1 },                 // no MAC: by address alone
        { "", "127.0.0.99", -1 },
    };
    ReceiverSearch search;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mac) + " " + c.ip);
        Receiver* found = search.findReceiverInList(list, c.mac, c.ip);
        EXPECT_EQ(found, c.expected < 0 ? nullptr : owned[c.expected].get());
    }
    std::list<Receiver*> empty;
    EXPECT_EQ(search.findReceiverInList(empty, "02-14-37-00-00-01", "127.0.0.11"), nullptr);
}

} // namespace
