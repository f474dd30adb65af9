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
