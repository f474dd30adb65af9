// qvts run as a program against K40Z-generation receivers played by qvts-sim:
// what an operator sees of them in switch mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/EndToEnd.h"

namespace {

const char* const kPassword = "k40pass";

std::vector<std::string> sortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Signal strength in percent and the Viterbi rate, as these receivers report
// them: the K40ZB on the common scale, the K40NZ on its own.
TEST(K40ZEndToEnd, ShowsSatelliteLnbAndDeviceOfEachScale)
{
    const struct {
        const char* model;
        const char* golden;
    } cases[] = {
        {"k40zb", "switch-mode-k40zb-show.txt"},
        {"k40nz", "switch-mode-k40nz-show.txt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        SimProcess sim(c.model, "127.0.0.2", {"--password", kPassword});
        ASSERT_READY(sim);

        QvtsRun run = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-shsat", "-shlnb", "-shdev"});
        ASSERT_TRUE(run.ended) << run.out << run.err;
        EXPECT_EQ(0, run.status);
        EXPECT_EQ("", run.err);
        EXPECT_EQ(fixture(c.golden), run.out);
    }
}

TEST(K40ZEndToEnd, ListShowsAK40ZAmongK60s)
{
    SimProcess k60e("k60e", "127.0.0.2", {"--password", kPassword});
    SimProcess k40z("k40z", "127.0.0.3", {"--password", kPassword, "--mac", "02-14-37-00-00-40"});
    SimProcess k60g("k60g", "127.0.0.4", {"--password", kPassword, "--mac", "02-14-37-00-00-3a"});
    ASSERT_READY(k60e);
    ASSERT_READY(k40z);
    ASSERT_READY(k60g);

    QvtsRun run = runQvts({"-list"});
    ASSERT_TRUE(run.ended) << run.out << run.err;
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    const std::vector<std::string> expected = {
        "K40Z\tIP address: 127.0.0.3\tMAC: 02-14-37-00-00-40",
        "K60E\tIP address: 127.0.0.2\tMAC: 02-14-37-00-00-01",
        "K60G\tIP address: 127.0.0.4\tMAC: 02-14-37-00-00-3a",
    };
    EXPECT_EQ(expected, sortedLines(run.out)) << run.out;
}

} // namespace
