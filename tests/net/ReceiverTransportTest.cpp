/*
 * Drives a receiver's UDP transport against a simulated receiver: connecting, commands and
 * requests with their retries, listening for status, and tearing down. Each test builds a
 * TestReceiver from the simulator's own status packet, connects it either polling or listening on
 * a broadcast port, then switches the simulator's faults (dropped, silent, delayed, short or long,
 * wrong-identity replies) case by case. The simulator's per-port log counts tell how many attempts
 * reached it, and clearing the log between steps keeps those counts to the step under test. The
 * fixture's simulator sends no periodic status, so a status only arrives when one is polled for,
 * unless a test starts broadcasts itself.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/SimModelRegistry.h"
#include "sim/SimReceiver.h"
#include "support/TestReceiver.h"
#include "support/WaitFor.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A receiver made from the stand-in's status reply, as the factory would.
std::unique_ptr<TestReceiver> receiverFor(SimReceiver& sim, bool poll, uint16_t statusPort = 6516)
{
    // The model's packet has the model's own length; it is padded with zeros to STATUS_PACKET_SIZE
    // because the constructor gets only a pointer and is given a full status-size buffer here, as
    // in the factory tests.
    Bytes packet = sim.model().statusPacket(sim.state().snapshot());
    packet.resize(STATUS_PACKET_SIZE, 0);
    std::unique_ptr<TestReceiver> receiver(new TestReceiver(packet.data()));
    receiver->setCurrentValue(RECEIVER_IP, sim.address(), 0);
    // Polling asks for status on port 8209; listening instead binds the status port, 6516 unless
    // told otherwise, and sends no request at all.
    if (poll)
        receiver->setPollForStatus(true);
    else
        receiver->setCurrentValue(BROADCAST_STATUS_PORT, std::to_string(statusPort), 0);
    return receiver;
}

// Gives "a.b.c.d:port" of the connected peer, or empty text when getpeername fails, for example on
// -1, so a command socket's target is checked in one comparison.
std::string peerOf(int fd)
{
    sockaddr_in peer;
    socklen_t size = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
        return "";
    return ipv4AddressText(peer.sin_addr) + ":" + std::to_string(ntohs(peer.sin_port));
}

// Gives the bound local port, or 0 when getsockname fails; used to see which status port a
// reconnect bound.
uint16_t localPortOf(int fd)
{
    sockaddr_in local;
    socklen_t size = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

class ReceiverTransport : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim.reset(new SimReceiver(createSimModel("test"), "127.0.0.2"));
        sim->setPeriodicStatus(false);
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
    }

    // Connected in poll mode, the sim's log emptied.
    std::unique_ptr<TestReceiver> connected()
    {
        std::unique_ptr<TestReceiver> receiver = receiverFor(*sim, true);
        int error = -1;
        EXPECT_TRUE(receiver->connect(4000, &error, false));
        EXPECT_EQ(0, error);
        // The connect above polled once for status; clearing the log makes each test's logCount
        // start from zero.
        sim->clearLog();
        return receiver;
    }

    std::unique_ptr<SimReceiver> sim;
};

TEST_F(ReceiverTransport, ConnectOpensOneSocketPerPortAndDecodesTheFirstStatus)
{
    std::unique_ptr<TestReceiver> receiver = receiverFor(*sim, true);
    sim->state().setValue(LBAND_FREQUENCY, "1250000");
    int error = -1;
    ASSERT_TRUE(receiver->connect(4000, &error, false));
    EXPECT_EQ(0, error);
    EXPECT_EQ("1250000", receiver->getValue(LBAND_FREQUENCY, 0)->text);
    // A command socket's index follows the model's port table: 0 goes to 6482, 3 to 6519, 4 to
    // 8209, and index 2 holds port 0.
    EXPECT_EQ("127.0.0.2:6482", peerOf(receiver->commandSocketFd(0)));
    EXPECT_EQ("127.0.0.2:6519", peerOf(receiver->commandSocketFd(3)));
    EXPECT_EQ("127.0.0.2:8209", peerOf(receiver->commandSocketFd(4)));
    EXPECT_EQ(-1, receiver->commandSocketFd(2)); // port 0: no socket
    // One status request, answered at once.
    EXPECT_EQ(1u, sim->logCount(8209));
    receiver->disconnect();
}

TEST_F(ReceiverTransport, ConnectTellsWhetherTheFirstStatusArrived)
{
    struct Case {
        const char* what;
        SimFaults faults;
        bool arrived;
        const char* frequency; // the current value afterwards
    };
    SimFaults firstPollLost;
    firstPollLost.dropFirst = 4; // every attempt of the status wait
    SimFaults silent;
    silent.silent = true;
    const Case cases[] = {
        {"answered at once", SimFaults(), true, "1250000"},
        {"answered the second poll", firstPollLost, true, "1250000"},
        {"silent: sockets made, no status", silent, false, ""},
    };
    sim->state().setValue(LBAND_FREQUENCY, "1250000");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim->setFaults(c.faults);
        std::unique_ptr<TestReceiver> receiver = receiverFor(*sim, true);
        int error = -1;
        // Starting from the opposite of the expected value makes a connect that never writes the
        // flag fail the check.
        bool arrived = !c.arrived;
        // Even when the simulator stays silent, connect succeeds because the sockets were made;
        // only the flag tells whether a status came.
        EXPECT_TRUE(receiver->connect(4000, &error, false, &arrived));
        EXPECT_EQ(0, error);
        EXPECT_EQ(c.arrived, arrived);
        EXPECT_EQ(c.frequency, receiver->getValue(LBAND_FREQUENCY, 0)->text);
        receiver->disconnect();
    }
}

TEST_F(ReceiverTransport, AcknowledgementLengthDecidesTheAttempts)
{
    struct Case {
        const char* what;
        int lengthDelta;
        bool result;
        size_t attempts;
    };
    const Case cases[] = {
        {"exact length", 0, true, 1},
        {"longer, cut to the command's length", 1, true, 1},
        {"one byte short", -1, false, 4},
    };
    std::unique_ptr<TestReceiver> receiver = connected();
    const Bytes command(20, 0x5A);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimFaults faults;
        faults.replyLengthDelta = c.lengthDelta;
        sim->setFaults(faults);
        sim->clearLog();
        // Index 1 sends to port 6517. A longer acknowledgement counts after being cut to the
        // command's length, while one byte short is no acknowledgement, so all four attempts are
        // spent.
        EXPECT_EQ(c.result, receiver->sendCommand(1, command.data(), static_cast<int>(command.size())));
        EXPECT_EQ(c.attempts, sim->logCount(6517));
    }
}

TEST_F(ReceiverTransport, RequestsTakeAnyLengthOrExactlyTheOneAsked)
{
    std::unique_ptr<TestReceiver> receiver = connected();
    const Bytes request = {1, 2, 3, 4, 5, 6, 7, 8};
    uint8_t reply[STATUS_PACKET_SIZE];
    // The buffer is filled with 0xAA so that any byte the call leaves untouched would show.
    std::memset(reply, 0xAA, sizeof reply);
    // A requested length of 0 accepts a reply of any length; the simulator echoes the request, so
    // the first 8 bytes come back unchanged.
    ASSERT_TRUE(receiver->sendRequest(0, request.data(), reply, 8, 0));
    EXPECT_EQ(0, std::memcmp(request.data(), reply, 8));
    EXPECT_EQ(0, reply[8]); // nothing of the old buffer past the datagram
    EXPECT_TRUE(receiver->sendRequest(0, request.data(), reply, 8, 8));

    SimFaults shortReply;
    shortReply.replyLengthDelta = -1;
    sim->setFaults(shortReply);
    sim->clearLog();
    EXPECT_FALSE(receiver->sendRequest(0, request.data(), reply, 8, 8));
    // A short reply when a length is asked fails like a silent receiver, after the same four
    // attempts.
    EXPECT_EQ(4u, sim->logCount(6482));
    // Any length will do when none is asked, even an empty datagram.
    EXPECT_TRUE(receiver->sendRequest(0, request.data(), reply, 1, 0));
}

TEST_F(ReceiverTransport, ALateReplyAnswersOnlyTheAttemptItArrivesIn)
{
    std::unique_ptr<TestReceiver> receiver = connected();
    SimFaults late;
    // 1500 ms is longer than one attempt's wait, so the first attempt times out and a delayed
    // reply lands in the second.
    late.delayMs = 1500;
    sim->setFaults(late);
    const Bytes first = {'F', 'I', 'R', 'S', 'T', '!'};
    uint8_t reply[STATUS_PACKET_SIZE];
    const int repliesBefore = sim->repliesSent();
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(receiver->sendRequest(0, first.data(), reply, 6, 6));
    EXPECT_GE(millisecondsSince(start), 1400);
    EXPECT_EQ(2u, sim->logCount(6482));

    // The answer to the second attempt is still on its way; it must not pass
    // for the answer to the next request.
    ASSERT_TRUE(waitFor([&] { return sim->repliesSent() == repliesBefore + 2; }, 3000));
    // Faults are cleared only after both delayed replies have been sent, so the stale echo of
    // FIRST! is already under way when the next request goes out; getting SECOND back shows it was
    // not taken.
    sim->setFaults(SimFaults());
    const Bytes second = {'S', 'E', 'C', 'O', 'N', 'D'};
    ASSERT_TRUE(receiver->sendRequest(0, second.data(), reply, 6, 6));
    EXPECT_EQ(second, Bytes(reply, reply + 6));
}

TEST_F(ReceiverTransport, ADroppedCommandIsSentAgain)
{
    std::unique_ptr<TestReceiver> receiver = connected();
    SimFaults drop;
    drop.dropFirst = 1;
    sim->setFaults(drop);
    const Bytes command(12, 1);
    // Index 3 sends to port 6519; two logged attempts mean the first was dropped and the second
    // acknowledged.
    EXPECT_TRUE(receiver->sendCommand(3, command.data(), static_cast<int>(command.size())));
    EXPECT_EQ(2u, sim->logCount(6519));
}

TEST_F(ReceiverTransport, ASilentReceiverFailsAfterFourAttempts)
{
    std::unique_ptr<TestReceiver> receiver = connected();
    SimFaults silent;
    silent.silent = true;
    sim->setFaults(silent);
    const Bytes command(20, 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(receiver->sendCommand(0, command.data(), static_cast<int>(command.size())));
    const long long elapsed = millisecondsSince(start);
    // Four attempts of about one second each give about 4 s; 3900 leaves room for timer slack.
    EXPECT_GE(elapsed, 3900);
    EXPECT_EQ(4u, sim->logCount(6482)); // no fifth attempt
}

TEST_F(ReceiverTransport, AListeningWaitWithoutStatusGivesUpAfterFourToFiveSeconds)
{
    std::unique_ptr<TestReceiver> receiver = connected();
    // Switched to listening while the simulator broadcasts nothing, so the wait can only run out.
    receiver->setPollForStatus(false);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(receiver->waitForStatus());
    const long long elapsed = millisecondsSince(start);
    EXPECT_GE(elapsed, 3950);
    // It ends by itself (5 s at most, plus room for a loaded machine).
    EXPECT_LT(elapsed, 9000);
    EXPECT_EQ(0u, sim->logCount()); // listening asks nothing
}

TEST_F(ReceiverTransport, ARejectedStatusLeavesTheCurrentValues)
{
    std::unique_ptr<TestReceiver> receiver = connected();
    // 1200000 is the test model's starting frequency, taken in at connect.
    ASSERT_EQ("1200000", receiver->getValue(LBAND_FREQUENCY, 0)->text);
    sim->state().setValue(LBAND_FREQUENCY, "1300000");

    struct Case {
        const char* what;
        bool wrongMac;
        bool wrongModel;
    };
    for (const Case& c : {Case{"wrong MAC", true, false}, Case{"wrong model byte", false, true}}) {
        SCOPED_TRACE(c.what);
        SimFaults faults;
        faults.wrongMac = c.wrongMac;
        faults.wrongModel = c.wrongModel;
        sim->setFaults(faults);
        // A packet with another MAC or model byte is rejected; decodeStatus still succeeds, but
        // the frequency stays at 1200000, so the rejected packet's 1300000 was not taken in.
        EXPECT_FALSE(receiver->waitForStatus());
        EXPECT_TRUE(receiver->decodeStatus());
        EXPECT_EQ("1200000", receiver->getValue(LBAND_FREQUENCY, 0)->text);
    }
    sim->setFaults(SimFaults());
    EXPECT_TRUE(receiver->waitForStatus());
    receiver->decodeStatus();
    EXPECT_EQ("1300000", receiver->getValue(LBAND_FREQUENCY, 0)->text);
}

TEST_F(ReceiverTransport, AMalformedAddressIsAConnectionFailure)
{
    // Three octets, an octet above 255, a name and empty text are all refused before any socket is
    // made; the test shows error 3 for them.
    for (const char* address : {"127.0.0", "127.0.0.256", "receiver", ""}) {
        SCOPED_TRACE(address);
        std::unique_ptr<TestReceiver> receiver = receiverFor(*sim, true);
        receiver->setCurrentValue(RECEIVER_IP, address, 0);
        int error = 0;
        EXPECT_FALSE(receiver->connect(2000, &error, false));
        EXPECT_EQ(3, error);
        // The status socket stays; the command table is there with no socket.
        EXPECT_GE(receiver->statusSocketFd(), 0);
        ASSERT_TRUE(receiver->hasCommandTable());
        for (int i = 0; i < receiver->commandPortCount(); ++i)
            EXPECT_EQ(-1, receiver->commandSocketFd(i));
        const Bytes command(4, 0);
        EXPECT_FALSE(receiver->sendCommand(0, command.data(), 4));
        receiver->disconnect();
        EXPECT_EQ(-1, receiver->statusSocketFd());
    }
    // No case sent a single datagram to the simulator.
    EXPECT_EQ(0u, sim->logCount());
}

bool isOpen(int fd)
{
    return fcntl(fd, F_GETFD) != -1;
}

TEST_F(ReceiverTransport, AConnectionThatFailsPartWayKeepsOnlyTheStatusSocket)
{
    // Room for exactly three more descriptors: the status socket and the
    // command sockets of ports 0 and 1; the one of port 3 cannot be made.
    std::vector<int> probe;
    // Duplicating descriptor 0 three times finds the next three free descriptors; a limit of the
    // highest plus one lets exactly those three be opened, and since the lowest free number is
    // used first, the status socket gets probe[0].
    for (int i = 0; i < 3; ++i)
        probe.push_back(dup(0));
    for (int fd : probe)
        ASSERT_GE(fd, 0);
    const int highest = probe.back();
    for (int fd : probe)
        close(fd);
    rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(highest + 1);

    std::unique_ptr<TestReceiver> receiver = receiverFor(*sim, true);
    int error = -1;
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &lowered));
    const bool connected = receiver->connect(2000, &error, false);
    // The limit is restored at once so the test framework and the simulator can open descriptors
    // again.
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_FALSE(connected);
    // Error 1 here, against 3 for a malformed address, marks a failure while making sockets.
    EXPECT_EQ(1, error);
    EXPECT_EQ(probe[0], receiver->statusSocketFd());
    ASSERT_TRUE(receiver->hasCommandTable());
    for (int i = 0; i < receiver->commandPortCount(); ++i)
        EXPECT_EQ(-1, receiver->commandSocketFd(i)) << i;
    // The command sockets made before the failure are closed again.
    EXPECT_FALSE(isOpen(probe[1]));
    EXPECT_FALSE(isOpen(probe[2]));
    EXPECT_EQ(0u, sim->logCount());

    receiver->disconnect();
    EXPECT_EQ(-1, receiver->statusSocketFd());
    EXPECT_FALSE(receiver->hasCommandTable());
    // Disconnect also closes the status socket that the failed connect kept.
    EXPECT_FALSE(isOpen(probe[0]));
}

TEST_F(ReceiverTransport, CommandsOnMissingSocketsFailAtOnceAndDisconnectIsIdempotent)
{
    std::unique_ptr<TestReceiver> receiver = connected();
    const Bytes command(4, 0);
    const auto start = std::chrono::steady_clock::now();
    // None of these indexes has a socket, as index 2 holds port 0; each call fails without sending
    // or waiting.
    for (int index : {-1, 2, 5, 100})
        EXPECT_FALSE(receiver->sendCommand(index, command.data(), 4)) << index;
    receiver->disconnect();
    // A second disconnect on torn-down state must do nothing.
    receiver->disconnect();
    EXPECT_FALSE(receiver->sendCommand(0, command.data(), 4));
    // Five failed calls that waited out their attempts would take 20 s.
    EXPECT_LT(millisecondsSince(start), 4000);
    EXPECT_EQ(-1, receiver->statusSocketFd());
    EXPECT_FALSE(receiver->hasCommandTable());
    EXPECT_EQ(0u, sim->logCount());
}

TEST_F(ReceiverTransport, ReconnectingWithStagedNetworkValuesFollowsTheReceiver)
{
    std::unique_ptr<TestReceiver> receiver = connected();
    // The staged values are not current yet; reconnecting through openConnection is expected to
    // use them, binding 8309 and aiming at the new address.
    ASSERT_TRUE(receiver->setPendingValue(RECEIVER_IP, "127.0.0.3"));
    ASSERT_TRUE(receiver->setPendingValue(BROADCAST_STATUS_PORT, "8309"));
    sim->moveTo("127.0.0.3");
    // The move completes asynchronously, so the test waits until the simulator reports the new
    // address before connecting.
    ASSERT_TRUE(waitFor([&] { return sim->address() == "127.0.0.3"; }, 1000));

    int error = -1;
    ASSERT_TRUE(receiver->openConnection(2000, &error, 1, false));
    EXPECT_EQ(0, error);
    EXPECT_EQ(8309, localPortOf(receiver->statusSocketFd()));
    EXPECT_EQ("127.0.0.3:6482", peerOf(receiver->commandSocketFd(0)));
    const Bytes command(10, 3);
    EXPECT_TRUE(receiver->sendCommand(0, command.data(), 10));
    EXPECT_EQ(1u, sim->logCount(6482));
    receiver->disconnect();
}

TEST(ReceiverListening, TakesOnlyItsOwnReceiversStatusBroadcasts)
{
    // Two receivers broadcast to the same status port; the model accepts
    // only the one whose address and MAC it knows.
    SimReceiver own(createSimModel("test"), "127.0.0.2");
    SimReceiver other(createSimModel("test"), "127.0.0.3");
    // A different last MAC byte and its own frequency make the other receiver's broadcasts
    // recognizable if they were ever taken.
    other.state().lock()->mac[5] = 0x02;
    other.state().setValue(LBAND_FREQUENCY, "1400000");
    std::unique_ptr<TestReceiver> receiver = receiverFor(own, false, 6516);
    std::string error;
    ASSERT_TRUE(other.start(&error)) << error;
    ASSERT_TRUE(own.start(&error)) << error;

    int code = -1;
    ASSERT_TRUE(receiver->connect(4000, &code, false));
    EXPECT_EQ("1200000", receiver->getValue(LBAND_FREQUENCY, 0)->text);
    // The first status came from the broadcasts on 6516, not from a poll.
    EXPECT_EQ(0u, own.logCount(8209)); // heard, not asked

    own.state().setValue(LBAND_FREQUENCY, "1250000");
    // Both simulators broadcast to the same port; three accepted statuses in a row, none carrying
    // 1400000, show the other receiver's packets were refused each time.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(receiver->waitForStatus());
        receiver->decodeStatus();
        EXPECT_NE("1400000", receiver->getValue(LBAND_FREQUENCY, 0)->text);
    }
    EXPECT_EQ("1250000", receiver->getValue(LBAND_FREQUENCY, 0)->text);
    receiver->disconnect();
}

} // namespace
