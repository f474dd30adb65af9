/*
 * Checks the network-configuration commands against a fake receiver that the fixture logs in to,
 * seeded with known values for nine network parameters. Each test calls one command, then compares
 * its return code, the text it printed as read back by capture.take(), and what the fake recorded:
 * status waits, commits and the values sent. Invalid input must be refused before the receiver is
 * touched. A commit the fake refuses must print a failure message. An accepted receiver address
 * change ends the login, so later commands only print the not-logged-in message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/LoginState.h"
#include "frontend/NetworkCommands.h"
#include "tests/support/CommandTestFixture.h"

namespace {

// Printed by any command run with no current receiver; AcceptedAddressChangeEndsTheLogin expects
// it once for each of two commands.
const char notLoggedIn[] = "\nError: Not logged in to any device.  Use LOGIN command.\n";

// Builds on CommandTest, which supplies logInTo, capture, loggedIn and currentReceiver as these
// tests use them.
class NetworkCommandsTest : public CommandTest {
protected:
    // The fake the constructor logs in to; tests switch its commitAccepted flag to make the next
    // commit fail.
    FakeReceiver* receiver = nullptr;

    NetworkCommandsTest()
    {
        // The list names the parameters this fake model supports;
        // LanSettingsOfAModelWithoutTheParameters passes an empty list instead.
        receiver = logInTo(new FakeReceiver({RECEIVER_MAC, RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP,
                                             UNICAST_STATUS_IP, UNICAST_STATUS_PORT, BROADCAST_STATUS_PORT,
                                             IGMP_ENABLE, TOTAL_ETHERNET_PACKETS_OUT}));
        receiver->set(RECEIVER_MAC, "02-14-37-00-12-34")
            .set(RECEIVER_IP, "10.0.0.5")
            .set(SUBNET_MASK, "255.255.255.0")
            .set(DEFAULT_GATEWAY_IP, "10.0.0.1")
            .set(UNICAST_STATUS_IP, "0.0.0.0")
            .set(UNICAST_STATUS_PORT, "0")
            .set(BROADCAST_STATUS_PORT, "6516")
            .set(IGMP_ENABLE, "0")
            .set(TOTAL_ETHERNET_PACKETS_OUT, "123456789012");
    }
    // Text held at index 0 for a parameter id, which after an accepted command is the value the
    // command sent.
    std::string sent(int id) { return receiver->getValue(id, 0)->text; }
};

TEST_F(NetworkCommandsTest, AddressChangeValidatesBeforeAnyTraffic)
{
    // Each pair fails validation alone: a malformed mask, a zero host part, an octet over 255, and
    // a null address or mask.
    const struct {
        const char* address;
        const char* mask;
    } refused[] = {
        {"10.0.0.6", "255.255.255.253"}, {"10.0.0.0", "255.255.255.0"}, {"300.1.1.1", "255.0.0.0"},
        {nullptr, "255.0.0.0"},          {"10.0.0.6", nullptr},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(setReceiverIpAddress(c.address, c.mask), -1);
        EXPECT_EQ(capture.take(), "Invalid receiver IP address or net mask specified.\n");
    }
    // No status wait, no commit and an unchanged login together show the check runs before any
    // traffic to the receiver.
    EXPECT_EQ(receiver->statusWaits, 0);
    EXPECT_TRUE(receiver->commits.empty());
    EXPECT_TRUE(loggedIn);
}

TEST_F(NetworkCommandsTest, AcceptedAddressChangeEndsTheLogin)
{
    // The fake reports its own deletion through this counter, so exactly one deletion shows the
    // command released the receiver when it logged out.
    int deletions = 0;
    receiver->deletions = &deletions;
    EXPECT_EQ(setReceiverIpAddress("10.0.0.9", "255.255.0.0"), 0);
    EXPECT_EQ(capture.take(), "\nIP address configuration OK \n");
    EXPECT_EQ(deletions, 1);
    EXPECT_FALSE(loggedIn);
    EXPECT_EQ(currentReceiver, nullptr);
    // With no receiver, both commands fail before validating, so even the malformed mask
    // "255.255.253" prints only the not-logged-in message.
    EXPECT_EQ(setIgmp("on"), -1);
    EXPECT_EQ(setReceiverIpAddress("10.0.0.9", "255.255.253"), -1);
    EXPECT_EQ(capture.take(), std::string(notLoggedIn) + notLoggedIn);
}

// The refused address must not move the receiver with a later commit.
TEST_F(NetworkCommandsTest, RefusedAddressChangeKeepsTheLoginAndIsForgotten)
{
    // Make the next commit fail; the command still returns 0 and only the printed text reports the
    // failure.
    receiver->commitAccepted = false;
    EXPECT_EQ(setReceiverIpAddress("10.0.0.9", "255.255.0.0"), 0);
    EXPECT_EQ(capture.take(), "\nIP address configuration failed.\a \n");
    EXPECT_TRUE(loggedIn);
    receiver->commitAccepted = true;
    // The next commit must carry IGMP_ENABLE alone and the held IP must still be the seeded one,
    // so the refused address was not kept pending.
    EXPECT_EQ(setIgmp("on"), 0);
    EXPECT_EQ(receiver->commits.back(), std::vector<int>{IGMP_ENABLE});
    EXPECT_EQ(sent(RECEIVER_IP), "10.0.0.5");
}

TEST_F(NetworkCommandsTest, Gateway)
{
    EXPECT_EQ(setDefaultGateway("10.0.0.0"), -1);
    EXPECT_EQ(capture.take(), "Invalid gateway IP address specified.\n");
    EXPECT_TRUE(receiver->commits.empty());
    EXPECT_EQ(setDefaultGateway("10.0.0.254"), 0);
    EXPECT_EQ(capture.take(), "\nDefault gateway configuration OK \a \n");
    EXPECT_EQ(sent(DEFAULT_GATEWAY_IP), "10.0.0.254");
    // Once the fake refuses commits, setDefaultGateway returns -1 and prints the failure text.
    receiver->commitAccepted = false;
    EXPECT_EQ(setDefaultGateway("10.0.0.253"), -1);
    EXPECT_EQ(capture.take(), "\nDefault gateway configuration failed.\n");
}

TEST_F(NetworkCommandsTest, IgmpWords)
{
    const struct {
        const char* word;
        const char* sent; // null: refused
        const char* text;
    } cases[] = {
        {"ON", "1", "\nIGMP ON. \a \n"},
        {"Offline", "0", "\nIGMP OFF. \a \n"},
        {"onward", "1", "\nIGMP ON. \a \n"},
        {"enable", nullptr, "\nIGMP configuration failed.\n"},
        {"o", nullptr, "\nIGMP configuration failed.\n"},
        {nullptr, nullptr, "\nIGMP configuration failed.\n"},
    };
    // As the cases show, case is ignored and only the leading letters count: "Offline" sends "0"
    // and "onward" sends "1", while "enable", "o" and a null word are refused.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word != nullptr ? c.word : "(none)");
        // Start each case from a value neither word sends, so a "0" or "1" can only come from this
        // call, and with no old commits, so an empty list means nothing was committed.
        receiver->set(IGMP_ENABLE, "5");
        receiver->commits.clear();
        EXPECT_EQ(setIgmp(c.word), c.sent != nullptr ? 0 : -1);
        EXPECT_EQ(capture.take(), c.text);
        if (c.sent != nullptr) {
            EXPECT_EQ(sent(IGMP_ENABLE), c.sent);
        } else {
            EXPECT_TRUE(receiver->commits.empty());
        }
    }
}

TEST_F(NetworkCommandsTest, StatusPortsMustBeAllowed)
{
    // The refusal lists every allowed port, each followed by a space.
    const char refusedText[] =
        "\nInvalid port specified.  Must be one of:\n\t6516 8309 8565 8821 9077 9333 13429 17525 17781 18037 \n";
    // Near misses, zero, a negative, and an allowed port plus 65536, which must not pass by
    // keeping only its low 16 bits.
    for (int port : {6517, 0, -1, 6516 + 65536}) {
        EXPECT_EQ(setBroadcastStatusPort(port), -1);
        EXPECT_EQ(capture.take(), refusedText);
        EXPECT_EQ(setUnicastStatusPort(port), -1);
        EXPECT_EQ(capture.take(), refusedText);
    }
    EXPECT_TRUE(receiver->commits.empty());
    // Every listed port is accepted by both setters and sent as decimal text.
    for (int port : {6516, 8309, 8565, 8821, 9077, 9333, 13429, 17525, 17781, 18037}) {
        EXPECT_EQ(setBroadcastStatusPort(port), 0);
        EXPECT_EQ(capture.take(), "\nBroadcast status port set.\n");
        EXPECT_EQ(sent(BROADCAST_STATUS_PORT), std::to_string(port));
        EXPECT_EQ(setUnicastStatusPort(port), 0);
        EXPECT_EQ(capture.take(), "\nUnicast status port set.\n");
        EXPECT_EQ(sent(UNICAST_STATUS_PORT), std::to_string(port));
    }
    // With commits refused, both setters return -1 and print their own failure text.
    receiver->commitAccepted = false;
    EXPECT_EQ(setBroadcastStatusPort(8309), -1);
    EXPECT_EQ(capture.take(), "\nBroadcast status port configuration failed.\n");
    EXPECT_EQ(setUnicastStatusPort(8309), -1);
    EXPECT_EQ(capture.take(), "\nUnicast status port configuration failed.\n");
}

TEST_F(NetworkCommandsTest, UnicastStatusAddress)
{
    EXPECT_EQ(setUnicastStatusAddress("0.0.0.0"), -1);
    EXPECT_EQ(capture.take(), "Invalid unicast status IP address specified.\n");
    EXPECT_EQ(setUnicastStatusAddress("10.0.0.77"), 0);
    EXPECT_EQ(capture.take(), "\nUnicast IP address set.\a \n");
    EXPECT_EQ(sent(UNICAST_STATUS_IP), "10.0.0.77");
    receiver->commitAccepted = false;
    EXPECT_EQ(setUnicastStatusAddress("10.0.0.78"), -1);
    EXPECT_EQ(capture.take(), "\nUnicast status address configuration failed.\a \n");
}

TEST_F(NetworkCommandsTest, LanSettings)
{
    // "1" prints IGMP as ON; the seeded "0" would print OFF.
    receiver->set(IGMP_ENABLE, "1");
    EXPECT_EQ(showLanSettings(), 0);
    // The unicast destination joins address and port with a colon, and the packet counter prints
    // its full text, a number beyond 32 bits.
    EXPECT_EQ(capture.take(),
              "\n\tNetwork Interface Settings:\n"
              "\n\tReceiver MAC Address:\t\t02-14-37-00-12-34"
              "\n\tReceiver IP:\t\t\t10.0.0.5"
              "\n\tReceiver Subnet Mask:\t\t255.255.255.0"
              "\n\tDefault Gateway IP address:\t10.0.0.1"
              "\n\tUnicast Status Destination:\t0.0.0.0:0"
              "\n\tBroadcast Status Port:\t\t6516"
              "\n\tIGMP:\t\t\t\tON "
              "\n\n\tEthernet Packets out since boot: 123456789012");
}

TEST_F(NetworkCommandsTest, LanSettingsOfAModelWithoutTheParameters)
{
    // Replaces the fixture's receiver with one holding no parameters: each value prints empty, the
    // destination as a bare colon, and IGMP as OFF.
    logInTo(new FakeReceiver({}));
    EXPECT_EQ(showLanSettings(), 0);
    EXPECT_EQ(capture.take(),
              "\n\tNetwork Interface Settings:\n"
              "\n\tReceiver MAC Address:\t\t"
              "\n\tReceiver IP:\t\t\t"
              "\n\tReceiver Subnet Mask:\t\t"
              "\n\tDefault Gateway IP address:\t"
              "\n\tUnicast Status Destination:\t:"
              "\n\tBroadcast Status Port:\t\t"
              "\n\tIGMP:\t\t\t\tOFF "
              "\n\n\tEthernet Packets out since boot: ");
}

} // namespace
