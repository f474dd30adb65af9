#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "receiver/UdpSocket.h"
#include "sim/SimModel.h"
#include "sim/SimState.h"

// Ways a simulated receiver misbehaves.
struct SimFaults {
    bool silent = false;      // ports bound, nothing sent at all (no replies, no status)
    int silentAfter = 0;      // N > 0: answers the next N datagrams, then turns silent for good
    int dropFirst = 0;        // the next N datagrams are ignored
    int delayMs = 0;          // every reply leaves this much later
    int replyLengthDelta = 0; // every reply this many bytes longer (negative: shorter)
    bool wrongMac = false;    // status packets carry another MAC (last octet flipped)
    bool wrongModel = false;  // status packets carry another model byte
};

// One datagram the receiver got.
struct SimDatagram {
    uint16_t port;
    std::vector<uint8_t> bytes;
    std::string fromAddress;
    uint16_t fromPort;
};

// One simulated receiver on a loopback address of its own: a socket on the
// status request port and on each command port of its model, all bound to its
// address, served by one thread; it answers from the socket a datagram came
// in on and sends its status to 127.0.0.1 on its status port once a second
// (our listeners bind the wildcard address, so unicast stands in for the
// broadcast).
class SimReceiver {
public:
    SimReceiver(std::unique_ptr<SimModel> model, const std::string& address);
    ~SimReceiver();

    SimReceiver(const SimReceiver&) = delete;
    SimReceiver& operator=(const SimReceiver&) = delete;

    // In-process use: binds every port, then serves on a thread of its own.
    bool start(std::string* error);
    void stop();

    // The executable: bind, then serve on the calling thread until requestStop.
    bool bindPorts(std::string* error);
    void serve();
    // Safe from a signal handler.
    void requestStop();

    SimState& state() { return state_; }
    SimModel& model() { return *model_; }
    std::string address() const;

    void setFaults(const SimFaults& faults);
    SimFaults faults() const;
    void setPeriodicStatus(bool on);

    // Moves every port to a new loopback address, done on the serving thread.
    void moveTo(const std::string& address);

    std::vector<SimDatagram> log() const;
    // Datagrams received on `port` (0: on any port).
    size_t logCount(uint16_t port = 0) const;
    void clearLog();
    // Counted with the send itself: a datagram that a client has received is
    // already in the count.
    int repliesSent() const;
    int statusPacketsSent() const;
    // The last failure on the serving thread (a move that could not bind).
    std::string lastError() const;

private:
    using Clock = std::chrono::steady_clock;
    using PortSockets = std::vector<std::pair<uint16_t, UdpSocket>>;

    struct Outgoing {
        uint16_t port;
        sockaddr_in to;
        std::vector<uint8_t> bytes;
        std::string moveTo; // set: a move, not a datagram
    };

    bool openPorts(const std::string& address, PortSockets* sockets, std::string* error);
    void handleDatagram(uint16_t port, const uint8_t* data, size_t length, const sockaddr_in& from);
    void sendDue(Clock::time_point now);
    void sendStatus();
    void performMove(const std::string& address);
    std::vector<uint8_t> statusForSending();
    int socketFor(uint16_t port) const;
    void takePostedMoves();
    void setError(const std::string& error);

    std::unique_ptr<SimModel> model_;
    SimState state_;

    // Held while the switch is read and a periodic status sent; taken before knobsMutex_.
    std::mutex periodicSendMutex_;
    mutable std::mutex knobsMutex_; // guards everything below up to the thread
    SimFaults faults_;
    bool periodicStatusOn();
    bool periodicStatus_ = true;
    std::vector<SimDatagram> log_;
    std::vector<std::string> postedMoves_;
    std::string lastError_;

    mutable std::mutex sendMutex_; // a send and its count together
    int repliesSent_ = 0;
    int statusSent_ = 0;
    std::atomic<bool> stopRequested_{false};
    int wakePipe_[2] = {-1, -1};

    // Serving thread only (and the caller of bindPorts before serving starts).
    PortSockets sockets_;
    std::multimap<Clock::time_point, Outgoing> outgoing_;
    std::thread thread_;
};
