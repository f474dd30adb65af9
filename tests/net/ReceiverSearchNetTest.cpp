#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <functional>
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

// Sends a datagram from `from` to a status port on 127.0.0.1 every
// `interval` until stopped; `packet(n)` gives the n-th, counted from 0.
class StatusSender {
public:
    StatusSender(const std::string& from, uint16_t port, std::chrono::milliseconds interval,
        std::function<std::vector<uint8_t>(int)> packet)
        : thread_([this, from, port, interval, packet] {
            UdpSocket out;
            sockaddr_in to;
            if (!out.open() || !out.bind(from, 0) || !makeSocketAddress("127.0.0.1", port, &to))
                return;
            for (int n = 0; !stop_.load(); ++n) {
                const std::vector<uint8_t> bytes = packet(n);
                out.sendTo(bytes.data(), bytes.size(), to);
                std::this_thread::sleep_for(interval);
            }
        })
    {
    }
    ~StatusSender() { stop(); }

    void stop()
    {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::atomic<bool> stop_ { false };
    std::thread thread_;
};

// The status broadcast of an identity-only model: model byte and MAC.
std::vector<uint8_t> identityStatus(uint8_t modelByte, const std::array<uint8_t, 6>& mac)
{
    std::vector<uint8_t> packet(SimIdentityOnlyModel::kStatusLength, 0);
    packet[SimIdentityOnlyModel::kModelByte] = modelByte;
    std::copy(mac.begin(), mac.end(), packet.begin() + SimIdentityOnlyModel::kMacAddress);
    return packet;
}

// A search run aside, so that one that does not end by itself cannot hold the
// test: ended() waits for it, boundedly.
class SearchAside {
public:
    explicit SearchAside(int maxSeconds = ReceiverSearch::SEARCH_TIME_LIMIT_SECONDS,
        int maxReceivers = ReceiverSearch::SEARCH_RECEIVER_LIMIT)
        : start_(Clock::now())
        , search_(std::async(std::launch::async,
              [this, maxSeconds, maxReceivers] {
                  return ReceiverSearch().searchLocalSubnet(found_, maxSeconds, maxReceivers);
              }))
    {
    }
    ~SearchAside()
    {
        if (search_.valid())
            search_.wait();
        for (Receiver* r : found_)
            delete r;
    }

    bool ended(std::chrono::seconds within)
    {
        return search_.wait_for(within) == std::future_status::ready;
    }
    // After ended(): what it answered, how long it took, what it found.
    int answer()
    {
        const int result = search_.get();
        took_ = secondsSince(start_);
        return result;
    }
    double took() const { return took_; }
    const std::list<Receiver*>& found() const { return found_; }

private:
    Clock::time_point start_;
    double took_ = 0;
    std::list<Receiver*> found_;
    std::future<int> search_;
};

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
    const std::vector<uint8_t> l40Status = l40->model().statusPacket(l40->state().snapshot());
    StatusSender secondPort("127.0.0.32", 9077, std::chrono::milliseconds(400), [&](int) { return l40Status; });

    ReceiverList found;
    Clock::time_point start = Clock::now();
    EXPECT_EQ(ReceiverSearch().searchLocalSubnet(found.receivers), ReceiverSearch::SEARCH_SETTLED);
    double took = secondsSince(start);
    secondPort.stop();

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

// A receiver already listed when the search begins (as a query makes it) is
// not listed again; the new one is appended behind it.
TEST(SearchLocalSubnet, KeepsWhatWasListedBefore)
{
    auto k40t = identityOnly('4', "127.0.0.61", 0x61, 6516);
    auto l40 = identityOnly('C', "127.0.0.62", 0x62, 6516);
    std::vector<uint8_t> packet = k40t->model().statusPacket(k40t->state().snapshot());
    packet.resize(STATUS_PACKET_SIZE, 0);

    ReceiverList found;
    Receiver* before = ReceiverFactory().createReceiver(packet.data(), "127.0.0.61", 0);
    ASSERT_NE(before, nullptr);
    found.receivers.push_back(before);
    EXPECT_EQ(ReceiverSearch().searchLocalSubnet(found.receivers), ReceiverSearch::SEARCH_SETTLED);
    ASSERT_EQ(found.receivers.size(), 2u);
    EXPECT_EQ(found.receivers.front(), before);
    EXPECT_EQ(found.receivers.back()->getValue(RECEIVER_IP, 0)->toString(), "127.0.0.62");
}

// Other devices' traffic on the status ports: a MAC without the maker's
// prefix, and the maker's prefix on a model the factory does not know.
std::vector<uint8_t> foreignStatus(int n)
{
    if (n % 2 == 0)
        return identityStatus('4', { { 0x00, 0x14, 0x37, 0x00, 0x00, 0x41 } });
    return identityStatus(0x99, { { 0x02, 0x14, 0x37, 0x00, 0x00, 0x42 } });
}

// Such datagrams are no receivers and do not keep the search going; nor do
// they end it: with nothing else heard, it waits out its first pass of 5 s
// and ends with nothing.
TEST(SearchLocalSubnet, ForeignDevicesAreIgnored)
{
    StatusSender foreign("127.0.0.41", 6516, std::chrono::milliseconds(100), foreignStatus);

    SearchAside search;
    ASSERT_TRUE(search.ended(std::chrono::seconds(30)));
    EXPECT_EQ(search.answer(), ReceiverSearch::SEARCH_SETTLED);
    EXPECT_TRUE(search.found().empty());
    EXPECT_GE(search.took(), 4.5);
}

// Foreign traffic ten times a second from the start, the receivers' own
// broadcasts only from 1.5 s on: the foreign datagrams must not end the
// search before the receivers are heard.
TEST(SearchLocalSubnet, ForeignTrafficDoesNotEndTheSearchEarly)
{
    auto k40t = identityOnly('4', "127.0.0.43", 0x43, 6516, false);
    auto l40 = identityOnly('C', "127.0.0.44", 0x44, 8309, false);
    StatusSender foreign("127.0.0.41", 6516, std::chrono::milliseconds(100), foreignStatus);
    StatusSender foreignOnAnotherPort("127.0.0.41", 8309, std::chrono::milliseconds(100), foreignStatus);

    SearchAside search;
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    k40t->setPeriodicStatus(true);
    l40->setPeriodicStatus(true);
    // Ends by itself while the foreign traffic goes on.
    ASSERT_TRUE(search.ended(std::chrono::seconds(30)));
    EXPECT_EQ(search.answer(), ReceiverSearch::SEARCH_SETTLED);
    std::vector<std::string> addresses;
    for (Receiver* r : search.found())
        addresses.push_back(r->getValue(RECEIVER_IP, 0)->toString());
    std::sort(addresses.begin(), addresses.end());
    EXPECT_EQ(addresses, (std::vector<std::string> { "127.0.0.43", "127.0.0.44" }));
}

// A device that sends under a new MAC every 20 ms: the search stops at the
// first limit it reaches, with what it made until then, and says which.
TEST(SearchLocalSubnet, EndlessNewReceiversStopAtALimit)
{
    StatusSender endless("127.0.0.45", 6516, std::chrono::milliseconds(20), [](int n) {
        return identityStatus('4', { { 0x02, 0x14, 0x37, 0x45, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n) } });
    });
    struct Case {
        const char* what;
        int maxSeconds;
        int maxReceivers;
        int answer;
    };
    const Case cases[] = {
        { "time", 2, ReceiverSearch::SEARCH_RECEIVER_LIMIT, ReceiverSearch::SEARCH_TIME_LIMIT_REACHED },
        { "receivers", ReceiverSearch::SEARCH_TIME_LIMIT_SECONDS, 5, ReceiverSearch::SEARCH_RECEIVER_LIMIT_REACHED },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchAside search(c.maxSeconds, c.maxReceivers);
        // A search that does not stop by itself ends once the sender is gone.
        const bool ended = search.ended(std::chrono::seconds(30));
        if (!ended)
            endless.stop();
        ASSERT_TRUE(ended);
        EXPECT_EQ(search.answer(), c.answer);
        EXPECT_FALSE(search.found().empty());
        EXPECT_LE(search.found().size(), static_cast<size_t>(c.maxReceivers));
        if (c.answer == ReceiverSearch::SEARCH_RECEIVER_LIMIT_REACHED)
            EXPECT_EQ(search.found().size(), static_cast<size_t>(c.maxReceivers));
        else
            EXPECT_GE(search.took(), 1.9);
    }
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
