// The UDP side of Receiver: sockets, the two exchange primitives every model
// message goes through, the status wait and the status decode.
#include <arpa/inet.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "receiver/Receiver.h"
#include "receiver/UdpSocket.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kAttempts = 4;
constexpr int kAttemptWaitMs = 1000;
constexpr int kStatusPollMs = 2000;
// The listening wait gives up once the whole-second clock has moved on by
// this much, so it lasts between 4 and 5 seconds.
constexpr int kStatusListenSeconds = 5;

// The moment at which a wait that started now ends, reckoned in whole seconds
// of the wall clock but measured on the steady clock.
SteadyClock::time_point listeningDeadline()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto intoSecond = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch % std::chrono::seconds(1));
    return SteadyClock::now() + std::chrono::seconds(kStatusListenSeconds) - intoSecond;
}

// One attempt of an exchange on a command socket: the length of the datagram
// that answered (cut to `capacity`), or -1 when none came within the attempt.
int exchangeOnce(int fd, const uint8_t* message, size_t length, uint8_t* reply, size_t capacity)
{
    // A late answer to an earlier message must not pass for this one's.
    UdpSocket::drain(fd);
    if (!UdpSocket::send(fd, message, length))
        return -1;
    if (UdpSocket::waitReadable(fd, kAttemptWaitMs) != UdpSocket::Wait::Ready)
        return -1;
    return UdpSocket::receive(fd, reply, capacity);
}

int millisecondsUntil(SteadyClock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

int Receiver::commandSocketAt(int socketIndex) const
{
    if (commandSockets == nullptr || socketIndex < 0 || socketIndex >= commandSocketCount)
        return -1;
    return commandSockets[socketIndex];
}

void Receiver::storeAcceptedStatus(const uint8_t* packet)
{
    std::memcpy(statusBuffer, packet, STATUS_PACKET_SIZE);
    statusFresh = true;
}

bool Receiver::openConnection(int timeoutMs, int* error, int which, bool statusOnly, bool* statusArrived)
{
    int unused = 0;
    if (error == nullptr)
        error = &unused;
    bool arrivedUnused = false;
    if (statusArrived == nullptr)
        statusArrived = &arrivedUnused;
    *statusArrived = false;
    int portCount = commandPortCount();
    if (portCount < 0)
        portCount = 0;

    disconnect();

    // The status port travels as a 16-bit field; 0 lets the system choose.
    const uint16_t statusPort = static_cast<uint16_t>(getValue(BROADCAST_STATUS_PORT, which)->toShort());
    UdpSocket status;
    if (!status.open()) {
        *error = 1;
        return false;
    }
    in_addr anyAddress;
    anyAddress.s_addr = htonl(INADDR_ANY);
    if (!status.bind(anyAddress, statusPort)) {
        *error = 3;
        return false;
    }
    statusSocket = status.release();

    commandSockets = new int[portCount];
    commandSocketCount = portCount;
    for (int i = 0; i < portCount; ++i)
        commandSockets[i] = -1;

    if (!statusOnly) {
        // Sockets made here close themselves unless all of them succeed.
        std::vector<UdpSocket> made(static_cast<size_t>(portCount));
        in_addr peer;
        bool havePeer = false;
        for (int i = 0; i < portCount; ++i) {
            const uint16_t port = commandPort(i);
            if (port == 0)
                continue;
            if (!havePeer) {
                if (!parseIPv4Address(getValue(RECEIVER_IP, which)->toString(), &peer)) {
                    *error = 3;
                    return false;
                }
                havePeer = true;
            }
            if (!made[i].open()) {
                *error = 1;
                return false;
            }
            if (!made[i].connect(peer, port)) {
                *error = 3;
                return false;
            }
        }
        for (int i = 0; i < portCount; ++i)
            commandSockets[i] = made[i].release();
    }

    const bool gotStatus = waitForStatus();
    bool polled = false;
    if (!gotStatus && !statusOnly) {
        uint8_t packet[STATUS_PACKET_SIZE] = {};
        polled = pollStatus(packet, timeoutMs);
        if (polled)
            storeAcceptedStatus(packet);
    }
    if (gotStatus || !statusOnly)
        decodeStatus();
    *statusArrived = gotStatus || polled;
    *error = 0;
    return true;
}

bool Receiver::connect(int timeoutMs, int* error, bool statusOnly, bool* statusArrived)
{
    return openConnection(timeoutMs, error, 0, statusOnly, statusArrived);
}

void Receiver::disconnect()
{
    UdpSocket::closeDescriptor(statusSocket);
    statusSocket = -1;
    if (commandSockets != nullptr) {
        for (int i = 0; i < commandSocketCount; ++i)
            UdpSocket::closeDescriptor(commandSockets[i]);
        delete[] commandSockets;
        commandSockets = nullptr;
    }
    commandSocketCount = 0;
}

bool Receiver::sendCommand(int socketIndex, const uint8_t* message, int length)
{
    const int fd = commandSocketAt(socketIndex);
    if (fd < 0 || message == nullptr || length <= 0)
        return false;
    std::vector<uint8_t> reply(static_cast<size_t>(length));
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // The acknowledgement is any datagram at least as long as the command.
        if (exchangeOnce(fd, message, static_cast<size_t>(length), reply.data(), reply.size()) == length)
            return true;
    }
    return false;
}

bool Receiver::sendRequest(int socketIndex, const uint8_t* request, uint8_t* reply, int requestLength, int replyLength,
                           int* received)
{
    const int fd = commandSocketAt(socketIndex);
    if (fd < 0 || request == nullptr || reply == nullptr || requestLength < 0 || replyLength < 0)
        return false;
    const size_t capacity = replyLength == 0 ? STATUS_PACKET_SIZE : static_cast<size_t>(replyLength);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const int got = exchangeOnce(fd, request, static_cast<size_t>(requestLength), reply, capacity);
        if (got >= 0 && (replyLength == 0 || got == replyLength)) {
            if (received != nullptr)
                *received = got;
            return true;
        }
    }
    return false;
}

bool Receiver::waitForStatus()
{
    uint8_t packet[STATUS_PACKET_SIZE];
    if (pollForStatus) {
        std::memset(packet, 0, sizeof packet);
        if (!pollStatus(packet, kStatusPollMs))
            return false;
        storeAcceptedStatus(packet);
        return true;
    }
    if (statusSocket < 0)
        return false;

    // What queued while nobody listened is old news.
    UdpSocket::drain(statusSocket);
    const SteadyClock::time_point deadline = listeningDeadline();
    for (;;) {
        const UdpSocket::Wait wait = UdpSocket::waitReadable(statusSocket, millisecondsUntil(deadline));
        if (wait == UdpSocket::Wait::Failed)
            return false;
        if (wait == UdpSocket::Wait::Ready) {
            sockaddr_in sender;
            if (UdpSocket::receiveFrom(statusSocket, packet, sizeof packet, &sender) >= 0
                && isOwnStatusPacket(ipv4AddressText(sender.sin_addr), packet)) {
                storeAcceptedStatus(packet);
                return true;
            }
        }
        if (SteadyClock::now() >= deadline)
            return false;
    }
}

bool Receiver::acceptStatusPacket(const std::string& fromIp, const uint8_t* packet)
{
    if (packet == nullptr || !isOwnStatusPacket(fromIp, packet))
        return false;
    storeAcceptedStatus(packet);
    return true;
}

bool Receiver::decodeStatus()
{
    // Only a packet accepted since the last decode carries news; without one
    // the current values (perhaps written by a commit since) stay as they are.
    if (!statusFresh)
        return true;
    statusFresh = false;
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        if (!isParameterSupported(id))
            continue;
        const std::string text = decodeParameter(id, statusBuffer, 0);
        if (!text.empty())
            setCurrentValue(id, text, 0);
    }
    if (isParameterSupported(CA_PROGRAM_STATUS)) {
        const int entries = getValue(SIZE_CA_PROGRAM_LIST, 0)->toShort();
        for (int i = 0; i < entries; ++i)
            setListValue(CA_PROGRAM_STATUS, i, decodeParameter(CA_PROGRAM_STATUS, statusBuffer, i));
    }
    return true;
}
