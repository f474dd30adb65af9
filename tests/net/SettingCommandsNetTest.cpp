// Setting commands in-process against an in-process stand-in, where the test
// can make the receiver fail at one exact step: a command that failed must
// leave nothing staged for the next command's commit to send.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frontend/LoginCommands.h"
#include "frontend/LoginState.h"
#include "frontend/NetworkCommands.h"
#include "frontend/NetworkReceiverLookup.h"
#include "frontend/TunerCommands.h"
#include "receiver/UdpSocket.h"
#include "sim/SimModelRegistry.h"
#include "sim/SimReceiver.h"
#include "support/CommandCapture.h"
#include "support/FaultyK60E.h"
#include "support/WaitFor.h"

namespace {

const char* const kPassword = "k60pass";
constexpr uint16_t kNetworkPort = 6517;
constexpr uint16_t kTunerPort = FaultyK60E::kTunerPort;
constexpr uint16_t kStatusRequestPort = 8209;
constexpr int kCommandDeadlineMs = 120000;

uint16_t wordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes.at(at) << 8 | bytes.at(at + 1));
}

class SettingCommandsNetTest : public ::testing::Test {
protected:
    SettingCommandsNetTest()
    {
        auto model = std::make_unique<FaultyK60E>();
        faulty = model.get();
        sim = std::make_unique<SimReceiver>(std::move(model), "127.0.0.2");
        sim->state().lock()->password = kPassword;
        setReceiverLookup(networkReceiverLookup());
    }
    ~SettingCommandsNetTest() override
    {
        endCurrentLogin();
        setReceiverLookup({nullptr, nullptr});
        sim->stop();
    }

    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        ASSERT_EQ(loginToReceiver("127.0.0.2", 2000, false, kPassword), 0) << capture.take();
        capture.take();
    }

    std::vector<std::vector<uint8_t>> received(uint16_t port) const
    {
        std::vector<std::vector<uint8_t>> found;
        for (const SimDatagram& d : sim->log())
            if (d.port == port)
                found.push_back(d.bytes);
        return found;
    }

    CommandCapture capture;
    FaultyK60E* faulty = nullptr;
    std::unique_ptr<SimReceiver> sim;
};

TEST_F(SettingCommandsNetTest, FrequencyWhoseCommitTimedOutIsNotSentByTheNextLnbCommand)
{
    faulty->tunerDeaf = true;
    EXPECT_EQ(setReceiveFrequency(1500.0f), -1);
    EXPECT_EQ(capture.take(), "\nReceive frequency configuration failed.\n");
    ASSERT_FALSE(received(kTunerPort).empty());
    EXPECT_EQ(15000, wordAt(received(kTunerPort).back(), 2));

    faulty->tunerDeaf = false;
    EXPECT_EQ(setLnbPower(false), 0);
    EXPECT_EQ(capture.take(), "\nLNB powered off.\n");
    const std::vector<uint8_t> last = received(kTunerPort).back();
    EXPECT_EQ(12340, wordAt(last, 2));   // the frequency the receiver had
    EXPECT_EQ(0, last.at(4) & 0x01);     // LNB power off
}

TEST_F(SettingCommandsNetTest, ReceiverSilentAtItsNewAddressFailsAndIsNotMovedByALaterCommit)
{
    // The receiver takes the change but ends up elsewhere; at the address it
    // was given, a socket that never answers.
    UdpSocket mute;
    ASSERT_TRUE(mute.open());
    ASSERT_TRUE(mute.bind("127.0.0.7", kStatusRequestPort));
    faulty->moveInsteadTo("127.0.0.8");
    const int result = setReceiverIpAddress("127.0.0.7", "255.0.0.0");
    EXPECT_EQ("127.0.0.8", sim->address());
    EXPECT_GT(mute.drain(), 0);    // asked there, and got no answer
    EXPECT_EQ(result, 0);
    EXPECT_EQ(capture.take(), "\nIP address configuration failed.\a \n");
    EXPECT_TRUE(loggedIn);

    // Back where the login found it: the next commit must carry the old
    // address.
    sim->moveTo("127.0.0.2");
    ASSERT_TRUE(waitFor([&] { return sim->address() == "127.0.0.2"; }, kCommandDeadlineMs));
    sim->clearLog();
    EXPECT_EQ(setIgmp("on"), 0);
    EXPECT_EQ(capture.take(), "\nIGMP ON. \a \n");
    const std::vector<std::vector<uint8_t>> network = received(kNetworkPort);
    ASSERT_EQ(1u, network.size());
    EXPECT_EQ(std::vector<uint8_t>({127, 0, 0, 2}), std::vector<uint8_t>(network[0].begin(), network[0].begin() + 4));
    EXPECT_EQ("127.0.0.2", sim->address());
}

} // namespace
