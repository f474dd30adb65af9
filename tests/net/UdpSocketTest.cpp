#include <gtest/gtest.h>

#include <signal.h>
#include <sys/time.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "receiver/UdpSocket.h"
#include "support/WaitFor.h"

namespace {

// Two sockets on 127.0.0.1 connected to each other.
struct SocketPair {
    UdpSocket a;
    UdpSocket b;
    // Failures here are non-fatal, so a test carries on with whatever sockets did open and its own
    // later checks then fail.
    SocketPair()
    {
        EXPECT_TRUE(a.open());
        EXPECT_TRUE(b.open());
        // Port 0 lets the system pick a free port that localPort then reports, so both binds must
        // come before either connect.
        EXPECT_TRUE(a.bind("127.0.0.1", 0));
        EXPECT_TRUE(b.bind("127.0.0.1", 0));
        EXPECT_TRUE(a.connect("127.0.0.1", b.localPort()));
        EXPECT_TRUE(b.connect("127.0.0.1", a.localPort()));
    }
};

// Empty handler, so that SIGALRM interrupts the wait instead of ending the process.
void onAlarm(int) {}

TEST(UdpSocket, AddressesAreReadStrictly)
{
    in_addr address;
    EXPECT_TRUE(parseIPv4Address("127.0.0.2", &address));
    EXPECT_EQ("127.0.0.2", ipv4AddressText(address));
    EXPECT_TRUE(parseIPv4Address("255.255.255.255", &address));
    for (const char* bad : {"", "127.0.0", "127.0.0.256", "abc", " 127.0.0.2", "127.0.0.2 ", "1.2.3.4.5"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parseIPv4Address(bad, &address));
    }
    UdpSocket socket;
    ASSERT_TRUE(socket.open());
    // Only numeric addresses are accepted, so "localhost" fails even though it names loopback.
    EXPECT_FALSE(socket.connect("localhost", 8209));
}

TEST(UdpSocket, ReceiveZeroesTheBufferAndCutsLongDatagrams)
{
    SocketPair pair;
    const uint8_t five[] = {1, 2, 3, 4, 5};
    uint8_t buffer[8];
    // Prefilled with 0xAA so the check below can tell the bytes receive zeroed from bytes it never
    // touched.
    std::memset(buffer, 0xAA, sizeof buffer);
    ASSERT_TRUE(pair.a.send(five, 3));
    ASSERT_EQ(UdpSocket::Wait::Ready, pair.b.waitReadable(1000));
    // Only 3 of 8 bytes arrive, so receive returns 3 and the other 5 must read 0, not 0xAA.
    EXPECT_EQ(3, pair.b.receive(buffer, sizeof buffer));
    const uint8_t expected[8] = {1, 2, 3, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, buffer, sizeof buffer));

    ASSERT_TRUE(pair.a.send(five, sizeof five));
    ASSERT_EQ(UdpSocket::Wait::Ready, pair.b.waitReadable(1000));
    // A 5-byte datagram read into 2 bytes returns 2, and its other 3 bytes are dropped.
    EXPECT_EQ(2, pair.b.receive(buffer, 2));
    // The rest of that datagram is gone: the next receive waits again.
    EXPECT_EQ(UdpSocket::Wait::TimedOut, pair.b.waitReadable(50));
}

TEST(UdpSocket, DrainDiscardsOnlyWhatIsWaiting)
{
    SocketPair pair;
    const uint8_t byte[] = {7};
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(pair.a.send(byte, sizeof byte));
    ASSERT_EQ(UdpSocket::Wait::Ready, pair.b.waitReadable(1000));
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // let all three arrive
    // drain returns how many datagrams it discarded, here 3.
    EXPECT_EQ(3, pair.b.drain());
    // An empty socket: drain answers without waiting for what comes next.
    const uint8_t later[] = {8};
    // If drain waited for this later datagram, it would return 1 and the wait further down would
    // time out.
    std::thread sender([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        pair.a.send(later, sizeof later);
    });
    EXPECT_EQ(0, pair.b.drain());
    sender.join();
    // The datagram sent after the drain is still there.
    ASSERT_EQ(UdpSocket::Wait::Ready, pair.b.waitReadable(2000));
    uint8_t got[1] = {};
    EXPECT_EQ(1, pair.b.receive(got, sizeof got));
    EXPECT_EQ(8, got[0]);
}

TEST(UdpSocket, AWaitLastsItsFullTimeThroughSignals)
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onAlarm; // no SA_RESTART: poll sees EINTR
    sigemptyset(&action.sa_mask);
    struct sigaction previous;
    ASSERT_EQ(0, sigaction(SIGALRM, &action, &previous));
    itimerval timer{};
    // Fires every 100 ms, so the 450 ms wait is interrupted about four times.
    timer.it_value.tv_usec = 100000;
    timer.it_interval.tv_usec = 100000;
    ASSERT_EQ(0, setitimer(ITIMER_REAL, &timer, nullptr));

    SocketPair pair;
    const auto start = std::chrono::steady_clock::now();
    const UdpSocket::Wait result = pair.b.waitReadable(450);
    const long long elapsed = millisecondsSince(start);

    itimerval off{};
    // Timer and handler are restored before the checks, so that no alarm keeps firing into later
    // tests.
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &previous, nullptr);

    EXPECT_EQ(UdpSocket::Wait::TimedOut, result);
    EXPECT_GE(elapsed, 450);
    // Not started afresh at every signal (which would never end); seconds of
    // room for a loaded machine.
    EXPECT_LT(elapsed, 5000);
}

TEST(UdpSocket, EveryWaitGetsItsOwnFullTime)
{
    SocketPair pair;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        // Each call gets its own 150 ms deadline, and a deadline carried over from an earlier call
        // would make the later waits return early.
        EXPECT_EQ(UdpSocket::Wait::TimedOut, pair.b.waitReadable(150));
        EXPECT_GE(millisecondsSince(start), 150);
    }
}

TEST(UdpSocket, WaitingOnSeveralSocketsTellsWhichAreReadable)
{
    SocketPair first;
    SocketPair second;
    const uint8_t byte[] = {1};
    ASSERT_TRUE(second.a.send(byte, sizeof byte));
    // -1 marks an unused slot, and waitAnyReadable still fills in its ready flag as false.
    const int fds[] = {first.b.fd(), -1, second.b.fd()};
    bool ready[3];
    // Only the second pair's b has data waiting, so only ready[2] is true.
    ASSERT_EQ(UdpSocket::Wait::Ready, UdpSocket::waitAnyReadable(fds, ready, 3, 1000));
    EXPECT_FALSE(ready[0]);
    EXPECT_FALSE(ready[1]);
    EXPECT_TRUE(ready[2]);
}

TEST(UdpSocket, AClosedSocketIsFreedAndMovesKeepOneOwner)
{
    UdpSocket socket;
    ASSERT_TRUE(socket.open());
    const int fd = socket.fd();
    // The move leaves the source closed, so only moved owns fd and a single close releases it.
    UdpSocket moved(std::move(socket));
    EXPECT_FALSE(socket.isOpen());
    EXPECT_EQ(fd, moved.fd());
    moved.close();
    EXPECT_FALSE(moved.isOpen());
    // The static forms take a raw descriptor, and with -1 they report failure.
    EXPECT_EQ(UdpSocket::Wait::Failed, UdpSocket::waitReadable(-1, 10));
    const uint8_t byte[] = {1};
    EXPECT_FALSE(UdpSocket::send(-1, byte, 1));
}

} // namespace
