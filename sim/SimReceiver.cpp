/*
 * Runs one simulated receiver on one serving loop. The loop waits on a wake pipe and on one UDP
 * socket per port, logs and answers each datagram, and sends a status packet about once a second.
 * A datagram first passes the fault knobs, then is answered either by the built-in status request
 * check or by the model; replies are queued in outgoing_ by due time, so a delay fault only moves
 * that time later. Other threads never touch the sockets: they change knobs under knobsMutex_ or
 * post moves, then write a byte to the pipe to cut the wait short. Either start runs serve on a
 * thread of its own, or the caller calls bindPorts and then serve.
 */
#include "sim/SimReceiver.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Also the longest wait when nothing is due, so the loop checks the stop flag and the status
// switch at least this often.
constexpr int kStatusIntervalMs = 1000;
// Receivers never send more than 1500 bytes, but the log shows what arrived
// in full, whatever a client sent.
constexpr size_t kLargestDatagram = 65535;
const uint8_t kStatusRequest[] = {'G', 'G', 'H', 'H', 'I', 'I'};
const char* const kStatusListener = "127.0.0.1";

// Only an exact match counts: the status request port and exactly these bytes. A longer datagram
// that starts with them goes to the model.
bool isStatusRequest(uint16_t port, const uint8_t* data, size_t length)
{
    return port == SIM_STATUS_REQUEST_PORT && length == sizeof kStatusRequest
           && std::memcmp(data, kStatusRequest, sizeof kStatusRequest) == 0;
}

} // namespace

// The model fills the state first, and the address given here then replaces any address the model
// set.
SimReceiver::SimReceiver(std::unique_ptr<SimModel> model, const std::string& address) : model_(std::move(model))
{
    SimState::Access state = state_.lock();
    model_->initState(*state);
    state->address = address;
}

// stop joins the thread before the pipe is closed, because the loop reads wakePipe_[0]; both ends
// stay -1 when bindPorts never ran.
SimReceiver::~SimReceiver()
{
    stop();
    for (int fd : wakePipe_)
        if (fd >= 0)
            ::close(fd);
}

std::string SimReceiver::address() const
{
    return state_.snapshot().address;
}

bool SimReceiver::openPorts(const std::string& address, PortSockets* sockets, std::string* error)
{
    // The model's ports plus the status request port, sorted and made unique, so a port named
    // twice gets one socket. For example, {5000, 5000} gives two sockets: 5000 and the status
    // port.
    std::vector<uint16_t> ports = model_->commandPorts();
    ports.push_back(SIM_STATUS_REQUEST_PORT);
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());

    in_addr local;
    if (!parseIPv4Address(address, &local)) {
        *error = "not an IPv4 address: " + address;
        return false;
    }
    // Sockets are collected here and handed over only when all of them bind, so *sockets is left
    // as it was on any failure.
    PortSockets made;
    for (uint16_t port : ports) {
        // Port 0 gets no socket.
        if (port == 0)
            continue;
        UdpSocket socket;
        if (!socket.open() || !socket.bind(local, port)) {
            *error = "cannot bind " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
            return false;
        }
        made.emplace_back(port, std::move(socket));
    }
    *sockets = std::move(made);
    return true;
}

bool SimReceiver::bindPorts(std::string* error)
{
    std::string unused;
    if (error == nullptr)
        error = &unused;
    // The pipe is made once and reused across restarts. It is nonblocking so that draining it in
    // serve ends when it is empty instead of blocking.
    if (wakePipe_[0] < 0 && ::pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) {
        *error = std::string("cannot make a pipe: ") + std::strerror(errno);
        return false;
    }
    // Cleared here so that a serve after an earlier stop or requestStop loops again.
    stopRequested_.store(false);
    // Binds to the current address, which an earlier move may have changed.
    return openPorts(address(), &sockets_, error);
}

bool SimReceiver::start(std::string* error)
{
    // A second start while the thread runs does nothing and reports success.
    if (thread_.joinable())
        return true;
    if (!bindPorts(error))
        return false;
    thread_ = std::thread([this] { serve(); });
    return true;
}

void SimReceiver::stop()
{
    // Flag and wake byte come first so the thread leaves its wait. Sockets and queued replies are
    // cleared only after the join, since only the serving thread uses them; replies not yet due
    // are dropped.
    requestStop();
    if (thread_.joinable())
        thread_.join();
    sockets_.clear();
    outgoing_.clear();
}

void SimReceiver::requestStop()
{
    // Takes no lock. A failed write is ignored because any byte already in the pipe wakes the loop
    // just as well.
    stopRequested_.store(true);
    if (wakePipe_[1] >= 0) {
        const char wake = 's';
        ssize_t ignored = ::write(wakePipe_[1], &wake, 1);
        (void)ignored;
    }
}

void SimReceiver::setFaults(const SimFaults& faults)
{
    std::lock_guard<std::mutex> guard(knobsMutex_);
    faults_ = faults;
}

SimFaults SimReceiver::faults() const
{
    std::lock_guard<std::mutex> guard(knobsMutex_);
    return faults_;
}

void SimReceiver::setPeriodicStatus(bool on)
{
    // Waits out a periodic status being sent: once switched off, none leaves.
    std::lock_guard<std::mutex> sending(periodicSendMutex_);
    // The same lock order as serve, which holds periodicSendMutex_ while periodicStatusOn takes
    // knobsMutex_.
    std::lock_guard<std::mutex> guard(knobsMutex_);
    periodicStatus_ = on;
}

// The move is only queued. The serving thread binds it in takePostedMoves, and a failure shows in
// lastError, not here.
void SimReceiver::moveTo(const std::string& address)
{
    {
        std::lock_guard<std::mutex> guard(knobsMutex_);
        postedMoves_.push_back(address);
    }
    // Without a pipe the move waits until a loop runs and picks it up.
    if (wakePipe_[1] >= 0) {
        const char wake = 'm';
        ssize_t ignored = ::write(wakePipe_[1], &wake, 1);
        (void)ignored;
    }
}

std::vector<SimDatagram> SimReceiver::log() const
{
    std::lock_guard<std::mutex> guard(knobsMutex_);
    return log_;
}

size_t SimReceiver::logCount(uint16_t port) const
{
    std::lock_guard<std::mutex> guard(knobsMutex_);
    if (port == 0)
        return log_.size();
    return static_cast<size_t>(
        std::count_if(log_.begin(), log_.end(), [port](const SimDatagram& d) { return d.port == port; }));
}

void SimReceiver::clearLog()
{
    std::lock_guard<std::mutex> guard(knobsMutex_);
    log_.clear();
}

int SimReceiver::repliesSent() const
{
    std::lock_guard<std::mutex> guard(sendMutex_);
    return repliesSent_;
}

int SimReceiver::statusPacketsSent() const
{
    std::lock_guard<std::mutex> guard(sendMutex_);
    return statusSent_;
}

std::string SimReceiver::lastError() const
{
    std::lock_guard<std::mutex> guard(knobsMutex_);
    return lastError_;
}

void SimReceiver::setError(const std::string& error)
{
    std::lock_guard<std::mutex> guard(knobsMutex_);
    lastError_ = error;
}

int SimReceiver::socketFor(uint16_t port) const
{
    // -1 when no socket is bound for the port.
    for (const auto& entry : sockets_)
        if (entry.first == port)
            return entry.second.fd();
    return -1;
}

bool SimReceiver::periodicStatusOn()
{
    std::lock_guard<std::mutex> guard(knobsMutex_);
    return periodicStatus_;
}

void SimReceiver::serve()
{
    std::vector<uint8_t> buffer(kLargestDatagram);
    Clock::time_point nextStatus = Clock::now();
    while (!stopRequested_.load()) {
        const Clock::time_point now = Clock::now();
        const bool periodic = periodicStatusOn();
        // The wait lasts at most one interval, cut short by the next periodic status and the
        // earliest queued reply. For example, a reply due in 200 ms and a status due in 700 ms
        // give a 200 ms wait.
        Clock::time_point wakeAt = now + std::chrono::milliseconds(kStatusIntervalMs);
        if (periodic)
            wakeAt = std::min(wakeAt, nextStatus);
        if (!outgoing_.empty())
            wakeAt = std::min(wakeAt, outgoing_.begin()->first);
        // A deadline already past gives a negative count, which is passed as 0 so the wait returns
        // at once.
        const auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - now).count();

        std::vector<int> fds;
        // The pipe sits at index 0, so ready[i] for i >= 1 belongs to sockets_[i - 1].
        fds.push_back(wakePipe_[0]);
        for (const auto& entry : sockets_)
            fds.push_back(entry.second.fd());
        std::unique_ptr<bool[]> ready(new bool[fds.size()]);
        const UdpSocket::Wait wait =
            UdpSocket::waitAnyReadable(fds.data(), ready.get(), fds.size(), waitMs > 0 ? static_cast<int>(waitMs) : 0);
        if (wait == UdpSocket::Wait::Ready) {
            if (ready[0]) {
                char scrap[64];
                // Drains every wake byte, so several wakes cost one pass; the nonblocking read
                // ends the loop when the pipe is empty.
                while (::read(wakePipe_[0], scrap, sizeof scrap) > 0) {
                }
            }
            // Datagrams first, then moves: fds index the sockets of before the move.
            std::vector<std::pair<uint16_t, int>> readable;
            for (size_t i = 1; i < fds.size(); ++i)
                if (ready[i])
                    readable.emplace_back(sockets_[i - 1].first, fds[i]);
            for (const auto& socket : readable) {
                sockaddr_in from;
                // One datagram per ready socket per pass; any further ones make the next wait
                // return at once. A failed receive is skipped.
                const int got = UdpSocket::receiveFrom(socket.second, buffer.data(), buffer.size(), &from);
                if (got >= 0)
                    handleDatagram(socket.first, buffer.data(), static_cast<size_t>(got), from);
            }
        }
        takePostedMoves();
        sendDue(Clock::now());
        // Read the switch again: it may have been turned off during the wait.
        std::lock_guard<std::mutex> sending(periodicSendMutex_);
        // nextStatus starts at the loop's first now, so the first status leaves on the first pass.
        // Each next one is set a full interval after the send finishes.
        if (periodicStatusOn() && Clock::now() >= nextStatus) {
            sendStatus();
            nextStatus = Clock::now() + std::chrono::milliseconds(kStatusIntervalMs);
        }
    }
}

void SimReceiver::handleDatagram(uint16_t port, const uint8_t* data, size_t length, const sockaddr_in& from)
{
    SimFaults faults;
    {
        std::lock_guard<std::mutex> guard(knobsMutex_);
        log_.push_back(SimDatagram{port, std::vector<uint8_t>(data, data + length), ipv4AddressText(from.sin_addr),
                                   ntohs(from.sin_port)});
        // A dropped datagram is still logged but does not count toward silentAfter. For example,
        // dropFirst 1 and silentAfter 2: the first datagram is ignored, the next two are answered,
        // then the receiver is silent.
        if (faults_.dropFirst > 0) {
            --faults_.dropFirst;
            return;
        }
        // A copy, so the model runs below without knobsMutex_ held.
        faults = faults_;
        // The datagram that uses up the count is still answered.
        if (faults_.silentAfter > 0 && --faults_.silentAfter == 0)
            faults_.silent = true;
    }
    if (faults.silent)
        return;

    SimResponse response;
    // A status request is answered by the receiver itself, with the faulted status, and never
    // reaches the model.
    if (isStatusRequest(port, data, length))
        response.replies.push_back(statusForSending());
    else
        response = model_->handleDatagram(SimRequest{port, data, length, from}, state_);

    // A negative delay counts as 0. All replies to one datagram share one due time, and the
    // multimap keeps insertion order among equal keys, so they leave in order with any move last.
    const Clock::time_point due = Clock::now() + std::chrono::milliseconds(std::max(0, faults.delayMs));
    for (std::vector<uint8_t>& reply : response.replies) {
        // For example, a 10-byte reply with delta -3 becomes 7 bytes, with -20 it becomes empty,
        // and with +2 it gets two zero bytes.
        const long length = static_cast<long>(reply.size()) + faults.replyLengthDelta;
        reply.resize(static_cast<size_t>(std::max(0L, length)), 0);
        outgoing_.emplace(due, Outgoing{port, from, std::move(reply), std::string()});
    }
    if (!response.moveTo.empty())
        outgoing_.emplace(due, Outgoing{port, from, std::vector<uint8_t>(), response.moveTo});
}

void SimReceiver::sendDue(Clock::time_point now)
{
    // Takes entries in due-time order, up to and including now.
    while (!outgoing_.empty() && outgoing_.begin()->first <= now) {
        Outgoing next = std::move(outgoing_.begin()->second);
        outgoing_.erase(outgoing_.begin());
        if (!next.moveTo.empty()) {
            // A move the model asked for runs here on the serving thread, after the replies queued
            // before it have left from the old sockets.
            performMove(next.moveTo);
            continue;
        }
        // Held across the send and the count together, so a client that got the reply already
        // finds it counted.
        std::lock_guard<std::mutex> sending(sendMutex_);
        if (UdpSocket::sendTo(socketFor(next.port), next.bytes.data(), next.bytes.size(), next.to))
            ++repliesSent_;
    }
}

std::vector<uint8_t> SimReceiver::statusForSending()
{
    // Faults change only this copy, never the stored state. For example, a last MAC octet 0x01
    // goes out as 0xFE, and model byte 255 wraps to 0.
    SimStateData state = state_.snapshot();
    const SimFaults faults = this->faults();
    if (faults.wrongMac)
        state.mac[5] ^= 0xFF;
    if (faults.wrongModel)
        state.modelByte = static_cast<uint8_t>(state.modelByte + 1);
    return model_->statusPacket(state);
}

void SimReceiver::sendStatus()
{
    // The silent fault stops periodic status as well.
    if (faults().silent)
        return;
    const uint16_t port = state_.snapshot().statusPort;
    sockaddr_in listener;
    // A status port of 0 turns the periodic status off.
    if (port == 0 || !makeSocketAddress(kStatusListener, port, &listener))
        return;
    const std::vector<uint8_t> packet = statusForSending();
    std::lock_guard<std::mutex> sending(sendMutex_);
    // Sent from the status request port's socket, so its source is the receiver's own address.
    if (UdpSocket::sendTo(socketFor(SIM_STATUS_REQUEST_PORT), packet.data(), packet.size(), listener))
        ++statusSent_;
}

void SimReceiver::takePostedMoves()
{
    std::vector<std::string> moves;
    {
        std::lock_guard<std::mutex> guard(knobsMutex_);
        // Swapped out under the lock but performed after it is released, since performMove calls
        // setError, which takes the same non-recursive mutex.
        moves.swap(postedMoves_);
    }
    for (const std::string& address : moves)
        performMove(address);
}

void SimReceiver::performMove(const std::string& address)
{
    // Bind the new ports before giving up the old ones: a move that cannot
    // bind leaves the receiver where it was.
    PortSockets moved;
    std::string error;
    if (!openPorts(address, &moved, &error)) {
        setError(error);
        return;
    }
    sockets_ = std::move(moved);
    // The state's address changes only after the new sockets are in place, so address() always
    // names the bound address.
    state_.lock()->address = address;
}
