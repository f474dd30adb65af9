#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "receiver/UdpSocket.h"
#include "sim/SimModelRegistry.h"
#include "sim/SimReceiver.h"
#include "sim/SimTestModel.h"
#include "support/Process.h"
#include "support/WaitFor.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The exact six bytes that ask for a status reply on port 8209; on that port a datagram of any
// other length or content is echoed like on the other ports.
const Bytes kStatusRequest = {'G', 'G', 'H', 'H', 'I', 'I'};

// A client on 127.0.0.1 that talks to any receiver address and port.
class Client {
public:
    // Port 0 lets the system pick a free port; failures are non-fatal expectations, so a broken
    // client shows up later when ask returns false.
    Client()
    {
        EXPECT_TRUE(socket_.open());
        EXPECT_TRUE(socket_.bind("127.0.0.1", 0));
    }

    // The reply to `message`, or false when none came within `timeoutMs`.
    bool ask(const std::string& address, uint16_t port, const Bytes& message, Bytes* reply, int timeoutMs = 1000,
             std::string* from = nullptr)
    {
        // Fails at once, without waiting, when the address does not parse or the send fails.
        sockaddr_in to;
        if (!makeSocketAddress(address, port, &to) || !socket_.sendTo(message.data(), message.size(), to))
            return false;
        return receive(reply, timeoutMs, from);
    }

    // Takes only the first datagram that becomes readable within timeoutMs; returns false on
    // timeout or a receive error and leaves reply untouched in both cases.
    bool receive(Bytes* reply, int timeoutMs, std::string* from = nullptr)
    {
        if (socket_.waitReadable(timeoutMs) != UdpSocket::Wait::Ready)
            return false;
        // 2000 bytes is larger than the longest pinned status length (426), so no reply is cut
        // short.
        uint8_t buffer[2000];
        sockaddr_in sender;
        const int got = socket_.receiveFrom(buffer, sizeof buffer, &sender);
        if (got < 0)
            return false;
        reply->assign(buffer, buffer + got);
        if (from != nullptr)
            *from = ipv4AddressText(sender.sin_addr) + ":" + std::to_string(ntohs(sender.sin_port));
        return true;
    }

private:
    UdpSocket socket_;
};

// Uses EXPECT rather than ASSERT, so the sim is returned even when start failed and the test goes
// on to fail at its first ask.
std::unique_ptr<SimReceiver> startSim(const std::string& address, bool periodicStatus = false)
{
    std::unique_ptr<SimReceiver> sim(new SimReceiver(createSimModel("test"), address));
    sim->setPeriodicStatus(periodicStatus);
    std::string error;
    EXPECT_TRUE(sim->start(&error)) << error;
    return sim;
}

TEST(SimReceiver, AnswersTheStatusRequestFromItsOwnAddressAndLogsIt)
{
    auto sim = startSim("127.0.0.2");
    Client client;
    Bytes reply;
    std::string from;
    ASSERT_TRUE(client.ask("127.0.0.2", 8209, kStatusRequest, &reply, 1000, &from));
    // The reply comes from the address and port the request was sent to, not from some other
    // socket.
    EXPECT_EQ("127.0.0.2:8209", from);
    ASSERT_EQ(SimTestModel::kDefaultStatusLength, reply.size());
    EXPECT_EQ(SimTestModel::kModelByte, reply[32]);
    EXPECT_EQ(SimTestModel::kVersionByte, reply[33]);
    // Bytes 34 to 39 carry the MAC; its last byte, index 39, is what the later tests vary.
    EXPECT_EQ((Bytes{0x02, 0x14, 0x37, 0x00, 0x00, 0x01}), Bytes(reply.begin() + 34, reply.begin() + 40));

    const std::vector<SimDatagram> log = sim->log();
    ASSERT_EQ(1u, log.size());
    EXPECT_EQ(8209, log[0].port);
    EXPECT_EQ(kStatusRequest, log[0].bytes);
    // The log records the receiving port, the raw bytes and the sender address for each datagram.
    EXPECT_EQ("127.0.0.1", log[0].fromAddress);
}

TEST(SimReceiver, EveryModelsStatusHasItsFixedLength)
{
    // Written down here once more: a length that moves in the stand-in must
    // be seen, not followed.
    struct Length {
        const char* model;
        size_t bytes;
    };
    // Each entry in simModelTable must appear here, or the ASSERT_NE below stops the test.
    const Length lengths[] = {
        {"test", 200},  {"k60", 424},   {"k60f", 424},  {"k60d", 424},   {"k60e", 424},  {"k60h", 424},
        {"k60m", 424},  {"k60n", 424},  {"k60g", 424},  {"k80", 130},    {"k40e", 426},  {"k40d", 426},
        {"k40zb", 426}, {"k40z", 426},  {"k40nz", 426}, {"k40m", 426},   {"k40h", 426},  {"k40zx", 426},
        {"k40n", 180},  {"k40t", 54},   {"k40r21", 54}, {"k40r3", 54},   {"l40", 54},    {"l40t", 54},
        {"k60t", 136},  {"k60w", 136},
    };
    size_t count = 0;
    const SimModelEntry* models = simModelTable(&count);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(models[i].name);
        const Length* pinned = nullptr;
        for (const Length& length : lengths)
            if (std::string(length.model) == models[i].name)
                pinned = &length;
        ASSERT_NE(nullptr, pinned) << "a model without a pinned status length";
        std::unique_ptr<SimModel> model = models[i].create();
        SimState state;
        // The state is filled under its lock and then read through a snapshot, so each status is
        // built without any socket.
        model->initState(*state.lock());
        EXPECT_EQ(pinned->bytes, model->statusPacket(state.snapshot()).size());
    }
}

TEST(SimReceiver, EchoesEveryOtherDatagramOnItsPorts)
{
    auto sim = startSim("127.0.0.2");
    Client client;
    // On 8209 only the exact six-byte request asks for the status.
    const Bytes notARequest = {'G', 'G', 'H', 'H', 'I'};
    for (uint16_t port : {6482, 6517, 6519, 8209}) {
        SCOPED_TRACE(port);
        Bytes reply;
        ASSERT_TRUE(client.ask("127.0.0.2", port, notARequest, &reply));
        EXPECT_EQ(notARequest, reply);
    }
    // One datagram per port: 6517 logs one, and the total over the four ports is four.
    EXPECT_EQ(1u, sim->logCount(6517));
    EXPECT_EQ(4u, sim->logCount());
}

TEST(SimReceiver, TwoReceiversShareThePortsOnTheirOwnAddresses)
{
    auto first = startSim("127.0.0.2");
    auto second = startSim("127.0.0.3");
    // Only the second sim's MAC is changed, under its state lock, so reply[39] tells the two
    // receivers apart.
    second->state().lock()->mac[5] = 0x02;
    Client client;
    Bytes reply;
    ASSERT_TRUE(client.ask("127.0.0.3", 8209, kStatusRequest, &reply));
    EXPECT_EQ(0x02, reply[39]);
    ASSERT_TRUE(client.ask("127.0.0.2", 8209, kStatusRequest, &reply));
    EXPECT_EQ(0x01, reply[39]);
    // Nobody is bound on the wildcard address.
    EXPECT_FALSE(client.ask("127.0.0.4", 8209, kStatusRequest, &reply, 200));
}

TEST(SimReceiver, FaultKnobsChangeWhatComesBack)
{
    struct Case {
        const char* what;
        SimFaults faults;
        Bytes message;
        bool answered;
        size_t length;
        // Index into the reply whose value must equal byteValue.
        int byteAt;     // -1: none checked
        uint8_t byteValue;
    };
    SimFaults silent;
    silent.silent = true;
    SimFaults shortReply;
    // A delta of -1 or +1 turns the eight-byte echo into seven or nine bytes.
    shortReply.replyLengthDelta = -1;
    SimFaults longReply;
    longReply.replyLengthDelta = 1;
    SimFaults wrongMac;
    wrongMac.wrongMac = true;
    SimFaults wrongModel;
    wrongModel.wrongModel = true;
    const Bytes command = {1, 2, 3, 4, 5, 6, 7, 8};
    const Case cases[] = {
        {"silent", silent, command, false, 0, -1, 0},
        {"one byte short", shortReply, command, true, 7, -1, 0},
        {"one byte long", longReply, command, true, 9, -1, 0},
        {"wrong MAC", wrongMac, kStatusRequest, true, SimTestModel::kDefaultStatusLength, 39, 0xFE},
        {"wrong model", wrongModel, kStatusRequest, true, SimTestModel::kDefaultStatusLength, 32,
         SimTestModel::kModelByte + 1},
    };
    auto sim = startSim("127.0.0.2");
    Client client;
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The sim must have taken the previous datagram under the previous
        // faults, or a late one would be answered under these.
        ASSERT_TRUE(waitFor([&] { return sim->logCount() == sent; }, 2000));
        sim->setFaults(c.faults);
        // Status requests go to 8209 so the MAC and model faults apply to a status; the other
        // command goes to 6482 and is echoed.
        const uint16_t port = c.message == kStatusRequest ? 8209 : 6482;
        Bytes reply;
        ++sent;
        ASSERT_EQ(c.answered, client.ask("127.0.0.2", port, c.message, &reply, 300));
        if (!c.answered)
            continue;
        EXPECT_EQ(c.length, reply.size());
        if (c.byteAt >= 0) {
            EXPECT_EQ(c.byteValue, reply[c.byteAt]);
        }
    }
    // All five datagrams are logged, the unanswered silent one included.
    EXPECT_EQ(5u, sim->logCount());
}

TEST(SimReceiver, AReplyThatArrivedIsAlreadyCounted)
{
    // Tests take the counter as the baseline for replies still to come: one
    // the client already holds must not be counted later.
    auto sim = startSim("127.0.0.2");
    Client client;
    const Bytes command = {7};
    Bytes reply;
    // Two hundred rounds repeat the send-and-count cycle often enough for an ordering race to
    // show.
    for (int round = 1; round <= 200; ++round) {
        ASSERT_TRUE(client.ask("127.0.0.2", 6482, command, &reply, 2000));
        ASSERT_EQ(round, sim->repliesSent());
    }
}

TEST(SimReceiver, DropsTheFirstRequestsAndDelaysReplies)
{
    auto sim = startSim("127.0.0.2");
    SimFaults faults;
    // The first two requests are logged but never answered; each ask gives up after 100 ms.
    faults.dropFirst = 2;
    faults.delayMs = 300;
    sim->setFaults(faults);
    Client client;
    const Bytes command = {9, 9};
    Bytes reply;
    EXPECT_FALSE(client.ask("127.0.0.2", 6482, command, &reply, 100));
    EXPECT_FALSE(client.ask("127.0.0.2", 6482, command, &reply, 100));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(client.ask("127.0.0.2", 6482, command, &reply, 1000));
    // 290 rather than 300 leaves a little slack for timer granularity on the 300 ms delay.
    EXPECT_GE(millisecondsSince(start), 290);
    // Dropped requests still count: two dropped plus one answered make three.
    EXPECT_EQ(3u, sim->logCount(6482));
    // The sim counts a reply just after sending it: the client may see it first.
    EXPECT_TRUE(waitFor([&] { return sim->repliesSent() == 1; }, 1000));
}

TEST(SimReceiver, FallsSilentForGoodAfterAnsweringNDatagrams)
{
    UdpSocket listener;
    ASSERT_TRUE(listener.open());
    // Bound before the sim starts, so the first periodic status has a receiver.
    ASSERT_TRUE(listener.bind("0.0.0.0", 6516));
    auto sim = startSim("127.0.0.2", true);
    SimFaults faults;
    faults.silentAfter = 2;
    sim->setFaults(faults);
    Client client;
    Bytes reply;
    ASSERT_TRUE(client.ask("127.0.0.2", 8209, kStatusRequest, &reply));
    // The status reply and this echo are the two answered datagrams; after them both kinds go
    // unanswered but are still logged, four in all.
    ASSERT_TRUE(client.ask("127.0.0.2", 6482, {1}, &reply));
    EXPECT_FALSE(client.ask("127.0.0.2", 8209, kStatusRequest, &reply, 300));
    EXPECT_FALSE(client.ask("127.0.0.2", 6482, {1}, &reply, 300));
    EXPECT_EQ(4u, sim->logCount());
    // The periodic status stops with the replies.
    listener.drain();
    // Draining removes any status sent before the sim fell silent; 1500 ms is longer than one
    // status period.
    EXPECT_EQ(UdpSocket::Wait::TimedOut, listener.waitReadable(1500));
}

TEST(SimReceiver, SendsItsStatusOnceASecondUntilSwitchedOff)
{
    UdpSocket listener;
    ASSERT_TRUE(listener.open());
    ASSERT_TRUE(listener.bind("0.0.0.0", 6516));
    auto sim = startSim("127.0.0.2", true);
    uint8_t packet[1500];
    sockaddr_in from;
    ASSERT_EQ(UdpSocket::Wait::Ready, listener.waitReadable(1500));
    // The first periodic status has the test model's default length and comes from the sim's own
    // address.
    ASSERT_EQ(static_cast<int>(SimTestModel::kDefaultStatusLength), listener.receiveFrom(packet, sizeof packet, &from));
    EXPECT_EQ("127.0.0.2", ipv4AddressText(from.sin_addr));
    const auto first = std::chrono::steady_clock::now();
    ASSERT_EQ(UdpSocket::Wait::Ready, listener.waitReadable(1500));
    // 800 ms allows slack under a period of about one second.
    EXPECT_GE(millisecondsSince(first), 800);
    listener.drain();

    sim->setPeriodicStatus(false);
    // The pause lets a status already in flight arrive so the drain can remove it; 1200 ms of
    // quiet is then longer than one period.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    listener.drain();
    EXPECT_EQ(UdpSocket::Wait::TimedOut, listener.waitReadable(1200));
}

TEST(SimReceiver, MovesAllItsPortsToANewAddress)
{
    auto sim = startSim("127.0.0.2");
    // The move is not finished when moveTo returns, so address() is polled until it reports the
    // new address.
    sim->moveTo("127.0.0.3");
    ASSERT_TRUE(waitFor([&] { return sim->address() == "127.0.0.3"; }, 1000));
    Client client;
    Bytes reply;
    EXPECT_TRUE(client.ask("127.0.0.3", 8209, kStatusRequest, &reply));
    EXPECT_TRUE(client.ask("127.0.0.3", 6519, {1}, &reply));
    EXPECT_FALSE(client.ask("127.0.0.2", 8209, kStatusRequest, &reply, 200));
}

// A network write: acknowledged from the old address, then the move.
class MovingModel : public SimTestModel {
public:
    // The reply is the ordinary test-model reply; only the exact four bytes "MOVE" also ask to
    // move to 127.0.0.5.
    SimResponse handleDatagram(const SimRequest& request, SimState& state) override
    {
        SimResponse response = SimTestModel::handleDatagram(request, state);
        if (request.length == 4 && std::string(reinterpret_cast<const char*>(request.data), 4) == "MOVE")
            response.moveTo = "127.0.0.5";
        return response;
    }
};

TEST(SimReceiver, AModelMovesTheReceiverAfterItsAcknowledgement)
{
    SimReceiver sim(std::unique_ptr<SimModel>(new MovingModel()), "127.0.0.2");
    sim.setPeriodicStatus(false);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;
    Client client;
    Bytes reply;
    std::string from;
    ASSERT_TRUE(client.ask("127.0.0.2", 6517, {'M', 'O', 'V', 'E'}, &reply, 1000, &from));
    // The acknowledgement still comes from the old address and port, so the move happens only
    // after the reply has gone out.
    EXPECT_EQ("127.0.0.2:6517", from);
    ASSERT_TRUE(waitFor([&] { return sim.address() == "127.0.0.5"; }, 1000));
    EXPECT_TRUE(client.ask("127.0.0.5", 8209, kStatusRequest, &reply));
}

// --- the executable ---

// Generous: the sanitizers make starting and ending a process slow under load.
constexpr int kProcessDeadlineMs = 10000;

std::vector<std::string> simCommand(const std::vector<std::string>& arguments)
{
    // The QVTS_SIM_BINARY macro becomes argv[0], followed by the given arguments.
    std::vector<std::string> argv{QVTS_SIM_BINARY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
}

TEST(SimExecutable, HelpListsTheOptionsAndModels)
{
    Process child;
    ASSERT_TRUE(child.start(simCommand({"--help"})));
    ASSERT_TRUE(child.wait(kProcessDeadlineMs));
    EXPECT_EQ(0, child.exitStatus());
    const std::string& text = child.out();
    // Every option and the "test" model name must appear somewhere in the help on standard output.
    for (const char* word : {"--address", "--model", "--password", "--mac", "--status-port", "--silent", "--silent-after", "--drop",
                             "--delay", "--short", "--long", "--wrong-mac", "--wrong-model", "test"})
        EXPECT_NE(std::string::npos, text.find(word)) << word;
}

TEST(SimExecutable, ServesUntilTerminated)
{
    Process child;
    // --no-status keeps periodic traffic off the network; the MAC's last byte cc is checked at
    // reply[39].
    ASSERT_TRUE(child.start(simCommand({"--address", "127.0.0.4", "--no-status", "--mac", "02-14-37-aa-bb-cc"})));
    // Sending only after "ready" appears keeps the request from reaching the address before the
    // process has bound it.
    ASSERT_TRUE(child.waitForOutput("ready", kProcessDeadlineMs)) << child.err();
    Client client;
    Bytes reply;
    ASSERT_TRUE(client.ask("127.0.0.4", 8209, kStatusRequest, &reply));
    EXPECT_EQ(0xCC, reply[39]);
    // The signal ended it: it left its serving loop and said so, instead of
    // being killed when the wait ran out.
    ASSERT_TRUE(child.stop(SIGTERM, kProcessDeadlineMs));
    EXPECT_TRUE(child.exitedNormally());
    EXPECT_EQ(0, child.exitStatus());
    EXPECT_NE(std::string::npos, child.out().find("qvts-sim: stopped")) << child.out();
}

TEST(SimExecutable, RejectsUnknownOptionsAndModels)
{
    // An unknown option, an unknown model, a non-numeric drop count, a zero silent-after and a
    // three-byte MAC must each end with exit status 2.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"--bogus"}, {"--model", "nothing"}, {"--drop", "x"}, {"--silent-after", "0"}, {"--mac", "02-14-37"}}) {
        Process child;
        ASSERT_TRUE(child.start(simCommand(arguments)));
        // arguments[0] labels which argument list failed.
        ASSERT_TRUE(child.wait(kProcessDeadlineMs)) << arguments[0];
        EXPECT_EQ(2, child.exitStatus()) << arguments[0];
    }
}

} // namespace
