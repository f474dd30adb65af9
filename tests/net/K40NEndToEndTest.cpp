// qvts against a stand-in K40N, each a process of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EndToEnd.h"

namespace {

const char* const kPassword = "k40npass";

TEST(K40NEndToEnd, ShowsSatelliteDeviceAndLnb)
{
    SimProcess sim("k40n", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);

    const QvtsRun run = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-shlnb", "-shdev", "-shsat"});
    ASSERT_TRUE(run.ended) << run.out << run.err;
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(fixture("switch-mode-k40n-show.txt"), run.out);
}

} // namespace

namespace {

constexpr uint16_t kPidListPort = 6519;

// The PID list writes the stand-in got (the reads of the login and of each
// command are 24 bytes long).
std::vector<std::vector<uint8_t>> pidListWrites(const SimProcess& sim)
{
    std::vector<std::vector<uint8_t>> writes;
    for (const SimProcess::Received& d : sim.received(kPidListPort))
        if (d.bytes.size() == 56)
            writes.push_back(d.bytes);
    return writes;
}

// The K40N has no raw-forward flags or destination masks: adding and
// deleting PIDs must stage and send the PID list alone.
TEST(K40NEndToEnd, AddsAndDeletesMpePids)
{
    SimProcess sim("k40n", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);

    const QvtsRun add = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-add", "500", "100"});
    ASSERT_TRUE(add.ended) << add.out << add.err;
    EXPECT_NE(std::string::npos, add.out.find("PID list saved successfully.\n")) << add.out;
    EXPECT_EQ(std::string::npos, add.out.find("Error")) << add.out;

    const QvtsRun del = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-del", "500"});
    ASSERT_TRUE(del.ended) << del.out << del.err;
    EXPECT_NE(std::string::npos, del.out.find("\nRemoved pid 500\n")) << del.out;

    ASSERT_TRUE(sim.stop()) << sim.output();
    const std::vector<std::vector<uint8_t>> writes = pidListWrites(sim);
    // One write per PID added, into the first free entry, with the used bit.
    ASSERT_EQ(3u, writes.size());
    const std::vector<std::vector<uint8_t>> expected = {
        {0x00, 0x02, 0x21, 0xF4, 0x1F, 0xFF, 0x1F, 0xFF},
        {0x00, 0x02, 0x21, 0xF4, 0x20, 0x64, 0x1F, 0xFF},
        {0x00, 0x02, 0x1F, 0xFF, 0x20, 0x64, 0x1F, 0xFF},
    };
    for (size_t w = 0; w < writes.size(); ++w) {
        EXPECT_EQ(expected[w], std::vector<uint8_t>(writes[w].begin(), writes[w].begin() + 8)) << w;
        for (size_t at = 8; at < 34; at += 2)
            EXPECT_EQ(0x1F, writes[w][at]) << w << " at " << at;
    }
}

} // namespace
