/*
 * Parses command lines with parseOptions and runs them through runSwitchCommands with a table of
 * callbacks. Each callback only appends one text line to calls and returns 0. Tests compare that
 * list with the order the driver must follow, which is fixed and independent of the order on the
 * command line. Captured output is checked too: the final line break, error messages, and the
 * absence of any output when an address change or a stand-alone switch runs. The last tests check
 * readOnOffSwitch's word rule and that unavailableSwitch names no switch for the command lines
 * shown.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/OptionParser.h"
#include "frontend/SwitchDriver.h"
#include "tests/support/CommandTestFixture.h"

namespace {

// Records every command the driver calls, in order.
std::vector<std::string> calls;
// Decides whether the login callback makes a receiver current. The fixture constructor resets it
// to true before each test.
bool loginSucceeds = true;

// Returns 0 so every callback reports success to the driver.
int record(const std::string& call)
{
    calls.push_back(call);
    return 0;
}

// Puts a space before each value, so numbers(p, 2) with 300 and 301 gives " 300 301". A count of 0
// gives an empty string.
std::string numbers(const int* values, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += " " + std::to_string(values[i]);
    }
    return text;
}

std::string committed(bool commit)
{
    return commit ? " commit" : " staged";
}

std::string mapping(const char* verb, int pid, const char* ip, int port, bool commit)
{
    return std::string(verb) + " " + std::to_string(pid) + " " + ip + ":" + std::to_string(port) + committed(commit);
}

// This is aggregate initialisation, so each lambda fills the member at its position. The order
// must match the members of SwitchCommands, or a call is recorded under the wrong name or fails to
// compile.
const SwitchCommands recordingCommands = {
    [] { record("usage"); },
    [] { return record("list"); },
    [](const char* address, int timeoutMs, bool interactive, const char* password) {
        // The call is recorded whether or not the login succeeds. Only a successful login makes a
        // receiver current and sets loggedIn, which the driver needs before it runs any action.
        if (loginSucceeds) {
            currentReceiver = new FakeReceiver({});
            loggedIn = true;
        }
        // The timeout arrives in milliseconds. "-timeout 7" records 7000, and a command line
        // without it records 5000.
        return record(std::string("login ") + address + " " + std::to_string(timeoutMs) +
                      (interactive ? " interactive " : " ") + password);
    },
    [] { return record("show satellite"); },
    [] { return record("show lnb"); },
    [] { return record("show device"); },
    [] { return record("show traffic"); },
    [](const char* password) { return record(std::string("password ") + password); },
    [] { return record("reboot"); },
    [](const char* path) { return record(std::string("update firmware ") + path); },
    [](const int* pids, int count) { return record("delete pids" + numbers(pids, count)); },
    [](const int* pids, int count) { return record("add pids" + numbers(pids, count)); },
    [] { return record("show pids"); },
    [](int pid, const char* ip, int port, bool commit) { return record(mapping("map", pid, ip, port, commit)); },
    [](int pid, const char* ip, int port, bool commit) { return record(mapping("unmap", pid, ip, port, commit)); },
    [] { return record("show map"); },
    [](int program, int pmtPid, bool commit) {
        // Every table callback records whether its change is committed or only staged. All the
        // cases here expect commit.
        return record("add pat " + std::to_string(program) + " " + std::to_string(pmtPid) + committed(commit));
    },
    [](int program, bool commit) { return record("delete pat " + std::to_string(program) + committed(commit)); },
    [] { return record("show pat"); },
    [](int program, bool commit) { return record("add cam " + std::to_string(program) + committed(commit)); },
    [](int program, bool commit) { return record("delete cam " + std::to_string(program) + committed(commit)); },
    [] { return record("show cam"); },
    [](const char* ip, int port, int program, bool scrambled, int pmtPid, int videoPid, int audioPid, int pcrPid,
       int telexPid) {
        // The five PIDs are recorded in this order. An -addvid given only four PID words records
        // the missing telex PID as 0.
        const int pids[] = {pmtPid, videoPid, audioPid, pcrPid, telexPid};
        return record(std::string("add video ") + ip + ":" + std::to_string(port) + " program " +
                      std::to_string(program) + (scrambled ? " scrambled" : " clear") + numbers(pids, 5));
    },
    [](const char* ip, int port, int program) {
        return record(std::string("delete video ") + ip + ":" + std::to_string(port) + " program " +
                      std::to_string(program));
    },
    [] { return record("show video"); },
    [](int seconds) { return record("cam watchdog " + std::to_string(seconds)); },
    [](const char* fileName) { return record(std::string("save ") + fileName); },
    [](const char* fileName) { return record(std::string("load ") + fileName); },
    [] { return record("xml status"); },
    [](const char* address, const char* mask) { return record(std::string("setip ") + address + " " + mask); },
    [](const char* address) { return record(std::string("gateway ") + address); },
    [](const char* word) { return record(std::string("igmp ") + word); },
    [] { return record("show lan"); },
    [](int port) { return record("broadcast port " + std::to_string(port)); },
    [](int port) { return record("unicast port " + std::to_string(port)); },
    [](const char* address) { return record(std::string("unicast address ") + address); },
    [](float msps) { return record("symbol rate " + std::to_string(msps)); },
    [](float mhz) { return record("frequency " + std::to_string(mhz)); },
    [](bool on) { return record(std::string("lnb power ") + (on ? "on" : "off")); },
    [](const char* word) { return record(std::string("lnb voltage ") + word); },
    [](bool on) { return record(std::string("long line ") + (on ? "on" : "off")); },
    [](const char* word) { return record(std::string("polarization ") + word); },
    [](bool on) { return record(std::string("lnb tone ") + (on ? "on" : "off")); },
    [](const char* word) { return record(std::string("tone frequency ") + word); },
    [](const char* word) { return record(std::string("receiver mode ") + word); },
    [](int code) { return record("gold code " + std::to_string(code)); },
    [](bool on) { return record(std::string("isi filtering ") + (on ? "on" : "off")); },
    [](int isi) { return record("isi " + std::to_string(isi)); },
    [](const char* text) { return record(std::string("modcod ") + text); },
    [](const char* path) { return record(std::string("cipher key ") + path); },
    [](int count) { return record("cipher iterations " + std::to_string(count)); },
    [] { return record("show cipher"); },
    [](int program, const char* ip, int port) {
        return record("add vprogram " + std::to_string(program) + " " + ip + " " + std::to_string(port));
    },
    [](int program, const char* ip, int port) {
        return record("delete vprogram " + std::to_string(program) + " " + ip + " " + std::to_string(port));
    },
    [] { return record("show programs"); },
    [] { return record("show guide"); },
};

// Parses the words as a command line (the program name is added).
bool parseWords(std::vector<std::string> words, CommandLineOptions& options)
{
    // The program name goes first, as argv[0] does. argc then counts it along with the switches.
    words.insert(words.begin(), "qvts");
    // These are writable, NUL-terminated copies of each word. argv is filled only after storage is
    // complete and points into it, so storage must outlive the parseOptions call.
    std::vector<std::vector<char>> storage;
    for (const std::string& word : words) {
        storage.emplace_back(word.begin(), word.end());
        storage.back().push_back('\0');
    }
    std::vector<char*> argv;
    for (std::vector<char>& word : storage) {
        argv.push_back(word.data());
    }
    // A null pointer closes argv, as argv[argc] is null in a real command line.
    argv.push_back(nullptr);
    // Parse errors are written to stderr. Success means parseOptions returned 0.
    return parseOptions(static_cast<int>(words.size()), argv.data(), options, stderr) == 0;
}

class SwitchDriverTest : public CommandTest {
protected:
    // calls and loginSucceeds are globals that outlive each test, so every test starts by
    // resetting them.
    SwitchDriverTest()
    {
        calls.clear();
        loginSucceeds = true;
    }

    // Parses the words as a command line and runs the switches.
    void run(const std::vector<std::string>& words)
    {
        CommandLineOptions options;
        ASSERT_TRUE(parseWords(words, options));
        // ASSERT_TRUE in a void helper returns only from run. The test goes on, and then fails on
        // its empty call list.
        runSwitchCommands(options, recordingCommands);
    }
};

TEST_F(SwitchDriverTest, SwitchesRunInTheDriversOrderNotTheCommandLines)
{
    run({"-updatefirmware", "code.bin", "-reboot", "-setpassword", "newpw", "-shtraf", "-shdev", "-shlnb", "-shtun", "-shsat", "-timeout", "7",
         "-pw", "secret", "-ip", "10.0.0.5"});
    // Both -shsat and -shtun show satellite settings. "-timeout 7" becomes 7000 ms. Firmware
    // update runs last, after the reboot.
    const std::vector<std::string> expected = {
        "login 10.0.0.5 7000 secret",
        "show satellite", // -shsat
        "show satellite", // -shtun
        "show lnb",
        "show device",
        "show traffic",
        "password newpw",
        "reboot",
        "update firmware code.bin", // after the reboot's line break
    };
    EXPECT_EQ(calls, expected);
    // The callbacks print nothing, so the only output is the driver's one line break after the
    // actions.
    EXPECT_EQ(capture.take(), "\n");
}

TEST_F(SwitchDriverTest, TableSwitchesRunInTheDriversOrder)
{
    run({"-camwatchdog", "30", "-shvid", "-delvid", "127.0.0.5", "5000", "7", "-addvid", "127.0.0.5", "5000", "7",
         "Scrambled", "100", "101", "102", "101", "-shcam", "-delcam", "3", "4", "-addcam", "5", "6", "-shpat",
         "-delpat", "8", "9", "-addpat", "10", "110", "-shmap", "-umpid", "127.0.0.6", "6000", "200", "-mpid",
         "127.0.0.6", "6000", "200", "201", "-shpid", "-add", "300", "301", "-del", "400", "-reboot", "-ip",
         "10.0.0.5", "-pw", "secret"});
    // Within each table, PIDs are deleted before they are added, while maps, PAT entries, CAM
    // programs and video entries are added before they are removed. Each value of a multi-value
    // switch gives its own call. The CAM watchdog follows the reboot.
    const std::vector<std::string> expected = {
        "login 10.0.0.5 5000 secret",
        "delete pids 400",
        "add pids 300 301",
        "show pids",
        "map 200 127.0.0.6:6000 commit",
        "map 201 127.0.0.6:6000 commit",
        "unmap 200 127.0.0.6:6000 commit",
        "show map",
        "add pat 10 110 commit",
        "delete pat 8 commit",
        "delete pat 9 commit",
        "show pat",
        "add cam 5 commit",
        "add cam 6 commit",
        "delete cam 3 commit",
        "delete cam 4 commit",
        "show cam",
        "add video 127.0.0.5:5000 program 7 scrambled 100 101 102 101 0",
        "delete video 127.0.0.5:5000 program 7",
        "show video",
        "reboot",
        "cam watchdog 30",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(capture.take(), "\n");
}

TEST_F(SwitchDriverTest, ConfigurationFilesBeforeTheRebootAndXmlStatusAfterIt)
{
    // Save comes before load, both come before the reboot, and the XML status comes after it.
    run({"-xmlstatus", "-reboot", "-load", "b.xml", "-save", "a.xml", "-shtraf", "-ip", "10.0.0.5", "-pw", "pw"});
    const std::vector<std::string> expected = {
        "login 10.0.0.5 5000 pw", "show traffic", "save a.xml", "load b.xml", "reboot", "xml status",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(capture.take(), "\n");
}

TEST_F(SwitchDriverTest, SettingSwitchesRunInTheDriversOrder)
{
    run({"-shcipher", "-setcipheriter", "3", "-setcipherkey", "key.bin", "-modcod", "3/4", "8PSK", "-setisi", "7",
         "-isi", "ON", "-goldcode", "99", "-recm", "dvb-s2", "-lnbtf", "44khz", "-lnbt", "off", "-lnbpol", "left",
         "-lnblc", "on", "-lnbv", "21v", "-lnbpwr", "onward", "-rfreq", "1234.5", "-sym", "27.5", "-usa", "10.0.0.9",
         "-usp", "8309", "-bsp", "6516", "-shdev", "-shsat", "-shlan", "-igmp", "off", "-gway", "10.0.0.1", "-ip",
         "10.0.0.5", "-pw", "secret"});
    // "onward" counts as on. The two -modcod words are joined with no space, giving "3/48PSK".
    // std::to_string prints the floats with six decimals.
    const std::vector<std::string> expected = {
        "login 10.0.0.5 5000 secret",
        "gateway 10.0.0.1",
        "igmp off",
        "show lan",
        "show satellite",
        "show device",
        "broadcast port 6516",
        "unicast port 8309",
        "unicast address 10.0.0.9",
        "symbol rate 27.500000",
        "frequency 1234.500000",
        "lnb power on",
        "lnb voltage 21v",
        "long line on",
        "polarization left",
        "lnb tone off",
        "tone frequency 44khz",
        "receiver mode dvb-s2",
        "gold code 99",
        "isi filtering on",
        "isi 7",
        "modcod 3/48PSK",
        "cipher key key.bin",
        "cipher iterations 3",
        "show cipher",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(capture.take(), "\n");
}

// Port and PIDs of -mpid and -umpid are read in any C base and may carry
// trailing letters; a value without digits is reported and skipped.
TEST_F(SwitchDriverTest, MappedPidsAreReadInAnyBase)
{
    // The values are read with C base rules and any trailing letters are ignored: "6000udp" gives
    // 6000, "0x1f" gives 31 and "010" gives 8. "video" has no digits, so it is reported and
    // skipped. A bad -umpid port drops that switch's whole unmap.
    run({"-ip", "10.0.0.5", "-pw", "secret", "-mpid", "127.0.0.6", "6000udp", "0x1f", "video", "010", "-umpid",
         "127.0.0.6", "port", "5"});
    const std::vector<std::string> expected = {
        "login 10.0.0.5 5000 secret",
        "map 31 127.0.0.6:6000 commit",
        "map 8 127.0.0.6:6000 commit",
    };
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(capture.take(), "Invalid PID value specified for -mpid switch.\n"
                              "Invalid port value specified for -umpid switch.\n"
                              "\n");
}

// A number too large for 32 bits stays at the limit instead of wrapping
// around into a small port or PID.
TEST_F(SwitchDriverTest, HugeSwitchNumbersDoNotWrapAround)
{
    // Port and PID of -mpid, and the -addvid port, are all above 32 bits, and each is expected to
    // clamp to 2147483647.
    run({"-ip", "10.0.0.5", "-pw", "secret", "-mpid", "127.0.0.6", "4294967297", "4294967396", "-addvid",
         "127.0.0.5", "4294967297", "7", "clear", "100", "101", "102", "103", "104"});
    const std::vector<std::string> expected = {
        "login 10.0.0.5 5000 secret",
        "map 2147483647 127.0.0.6:2147483647 commit",
        "add video 127.0.0.5:2147483647 program 7 clear 100 101 102 103 104",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(SwitchDriverTest, VideoProgramSwitchesRunAfterTheRebootInTheirOrder)
{
    // -addvprog takes up to 64 values; only the first three are used, and a
    // number is read as far as it has digits.
    run({"-shguide", "-shvprog", "-deldprog", "7", "-adddprog", "8", "-delvprog", "300", "10.0.0.9", "1234",
         "-addvprog", "301x", "10.0.0.8", "5000", "extra", "-reboot", "-ip", "10.0.0.5", "-pw", "secret"});
    const std::vector<std::string> expected = {
        "login 10.0.0.5 5000 secret",
        "reboot",
        "add vprogram 301 10.0.0.8 5000",
        "delete vprogram 300 10.0.0.9 1234",
        "add vprogram 8 0.0.0.0 0",
        "delete vprogram 7 0.0.0.0 0",
        "show programs",
        "show guide",
    };
    EXPECT_EQ(calls, expected);
}

TEST_F(SwitchDriverTest, OnOffSwitchWithAnotherWordIsSkipped)
{
    // Each on/off word here is refused, so only the login and -shlnb run. Three errors print
    // before the line break and the -isi error prints after it, which follows from where the
    // driver handles each switch.
    run({"-ip", "10.0.0.5", "-pw", "secret", "-lnbpwr", "of", "-lnblc", "1", "-lnbt", "o", "-isi", "no", "-shlnb"});
    EXPECT_EQ(calls, (std::vector<std::string>{"login 10.0.0.5 5000 secret", "show lnb"}));
    const std::string error = "Error: must specify <on> or <off>\n";
    EXPECT_EQ(capture.take(), error + error + error + "\n" + error);
}

TEST_F(SwitchDriverTest, AddressChangeRunsAlone)
{
    // -setip runs by itself. The show, the gateway and the reboot are dropped, and no line break
    // is printed.
    run({"-shsat", "-gway", "10.0.0.1", "-reboot", "-setip", "10.0.0.9", "255.255.0.0", "-ip", "10.0.0.5", "-pw",
         "secret"});
    EXPECT_EQ(calls, (std::vector<std::string>{"login 10.0.0.5 5000 secret", "setip 10.0.0.9 255.255.0.0"}));
    EXPECT_EQ(capture.take(), "");
}

TEST_F(SwitchDriverTest, LoginWithoutActionsPrintsOneLineBreak)
{
    run({"-ip", "10.0.0.5", "-pw", "secret"});
    EXPECT_EQ(calls, std::vector<std::string>{"login 10.0.0.5 5000 secret"});
    EXPECT_EQ(capture.take(), "\n");
}

TEST_F(SwitchDriverTest, HelpAndListStandAlone)
{
    // -help wins over -list and over a login. Without -help, -list runs alone, even when login
    // switches are given.
    run({"-ip", "10.0.0.5", "-pw", "secret", "-shsat", "-list", "-help"});
    EXPECT_EQ(calls, std::vector<std::string>{"usage"});
    calls.clear();
    run({"-shsat", "-list", "-ip", "10.0.0.5", "-pw", "secret"});
    EXPECT_EQ(calls, std::vector<std::string>{"list"});
    EXPECT_EQ(capture.take(), "");
}

TEST_F(SwitchDriverTest, NoActionWithoutLogin)
{
    // Without -pw the login is never called, and both messages are printed.
    run({"-ip", "10.0.0.5", "-shsat", "-reboot"});
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(capture.take(), "\nMissing IP address or password for connection to Dunmox receiver.\n"
                              "\nLogin unsuccessful.\n\n");

    // A refused password is still recorded as a login call, but nothing after it runs.
    loginSucceeds = false;
    run({"-ip", "10.0.0.5", "-pw", "wrong", "-shsat", "-reboot"});
    EXPECT_EQ(calls, std::vector<std::string>{"login 10.0.0.5 5000 wrong"});
    EXPECT_EQ(capture.take(), "\nLogin unsuccessful.\n\n");
}

struct OnOffCase {
    const char* value;
    bool accepted;
    int meaning;
};

// A word is accepted when it begins with "on" or "off" in any case, so "Onward" and "offset"
// count. "of", "o", "1" and an empty word are refused.
const OnOffCase onOffCases[] = {
    {"on", true, 1},   {"ON", true, 1},   {"Onward", true, 1}, {"off", true, 0},
    {"OFF", true, 0},  {"offset", true, 0}, {"of", false, 0},  {"o", false, 0},
    {"1", false, 0},   {"", false, 0},
};

TEST_F(SwitchDriverTest, OnOffRule)
{
    for (const OnOffCase& c : onOffCases) {
        SCOPED_TRACE(c.value);
        TextOption option{true, c.value, 1};
        // -1 is a value readOnOffSwitch never writes, so a refused word must leave it unchanged.
        int value = -1;
        EXPECT_EQ(readOnOffSwitch(option, &value), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(value, c.meaning);
            EXPECT_EQ(capture.take(), "");
        } else {
            EXPECT_EQ(value, -1);
            EXPECT_EQ(capture.take(), "Error: must specify <on> or <off>\n");
        }
    }
}

} // namespace

// A switch the parser accepts but this build cannot act on must be refused,
// never skipped while the run ends as if it had worked.
TEST(UnavailableSwitch, NamesTheFirstSwitchWithoutAnAction)
{
    struct Case {
        std::vector<std::string> words;
        std::string expected;
    };
    // Every switch in these command lines has an action in this build, so each case expects an
    // empty name.
    const Case cases[] = {
        {{"-ip", "10.0.0.5", "-pw", "pw", "-shsat", "-reboot", "-setpassword", "x"}, ""},
        {{"-ip", "10.0.0.5", "-pw", "pw", "-timeout", "3"}, ""},
        {{"-list"}, ""},
        {{"-help"}, ""},
        {{"-ip", "10.0.0.5", "-pw", "pw", "-shsat", "-sym", "27.5", "-shlan", "-setip", "10.0.0.9", "255.0.0.0"}, ""},
        {{"-ip", "10.0.0.5", "-pw", "pw", "-add", "100", "-shlan", "-shvprog", "-shcipher"}, ""},
        {{"-ip", "10.0.0.5", "-pw", "pw", "-updatefirmware", "code.bin"}, ""},
        {{"-ip", "10.0.0.5", "-pw", "pw", "-shvprog", "-shguide", "-adddprog", "5", "-deldprog", "5"}, ""},
        {{"-ip", "10.0.0.5", "-pw", "pw", "-addvprog", "5", "10.0.0.1", "80", "-delvprog", "5", "10.0.0.1", "80"}, ""},
    };
    for (const Case& c : cases) {
        CommandLineOptions options;
        ASSERT_TRUE(parseWords(c.words, options));
        // The trace shows each case's last word.
        EXPECT_EQ(unavailableSwitch(options), c.expected) << c.words.back();
    }
}
