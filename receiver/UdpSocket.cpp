/*
 * Wraps the IPv4 UDP calls the receiver code needs. Each member forwards to a static form that
 * takes a raw descriptor, so owned UdpSocket objects and the receiver's plain descriptors share
 * one implementation. Both waits go through pollReadable, which keeps polling until a steady-clock
 * deadline has passed. Sends and receives retry when a signal interrupts them, and drain empties
 * the queue without blocking, so a later receive gets a fresh datagram.
 */
#include "receiver/UdpSocket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Zeroing first clears sin_zero and any padding; the port is converted to network byte order, so
// callers pass it in host order.
sockaddr_in socketAddress(const in_addr& address, uint16_t port)
{
    sockaddr_in out;
    std::memset(&out, 0, sizeof out);
    out.sin_family = AF_INET;
    out.sin_addr = address;
    out.sin_port = htons(port);
    return out;
}

// poll() rather than select(): a descriptor number above FD_SETSIZE would
// overrun select's fixed bit set.
UdpSocket::Wait pollReadable(pollfd* fds, size_t count, int timeoutMs)
{
    // A negative timeout counts as 0, which makes a single check that does not block. The deadline
    // is on the steady clock, so a change of the wall clock neither stretches nor cuts the wait.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        // The time left is computed again on every pass, so a retry after EINTR or an early return
        // waits only for the rest. For example, a 1000 ms wait interrupted at 300 ms polls again
        // for about 700 ms.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left < 0)
            left = 0;
        for (size_t i = 0; i < count; ++i)
            fds[i].revents = 0;
        int n = ::poll(fds, count, static_cast<int>(left));
        if (n > 0)
            return UdpSocket::Wait::Ready;
        if (n == 0) {
            // poll may come back a little early on coarse clocks; wait out the rest.
            if (Clock::now() < deadline)
                continue;
            return UdpSocket::Wait::TimedOut;
        }
        // Any error other than an interrupted call ends the wait as Failed.
        if (errno != EINTR)
            return UdpSocket::Wait::Failed;
    }
}

} // namespace

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept
{
    // The self-move guard matters because close() would otherwise shut the very descriptor that is
    // about to be taken over.
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

bool UdpSocket::open()
{
    close();
    int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0)
        return false;
    int on = 1;
    // Address reuse is set before any bind can happen. If setting it fails, the new descriptor is
    // closed and the object stays empty, since close() above already cleared it.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

void UdpSocket::close()
{
    closeDescriptor(fd_);
    fd_ = -1;
}

// After this call the caller owns the descriptor and must close it; the destructor will not.
int UdpSocket::release()
{
    int fd = fd_;
    fd_ = -1;
    return fd;
}

bool UdpSocket::bind(const std::string& address, uint16_t port)
{
    in_addr parsed;
    // An address that does not parse fails before the socket is touched.
    return parseIPv4Address(address, &parsed) && bind(parsed, port);
}

bool UdpSocket::connect(const std::string& address, uint16_t port)
{
    in_addr parsed;
    return parseIPv4Address(address, &parsed) && connect(parsed, port);
}

uint16_t UdpSocket::localPort() const
{
    sockaddr_in local;
    socklen_t size = sizeof local;
    // Answers 0 both when no socket is held and when getsockname fails.
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return 0;
    return ntohs(local.sin_port);
}

bool UdpSocket::bind(int fd, const in_addr& address, uint16_t port)
{
    if (fd < 0)
        return false;
    sockaddr_in local = socketAddress(address, port);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
}

bool UdpSocket::connect(int fd, const in_addr& address, uint16_t port)
{
    if (fd < 0)
        return false;
    sockaddr_in peer = socketAddress(address, port);
    return ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) == 0;
}

bool UdpSocket::send(int fd, const uint8_t* data, size_t length)
{
    if (fd < 0)
        return false;
    ssize_t sent;
    // MSG_NOSIGNAL keeps a failed send from raising SIGPIPE. A short send counts as failure, as
    // does any error other than EINTR.
    do
        sent = ::send(fd, data, length, MSG_NOSIGNAL);
    while (sent < 0 && errno == EINTR);
    return sent >= 0 && static_cast<size_t>(sent) == length;
}

bool UdpSocket::sendTo(int fd, const uint8_t* data, size_t length, const sockaddr_in& to)
{
    if (fd < 0)
        return false;
    ssize_t sent;
    do
        sent = ::sendto(fd, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    while (sent < 0 && errno == EINTR);
    return sent >= 0 && static_cast<size_t>(sent) == length;
}

UdpSocket::Wait UdpSocket::waitReadable(int fd, int timeoutMs)
{
    if (fd < 0)
        return Wait::Failed;
    pollfd entry{fd, POLLIN, 0};
    Wait result = pollReadable(&entry, 1, timeoutMs);
    // POLLNVAL means the descriptor was not open. It is turned into Failed so that callers never
    // go on to read from it.
    if (result == Wait::Ready && (entry.revents & POLLNVAL))
        return Wait::Failed;
    return result;
}

UdpSocket::Wait UdpSocket::waitAnyReadable(const int* fds, bool* ready, size_t count, int timeoutMs)
{
    // `ready` must hold `count` entries. Every entry is cleared first, so after a timeout or a
    // failure they all read false.
    std::vector<pollfd> entries(count);
    for (size_t i = 0; i < count; ++i) {
        ready[i] = false;
        // poll skips negative descriptors, as asked.
        entries[i] = pollfd{fds[i], POLLIN, 0};
    }
    Wait result = pollReadable(entries.data(), count, timeoutMs);
    if (result == Wait::Ready)
        for (size_t i = 0; i < count; ++i)
            ready[i] = fds[i] >= 0 && (entries[i].revents & (POLLIN | POLLERR)) != 0;
    return result;
}

int UdpSocket::receive(int fd, uint8_t* buffer, size_t capacity)
{
    return receiveFrom(fd, buffer, capacity, nullptr);
}

int UdpSocket::receiveFrom(int fd, uint8_t* buffer, size_t capacity, sockaddr_in* from)
{
    // The buffer is zeroed even when the fd is negative or the receive fails. For example, a
    // 10-byte datagram in a 64-byte buffer leaves bytes 10 to 63 at zero.
    std::memset(buffer, 0, capacity);
    if (fd < 0)
        return -1;
    sockaddr_in sender;
    std::memset(&sender, 0, sizeof sender);
    socklen_t size = sizeof sender;
    ssize_t got;
    // A datagram longer than `capacity` is cut short, and the rest of it is discarded, not kept
    // for the next call.
    do
        got = ::recvfrom(fd, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&sender), &size);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return -1;
    if (from != nullptr)
        *from = sender;
    return static_cast<int>(got);
}

int UdpSocket::drain(int fd)
{
    if (fd < 0)
        return 0;
    int count = 0;
    // One byte is enough, because each recv removes a whole datagram whatever its size.
    uint8_t scrap[1];
    for (;;) {
        ssize_t got = ::recv(fd, scrap, sizeof scrap, MSG_DONTWAIT);
        if (got >= 0) {
            ++count;
            continue;
        }
        if (errno == EINTR)
            continue;
        // EAGAIN: nothing left. Any other error (an ICMP refusal reported on a
        // connected socket) is consumed by this call too; keep draining.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return count;
        // A refusal loops on to drain the queue; any other error stops the drain and returns the
        // count so far.
        if (errno != ECONNREFUSED)
            return count;
    }
}

void UdpSocket::closeDescriptor(int fd)
{
    // Negative descriptors are ignored, so empty slots (-1) can be passed without checking.
    if (fd >= 0)
        ::close(fd);
}
