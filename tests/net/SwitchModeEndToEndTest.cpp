// qvts run as a program against qvts-sim run as a program: the switches a
// person types, the texts they see, the exit status they get.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "receiver/ProtocolSettings.h"
#include "sim/SimModelRegistry.h"
#include "sim/SimReceiver.h"
#include "support/EndToEnd.h"
#include "support/Process.h"
#include "support/WaitFor.h"

namespace {

const char* const kPassword = "k60pass";
const char* const kLoginFailed = "\nLogin unsuccessful.\n\n";
// Where nothing answers the status request at 127.0.0.9.
const std::string kUnreachable =
    std::string("Unable to communicate with receiver at IP address 127.0.0.9\n.") + "Error code: -1\n." + kLoginFailed;
constexpr uint16_t kStatusRequestPort = 8209;
constexpr uint16_t kRebootPort = 39321;

TEST(SwitchModeEndToEnd, ShowsSatelliteLnbTrafficAndDeviceOfAK60E)
{
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);

    // Given in another order than the driver's: the output follows the driver's.
    QvtsRun run = runQvts({"-shdev", "-ip", "127.0.0.2", "-shtraf", "-pw", kPassword, "-shlnb", "-shsat"});
    ASSERT_TRUE(run.ended) << run.out << run.err;
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(fixture("switch-mode-k60e-show.txt"), run.out);
}

TEST(SwitchModeEndToEnd, WrongPasswordEndsWithTheLoginTextAndStatusZero)
{
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);

    QvtsRun run = runQvts({"-ip", "127.0.0.2", "-pw", "notthis", "-shsat", "-shdev"});
    ASSERT_TRUE(run.ended) << run.out << run.err;
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(kLoginFailed, run.out);
    EXPECT_EQ("", run.err);
}

TEST(SwitchModeEndToEnd, NoReceiverAtTheAddressFailsWithinTheAttempts)
{
    // Nothing bound there: loopback refuses each request at once.
    QvtsRun refused = runQvts({"-ip", "127.0.0.9", "-pw", kPassword, "-timeout", "1", "-shsat"});
    ASSERT_TRUE(refused.ended) << refused.out << refused.err;
    EXPECT_EQ(0, refused.status);
    EXPECT_EQ(kUnreachable, refused.out);
    EXPECT_LT(refused.elapsedMs, 4 * 1000 + 15000);
}

TEST(SwitchModeEndToEnd, SilentReceiverCostsFourAttemptsOfTheTimeout)
{
    SimProcess sim("k60e", "127.0.0.9", {"--password", kPassword, "--silent"});
    ASSERT_READY(sim);

    QvtsRun run = runQvts({"-ip", "127.0.0.9", "-pw", kPassword, "-timeout", "1", "-shsat"});
    ASSERT_TRUE(run.ended) << run.out << run.err;
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(kUnreachable, run.out);
    // Four waits of one second each; load only makes it longer.
    EXPECT_GE(run.elapsedMs, 3900);
    EXPECT_LT(run.elapsedMs, 4 * 1000 + 15000);
    ASSERT_TRUE(sim.stop());
    EXPECT_EQ(4u, sim.received(kStatusRequestPort).size());
}

// A receiver that stops answering after the login: every command reports it
// instead of showing the values of before. Each such command waits out the
// status poll (four attempts of 4 s), the status wait of the reconnection
// (four of 2 s) and one more poll (four of 4 s): about 40 s.
constexpr int kSilentCommandMs = 40000;
const char* const kNotResponding = "\nDevice is not responding.\n";

// The datagrams a K60E login takes, counted on a stand-in that answers them
// all: up to the last list read, after which -shdev only asks for the status.
size_t loginDatagramCount()
{
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    if (!sim.ready())
        return 0;
    QvtsRun run = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-shdev"});
    if (!sim.stop() || run.out.find("\tDevice Type:\tK60E") == std::string::npos)
        return 0;
    const std::vector<SimProcess::Received> all = sim.received(0);
    size_t count = 0;
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].port != kStatusRequestPort)
            count = i + 1;
    return count;
}

TEST(SwitchModeEndToEnd, ReceiverSilentAfterTheLoginIsNotRespondingForEachShow)
{
    const size_t login = loginDatagramCount();
    ASSERT_GT(login, 0u);
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword, "--silent-after", std::to_string(login)});
    ASSERT_READY(sim);

    QvtsRun run = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-shsat", "-shdev"},
                          2 * kSilentCommandMs + kRunDeadlineMs);
    ASSERT_TRUE(run.ended) << run.out << run.err;
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(std::string(kNotResponding) + kNotResponding + "\n", run.out);
    EXPECT_EQ("", run.err);
    // The wait is the event: the receiver was asked again before giving up.
    ASSERT_TRUE(sim.stop());
    EXPECT_GE(sim.received(0).size(), login + 2);
}

TEST(SwitchModeEndToEnd, RebootOfAReceiverSilentAfterTheLoginSendsNothing)
{
    const size_t login = loginDatagramCount();
    ASSERT_GT(login, 0u);
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword, "--silent-after", std::to_string(login)});
    ASSERT_READY(sim);

    QvtsRun run = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-reboot"}, kSilentCommandMs + kRunDeadlineMs);
    ASSERT_TRUE(run.ended) << run.out << run.err;
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(std::string(kNotResponding) + "\n", run.out);
    ASSERT_TRUE(sim.stop());
    EXPECT_TRUE(sim.received(kRebootPort).empty());
}

TEST(SwitchModeEndToEnd, IdentityOnlyReceiverLogsInButIsNeverResponding)
{
    for (const char* model : {"l40", "k40t"}) {
        SCOPED_TRACE(model);
        SimProcess sim(model, "127.0.0.3");
        ASSERT_READY(sim);

        QvtsRun run = runQvts({"-ip", "127.0.0.3", "-pw", kPassword, "-shsat", "-shdev", "-shlnb", "-reboot"});
        ASSERT_TRUE(run.ended) << run.out << run.err;
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(std::string(kNotResponding) + kNotResponding + kNotResponding + kNotResponding + "\n", run.out);
        EXPECT_EQ("", run.err);
    }
}

TEST(SwitchModeEndToEnd, ListShowsEveryReceiverThatSendsItsStatus)
{
    SimProcess k60e("k60e", "127.0.0.2", {"--password", kPassword});
    SimProcess k60g("k60g", "127.0.0.3", {"--password", kPassword, "--mac", "02-14-37-00-00-3a"});
    // The K80 carries its MAC at bytes 4-9 of its broadcast, where the K60s
    // have other fields: it must be known again by it, or every broadcast
    // would list it once more.
    SimProcess k80("k80", "127.0.0.4", {"--password", kPassword, "--mac", "02-14-37-00-00-80"});
    ASSERT_READY(k60e);
    ASSERT_READY(k60g);
    ASSERT_READY(k80);

    // -ip and -pw are ignored with -list: no login is tried.
    QvtsRun run = runQvts({"-list", "-ip", "127.0.0.2", "-pw", kPassword});
    ASSERT_TRUE(run.ended) << run.out << run.err;
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);

    // One line per receiver, in the order heard.
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    const std::vector<std::string> expected = {
        "K60E\tIP address: 127.0.0.2\tMAC: 02-14-37-00-00-01",
        "K60G\tIP address: 127.0.0.3\tMAC: 02-14-37-00-00-3a",
        "K80\tIP address: 127.0.0.4\tMAC: 02-14-37-00-00-80",
    };
    EXPECT_EQ(expected, lines) << run.out;
    ASSERT_TRUE(k60e.stop());
    EXPECT_TRUE(k60e.received(kStatusRequestPort).empty());
}

TEST(SwitchModeEndToEnd, RebootSendsTheGuardedMessage)
{
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);

    QvtsRun run = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-reboot"});
    ASSERT_TRUE(run.ended) << run.out << run.err;
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("\nReceiver reboot is complete.\n\n", run.out);

    ASSERT_TRUE(sim.stop()) << sim.output();
    const std::vector<SimProcess::Received> reboots = sim.received(kRebootPort);
    ASSERT_EQ(1u, reboots.size());
    const std::vector<uint8_t>& message = reboots[0].bytes;
    ASSERT_EQ(26u, message.size());
    const uint8_t* guard = protocolSettings().rebootGuard;
    EXPECT_TRUE(std::equal(guard, guard + sizeof protocolSettings().rebootGuard, message.begin()));
}

// Every switch has its action now; one for a list the model lacks runs, says
// so, and the run goes on.
TEST(SwitchModeEndToEnd, AVideoProgramSwitchOnAModelWithoutTheListSaysSo)
{
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);

    QvtsRun run = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-shsat", "-shvprog"});
    ASSERT_TRUE(run.ended) << run.out << run.err;
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    EXPECT_NE(std::string::npos, run.out.find("\tSignal Lock:\t\tOn\n")) << run.out;
    EXPECT_EQ(run.out.size() - run.out.rfind("\n\nCommand not available for this receiver model.\n"),
              std::string("\n\nCommand not available for this receiver model.\n").size())
        << run.out;
}

TEST(SwitchModeEndToEnd, NewPasswordIsTheOneThatLogsInNext)
{
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);

    QvtsRun change = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-setpassword", "fresh123"});
    ASSERT_TRUE(change.ended) << change.out << change.err;
    EXPECT_EQ(0, change.status);
    EXPECT_EQ("\nPassword changed successfully.\n\n", change.out);

    QvtsRun login = runQvts({"-ip", "127.0.0.2", "-pw", "fresh123", "-shdev"});
    ASSERT_TRUE(login.ended) << login.out << login.err;
    EXPECT_EQ(0, login.status);
    EXPECT_NE(std::string::npos, login.out.find("\tDevice Type:\tK60E")) << login.out;
    EXPECT_EQ(std::string::npos, login.out.find("Login unsuccessful")) << login.out;
}

TEST(SwitchModeEndToEnd, ShowsSatelliteAndDeviceOfAK80)
{
    SimProcess sim("k80", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);

    QvtsRun run = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-shsat", "-shdev"});
    ASSERT_TRUE(run.ended) << run.out << run.err;
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    EXPECT_EQ(fixture("switch-mode-k80-show.txt"), run.out);
}

TEST(SwitchModeEndToEnd, WrongPasswordAtAK80SendsFourLoginAttempts)
{
    constexpr uint16_t kStreamTablePort = 6519;
    SimProcess sim("k80", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);

    QvtsRun run = runQvts({"-ip", "127.0.0.2", "-pw", "notthis", "-shsat", "-shdev"});
    ASSERT_TRUE(run.ended) << run.out << run.err;
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(kLoginFailed, run.out);
    ASSERT_TRUE(sim.stop()) << sim.output();
    const std::vector<SimProcess::Received> logins = sim.received(kStreamTablePort);
    ASSERT_EQ(4u, logins.size());
    for (const SimProcess::Received& login : logins)
        EXPECT_EQ(64u, login.bytes.size());
}

TEST(SwitchModeEndToEnd, K80StatusThatIsNotItsOwnIsNeverShown)
{
    const std::string unreachable = std::string("Unable to communicate with receiver at IP address 127.0.0.2\n.") +
                                    "Error code: -1\n." + kLoginFailed;
    const struct {
        const char* fault;
        std::string expected;
    } cases[] = {
        // Every reply a byte short: the 63-byte answer to the login does not count either.
        {"--short", kLoginFailed},
        // The object takes the MAC of the reply, so the digest it signs with is wrong.
        {"--wrong-mac", kLoginFailed},
        {"--wrong-model", unreachable},
        // The 65-byte login answer counts, cut to 64; the 131-byte status does not.
        {"--long", "\nDevice is not responding.\n\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        SimProcess sim("k80", "127.0.0.2", {"--password", kPassword, c.fault});
        ASSERT_READY(sim);
        QvtsRun run = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-timeout", "1", "-shsat"});
        ASSERT_TRUE(run.ended) << run.out << run.err;
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(c.expected, run.out);
    }
}

TEST(SwitchModeEndToEnd, TableSwitchesChangeAndShowTheTables)
{
    SimProcess k60e("k60e", "127.0.0.2", {"--password", kPassword});
    SimProcess k60g("k60g", "127.0.0.3", {"--password", kPassword});
    ASSERT_READY(k60e);
    ASSERT_READY(k60g);

    QvtsRun pids = runQvts({"-shmap", "-mpid", "127.0.0.5", "5000", "0x100", "-shpid", "-add", "100", "200", "-ip",
                            "127.0.0.2", "-pw", kPassword});
    ASSERT_TRUE(pids.ended) << pids.out << pids.err;
    EXPECT_EQ(0, pids.status);
    EXPECT_EQ("", pids.err);
    EXPECT_EQ("PID list saved successfully.\nPID list saved successfully.\n"
              "\n\tMPE PIDs being processed:\t100\t200\n\n\tPIDs being forwarded raw:\n"
              "PID mapped successfully.\n"
              "\n\t   Destination\t\t\t\tPIDs\n\n\t127.0.0.5:5000         256\t\n"
              "\n",
              pids.out);

    QvtsRun cam = runQvts({"-ip", "127.0.0.3", "-pw", kPassword, "-camwatchdog", "20", "-shcam", "-addcam", "5"});
    ASSERT_TRUE(cam.ended) << cam.out << cam.err;
    EXPECT_EQ(0, cam.status);
    EXPECT_EQ("Program number added to CAM processing list.\n"
              "\nConditional Access Module\n\n    CAM Card Status: Initializing\n\n"
              "    Watchdog Interval: 0 seconds\n\n    CA Processed\tStatus\n      Programs\n\n"
              "\t   5\t\tNo Program\n\n"
              "\n"
              "\nCAM watchdog interval changed successfully.\n",
              cam.out);
}

std::string commandLineOf(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(SwitchModeEndToEnd, PasswordsDoNotShowInTheProcessList)
{
    // In-process and silent: the login waits its attempts out, and the log
    // tells when qvts has got as far as asking.
    SimReceiver sim(createSimModel("k60e"), "127.0.0.2");
    SimFaults silent;
    silent.silent = true;
    sim.setFaults(silent);
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;

    Process qvts;
    ASSERT_TRUE(qvts.start({QVTS_BINARY, "-ip", "127.0.0.2", "-pw", "hush4321", "-timeout", "1", "-setpassword",
                            "quiet987", "-shdev"}));
    ASSERT_TRUE(waitFor([&] { return sim.logCount(kStatusRequestPort) > 0; }, kReadyDeadlineMs));

    ASSERT_TRUE(qvts.running());
    const std::string commandLine = commandLineOf(qvts.pid());
    EXPECT_NE(std::string::npos, commandLine.find("127.0.0.2")) << "not the process we started";
    EXPECT_NE(std::string::npos, commandLine.find("-setpassword"));
    EXPECT_EQ(std::string::npos, commandLine.find("hush4321"));
    EXPECT_EQ(std::string::npos, commandLine.find("quiet987"));
    EXPECT_TRUE(qvts.stop(SIGKILL, kStopDeadlineMs));
}

} // namespace
