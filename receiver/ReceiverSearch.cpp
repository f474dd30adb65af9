#include "receiver/ReceiverSearch.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "receiver/KnownReceivers.h"
#include "receiver/Receiver.h"
#include "receiver/ReceiverFactory.h"
#include "receiver/UdpSocket.h"

namespace {

// Every receiver answers this request with its status datagram.
const uint8_t kStatusRequest[6] = { 'G', 'G', 'H', 'H', 'I', 'I' };
constexpr uint16_t kStatusRequestPort = 8209;

using Clock = std::chrono::steady_clock;

constexpr std::chrono::seconds kSearchPass(5);
// After this long without a new receiver, known ones no longer keep the
// search going (whole seconds, as the clock is read).
constexpr time_t kSettleSeconds = 3;

constexpr int kStatusPortCount = sizeof ReceiverFactory::allowedStatusPorts / sizeof ReceiverFactory::allowedStatusPorts[0];

in_addr anyAddress()
{
    in_addr any;
    any.s_addr = htonl(INADDR_ANY);
    return any;
}

// Rounded up, so that a wait never ends before `end`.
int millisecondsUntil(Clock::time_point end)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

ReceiverSearch::ReceiverSearch() = default;

ReceiverSearch::~ReceiverSearch() = default;

int ReceiverSearch::statusPortCount()
{
    return kStatusPortCount;
}

uint16_t ReceiverSearch::statusPort(int i)
{
    if (i < 0 || i >= kStatusPortCount)
        return 0;
    return ReceiverFactory::allowedStatusPorts[i];
}

int ReceiverSearch::statusPortIndex(uint16_t port)
{
    for (int i = 0; i < kStatusPortCount; ++i)
        if (ReceiverFactory::allowedStatusPorts[i] == port)
            return i;
    return -1;
}

int ReceiverSearch::findFreeStatusPort(uint16_t* port)
{
    UdpSocket socket;
    if (!socket.open())
        return 1;
    for (int i = 0; i < kStatusPortCount; ++i)
        if (socket.bind(anyAddress(), ReceiverFactory::allowedStatusPorts[i])) {
            *port = ReceiverFactory::allowedStatusPorts[i];
            return 0;
        }
    return -1;
}

Receiver* ReceiverSearch::queryReceiver(const std::string& ip, int timeoutMs, int attempts)
{
    UdpSocket socket;
    if (!socket.open() || !socket.connect(ip, kStatusRequestPort))
        return nullptr;
    uint8_t reply[STATUS_PACKET_SIZE];
    for (int attempt = 0; attempt < attempts; ++attempt) {
        if (!socket.send(kStatusRequest, sizeof kStatusRequest))
            continue;
        if (socket.waitReadable(timeoutMs) != UdpSocket::Wait::Ready)
            continue;
        // The buffer is zeroed first: a short reply reads as zeros past its end.
        if (socket.receive(reply, sizeof reply) < 0)
            continue;
        // The first reply decides, whatever its model.
        return ReceiverFactory().createReceiver(reply, ip, 0);
    }
    return nullptr;
}

int ReceiverSearch::searchLocalSubnet(std::list<Receiver*>& receivers, int maxSeconds, int maxReceivers)
{
    ReceiverFactory factory;
    UdpSocket sockets[kStatusPortCount];
    int fds[kStatusPortCount];
    for (int i = 0; i < kStatusPortCount; ++i) {
        // A port that cannot be bound takes no part in the search.
        if (!sockets[i].open() || !sockets[i].bind(anyAddress(), ReceiverFactory::allowedStatusPorts[i]))
            sockets[i].close();
        fds[i] = sockets[i].fd();
    }

    const Clock::time_point searchEnd = Clock::now() + std::chrono::seconds(maxSeconds);
    // One walk over what was listed before; each datagram is then one lookup.
    KnownReceivers known;
    for (Receiver* receiver : receivers)
        known.add(receiver);
    int appended = 0;
    time_t lastNew = time(nullptr);
    uint8_t datagram[STATUS_PACKET_SIZE];
    for (;;) {
        // A pass waits up to 5 s, until a datagram tells of a receiver.
        // Other devices' traffic on these ports is passed over as if it never
        // came: it neither ends the pass early nor makes it any longer.
        const Clock::time_point passEnd = Clock::now() + kSearchPass;
        const Clock::time_point waitEnd = std::min(passEnd, searchEnd);
        const int answerAtWaitEnd = passEnd <= searchEnd ? SEARCH_SETTLED : SEARCH_TIME_LIMIT_REACHED;
        bool heard = false;
        bool keepGoing = false;
        while (!heard) {
            if (Clock::now() >= waitEnd)
                return answerAtWaitEnd;
            bool ready[kStatusPortCount];
            const UdpSocket::Wait wait = UdpSocket::waitAnyReadable(fds, ready, kStatusPortCount, millisecondsUntil(waitEnd));
            if (wait == UdpSocket::Wait::TimedOut)
                return answerAtWaitEnd;
            if (wait == UdpSocket::Wait::Failed)
                return SEARCH_SETTLED;
            for (int i = 0; i < kStatusPortCount; ++i) {
                if (!ready[i])
                    continue;
                sockaddr_in from;
                // Zeroed first: fields past a short datagram's end read as 0.
                if (sockets[i].receiveFrom(datagram, sizeof datagram, &from) <= 0)
                    continue;
                std::string mac = factory.macAddressFromReply(datagram);
                if (mac.empty())
                    continue;
                std::string ip = ipv4AddressText(from.sin_addr);
                if (known.contains(mac, ip)) {
                    heard = true;
                    if (time(nullptr) < lastNew + kSettleSeconds)
                        keepGoing = true;
                    continue;
                }
                if (appended >= maxReceivers)
                    return SEARCH_RECEIVER_LIMIT_REACHED;
                Receiver* receiver = factory.createReceiver(datagram, ip, ReceiverFactory::allowedStatusPorts[i]);
                // A model the factory does not know is passed over like a
                // foreign device.
                if (receiver == nullptr)
                    continue;
                receivers.push_back(receiver);
                known.add(receiver, mac, ip);
                ++appended;
                lastNew = time(nullptr);
                heard = true;
                keepGoing = true;
            }
        }
        if (!keepGoing)
            return SEARCH_SETTLED;
    }
}

Receiver* ReceiverSearch::findReceiverInList(std::list<Receiver*>& receivers, const std::string& mac, const std::string& ip)
{
    for (Receiver* receiver : receivers) {
        if (mac.empty()) {
            if (receiver->valueEquals(RECEIVER_IP, ip, 0))
                return receiver;
        } else if (receiver->valueEquals(RECEIVER_MAC, mac, 0) && (ip.empty() || receiver->valueEquals(RECEIVER_IP, ip, 0))) {
            return receiver;
        }
    }
    return nullptr;
}
