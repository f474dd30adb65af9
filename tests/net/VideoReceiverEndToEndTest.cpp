// qvts in switch mode against a simulated K60T and K60W: the video program
// switches, the guide, and the commands every model answers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/EndToEnd.h"
#include "support/TestFiles.h"

namespace {

// Given both to the simulator and to every qvts run made through run(), so logins succeed unless a
// test changes the password.
const char* const kPassword = "videopw";
// The three ports below are where sim.received collects datagrams: forwarding-table traffic,
// reboot requests and password changes.
constexpr uint16_t kForwardingPort = 39315;
constexpr uint16_t kRebootPort = 39321;
constexpr uint16_t kPasswordPort = 8208;

// Expected -shvprog output for the simulator's starting table: two stream destinations and one
// data program, shown as Data.
const char kPrograms[] =
    "\n\tDestination\t\tProgram\t\tCA Status\n\n"
    "\t127.0.0.1:5000        \t  101\t\tClear\n"
    "\t127.0.0.1:5002        \t  102\t\tScrambled\n"
    "\tData                  \t  103\t\tClear\n"
    "\n";

// The stand-in's services: a control byte in a provider name is shown, not sent.
const char kGuide[] =
    "\n\t\tProgram Guide Contents\n\n"
    "101\tSat - News                              \t\n"
    "102\tSat - Movies (CA)                       \t\n"
    "103\t\\x05Sat - Sport                         \t\n"
    "40000\t -  (CA)                                \t\n"
    "\n";

// Puts the address and kPassword ahead of the given switches and runs qvts. The returned QvtsRun
// tells whether it ended, its exit status, and its captured out and err.
QvtsRun run(const std::string& address, std::vector<std::string> switches)
{
    std::vector<std::string> arguments = {"-ip", address, "-pw", kPassword};
    arguments.insert(arguments.end(), switches.begin(), switches.end());
    return runQvts(arguments);
}

// Parameterised by simulator model name, so each TEST_P runs once for k60t and once for k60w.
class VideoReceiverEndToEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(VideoReceiverEndToEnd, ShowsProgramsAndGuide)
{
    SimProcess sim(GetParam(), "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);
    QvtsRun shown = run("127.0.0.2", {"-shguide", "-shvprog"});
    ASSERT_TRUE(shown.ended) << shown.out << shown.err;
    EXPECT_EQ(0, shown.status);
    EXPECT_EQ("", shown.err);
    // The program listing comes before the guide, although -shguide was given first.
    EXPECT_EQ(std::string("\n") + kPrograms + kGuide, shown.out);
}

// The CA status is the receiver's own, read when the listing runs: nothing
// before -shvprog reads the program table (-shguide comes after it).
TEST_P(VideoReceiverEndToEnd, ProgramListingShowsTheReceiversCaStatus)
{
    SimProcess sim(GetParam(), "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);
    QvtsRun shown = run("127.0.0.2", {"-shvprog"});
    ASSERT_TRUE(shown.ended) << shown.out << shown.err;
    EXPECT_EQ(0, shown.status);
    EXPECT_EQ(std::string("\n") + kPrograms, shown.out);
}

// Port 0 is a data program, which has no destination: an address text that
// is no address is not sent.
TEST_P(VideoReceiverEndToEnd, DataProgramGivenWithAnyAddressTextIsAdded)
{
    SimProcess sim(GetParam(), "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);
    // "foo" is no address, yet port 0 makes this a data program, so the add succeeds. 106 is
    // missing from the guide, hence the warning.
    QvtsRun added = run("127.0.0.2", {"-addvprog", "106", "foo", "0"});
    ASSERT_TRUE(added.ended) << added.out << added.err;
    EXPECT_EQ("\n\nWARNING: Program number 106 is not in program guide.\nProgram added successfully.\n", added.out);

    // The first free slot, 3, holds program 106 with address and port zero.
    ASSERT_TRUE(sim.stop());
    // The last 128-byte datagram with byte 1 equal to 2 is taken as the table write, and other
    // traffic on the port is skipped.
    std::vector<uint8_t> write;
    for (const SimProcess::Received& datagram : sim.received(kForwardingPort))
        if (datagram.bytes.size() == 128 && datagram.bytes[1] == 2)
            write = datagram.bytes;
    ASSERT_EQ(128u, write.size());
    // Slots start at byte 10 and take 8 bytes each, so slot 3 begins at 10 + 8 * 3 = 34.
    const size_t slot = 10 + 8 * 3;
    EXPECT_EQ(std::vector<uint8_t>({0x00, 0x6A, 0, 0, 0, 0, 0, 0}),
              std::vector<uint8_t>(write.begin() + slot, write.begin() + slot + 8));
}

TEST_P(VideoReceiverEndToEnd, AddsAndDeletesProgramsInTheForwardingTable)
{
    SimProcess sim(GetParam(), "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);

    // The add runs before -shvprog in the same run, so the listing already shows the new entry.
    QvtsRun added = run("127.0.0.2", {"-addvprog", "40000", "10.0.0.4", "4000", "-shvprog"});
    ASSERT_TRUE(added.ended) << added.out << added.err;
    EXPECT_EQ(std::string("\nProgram added successfully.\n") +
                  "\n\tDestination\t\tProgram\t\tCA Status\n\n"
                  "\t127.0.0.1:5000        \t  101\t\tClear\n"
                  "\t127.0.0.1:5002        \t  102\t\tScrambled\n"
                  "\tData                  \t  103\t\tClear\n"
                  "\t10.0.0.4:4000         \t40000\t\tClear\n"
                  "\n",
              added.out);

    // The simulator keeps its table between runs, so repeating the same add is refused.
    QvtsRun again = run("127.0.0.2", {"-addvprog", "40000", "10.0.0.4", "4000"});
    EXPECT_EQ("\n\nProgram is already being forwarded to the given destination.\n", again.out);
    QvtsRun busy = run("127.0.0.2", {"-addvprog", "104", "127.0.0.1", "5000"});
    EXPECT_EQ("\n\nWARNING: Program number 104 is not in program guide.\n"
              "\nDestination is already being used for program 101.\n",
              busy.out);
    // Each out-of-range number gets its own error, one per switch, and neither one reaches the
    // table (see the write count at the end).
    QvtsRun outOfRange = run("127.0.0.2", {"-addvprog", "70000", "10.0.0.5", "4000", "-adddprog", "0"});
    EXPECT_EQ("\n\nProgram number 70000 is invalid.  It must be between 1 and 65535.\n"
              "\nProgram number 0 is invalid.  It must be between 1 and 65535.\n",
              outOfRange.out);

    QvtsRun deleted = run("127.0.0.2", {"-delvprog", "40000", "10.0.0.4", "4000", "-deldprog", "103", "-shvprog"});
    EXPECT_EQ(std::string("\n\nProgram 40000 removed from given destination.\n\nData program 103 removed.\n") +
                  "\n\tDestination\t\tProgram\t\tCA Status\n\n"
                  "\t127.0.0.1:5000        \t  101\t\tClear\n"
                  "\t127.0.0.1:5002        \t  102\t\tScrambled\n"
                  "\n",
              deleted.out);
    // Only the missing video pair is reported in the output.
    QvtsRun missing = run("127.0.0.2", {"-deldprog", "555", "-delvprog", "101", "127.0.0.1", "5002"});
    EXPECT_EQ("\n\nProgram 101 not being forwarded to 127.0.0.1:5002.\n", missing.out);

    // Three writes reached the table: the add and the two deletions.
    ASSERT_TRUE(sim.stop());
    int writes = 0;
    for (const SimProcess::Received& datagram : sim.received(kForwardingPort))
        writes += (datagram.bytes.size() == 128 && datagram.bytes[1] == 2) ? 1 : 0;
    EXPECT_EQ(3, writes);
}

TEST_P(VideoReceiverEndToEnd, SatelliteRebootAndPasswordWork)
{
    SimProcess sim(GetParam(), "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);
    // All three actions run in one invocation, and the password change is reported before the
    // reboot.
    QvtsRun shown = run("127.0.0.2", {"-shsat", "-setpassword", "newvideo", "-reboot"});
    ASSERT_TRUE(shown.ended) << shown.out << shown.err;
    EXPECT_NE(shown.out.find("\tSymbol Rate:\t\t27.500 Msps\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\tSignal Strength:\t-45 dBm\n"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("\nPassword changed successfully.\n\nReceiver reboot is complete.\n"), std::string::npos)
        << shown.out;

    // The new password holds; the old one no longer does.
    QvtsRun newLogin = runQvts({"-ip", "127.0.0.2", "-pw", "newvideo", "-shvprog"});
    EXPECT_EQ(std::string("\n") + kPrograms, newLogin.out);
    QvtsRun oldLogin = run("127.0.0.2", {"-shvprog"});
    EXPECT_EQ("\nLogin unsuccessful.\n\n", oldLogin.out);

    ASSERT_TRUE(sim.stop());
    // Over all three runs there is exactly one reboot request and one password change.
    EXPECT_EQ(1u, sim.received(kRebootPort).size());
    EXPECT_EQ(1u, sim.received(kPasswordPort).size());
}

// A receiver that forwards the whole stream to an address ending in 0 (a
// host in a network wider than /24) is saved with that destination, and the
// file it was saved to loads back.
TEST_P(VideoReceiverEndToEnd, AStreamDestinationEndingInZeroLoadsBack)
{
    SimProcess sim(GetParam(), "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);
    // Gives the paths for the saved and edited files.
    TempDirectory files;
    const std::string a = files.file("a.xml");
    ASSERT_EQ(run("127.0.0.2", {"-save", a}).out, "\nConfiguration saved to " + a + ".\n\n");
    const std::string byProgram = "<TRANSPORT_STREAM PIDS=\"By Program\">";
    const std::string allPids = "<TRANSPORT_STREAM PIDS=\"ALL Minus NULL\">\n"
                                "            <DESTINATION IPAddress=\"10.1.0.0\" Port=\"5000\" />";
    std::string text = readFile(a);
    const size_t at = text.find(byProgram);
    ASSERT_NE(at, std::string::npos) << text;
    // Replaces the by-program transport stream element with an all-PIDs one whose destination ends
    // in 0, then loads that file.
    text.replace(at, byProgram.size(), allPids);
    const std::string b = files.file("b.xml");
    writeFile(b, text);
    EXPECT_EQ(run("127.0.0.2", {"-load", b}).out, "\nConfiguration loaded.\n\n");

    const std::string c = files.file("c.xml");
    ASSERT_EQ(run("127.0.0.2", {"-save", c}).out, "\nConfiguration saved to " + c + ".\n\n");
    // A save after the load must reproduce the edited file byte for byte, which shows the receiver
    // accepted and stored that destination.
    EXPECT_EQ(readFile(c), text) << "the receiver forwards the whole stream to 10.1.0.0:5000";
    EXPECT_EQ(run("127.0.0.2", {"-load", c}).out, "\nConfiguration loaded.\n\n");
}

// Runs every TEST_P above against both simulated models.
INSTANTIATE_TEST_SUITE_P(Models, VideoReceiverEndToEnd, ::testing::Values("k60t", "k60w"));

} // namespace
