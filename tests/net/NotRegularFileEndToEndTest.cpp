// Paths that name no regular file where qvts reads or writes one: each is
// refused at once with the command's own text, the receiver hears nothing of
// it and the path is left as it was. A FIFO without a partner is the case
// that matters: opened the ordinary way it holds qvts for good, so every run
// has a deadline and must have ended on its own.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/EndToEnd.h"
#include "support/TestFiles.h"

namespace {

const char* const kPassword = "fifopass";
// The receivers' ports, as the tests read the protocol.
constexpr uint16_t kDownloadRequestPort = 6493;
constexpr uint16_t kDownloadConnectPort = 6490;
constexpr uint16_t kDownloadBlockPort = 6486;
constexpr uint16_t kCipherSaberPort = 39065;

bool isFifo(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

// The datagrams on `port` that write (a group read is type word 0).
size_t writesTo(const SimProcess& sim, uint16_t port)
{
    size_t writes = 0;
    for (const SimProcess::Received& r : sim.received(port))
        writes += r.bytes.size() >= 2 && (r.bytes[0] != 0 || r.bytes[1] != 0);
    return writes;
}

class NotRegularFileEndToEnd : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0); }

    TempDirectory files;
    const std::string fifo = files.file("fifo");
};

TEST_F(NotRegularFileEndToEnd, EverySwitchThatNamesAFileRefusesAFifo)
{
    const struct {
        const char* model;
        const char* name;
        const char* text;
        std::vector<uint16_t> silentPorts;  // not one datagram
        uint16_t unwrittenPort;             // reads only (0: none)
    } cases[] = {
        {"k60n", "-updatefirmware", "\n\nInvalid code file provided for firmware update.\n",
         {kDownloadRequestPort, kDownloadConnectPort, kDownloadBlockPort}, 0},
        {"k60g", "-setcipherkey", "\n\nInvalid key file provided for Cipher Saber encryption.\n", {},
         kCipherSaberPort},
        {"k60e", "-save", "\nError saving configuration.\n\n", {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimProcess sim(c.model, "127.0.0.2", {"--password", kPassword});
        ASSERT_READY(sim);
        const QvtsRun run = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, c.name, fifo});
        ASSERT_TRUE(run.ended) << "qvts did not end by itself: " << run.out << run.err;
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.text);
        EXPECT_EQ(run.err, "");

        ASSERT_TRUE(sim.stop()) << sim.output();
        for (uint16_t port : c.silentPorts)
            EXPECT_TRUE(sim.received(port).empty()) << port;
        if (c.unwrittenPort != 0) {
            EXPECT_EQ(writesTo(sim, c.unwrittenPort), 0u);
        }
        EXPECT_TRUE(isFifo(fifo));
    }
}

TEST_F(NotRegularFileEndToEnd, AFifoForTheProtocolValuesStopsQvtsBeforeItSendsAnything)
{
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);
    setenv("QVTS_PROTOCOL_KEYS", fifo.c_str(), 1);
    const QvtsRun run = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-shsat"});
    unsetenv("QVTS_PROTOCOL_KEYS");
    ASSERT_TRUE(run.ended) << "qvts did not end by itself: " << run.out << run.err;
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, fifo + ": cannot read protocol settings file\n");

    ASSERT_TRUE(sim.stop()) << sim.output();
    EXPECT_TRUE(sim.received(0).empty());
    EXPECT_TRUE(isFifo(fifo));
}

} // namespace
