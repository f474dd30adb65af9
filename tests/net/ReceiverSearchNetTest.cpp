#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <future>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "receiver/Receiver.h"
#include "receiver/ReceiverFactory.h"
#include "receiver/ReceiverSearch.h"
#include "receiver/UdpSocket.h"
#include "sim/SimIdentityOnlyModel.h"
#include "sim/SimModelRegistry.h"
#include "sim/SimReceiver.h"
#include "sim/SimTestModel.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A simulated receiver, serving until the test ends.
std::unique_ptr<SimReceiver> startSim(std::unique_ptr<SimModel> model, const std::string& address, uint8_t macLast,
    uint16_t statusPort, bool periodicStatus)
{
    std::unique_ptr<SimReceiver> sim(new SimReceiver(std::move(model), address));
    {
        SimState::Access state = sim->state().lock();
        state->mac = { { 0x02, 0x14, 0x37, 0x00, 0x00, macLast } };
        state->statusPort = statusPort;
    }
    sim->setPeriodicStatus(periodicStatus);
    std::string error;
    EXPECT_TRUE(sim->start(&error)) << error;
    return sim;
}

std::unique_ptr<SimReceiver> identityOnly(uint8_t modelByte, const std::string& address,
    uint8_t macLast, uint16_t statusPort = 6516, bool periodicStatus = true)
{
    return startSim(std::unique_ptr<SimModel>(new SimIdentityOnlyModel(modelByte)), address, macLast,
        statusPort, periodicStatus);
}

// A receiver whose MAC is at 34 and whose model byte is ours to choose.
std::unique_ptr<SimReceiver> withModelByte(uint8_t modelByte, const std::string& address, uint8_t macLast,
    bool periodicStatus)
{
    auto sim = startSim(std::unique_ptr<SimModel>(new SimTestModel()), address, macLast, 6516, periodicStatus);
    sim->state().lock()->modelByte = modelByte;
    return sim;
}

struct ReceiverList {
    std::list<Receiver*> receivers;
    ~ReceiverList()
    {
        for (Receiver* r : receivers)
            delete r;
    }
};

// qvts-sim plays each identity-only model under its own name, with a status
// packet the factory turns into that model.
TEST(SimIdentityOnlyModel, EachModelByName)
{
    struct Row {
        const char* simName;
        const char* deviceType;
    };
    const Row rows[] = { { "k40t", "K40T" }, { "k40r21", "K40 R2.1" }, { "k40r3", "K40 R3" }, { "l40", "L40" },
        { "l40t", "L40T" } };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.simName);
        std::unique_ptr<SimModel> model = createSimModel(row.simName);
        ASSERT_NE(model, nullptr);
        EXPECT_STREQ(model->name(), row.simName);
        SimStateData state;
        model->initState(state);
        state.mac = { { 0x02, 0x14, 0x37, 0x0a, 0x0b, 0x0c } };
        std::vector<uint8_t> packet = model->statusPacket(state);
        EXPECT_EQ(packet.size(), SimIdentityOnlyModel::kStatusLength);
        packet.resize(STATUS_PACKET_SIZE, 0);
        std::unique_ptr<Receiver> r(ReceiverFactory().createReceiver(packet.data(), "127.0.0.2", 6516));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->getValue(DEVICE_TYPE, 0)->toString(), row.deviceType);
        EXPECT_EQ(r->getValue(RECEIVER_MAC, 0)->toString(), "02-14-37-0a-0b-0c");
    }
}

TEST(QueryReceiver, FirstReplyMakesAPolledReceiver)
{
    auto sim = identityOnly('4', "127.0.0.21", 0x21, 6516, false);
    // The first request goes unanswered: the second attempt brings the reply.
    SimFaults faults;
    faults.dropFirst = 1;
    sim->setFaults(faults);

    std::unique_ptr<Receiver> r(ReceiverSearch().queryReceiver("127.0.0.21", 400, 4));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(sim->logCount(8209), 2u);
    EXPECT_TRUE(r->isPollingForStatus());
    EXPECT_EQ(r->getValue(DEVICE_TYPE, 0)->toString(), "K40T");
    EXPECT_EQ(r->getValue(RECEIVER_IP, 0)->toString(), "127.0.0.21");
    EXPECT_EQ(r->getValue(RECEIVER_MAC, 0)->toString(), "02-14-37-00-00-21");
    EXPECT_FALSE(r->getValue(BROADCAST_STATUS_PORT, 0)->valid);
}

TEST(QueryReceiver, UnknownModelEndsAfterOneRequest)
{
    auto sim = withModelByte(0x99, "127.0.0.22", 0x22, false);
    EXPECT_EQ(ReceiverSearch().queryReceiver("127.0.0.22", 1000, 4), nullptr);
    EXPECT_EQ(sim->logCount(8209), 1u);
}

TEST(QueryReceiver, SilentReceiverCostsEveryAttempt)
{
    auto sim = identityOnly('C', "127.0.0.23", 0x23, 6516, false);
    SimFaults faults;
    faults.silent = true;
    sim->setFaults(faults);

    Clock::time_point start = Clock::now();
    EXPECT_EQ(ReceiverSearch().queryReceiver("127.0.0.23", 300, 3), nullptr);
    double took = secondsSince(start);
    EXPECT_EQ(sim->logCount(8209), 3u);
    EXPECT_GE(took, 0.85);
    EXPECT_LT(took, 6.0);

    EXPECT_EQ(ReceiverSearch().queryReceiver("not an address", 300, 3), nullptr);
}

TEST(FindFreeStatusPort, SkipsAPortTakenWithoutReuse)
{
    int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(taken, 0);
    in_addr any;
    any.s_addr = htonl(INADDR_ANY);
    ASSERT_TRUE(UdpSocket::bind(taken, any, 6516));
    uint16_t port = 0;
    EXPECT_EQ(ReceiverSearch().findFreeStatusPort(&port), 0);
    EXPECT_EQ(port, 8309);
    ::close(taken);
}

// Three receivers on three status ports; the second is also heard on another
// port. Each is listed once, the search outlasts the first repeats and ends
// a few seconds after the last new receiver.
TEST(SearchLocalSubnet, ListsEachReceiverOnce)
{
    auto k40t = identityOnly('4', "127.0.0.31", 0x31, 6516);
    auto l40 = identityOnly('C', "127.0.0.32", 0x32, 8309);
    auto k40r21 = identityOnly('2', "127.0.0.33", 0x33, 18037);

    // The L40's status reaches a second status port too.
    std::atomic<bool> stop { false };
    std::thread secondPort([&] {
        UdpSocket out;
        sockaddr_in to;
        if (!out.open() || !out.bind("127.0.0.32", 0) || !makeSocketAddress("127.0.0.1", 9077, &to))
            return;
        std::vector<uint8_t> packet = l40->model().statusPacket(l40->state().snapshot());
        while (!stop.load()) {
            out.sendTo(packet.data(), packet.size(), to);
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
        }
    });

    ReceiverList found;
    Clock::time_point start = Clock::now();
    EXPECT_EQ(ReceiverSearch().searchLocalSubnet(found.receivers), 1);
    double took = secondsSince(start);
    stop.store(true);
    secondPort.join();

    struct Expected {
        const char* ip;
        const char* model;
        const char* mac;
        std::vector<std::string> ports;
    };
    const Expected expected[] = {
        { "127.0.0.31", "K40T", "02-14-37-00-00-31", { "6516" } },
        { "127.0.0.32", "L40", "02-14-37-00-00-32", { "8309", "9077" } },
        { "127.0.0.33", "K40 R2.1", "02-14-37-00-00-33", { "18037" } },
    };
    ASSERT_EQ(found.receivers.size(), 3u);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.ip);
        int matches = 0;
        for (Receiver* r : found.receivers) {
            if (r->getValue(RECEIVER_IP, 0)->toString() != e.ip)
                continue;
            ++matches;
            EXPECT_EQ(r->getValue(DEVICE_TYPE, 0)->toString(), e.model);
            EXPECT_EQ(r->getValue(RECEIVER_MAC, 0)->toString(), e.mac);
            EXPECT_FALSE(r->isPollingForStatus());
            std::string port = r->getValue(BROADCAST_STATUS_PORT, 0)->toString();
            EXPECT_NE(std::find(e.ports.begin(), e.ports.end(), port), e.ports.end()) << port;
        }
        EXPECT_EQ(matches, 1);
    }
    // Known receivers heard within 3 s of the last new one keep it going;
    // after that the first pass with nothing new ends it. The clock is read
    // in whole seconds, so the window is more than 2 s and at most 3 s.
    EXPECT_GT(took, 2.0);
    EXPECT_LT(took, 7.5);
}

// A datagram without the maker's prefix is no receiver and does not keep the
// search going: the first pass that brings only such datagrams ends it.
TEST(SearchLocalSubnet, ForeignDevicesAreIgnored)
{
    auto foreign = identityOnly('4', "127.0.0.41", 0x41, 6516);
    foreign->state().lock()->mac = { { 0x00, 0x14, 0x37, 0x00, 0x00, 0x41 } };

    ReceiverList found;
    Clock::time_point start = Clock::now();
    ReceiverSearch().searchLocalSubnet(found.receivers);
    EXPECT_TRUE(found.receivers.empty());
    EXPECT_LT(secondsSince(start), 2.5);
}

// A receiver whose object keeps another MAC than the one the search found in
// its packet: a K40T reads its MAC at 48, but this one carries the maker's MAC
// only at 34. It is listed once, and the search ends.
TEST(SearchLocalSubnet, ReceiverWithAnotherStoredMacEnds)
{
    auto k40t = withModelByte('4', "127.0.0.52", 0x52, true);

    ReceiverList found;
    std::future<int> search = std::async(std::launch::async, [&] { return ReceiverSearch().searchLocalSubnet(found.receivers); });
    // A search that does not end by itself ends once the receiver goes quiet.
    const bool ended = search.wait_for(std::chrono::milliseconds(7500)) == std::future_status::ready;
    if (!ended)
        k40t->stop();
    search.get();
    EXPECT_TRUE(ended);
    ASSERT_EQ(found.receivers.size(), 1u);
    EXPECT_EQ(found.receivers.front()->getValue(RECEIVER_IP, 0)->toString(), "127.0.0.52");
}

// Code 'v' makes a K40E, which takes no identity from a packet that is not its
// own ('f'): listed once, and the search ends.
TEST(SearchLocalSubnet, ReceiverWithoutStoredMacEnds)
{
    auto v = withModelByte('v', "127.0.0.51", 0x51, true);
    std::vector<uint8_t> packet = v->model().statusPacket(v->state().snapshot());
    packet.resize(STATUS_PACKET_SIZE, 0);
    std::unique_ptr<Receiver> sample(ReceiverFactory().createReceiver(packet.data(), "127.0.0.51", 6516));
    ASSERT_NE(sample, nullptr);
    ASSERT_FALSE(sample->getValue(RECEIVER_MAC, 0)->valid);

    ReceiverList found;
    Clock::time_point start = Clock::now();
    ReceiverSearch().searchLocalSubnet(found.receivers);
    EXPECT_EQ(found.receivers.size(), 1u);
    for (Receiver* r : found.receivers)
        EXPECT_EQ(r->getValue(RECEIVER_IP, 0)->toString(), "127.0.0.51");
    EXPECT_LT(secondsSince(start), 7.5);
}

} // namespace
