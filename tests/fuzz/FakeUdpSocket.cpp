// UdpSocket over the script of FakeUdpSocket.h. Sockets are real descriptors
// (the firmware download sets options on its own), but none is ever bound,
// connected or written to.
#include "FakeUdpSocket.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <deque>

#include "receiver/UdpSocket.h"

namespace {

// One queue for every socket: each receive takes the next datagram whatever descriptor it is
// called on.
std::deque<ScriptedDatagram> pending;
int sent = 0;

// Seven sending ports, picked by the sender byte shifted right by one, modulo 7.
const uint16_t kSendingPorts[] = {8209, 6493, 6490, 6486, 6488, 6516, 1};

} // namespace

// Each record is a sender byte, a 16-bit length and that many bytes, read until the input is used
// up. Bit 0 of the sender byte picks the stranger address; for sender 0x05 that is the stranger on
// port 6490, since (5 >> 1) % 7 = 2.
std::vector<ScriptedDatagram> readNetworkScript(FuzzInput& input)
{
    std::vector<ScriptedDatagram> script;
    while (input.remaining() > 0) {
        const uint8_t sender = input.u8();
        const size_t length = input.u16();
        ScriptedDatagram datagram;
        ::inet_pton(AF_INET, (sender & 1) ? SCRIPTED_STRANGER_ADDRESS : SCRIPTED_RECEIVER_ADDRESS, &datagram.from);
        datagram.fromPort = kSendingPorts[(sender >> 1) % (sizeof kSendingPorts / sizeof kSendingPorts[0])];
        datagram.bytes = input.take(length);
        script.push_back(datagram);
    }
    return script;
}

void setNetworkScript(std::vector<ScriptedDatagram> script)
{
    pending.assign(script.begin(), script.end());
    // The send count restarts with each script.
    sent = 0;
}

int sentDatagramCount()
{
    return sent;
}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept
{
    if (this != &other) {
        close();
        // Takes the other socket's descriptor and leaves it with -1.
        fd_ = other.release();
    }
    return *this;
}

bool UdpSocket::open()
{
    close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    return fd_ >= 0;
}

void UdpSocket::close()
{
    closeDescriptor(fd_);
    fd_ = -1;
}

int UdpSocket::release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

bool UdpSocket::bind(const std::string& address, uint16_t port)
{
    in_addr parsed;
    return parseIPv4Address(address, &parsed) && bind(parsed, port);
}

bool UdpSocket::connect(const std::string& address, uint16_t port)
{
    in_addr parsed;
    return parseIPv4Address(address, &parsed) && connect(parsed, port);
}

uint16_t UdpSocket::localPort() const
{
    // A fixed port for any open socket, since nothing is really bound.
    return fd_ >= 0 ? 40000 : 0;
}

bool UdpSocket::bind(int fd, const in_addr&, uint16_t)
{
    // Binding and connecting succeed for any open descriptor without touching the network.
    return fd >= 0;
}

bool UdpSocket::connect(int fd, const in_addr&, uint16_t)
{
    return fd >= 0;
}

// Sends reach no network; they only add to the count that sentDatagramCount reports.
bool UdpSocket::send(int fd, const uint8_t*, size_t)
{
    if (fd < 0)
        return false;
    ++sent;
    return true;
}

bool UdpSocket::sendTo(int fd, const uint8_t*, size_t, const sockaddr_in&)
{
    // Counted like a plain send; the destination is ignored.
    return send(fd, nullptr, 0);
}

UdpSocket::Wait UdpSocket::waitReadable(int fd, int)
{
    // An empty script reports Failed rather than TimedOut, so a waiting caller stops instead of
    // waiting again.
    return fd >= 0 && !pending.empty() ? Wait::Ready : Wait::Failed;
}

UdpSocket::Wait UdpSocket::waitAnyReadable(const int* fds, bool* ready, size_t count, int)
{
    for (size_t i = 0; i < count; ++i)
        ready[i] = fds[i] >= 0 && !pending.empty();
    // When the script is empty, every slot in ready is false and the wait reports a timeout.
    return pending.empty() ? Wait::TimedOut : Wait::Ready;
}

int UdpSocket::receive(int fd, uint8_t* buffer, size_t capacity)
{
    return receiveFrom(fd, buffer, capacity, nullptr);
}

int UdpSocket::receiveFrom(int fd, uint8_t* buffer, size_t capacity, sockaddr_in* from)
{
    // The buffer is zeroed even when nothing is delivered.
    std::memset(buffer, 0, capacity);
    if (fd < 0 || pending.empty())
        return -1;
    const ScriptedDatagram datagram = pending.front();
    pending.pop_front();
    // As recvfrom: a datagram longer than the buffer is cut.
    const size_t length = std::min(capacity, datagram.bytes.size());
    std::copy_n(datagram.bytes.begin(), length, buffer);
    if (from != nullptr) {
        std::memset(from, 0, sizeof *from);
        from->sin_family = AF_INET;
        from->sin_addr = datagram.from;
        from->sin_port = htons(datagram.fromPort);
    }
    return static_cast<int>(length);
}

int UdpSocket::drain(int)
{
    // Nothing in the script is late.
    return 0;
}

void UdpSocket::closeDescriptor(int fd)
{
    if (fd >= 0)
        ::close(fd);
}
