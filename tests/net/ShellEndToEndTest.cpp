// The interactive shell of the real qvts binary on a pseudo-terminal, keys
// typed as a person types them; logged in to a stand-in K60E where a
// receiver is needed.
#include <gtest/gtest.h>

#include <signal.h>
#include <termios.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "sim/SimModelRegistry.h"
#include "sim/SimReceiver.h"
#include "support/SilentAtNewAddress.h"
#include "support/Process.h"
#include "support/ProcessState.h"
#include "support/PtyProcess.h"
#include "support/TestFiles.h"
#include "support/WaitFor.h"

namespace {

// Generous: qvts runs under the sanitizers and ctest runs many tests at once.
constexpr int kWaitMs = 30000;
// The listing listens for status broadcasts in passes of several seconds.
constexpr int kListWaitMs = 60000;

const char* const kPassword = "k60pass";
const std::string kUp = "\x1b[A";
const std::string kLeft = "\x1b[D";
const std::string kNotLoggedIn = "\nError: Not logged in to any device.  Use LOGIN command.\n";

// The terminal turns each "\n" into "\r\n"; the tests compare without "\r".
std::string withoutReturns(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

int occurrences(const std::string& text, const std::string& part)
{
    int count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

bool terminalIsRaw(const PtyProcess& shell)
{
    struct termios settings;
    return shell.terminalSettings(settings) && (settings.c_lflag & (ICANON | ECHO)) == 0;
}

bool terminalIsRestored(const PtyProcess& shell)
{
    struct termios settings;
    return shell.terminalSettings(settings) && (settings.c_lflag & ICANON) != 0 && (settings.c_lflag & ECHO) != 0;
}

// The shell as typed at; what it wrote after `from`, without "\r".
class Shell {
public:
    enum class Start { Alone, AsJob };

    // With `ignoring` ("HUP", ...), qvts is started by a shell that ignores
    // that signal, as nohup or a script's trap '' leaves it.
    explicit Shell(std::vector<std::string> arguments = {}, Start how = Start::Alone, const std::string& ignoring = "")
    {
        arguments.insert(arguments.begin(), QVTS_BINARY);
        if (!ignoring.empty())
            arguments.insert(arguments.begin(), {"/bin/sh", "-c", "trap '' " + ignoring + "; exec \"$0\" \"$@\""});
        started_ = how == Start::AsJob ? process.startAsJob(arguments) : process.start(arguments);
    }

    bool started() const { return started_; }

    // Types the keys, then waits for `text` in what follows them.
    bool typeAndWait(const std::string& keys, const std::string& text, int timeoutMs = kWaitMs)
    {
        mark_ = process.output().size();
        return process.type(keys) && waitFor(text, timeoutMs);
    }
    // Sends the signal to qvts once it waits for a key: sent any earlier, it
    // may find the editor anywhere in its loop.
    bool signalAtTheKeyWait(int signalNumber)
    {
        return waitUntilBlockedInPoll(process.pid(), kWaitMs) && kill(process.pid(), signalNumber) == 0;
    }
    // As signalAtTheKeyWait, then waits for `text` in what follows.
    bool signalAndWait(int signalNumber, const std::string& text)
    {
        mark_ = process.output().size();
        return signalAtTheKeyWait(signalNumber) && waitFor(text);
    }
    // Continues qvts from a stop, then waits for `text` in what follows.
    bool continueAndWait(const std::string& text)
    {
        mark_ = process.output().size();
        return kill(process.pid(), SIGCONT) == 0 && waitFor(text);
    }
    bool waitFor(const std::string& text, int timeoutMs = kWaitMs)
    {
        // The terminal makes "\r\n" of "\n": compared without "\r".
        const std::size_t from = mark_;
        return process.waitUntil(
            [&](const std::string& output) {
                return output.size() >= from && withoutReturns(output.substr(from)).find(text) != std::string::npos;
            },
            timeoutMs);
    }
    // Types the keys, then answers each "-- More --" with a key until `text`
    // follows.
    bool typeThroughPages(const std::string& keys, const std::string& text)
    {
        if (!typeAndWait(keys, ""))
            return false;
        int pauses = 0;
        for (;;) {
            const bool progressed = waitUntil([&](const std::string& since) {
                return occurrences(since, "-- More --") > pauses || since.find(text) != std::string::npos;
            });
            if (!progressed)
                return false;
            if (occurrences(sinceKeys(), "-- More --") == pauses)
                return true;
            ++pauses;
            if (!process.type(" "))
                return false;
        }
    }
    // Waits until `condition` holds for what came since the last keys.
    bool waitUntil(const std::function<bool(const std::string&)>& condition, int timeoutMs = kWaitMs)
    {
        const std::size_t from = mark_;
        return process.waitUntil(
            [&](const std::string& output) { return output.size() >= from && condition(withoutReturns(output.substr(from))); },
            timeoutMs);
    }
    // Everything since the last keys, "\r" removed.
    std::string sinceKeys() const { return withoutReturns(process.output().substr(mark_)); }

    PtyProcess process;

private:
    bool started_ = false;
    std::size_t mark_ = 0;
};

TEST(ShellEndToEnd, BannerPromptEditingAndCtrlDOnAnEmptyLine)
{
    Shell shell;
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.waitFor("QVTS Utility\n\nQVTS> ")) << shell.process.output();
    EXPECT_TRUE(terminalIsRaw(shell.process));

    // Typed, emptied, typed again with a letter missing, mended with the
    // arrow keys, a stray letter rubbed out: only "show ver" runs.
    ASSERT_TRUE(shell.typeAndWait("bogus\x15shw ver" + kLeft + kLeft + kLeft + kLeft + kLeft + "o\x05x\x7f\n",
                                  "QVTS Version 1.9\n\nQVTS> "))
        << shell.sinceKeys();
    EXPECT_EQ(shell.sinceKeys().find("bogus\""), std::string::npos);

    // Up brings the line back.
    ASSERT_TRUE(shell.typeAndWait(kUp, "show ver"));
    ASSERT_TRUE(shell.typeAndWait("\n", "QVTS Version 1.9\n\nQVTS> ")) << shell.sinceKeys();

    // Before a login a receiver command only says so.
    ASSERT_TRUE(shell.typeAndWait("show satellite\n", kNotLoggedIn + "\nQVTS> ")) << shell.sinceKeys();

    // Ctrl-D does nothing on a line with text; on an empty one it leaves.
    ASSERT_TRUE(shell.typeAndWait("x\x04\x7f", "\b \b"));
    ASSERT_TRUE(shell.typeAndWait("\x04", "quit\n"));
    ASSERT_TRUE(shell.process.wait(kWaitMs));
    EXPECT_TRUE(shell.process.exitedNormally());
    EXPECT_EQ(shell.process.exitStatus(), 0);
    EXPECT_TRUE(terminalIsRestored(shell.process));
}

TEST(ShellEndToEnd, HistoryKeepsTheNewest256Lines)
{
    Shell shell;
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.waitFor("QVTS> "));
    // "sleep 0" sleeps not at all; the number tells the lines apart.
    for (int i = 0; i < 257; ++i)
        ASSERT_TRUE(shell.typeAndWait("sleep 0 " + std::to_string(i) + "\n", "QVTS> ")) << i;
    ASSERT_TRUE(shell.typeAndWait("history\n", "255. sleep 0 256\n\nQVTS> ")) << shell.sinceKeys();
    const std::string listing = shell.sinceKeys();
    EXPECT_NE(listing.find("\nCommand history:\n  0. sleep 0 1\n  1. sleep 0 2\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("sleep 0 0\n"), std::string::npos);
    EXPECT_EQ(listing.find(". history"), std::string::npos);

    // Down first shows the second oldest line.
    ASSERT_TRUE(shell.typeAndWait("\x1b[B", "sleep 0 2"));
    ASSERT_TRUE(shell.typeAndWait("\x15quit\n", "quit"));
    ASSERT_TRUE(shell.process.wait(kWaitMs));
    EXPECT_EQ(shell.process.exitStatus(), 0);
}

TEST(ShellEndToEnd, QuestionMarkListsAtOnceAndHelpPagesKeyByKey)
{
    Shell shell;
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.waitFor("QVTS> "));

    // No Enter: the listing comes at the "?", and the line is offered again.
    ASSERT_TRUE(shell.typeThroughPages("show ?", "below.\n\nQVTS> show "))
        << shell.sinceKeys();
    EXPECT_NE(shell.sinceKeys().find("\nCommands available:\n  help "), std::string::npos);

    // "help", answering every "-- More --" with a key until the listing ends.
    ASSERT_TRUE(shell.typeThroughPages("\x15help\n", "\nQVTS> ")) << shell.sinceKeys();
    // The table has more than one screen of commands.
    EXPECT_GE(occurrences(shell.sinceKeys(), "-- More --\n"), 1);
    const std::string listing = shell.sinceKeys();
    EXPECT_NE(listing.find("  sleep                     Sleeps given number of seconds.\n"), std::string::npos)
        << listing;
    EXPECT_EQ(listing.find("  li "), std::string::npos);
    ASSERT_TRUE(shell.process.type("exit\n"));
    ASSERT_TRUE(shell.process.wait(kWaitMs));
    EXPECT_EQ(shell.process.exitStatus(), 0);
}

TEST(ShellEndToEnd, TerminalIsRestoredWhenASignalEndsTheProgram)
{
    const struct {
        int signalNumber;
        // A test build's sanitizers report the fault and exit instead: the
        // report still comes after the terminal is given back.
        bool sanitizersMayReport;
    } cases[] = {
        // Sent to end it: a kill, Ctrl-C, a hang-up, Ctrl-\.
        {SIGTERM, false}, {SIGINT, false}, {SIGHUP, false}, {SIGQUIT, false},
        // A reader gone from the pipe of its output, timers and limits it
        // did not set, user and real-time signals.
        {SIGPIPE, false}, {SIGVTALRM, false}, {SIGPROF, false}, {SIGXCPU, false}, {SIGUSR1, false},
        {SIGUSR2, false}, {SIGIO, false}, {SIGPWR, false}, {SIGSTKFLT, false}, {SIGRTMIN, false},
        {SIGRTMAX, false},
        // Faults, a trap, a forbidden system call, an abort.
        {SIGSEGV, true}, {SIGBUS, true}, {SIGFPE, true}, {SIGILL, false}, {SIGTRAP, false}, {SIGSYS, false},
        {SIGABRT, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signalNumber));
        Shell shell;
        ASSERT_TRUE(shell.started());
        ASSERT_TRUE(shell.waitFor("QVTS> "));
        ASSERT_TRUE(terminalIsRaw(shell.process));
        ASSERT_TRUE(shell.signalAtTheKeyWait(c.signalNumber));
        ASSERT_TRUE(shell.process.wait(kWaitMs));
        const bool reported = c.sanitizersMayReport && shell.process.exitedNormally() &&
                              shell.process.exitStatus() != 0 &&
                              shell.process.output().find("Sanitizer") != std::string::npos;
        EXPECT_TRUE(shell.process.killedBy(c.signalNumber) || reported) << shell.process.output();
        EXPECT_TRUE(terminalIsRestored(shell.process));
    }
}

// nohup leaves SIGHUP ignored, a script's trap '' INT SIGINT, trap '' TSTP
// SIGTSTP: qvts keeps them so, and answers the next command as if nothing
// had come.
TEST(ShellEndToEnd, ASignalIgnoredAtTheStartStaysIgnored)
{
    const struct {
        const char* name;
        int signalNumber;
    } cases[] = {{"HUP", SIGHUP}, {"INT", SIGINT}, {"TSTP", SIGTSTP}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A job, so that a SIGTSTP that is not ignored stops it.
        Shell shell({}, Shell::Start::AsJob, c.name);
        ASSERT_TRUE(shell.started());
        ASSERT_TRUE(shell.waitFor("QVTS> "));
        ASSERT_TRUE(shell.typeAndWait("sh", "sh"));
        ASSERT_TRUE(shell.signalAtTheKeyWait(c.signalNumber));
        ASSERT_TRUE(shell.typeAndWait("ow ver\n", "QVTS Version 1.9\n\nQVTS> ")) << shell.sinceKeys();
        EXPECT_EQ(shell.sinceKeys(), "ow ver\n\nQVTS Version 1.9\n\nQVTS> ");
        EXPECT_TRUE(terminalIsRaw(shell.process));
        ASSERT_TRUE(shell.process.type("quit\n"));
        ASSERT_TRUE(shell.process.wait(kWaitMs));
        EXPECT_EQ(shell.process.exitStatus(), 0);
    }
}

TEST(ShellEndToEnd, CtrlZThatCannotStopTheProgramLeavesTheShellAsItWas)
{
    // Alone in its session no job-control shell could continue it, so the
    // system does not stop it: the shell goes on in its own mode.
    Shell shell;
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.waitFor("QVTS> "));
    ASSERT_TRUE(shell.typeAndWait("sh", "sh"));
    ASSERT_TRUE(shell.signalAndWait(SIGTSTP, "\nQVTS> sh")) << shell.sinceKeys();
    EXPECT_TRUE(terminalIsRaw(shell.process));
    ASSERT_TRUE(shell.typeAndWait("ow ver\n", "QVTS Version 1.9\n\nQVTS> ")) << shell.sinceKeys();
    EXPECT_EQ(shell.sinceKeys(), "ow ver\n\nQVTS Version 1.9\n\nQVTS> ");
    ASSERT_TRUE(shell.process.type("quit\n"));
    ASSERT_TRUE(shell.process.wait(kWaitMs));
    EXPECT_EQ(shell.process.exitStatus(), 0);
}

TEST(ShellEndToEnd, CtrlZGivesTheTerminalBackAndFgTakesItAgain)
{
    Shell shell({}, Shell::Start::AsJob);
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.waitFor("QVTS> "));
    ASSERT_TRUE(shell.typeAndWait("sh", "sh"));

    ASSERT_TRUE(shell.signalAtTheKeyWait(SIGTSTP));
    ASSERT_TRUE(waitFor([&] { return processState(shell.process.pid()) == 'T'; }, kWaitMs));
    // Stopped, the terminal is the operator's.
    EXPECT_TRUE(terminalIsRestored(shell.process));
    // A job-control shell reads lines in cooked mode meanwhile and leaves
    // the terminal so.
    struct termios cooked;
    ASSERT_TRUE(shell.process.terminalSettings(cooked));
    cooked.c_lflag |= ICANON | ECHO;
    ASSERT_TRUE(shell.process.setTerminalSettings(cooked));

    // Continued: the shell's mode again, the prompt and the line drawn anew.
    ASSERT_TRUE(shell.continueAndWait("\nQVTS> sh")) << shell.sinceKeys();
    EXPECT_TRUE(terminalIsRaw(shell.process));
    // Every key is echoed once, by the editor, and the arrows edit again.
    ASSERT_TRUE(shell.typeAndWait("ow ver\n", "QVTS Version 1.9\n\nQVTS> ")) << shell.sinceKeys();
    EXPECT_EQ(shell.sinceKeys(), "ow ver\n\nQVTS Version 1.9\n\nQVTS> ");
    ASSERT_TRUE(shell.typeAndWait(kUp, "show ver"));
    EXPECT_EQ(shell.sinceKeys(), "show ver");

    ASSERT_TRUE(shell.process.type("\x15quit\n"));
    ASSERT_TRUE(shell.process.wait(kWaitMs));
    EXPECT_EQ(shell.process.exitStatus(), 0);
    EXPECT_TRUE(terminalIsRestored(shell.process));
}

TEST(ShellEndToEnd, AfterTheIdleAlarmTheNextKeyEndsTheShellWithoutRunningTheLine)
{
    Shell shell;
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.waitFor("QVTS> "));
    ASSERT_TRUE(shell.typeAndWait("xyz", "xyz"));
    ASSERT_TRUE(shell.signalAndWait(SIGALRM, "\nNo activity for 600 seconds.  Exiting.\n")) << shell.sinceKeys();
    // Still waiting for the key.
    EXPECT_TRUE(terminalIsRaw(shell.process));
    ASSERT_TRUE(shell.process.type("\n"));
    ASSERT_TRUE(shell.process.wait(kWaitMs));
    EXPECT_EQ(shell.process.exitStatus(), 0);
    EXPECT_EQ(shell.process.output().find("Invalid command"), std::string::npos) << shell.process.output();
    EXPECT_TRUE(terminalIsRestored(shell.process));
}

TEST(ShellEndToEnd, ReadsAScriptWithCarriageReturnsFromAPipe)
{
    Process qvts;
    ASSERT_TRUE(qvts.start({"/bin/sh", "-c", std::string("printf 'show ver\\r\\nquit\\r\\n' | ") + QVTS_BINARY}));
    ASSERT_TRUE(qvts.wait(kWaitMs));
    EXPECT_EQ(qvts.exitStatus(), 0);
    EXPECT_NE(qvts.out().find("\nQVTS Version 1.9\n"), std::string::npos) << qvts.out();
    EXPECT_EQ(qvts.out().find("Invalid"), std::string::npos) << qvts.out();
}

// A stand-in K60E on 127.0.0.2 for the tests that log in.
class LoggedInShell : public testing::Test {
protected:
    void SetUp() override
    {
        sim_.state().lock()->password = kPassword;
        std::string error;
        ASSERT_TRUE(sim_.start(&error)) << error;
    }

    // What switch mode prints for the switches.
    static std::string switchModeOutput(const std::vector<std::string>& switches)
    {
        std::vector<std::string> argv = {QVTS_BINARY, "-ip", "127.0.0.2", "-pw", kPassword};
        argv.insert(argv.end(), switches.begin(), switches.end());
        Process qvts;
        if (!qvts.start(argv) || !qvts.wait(kWaitMs))
            return "";
        return qvts.out();
    }

    SimReceiver sim_{createSimModel("k60e"), "127.0.0.2"};
};

TEST_F(LoggedInShell, AddressLogsInWithoutEchoAndShowsAsSwitchModeDoes)
{
    // Switch mode ends with the line break that follows its reboot step.
    std::string satellite = withoutReturns(switchModeOutput({"-shsat"}));
    ASSERT_EQ(satellite.back(), '\n');
    satellite.pop_back();
    ASSERT_NE(satellite.find("Signal Lock"), std::string::npos) << satellite;

    Shell shell({"127.0.0.2"});
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.waitFor("Password: "));
    EXPECT_TRUE(terminalIsRaw(shell.process));
    ASSERT_TRUE(shell.typeAndWait(std::string(kPassword) + "\n", "QVTS Utility\n\nQVTS 127.0.0.2> "))
        << shell.sinceKeys();
    EXPECT_EQ(shell.process.output().find(kPassword), std::string::npos);

    ASSERT_TRUE(shell.typeAndWait("show satellite\n", "\nQVTS 127.0.0.2> "));
    EXPECT_EQ(shell.sinceKeys(), "show satellite\n" + satellite + "\nQVTS 127.0.0.2> ");

    ASSERT_TRUE(shell.typeAndWait("show satellite | include Lock\n", "\nQVTS 127.0.0.2> "));
    EXPECT_EQ(shell.sinceKeys(),
              "show satellite | include Lock\n\tSignal Lock:\t\tOn\n\tData Lock:\t\tOn\n\nQVTS 127.0.0.2> ");

    ASSERT_TRUE(shell.typeAndWait("sh tu | count\n", "\nQVTS 127.0.0.2> "));
    EXPECT_EQ(shell.sinceKeys(),
              "sh tu | count\n" + std::to_string(occurrences(satellite, "\n")) + "\n\nQVTS 127.0.0.2> ");

    // The new password is shown nowhere afterwards.
    ASSERT_TRUE(shell.typeAndWait("set password n3wpass\n", "Password changed successfully.\n\nQVTS 127.0.0.2> "))
        << shell.sinceKeys();
    ASSERT_TRUE(shell.typeAndWait("history\n", "\nQVTS 127.0.0.2> "));
    EXPECT_NE(shell.sinceKeys().find(". set password ********\n"), std::string::npos) << shell.sinceKeys();
    EXPECT_EQ(sim_.state().lock()->password, "n3wpass");

    // Up brings the command back without the stars that stand for the
    // password; Enter then asks for a new one, and empty answers change
    // nothing.
    ASSERT_TRUE(shell.typeAndWait(kUp, "set password "));
    EXPECT_EQ(shell.sinceKeys(), "set password ");
    ASSERT_TRUE(shell.typeAndWait("\n", "New password: ")) << shell.sinceKeys();
    ASSERT_TRUE(shell.typeAndWait("\n", "Re-enter new password: ")) << shell.sinceKeys();
    ASSERT_TRUE(shell.typeAndWait("\n", "\n\aError changing password.\n\nQVTS 127.0.0.2> ")) << shell.sinceKeys();
    EXPECT_EQ(sim_.state().lock()->password, "n3wpass");

    // A fresh login: the stars are no password, the one set is.
    ASSERT_TRUE(shell.typeAndWait("login 127.0.0.2\n", "Password: ")) << shell.sinceKeys();
    ASSERT_TRUE(shell.typeAndWait("********\n", "\nInvalid password. 2 attempts left\nPassword: ")) << shell.sinceKeys();
    ASSERT_TRUE(shell.typeAndWait("n3wpass\n", "\nQVTS 127.0.0.2> ")) << shell.sinceKeys();
    EXPECT_EQ(shell.process.output().find("n3wpass", shell.process.output().find("history")), std::string::npos);

    ASSERT_TRUE(shell.process.type("\x15quit\n"));
    ASSERT_TRUE(shell.process.wait(kWaitMs));
    EXPECT_EQ(shell.process.exitStatus(), 0);
}

TEST_F(LoggedInShell, TableCommandsChangeWhatSwitchModeShows)
{
    Shell shell({"127.0.0.2"});
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.waitFor("Password: "));
    ASSERT_TRUE(shell.typeAndWait(std::string(kPassword) + "\n", "QVTS 127.0.0.2> ")) << shell.sinceKeys();
    ASSERT_TRUE(shell.typeAndWait("add video 127.0.0.5 5000 7 s 100 101 102 101 104\n",
                                  "Add Video command processed successfully.\n\nQVTS 127.0.0.2> "))
        << shell.sinceKeys();
    ASSERT_TRUE(shell.typeAndWait("add pid mpe 300 301\n", "\nQVTS 127.0.0.2> ")) << shell.sinceKeys();
    EXPECT_EQ(shell.sinceKeys(),
              "add pid mpe 300 301\nPID list saved successfully.\nPID list saved successfully.\n\nQVTS 127.0.0.2> ");

    // The shell's listings are switch mode's, which ends with one line break more.
    const struct {
        const char* line;
        const char* switchName;
    } listings[] = {
        {"show video", "-shvid"}, {"sh pat", "-shpat"}, {"show map", "-shmap"}, {"show pids", "-shpid"},
    };
    for (const auto& listing : listings) {
        SCOPED_TRACE(listing.line);
        std::string expected = withoutReturns(switchModeOutput({listing.switchName}));
        ASSERT_FALSE(expected.empty());
        expected.pop_back();
        ASSERT_TRUE(shell.typeAndWait(std::string(listing.line) + "\n", "\nQVTS 127.0.0.2> ")) << shell.sinceKeys();
        EXPECT_EQ(shell.sinceKeys(), std::string(listing.line) + "\n" + expected + "\nQVTS 127.0.0.2> ");
    }
    ASSERT_TRUE(shell.process.type("exit\n"));
    ASSERT_TRUE(shell.process.wait(kWaitMs));
    EXPECT_EQ(shell.process.exitStatus(), 0);
}

TEST_F(LoggedInShell, ListThenItsNumberLogsIn)
{
    Shell shell;
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.waitFor("QVTS> "));
    ASSERT_TRUE(shell.typeAndWait("list\n", "\nSelect receiver by number to connect to or 0 to exit: ", kListWaitMs))
        << shell.sinceKeys();
    EXPECT_NE(shell.sinceKeys().find("1. K60E\tIP address: 127.0.0.2\tMAC: 02-14-37-00-00-01\n"), std::string::npos)
        << shell.sinceKeys();
    // Both answers are mended as a terminal would let them be: DEL takes
    // back the wrong number, Ctrl-U a wrong start, Backspace a stray letter.
    ASSERT_TRUE(shell.typeAndWait("9\x7f" "1\n", "1\nPassword: ")) << shell.sinceKeys();
    ASSERT_TRUE(shell.typeAndWait("wrong\x15" + std::string(kPassword) + "x\b\n", "\nQVTS 127.0.0.2> "))
        << shell.sinceKeys();
    EXPECT_EQ(shell.sinceKeys().find("Invalid password"), std::string::npos) << shell.sinceKeys();
    ASSERT_TRUE(shell.typeAndWait("show device\n", "Device Type:\tK60E\n")) << shell.sinceKeys();
    ASSERT_TRUE(shell.process.type("exit\n"));
    ASSERT_TRUE(shell.process.wait(kWaitMs));
    EXPECT_EQ(shell.process.exitStatus(), 0);
}

TEST_F(LoggedInShell, SaveAndLoadAConfiguration)
{
    TempDirectory files;
    const std::string file = files.file("shell.xml");
    Shell shell({"-ip", "127.0.0.2", "-pw", kPassword});
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.waitFor("QVTS 127.0.0.2> "));
    ASSERT_TRUE(shell.typeAndWait("sa " + file + "\n", "\nConfiguration saved to " + file + ".\n\nQVTS 127.0.0.2> "))
        << shell.sinceKeys();
    EXPECT_NE(readFile(file).find("<K40_CONFIG>"), std::string::npos) << readFile(file);
    ASSERT_TRUE(shell.typeAndWait("loa " + file + "\n", "\nConfiguration loaded.\n\nQVTS 127.0.0.2> "))
        << shell.sinceKeys();
    ASSERT_TRUE(shell.typeAndWait("load\n", "\nError loading configuration from file.\n\nQVTS 127.0.0.2> "))
        << shell.sinceKeys();
    ASSERT_TRUE(shell.process.type("exit\n"));
    ASSERT_TRUE(shell.process.wait(kWaitMs));
    EXPECT_EQ(shell.process.exitStatus(), 0);
}

} // namespace

namespace {

TEST_F(LoggedInShell, SwitchLoginOpensTheShellOnlyWhenItSucceeds)
{
    Shell good({"-ip", "127.0.0.2", "-pw", kPassword});
    ASSERT_TRUE(good.started());
    ASSERT_TRUE(good.waitFor("QVTS Utility\n\nQVTS 127.0.0.2> ")) << good.sinceKeys();
    ASSERT_TRUE(good.process.type("quit\n"));
    ASSERT_TRUE(good.process.wait(kWaitMs));
    EXPECT_EQ(good.process.exitStatus(), 0);

    // Nobody at 127.0.0.9: the switch-mode texts, no prompt, the terminal
    // as it was.
    Shell nobody({"-ip", "127.0.0.9", "-pw", kPassword, "-timeout", "1"});
    ASSERT_TRUE(nobody.started());
    ASSERT_TRUE(nobody.process.wait(kWaitMs));
    EXPECT_EQ(nobody.process.exitStatus(), 0);
    const std::string output = withoutReturns(nobody.process.output());
    EXPECT_NE(output.find("\nLogin unsuccessful.\n"), std::string::npos) << output;
    EXPECT_EQ(output.find("QVTS>"), std::string::npos) << output;
    EXPECT_TRUE(terminalIsRestored(nobody.process));
}

} // namespace

namespace {

TEST_F(LoggedInShell, BackspaceMendsThePasswordAnswer)
{
    Shell shell({"127.0.0.2"});
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.waitFor("Password: "));
    // The stray letter would make the eighth character, which counts.
    ASSERT_TRUE(shell.typeAndWait(std::string(kPassword) + "x\b\n", "QVTS Utility\n\nQVTS 127.0.0.2> "))
        << shell.sinceKeys();
    EXPECT_EQ(shell.sinceKeys().find("Invalid password"), std::string::npos) << shell.sinceKeys();
    EXPECT_EQ(shell.process.output().find(kPassword), std::string::npos);
    ASSERT_TRUE(shell.process.type("quit\n"));
    ASSERT_TRUE(shell.process.wait(kWaitMs));
    EXPECT_EQ(shell.process.exitStatus(), 0);
}

TEST_F(LoggedInShell, ALongPasswordAnswerIsTakenWholeAndNeverRunAsACommand)
{
    Shell shell({"127.0.0.2"});
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.waitFor("Password: "));
    ASSERT_TRUE(shell.typeAndWait("a\n", "\nInvalid password. 2 attempts left\nPassword: ")) << shell.sinceKeys();
    ASSERT_TRUE(shell.typeAndWait("b\n", "\nInvalid password. 1 attempts left\nPassword: ")) << shell.sinceKeys();
    // The last answer is longer than a password can be: what lies beyond
    // is no command for the shell that starts next.
    ASSERT_TRUE(shell.typeAndWait(std::string(200, 'x') + "\n", "\nInvalid password. 0 attempts left\n"))
        << shell.sinceKeys();
    ASSERT_TRUE(shell.typeAndWait("show version\n", "QVTS Version 1.9\n")) << shell.sinceKeys();
    EXPECT_EQ(shell.process.output().find("Invalid command"), std::string::npos) << shell.process.output();
    ASSERT_TRUE(shell.process.type("quit\n"));
    ASSERT_TRUE(shell.process.wait(kWaitMs));
    EXPECT_EQ(shell.process.exitStatus(), 0);
}

} // namespace

// The video receivers' program commands in the shell, against a stand-in K60T.
TEST(VideoReceiverShell, ProgramCommandsChangeWhatSwitchModeShows)
{
    SimReceiver sim{createSimModel("k60t"), "127.0.0.3"};
    sim.state().lock()->password = kPassword;
    std::string error;
    ASSERT_TRUE(sim.start(&error)) << error;

    Shell shell({"127.0.0.3"});
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.waitFor("Password: "));
    ASSERT_TRUE(shell.typeAndWait(std::string(kPassword) + "\n", "QVTS 127.0.0.3> ")) << shell.sinceKeys();
    ASSERT_TRUE(shell.typeAndWait("add vprogram 40000 10.0.0.4 4000\n", "\nQVTS 127.0.0.3> ")) << shell.sinceKeys();
    EXPECT_EQ(shell.sinceKeys(), "add vprogram 40000 10.0.0.4 4000\nProgram added successfully.\n\nQVTS 127.0.0.3> ");
    ASSERT_TRUE(shell.typeAndWait("add dprogram 105\n", "\nQVTS 127.0.0.3> ")) << shell.sinceKeys();
    EXPECT_EQ(shell.sinceKeys(), "add dprogram 105\n\nWARNING: Program number 105 is not in program guide.\n"
                                 "Program added successfully.\n\nQVTS 127.0.0.3> ");
    ASSERT_TRUE(shell.typeAndWait("delete vprogram 101 127.0.0.1 5000\n", "\nQVTS 127.0.0.3> ")) << shell.sinceKeys();
    EXPECT_EQ(shell.sinceKeys(),
              "delete vprogram 101 127.0.0.1 5000\n\nProgram 101 removed from given destination.\n\nQVTS 127.0.0.3> ");
    ASSERT_TRUE(shell.typeAndWait("delete dprogram 103\n", "\nQVTS 127.0.0.3> ")) << shell.sinceKeys();
    EXPECT_EQ(shell.sinceKeys(), "delete dprogram 103\n\nData program 103 removed.\n\nQVTS 127.0.0.3> ");

    // The shell's listings are switch mode's, which has the reboot step's line break before them.
    for (const auto& listing : {std::make_pair("show programs", "-shvprog"), std::make_pair("show guide", "-shguide")}) {
        SCOPED_TRACE(listing.first);
        Process qvts;
        ASSERT_TRUE(qvts.start({QVTS_BINARY, "-ip", "127.0.0.3", "-pw", kPassword, listing.second}));
        ASSERT_TRUE(qvts.wait(kWaitMs));
        std::string expected = withoutReturns(qvts.out());
        ASSERT_FALSE(expected.empty());
        expected.erase(0, 1);
        ASSERT_TRUE(shell.typeAndWait(std::string(listing.first) + "\n", "\nQVTS 127.0.0.3> ")) << shell.sinceKeys();
        EXPECT_EQ(shell.sinceKeys(), std::string(listing.first) + "\n" + expected + "\nQVTS 127.0.0.3> ");
        EXPECT_NE(expected.find("40000"), std::string::npos) << expected;
    }
    ASSERT_TRUE(shell.process.type("exit\n"));
    ASSERT_TRUE(shell.process.wait(kWaitMs));
    EXPECT_EQ(shell.process.exitStatus(), 0);
}

// The receiver echoes an address change but is heard neither there (a socket
// at the new address never answers) nor at its old address: the change
// failed and the login stays. Once the receiver is back where the login found
// it, the next command reaches it there, and its commit carries that address.
TEST(ShellEndToEnd, AddressChangeToWhereTheReceiverIsSilentKeepsTheLogin)
{
    // Each command waits out status polls at the silent address first.
    constexpr int kSilentAddressWaitMs = 120000;
    constexpr uint16_t kNetworkPort = 6517;
    SilentAtNewAddress receiver(kPassword);
    SimReceiver& sim = receiver.sim;
    std::string error;
    ASSERT_TRUE(receiver.start(&error)) << error;

    Shell shell({"-ip", "127.0.0.2", "-pw", kPassword});
    ASSERT_TRUE(shell.started());
    ASSERT_TRUE(shell.waitFor("QVTS 127.0.0.2> ")) << shell.process.output();
    ASSERT_TRUE(shell.typeAndWait("ip address 127.0.0.7 255.0.0.0\n", "\nQVTS", kSilentAddressWaitMs))
        << shell.sinceKeys();
    EXPECT_TRUE(shell.waitFor("> "));
    EXPECT_EQ(shell.sinceKeys(), "ip address 127.0.0.7 255.0.0.0\n\nIP address configuration failed.\a \n\nQVTS 127.0.0.2> ");
    EXPECT_EQ("127.0.0.8", sim.address());
    EXPECT_TRUE(receiver.wasAskedAtTheNewAddress());

    sim.moveTo("127.0.0.2");
    ASSERT_TRUE(waitFor([&] { return sim.address() == "127.0.0.2"; }, kWaitMs));
    sim.clearLog();
    ASSERT_TRUE(shell.typeAndWait("igmp on\n", "\nQVTS 127.0.0.2> ", kSilentAddressWaitMs)) << shell.sinceKeys();
    EXPECT_NE(shell.sinceKeys().find("\nIGMP ON. \a \n"), std::string::npos) << shell.sinceKeys();
    std::vector<std::vector<uint8_t>> network;
    for (const SimDatagram& d : sim.log())
        if (d.port == kNetworkPort)
            network.push_back(d.bytes);
    ASSERT_EQ(1u, network.size());
    EXPECT_EQ(std::vector<uint8_t>({127, 0, 0, 2}), std::vector<uint8_t>(network[0].begin(), network[0].begin() + 4));
    EXPECT_EQ("127.0.0.2", sim.address());

    ASSERT_TRUE(shell.process.type("quit\n"));
    ASSERT_TRUE(shell.process.wait(kWaitMs));
    EXPECT_EQ(shell.process.exitStatus(), 0);
}
