#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "receiver/Ipv4Address.h"

// One IPv4 UDP socket, closed when the object goes. The receivers' protocol is
// one datagram per message, so every receive takes exactly one datagram.
//
// The static forms work on a descriptor the caller owns (the receiver keeps
// its command sockets as plain descriptors); the members forward to them.
class UdpSocket {
public:
    enum class Wait { Ready, TimedOut, Failed };

    UdpSocket() = default;
    explicit UdpSocket(int fd) : fd_(fd) {}
    ~UdpSocket() { close(); }

    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    UdpSocket(UdpSocket&& other) noexcept : fd_(other.release()) {}
    UdpSocket& operator=(UdpSocket&& other) noexcept;

    // Creates the socket with address reuse switched on (every socket of this
    // system shares ports with its neighbours: the status ports are bound by
    // any number of listeners). Closes a socket held before.
    bool open();
    void close();
    // Gives up ownership; the object then holds no socket.
    int release();
    int fd() const { return fd_; }
    bool isOpen() const { return fd_ >= 0; }

    bool bind(const in_addr& address, uint16_t port) { return bind(fd_, address, port); }
    bool bind(const std::string& address, uint16_t port);
    bool connect(const in_addr& address, uint16_t port) { return connect(fd_, address, port); }
    bool connect(const std::string& address, uint16_t port);
    // The local port the socket is bound to, 0 when unknown.
    uint16_t localPort() const;

    bool send(const uint8_t* data, size_t length) { return send(fd_, data, length); }
    bool sendTo(const uint8_t* data, size_t length, const sockaddr_in& to) { return sendTo(fd_, data, length, to); }
    Wait waitReadable(int timeoutMs) { return waitReadable(fd_, timeoutMs); }
    int receive(uint8_t* buffer, size_t capacity) { return receive(fd_, buffer, capacity); }
    int receiveFrom(uint8_t* buffer, size_t capacity, sockaddr_in* from) { return receiveFrom(fd_, buffer, capacity, from); }
    int drain() { return drain(fd_); }

    // --- on a descriptor the caller owns ---
    static bool bind(int fd, const in_addr& address, uint16_t port);
    static bool connect(int fd, const in_addr& address, uint16_t port);
    // True only when every byte left as one datagram.
    static bool send(int fd, const uint8_t* data, size_t length);
    static bool sendTo(int fd, const uint8_t* data, size_t length, const sockaddr_in& to);
    // Waits the full time even when signals interrupt the wait.
    static Wait waitReadable(int fd, int timeoutMs);
    // Waits on several sockets at once; `ready[i]` tells which are readable.
    // Negative descriptors take no part.
    static Wait waitAnyReadable(const int* fds, bool* ready, size_t count, int timeoutMs);
    // Zeroes `capacity` bytes of `buffer`, then receives one datagram (cut to
    // `capacity`). Answers the number of bytes stored, or -1.
    static int receive(int fd, uint8_t* buffer, size_t capacity);
    static int receiveFrom(int fd, uint8_t* buffer, size_t capacity, sockaddr_in* from);
    // Discards every datagram already waiting, without blocking. Answers how many.
    static int drain(int fd);
    static void closeDescriptor(int fd);

private:
    int fd_ = -1;
};
