// The shell engine in process: matching over the program's own command
// table, word splitting, filters, history and the argument readers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "frontend/CommandConsole.h"
#include "frontend/LoginState.h"
#include "frontend/shell/ArgumentReaders.h"
#include "frontend/shell/CommandShell.h"
#include "frontend/shell/OutputFilter.h"
#include "frontend/shell/ShellCommandTable.h"
#include "frontend/shell/ShellInput.h"
#include "tests/support/FakeReceiver.h"
#include "tests/support/TableFakeReceiver.h"

namespace {

// The commands end their lines with "\n"; the shell's own texts add "\r".
std::string withoutCarriageReturns(const std::string& text)
{
    // Drops every '\r' and keeps the other characters in order, so "a\r\nb" becomes "a\nb" and the
    // expected texts can be written with "\n" alone.
    std::string lines;
    for (char ch : text) {
        if (ch != '\r') {
            lines += ch;
        }
    }
    return lines;
}

// A shell with the program's table whose output lands in a string.
class ShellFixture : public testing::Test {
protected:
    ShellFixture()
    {
        // A "-- More --" pause reads a key: here it finds the end of input.
        noKeys_ = open("/dev/null", O_RDONLY);
        // Every key read goes to /dev/null and ends at once instead of waiting on the terminal.
        ShellInput::reset(noKeys_);
        // open_memstream grows buffer_ as output arrives; buffer_ and size_ are brought up to date
        // on each fflush.
        out_ = open_memstream(&buffer_, &size_);
        shell.setOutput(out_);
        shell.setHostname("QVTS");
        // With both lookup entries null, the list command finds no receivers, as a case below
        // expects.
        setReceiverLookup({nullptr, nullptr});
    }
    ~ShellFixture() override
    {
        // The shell lets go of the stream before it is closed; buffer_ stays valid until fclose
        // and is then freed by the caller, as open_memstream requires.
        shell.setOutput(nullptr);
        fclose(out_);
        free(buffer_);
        // Key reads are restored to their default before the descriptor they used is closed.
        ShellInput::reset();
        close(noKeys_);
    }

    // Runs a line; answers its result and takes what it wrote.
    int run(const std::string& line, std::string* text = nullptr)
    {
        const int result = shell.runCommandLine(line.c_str());
        // Brings buffer_ and size_ up to date so the copy holds everything the line wrote.
        fflush(out_);
        if (text != nullptr) {
            *text = std::string(buffer_, size_);
        }
        // After the rewind the flush sets the size to the position, zero, so the next run's text
        // starts at the front and holds only that run's output.
        rewind(out_);
        fflush(out_);
        size_ = 0;
        return result;
    }

    CommandShell shell;

private:
    int noKeys_ = -1;
    FILE* out_ = nullptr;
    char* buffer_ = nullptr;
    size_t size_ = 0;
};

class ProgramShell : public ShellFixture {
protected:
    ProgramShell() { registerShellCommands(shell); }
};

// Walks the program's command table: each path appears once, the path before its last blank (e.g.
// "show" for "show version") comes earlier, a row has help exactly when it has a callback, and
// every row is registered in the shell.
TEST_F(ProgramShell, EveryRowHasItsParentAboveItAndHelpWhenItHasACallback)
{
    int count = 0;
    const ShellCommandRow* rows = shellCommandRows(&count);
    std::set<std::string> seen;
    for (int i = 0; i < count; ++i) {
        const std::string path = rows[i].path;
        EXPECT_TRUE(seen.insert(path).second) << path;
        const std::size_t space = path.rfind(' ');
        if (space != std::string::npos) {
            EXPECT_TRUE(seen.count(path.substr(0, space))) << path;
        }
        EXPECT_EQ(rows[i].callback != nullptr, rows[i].help != nullptr) << path;
        EXPECT_NE(shell.findRegistered(path), nullptr) << path;
    }
}

// uniqueLength is how many letters tell a word from its siblings: "login" and "logout" share "log"
// and need 4, "tuner" and "traffic" under show need 2, and "satellite" is the only show word
// starting with "s", so 1.
TEST_F(ProgramShell, UniqueLengthsFollowFromTheSiblings)
{
    const struct {
        const char* path;
        int length;
    } cases[] = {
        {"quit", 1}, {"help", 2}, {"history", 2}, {"show", 2}, {"list", 3}, {"li", 3},
        {"login", 4}, {"logout", 4}, {"exit", 1}, {"show satellite", 1}, {"show tuner", 2},
        {"show traffic", 2}, {"set password", 1}, {"show map", 1}, {"show pids", 2}, {"cam", 2},
        {"mode", 4}, {"modcod", 4}, {"map", 2}, {"lnb", 2}, {"show lan", 2}, {"show lnb", 2}, {"set isi", 1},
        {"cipher", 2}, {"show cipher", 2}, {"ip", 2}, {"isi", 2}, {"igmp", 2}, {"gold", 2}, {"gateway", 2},
        {"save", 2}, {"load", 3},
    };
    for (const auto& c : cases) {
        const ShellCommand* node = shell.findRegistered(c.path);
        ASSERT_NE(node, nullptr) << c.path;
        EXPECT_EQ(node->uniqueLength, c.length) << c.path;
    }
}

// Result -2 ends the shell and ignores further words ("exit now"). Too short a prefix ("s", "lo",
// "mod") is an invalid command; matching ignores case ("SH VER"). A word that is not a full
// command stays an invalid argument even with "?" in it.
TEST_F(ProgramShell, MatchesUniquePrefixesAndReportsWhatDoesNotMatch)
{
    const std::string notLoggedIn = "\nError: Not logged in to any device.  Use LOGIN command.\n";
    const struct {
        const char* line;
        int result;
        std::string output;
    } cases[] = {
        {"q", -2, ""},
        {"QUIT", -2, ""},
        {"exit", -2, ""},
        {"exit now", -2, ""},
        {"exit ?", 0, "\nexit\nExit QVTS command line interface.\n"},
        {"s", 0, "Invalid command \"s\"\r\n"},
        {"show", 0, "Incomplete command\r\n"},
        {"show | count", 0, "Incomplete command\r\n"},
        {"show bogus", 0, "Invalid argument \"bogus\"\r\n"},
        {"showx version", 0, "Invalid command \"showx\"\r\n"},
        {"show ver?", 0, "Invalid argument \"ver?\"\r\n"},
        {"lo", 0, "Invalid command \"lo\"\r\n"},
        {"mod", 0, "Invalid command \"mod\"\r\n"},
        {"SH VER", 0, "\nQVTS Version 1.9\n"},
        {"show version", 0, "\nQVTS Version 1.9\n"},
        {"sh sat", 0, notLoggedIn},
        {"show tu", 0, notLoggedIn},
        {"li", 0, "Invalid receiver IP address specified: .\n"},
        {"logi ?x", 0, "\nlogin <ip-address>\nInitiates connection to a receiver identified by the given IP address.\n"},
        {"lis", 0, "No local receivers found.\n"},
        {"logout", 0, ""},
        {"add pid mpe", 0, "\nNo valid packet identifiers specified.\n"},
        {"add pid mpe x 1", 0, "\nNo valid packet identifiers specified.\n"},
        {"add pid mpe 100 x", 0, notLoggedIn},
        {"del pid mpe ?", 0, "\ndelete pid mpe <value-1> [<value-2> ... <value-n>]\nRemoves packet identifiers (PIDs) "
                             "from the MPE processing list.\n"},
        {"map pid 10.0.0.1 5000", 0, "\nmap pid <ip-address> <port> <pid1> [<pid2>...]\nConfigure receiver to forward "
                                     "a stream identified by <pid> \nto the provided IP address and port.\n"},
        {"map pid 10.0.0.1 port 100", 0, ""},
        {"unmap pid 10.0.0.1 5000 100", 0, notLoggedIn},
        {"add pat 1", 0, "\nadd pat <program-number> <pmt-pid>\nAdd an entry to receiver's program association table "
                         "(PAT).\n"},
        {"add pat 1 x", 0, ""},
        {"delete pat 1 99999999999", 0, ""},
        {"delete pat 1", 0, notLoggedIn},
        {"add cam x", 0, "\nNo valid program numbers specified.\n"},
        {"cam watchdog", 0, ""},
        {"cam watchdog ?", 0, ""},
        {"add video 10.0.0.1 5000 1 X 100 101 102 103", 0,
         "Invalid value for scrambled indicator.  Must be <S> or <C>.\n"},
        {"add video 10.0.0.1 5000 1 s 100 101 102 x", 0, ""},
        {"add video 10.0.0.1 5000 1 clear 100 101 102 103", 0, notLoggedIn},
        {"delete video", 0, "\ndelete video <ip address> <port> <Prog Number> \nDeletes configuration for forwarding a "
                            "video program's components\nto a destination.\n"},
        {"show vid", 0, notLoggedIn},
        {"update", 0, "Incomplete command\r\n"},
        {"up fi", 0, "\nupdate firmware <firmware-code-file>\nUpdates receiver firmware using given code file.\n"},
        {"up fi code.bin", 0, notLoggedIn},
        {"   ", 0, ""},
    };
    for (const auto& c : cases) {
        std::string text;
        EXPECT_EQ(run(c.line, &text), c.result) << c.line;
        EXPECT_EQ(text, c.output) << c.line;
    }
    // A null line answers -1, apart from the -2 of quit and exit.
    EXPECT_EQ(shell.runCommandLine(nullptr), -1);
}

TEST_F(ProgramShell, QuestionMarkListsTheTreeThenTheWordsAtItsPlace)
{
    std::string text;
    EXPECT_EQ(run("show ?", &text), 0);
    EXPECT_EQ(text.rfind("\r\nCommands available:\r\n  help", 0), 0u) << text;
    EXPECT_NE(text.find("  show version              Display QVTS version information.\r\n"), std::string::npos);
    // The tree ends with the last top-level command, its help on two lines.
    const std::string under = text.substr(text.find("  cipher iterations "));
    EXPECT_EQ(under.substr(under.find("Note 5 below.\r\n") + 15),
              "  version              Display QVTS version information.\r\n"
              "  device               Display device model and firmware information.\r\n"
              "  lan                  Display LAN interface settings.\r\n"
              "  satellite            Display satellite interface settings.\r\n"
              "  tuner                Display satellite interface settings.\r\n"
              "  traffic              Display traffic statistics for all interfaces.\r\n"
              "  lnb                  Display LNB control settings and status.\r\n"
              "  pids                 Display PIDs being processed and mapped. *See Note 1 below.\r\n"
              "  map                  Display destinations and PIDs mapped to them. *See Note 1 below.\r\n"
              "  pat                  Display contents of program association table (PAT). *See Note 1 below.\r\n"
              "  cam                  Display contents of CAM processing list. *See Note 2 below.\r\n"
              "  video                Displays information about video programs being forwarded. *See Note 1 "
              "below.\r\n"
              "  guide                Displays video program guide contents. *See Note 3 below.\r\n"
              "  programs             Displays information about video programs being forwarded. *See Note 3 "
              "below.\r\n"
              "  cipher               Display information about Cipher Saber configuration.  *See Note 5 below.\r\n");

    // The alias is listed at the top level, never in the help listing.
    run("?", &text);
    // The "?" listing pads names to 21 columns ("li" and 19 blanks); "li" padded to the help
    // listing's 26 columns must not appear.
    EXPECT_NE(text.find("\r\n  li                   Connect and log in"), std::string::npos) << text;
    EXPECT_EQ(text.find("\r\n  li" + std::string(24, ' ') + "Connect"), std::string::npos);
    run("help", &text);
    EXPECT_EQ(text.find("  li "), std::string::npos);
    EXPECT_NE(text.find("  login                     Connect and log in to a Dunmox Receiver.\r\n"), std::string::npos);
}

// The callbacks are plain functions without captures, so what they saw is kept in statics.
TEST_F(ShellFixture, CallbackGetsTheWordsAfterItsCommandAndTheCountBeforeTheFirstPipe)
{
    static ShellWords seen;
    static std::string seenPath;
    ShellCommand* show = shell.registerCommand(nullptr, "show", nullptr, 0, 0, nullptr);
    shell.registerCommand(show, "satellite", [](CommandShell&, const std::string& path, const ShellWords& words) {
        seen = words;
        seenPath = path;
        return 0;
    }, 0, 0, "Display.");
    run("sh sa extra | count");
    EXPECT_EQ(seenPath, "show satellite");
    EXPECT_EQ(seen.all, (std::vector<std::string>{"extra", "|", "count"}));
    // count holds only the words before the first "|", here 1, while all keeps the pipe and its
    // filter.
    EXPECT_EQ(seen.count, 1);
    EXPECT_STREQ(seen.at(0), "extra");
    // at() answers null past count, even though all holds more words.
    EXPECT_EQ(seen.at(1), nullptr);

    run("show satellite");
    EXPECT_EQ(seen.count, 0);
    EXPECT_EQ(seen.at(0), nullptr);
    // "?" after a complete command is the command's to answer.
    run("show satellite ?");
    EXPECT_EQ(seen.all, (std::vector<std::string>{"?"}));
}

// Blanks separate words and each "|" is a word of its own, even unspaced; quotes group words and
// are removed; an unterminated quote runs to the end; '' gives one empty word.
TEST(CommandShellWords, SplitsOnBlanksPipesAndQuotes)
{
    const struct {
        const char* line;
        std::vector<std::string> words;
    } cases[] = {
        {"  show   satellite  ", {"show", "satellite"}},
        {"a|b", {"a", "|", "b"}},
        {"a || b", {"a", "|", "|", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"'a|b' c", {"a|b", "c"}},
        {"\"unterminated x", {"unterminated x"}},
        {"''", {""}},
        // What stands before a quote stays part of the word.
        {"set password ab'cd", {"set", "password", "abcd"}},
        {"save O'Neil.xml", {"save", "ONeil.xml"}},
        {"x\"y z\"", {"xy z"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandShell::splitWords(c.line), c.words) << c.line;
    }
    // 130 words in, 127 out: the words past the first 127 are dropped.
    std::string many;
    for (int i = 0; i < 130; ++i) {
        many += "w" + std::to_string(i) + " ";
    }
    const std::vector<std::string> words = CommandShell::splitWords(many);
    ASSERT_EQ(words.size(), 127u);
    EXPECT_EQ(words.back(), "w126");
}

// Filter names are matched by prefix, case-sensitively ("Include" fails); a prefix shared by two
// filters is ambiguous. In a basic regex "+" is an ordinary character, so grep builds the pattern
// that egrep refuses as too complex.
TEST(OutputFilterParse, RefusesWhatCannotBeBuiltAndAnswersHelp)
{
    using Outcome = OutputFilter::Parse::Outcome;
    // Longer than any fixed line: the refusal still quotes it whole.
    const std::string longWord(300, 'x');
    const std::string manyPluses = "a" + std::string(300, '+');
    const struct {
        std::vector<std::string> segment;
        Outcome outcome;
        std::vector<std::string> lines;
    } cases[] = {
        {{}, Outcome::Refused, {"Missing filter"}},
        {{"b", "x"}, Outcome::Refused, {"Ambiguous filter \"b\" (begin, between)"}},
        {{"bx", "x"}, Outcome::Refused, {"Ambiguous filter \"bx\" (begin, between)"}},
        {{"e", "x"}, Outcome::Refused, {"Ambiguous filter \"e\" (egrep, exclude)"}},
        {{"Include", "x"}, Outcome::Refused, {"Invalid filter \"Include\""}},
        {{"sort"}, Outcome::Refused, {"Invalid filter \"sort\""}},
        {{"include"}, Outcome::Refused, {"Match filter requires an argument"}},
        {{"grep"}, Outcome::Refused, {"Match filter requires an argument"}},
        {{"bet", "x"}, Outcome::Refused, {"Between filter requires 2 arguments"}},
        {{"beg"}, Outcome::Refused, {"Begin filter requires an argument"}},
        {{"count", "x"}, Outcome::Refused, {"Count filter does not take arguments"}},
        {{"grep", "a[b"}, Outcome::Refused, {"Invalid pattern \"a[b\""}},
        {{"egrep", "(a", "b"}, Outcome::Refused, {"Invalid pattern \"(a b\""}},
        {{"egrep", "-i", "a++++++++++++++++++++++++"},
         Outcome::Refused,
         {"Pattern \"a++++++++++++++++++++++++\" is too complex"}},
        {{"grep", "a\\{1,32767\\}"}, Outcome::Refused, {"Pattern \"a\\{1,32767\\}\" is too complex"}},
        {{"grep", "a++++++++++++++++++++++++"}, Outcome::Built, {}},
        {{"grep", "[" + longWord}, Outcome::Refused, {"Invalid pattern \"[" + longWord + "\""}},
        {{"egrep", longWord, "(" + longWord}, Outcome::Refused,
         {"Invalid pattern \"" + longWord + " (" + longWord + "\""}},
        {{"sort" + longWord}, Outcome::Refused, {"Invalid filter \"sort" + longWord + "\""}},
        {{"egrep", manyPluses}, Outcome::Refused, {"Pattern \"" + manyPluses + "\" is too complex"}},
        {{"count", "?"}, Outcome::Help, {"  <cr>"}},
        {{"include", "?"}, Outcome::Help, {"  WORD"}},
        {{"include", "x", "?"}, Outcome::Help, {"  WORD", "  <cr>"}},
        {{"inc", "x"}, Outcome::Built, {}},
        {{"c"}, Outcome::Built, {}},
        {{"ex", "a", "b"}, Outcome::Built, {}},
        {{"eg", "a|b"}, Outcome::Built, {}},
    };
    for (const auto& c : cases) {
        OutputFilter::Parse parse = OutputFilter::parseSegment(c.segment);
        std::string shown;
        for (const std::string& word : c.segment) {
            shown += word + " ";
        }
        EXPECT_EQ(parse.outcome, c.outcome) << shown;
        if (c.outcome != Outcome::Built) {
            EXPECT_EQ(parse.lines, c.lines) << shown;
        } else {
            EXPECT_NE(parse.filter, nullptr) << shown;
        }
    }
    // "?" alone lists all seven filters, begin first and egrep last.
    const OutputFilter::Parse all = OutputFilter::parseSegment({"?"});
    ASSERT_EQ(all.lines.size(), 7u);
    EXPECT_EQ(all.lines[0], "  begin                Begin with lines that match");
    EXPECT_EQ(all.lines[6], "  egrep                Include lines that match extended regex");
}

// between passes from a first-word match through an end match and can open again: "Tuner: Locked"
// to "end here", then "Tuner again" to "last end", so "after" is left out. count passes no line.
TEST(OutputFilterPass, EachKindLetsThroughItsLines)
{
    const std::vector<std::string> lines = {"Tuner: Locked", "Freq 1200", "-v flag", "Demod: LOCKED", "end here",
                                            "after", "Tuner again", "last end"};
    const struct {
        std::vector<std::string> segment;
        std::vector<std::string> passed;
    } cases[] = {
        {{"include", "Lock"}, {"Tuner: Locked"}},
        {{"exclude", "Lock"}, {"Freq 1200", "-v flag", "Demod: LOCKED", "end here", "after", "Tuner again", "last end"}},
        {{"include", "end", "here"}, {"end here"}},
        {{"grep", "^T.*r"}, {"Tuner: Locked", "Tuner again"}},
        {{"grep", "-i", "lock"}, {"Tuner: Locked", "Demod: LOCKED"}},
        {{"grep", "-vi", "[et]"}, {"-v flag"}},
        {{"grep", "-e", "-v"}, {"-v flag"}},
        {{"grep", "-x"}, {}},
        {{"egrep", "Freq|after"}, {"Freq 1200", "after"}},
        {{"begin", "Demod"}, {"Demod: LOCKED", "end here", "after", "Tuner again", "last end"}},
        {{"between", "Tuner", "end"}, {"Tuner: Locked", "Freq 1200", "-v flag", "Demod: LOCKED", "end here",
                                       "Tuner again", "last end"}},
        {{"count"}, {}},
    };
    for (const auto& c : cases) {
        OutputFilter::Parse parse = OutputFilter::parseSegment(c.segment);
        ASSERT_NE(parse.filter, nullptr) << c.segment[0];
        std::vector<std::string> passed;
        for (const std::string& line : lines) {
            if (parse.filter->passes(line)) {
                passed.push_back(line);
            }
        }
        EXPECT_EQ(passed, c.passed) << c.segment[0] << " " << c.segment.back();
    }
}

// A command that prints through commandPrintf, as every command does.
int printLines(CommandShell&, const std::string&, const ShellWords&)
{
    // Output reaches the filters as whole lines: "Lock" and "ed again\n" join into one line, and
    // "no end" is a last line without a newline.
    commandPrintf("\nSignal: Locked\nLevel 5\n");
    commandPrintf("Lock");
    commandPrintf("ed again\nno end");
    return 0;
}

// The output holds five lines, the first empty because of the leading "\n"; excluding "Lock"
// leaves three. A second count counts what the first passed, none, so it prints 0; a trailing pipe
// with no filter gives "Missing filter".
TEST_F(ShellFixture, CommandOutputPassesTheFiltersOfItsLine)
{
    shell.registerCommand(nullptr, "print", printLines, 0, 0, "Prints.");
    const struct {
        const char* line;
        std::string output;
    } cases[] = {
        {"print", "\nSignal: Locked\nLevel 5\nLocked again\nno end"},
        {"print | include Lock", "Signal: Locked\nLocked again\n"},
        {"print | count", "5\r\n"},
        {"print | exclude Lock | count", "3\r\n"},
        {"print | count | count", "5\r\n0\r\n"},
        {"print | begin Level", "Level 5\nLocked again\nno end"},
        {"print | include end", "no end"},
        {"print | count |", "Missing filter\r\n0\r\n"},
        {"print | include Lock | ?", "  begin                Begin with lines that match\r\n"
                                     "  between              Between lines that match\r\n"
                                     "  count                Count of lines\r\n"
                                     "  exclude              Exclude lines that match\r\n"
                                     "  include              Include lines that match\r\n"
                                     "  grep                 Include lines that match regex (options: -v, -i, -e)\r\n"
                                     "  egrep                Include lines that match extended regex\r\n"},
    };
    for (const auto& c : cases) {
        std::string text;
        run(c.line, &text);
        EXPECT_EQ(text, c.output) << c.line;
    }
}

TEST_F(ShellFixture, HistoryKeepsTheNewest256AndMasksSecretArguments)
{
    for (int i = 0; i < 257; ++i) {
        shell.addHistory("line " + std::to_string(i));
    }
    ASSERT_EQ(shell.history().size(), 256u);
    EXPECT_EQ(shell.history().front(), "line 1");
    EXPECT_EQ(shell.history().back(), "line 256");

    registerShellCommands(shell);
    // The word after the password command becomes eight asterisks whatever its length;
    // abbreviations are recognised, the filter part is kept, and with no argument there is nothing
    // to mask.
    EXPECT_EQ(shell.historyText("set password secret1"), "set password ********");
    EXPECT_EQ(shell.historyText("SE PASS 'two words'"), "SE PASS ********");
    EXPECT_EQ(shell.historyText("set password x | count"), "set password ******** | count");
    EXPECT_EQ(shell.historyText("set password"), "set password");
    EXPECT_EQ(shell.historyText("show version"), "show version");
}

TEST_F(ShellFixture, RecallNeverBringsBackAPasswordOrItsMask)
{
    registerShellCommands(shell);
    const struct {
        const char* typed;
        const char* listed;
        const char* recalled;
    } cases[] = {
        {"set password secret1", "set password ********", "set password "},
        {"SE PASS 'two words' | count", "SE PASS ******** | count", "SE PASS "},
        {"set password", "set password", "set password "},
        {"show version", "show version", "show version"},
        {"sleep 0 ********", "sleep 0 ********", "sleep 0 ********"},
    };
    // What a user types is masked before it enters the history, as the shell does.
    for (const auto& c : cases) {
        shell.addHistory(shell.historyText(c.typed));
    }
    ASSERT_EQ(shell.history().size(), 5u);
    ASSERT_EQ(shell.recallLines().size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(shell.history()[i], cases[i].listed) << cases[i].typed;
        // Recall drops the masked argument and leaves the command with a trailing blank to type it
        // again; "sleep" is no password command, so its asterisks stay.
        EXPECT_EQ(shell.recallLines()[i], cases[i].recalled) << cases[i].typed;
    }
    // The listing and the recall drop their oldest line together.
    for (int i = 0; i < 256; ++i) {
        // After 256 more lines both lists hold only "show version" and are equal.
        shell.addHistory("show version");
    }
    EXPECT_EQ(shell.history(), shell.recallLines());
}

TEST_F(ShellFixture, LongHelpListingStopsAtMoreUntilAKey)
{
    std::vector<std::string> words;
    for (int i = 0; i < 20; ++i) {
        words.push_back("cmd" + std::to_string(i));
    }
    for (const std::string& word : words) {
        shell.registerCommand(nullptr, word.c_str(), printLines, 0, 0, "Short help.");
    }
    // A pipe instead of /dev/null, so the pause reads a real key.
    int keys[2];
    ASSERT_EQ(pipe(keys), 0);
    ASSERT_EQ(write(keys[1], "xy", 2), 2);
    close(keys[1]);
    ShellInput::reset(keys[0]);
    std::string text;
    run("help", &text);
    // 3 built-ins and 20 commands: one pause after the 19th entry.
    EXPECT_NE(text.find("Short help.\r\n-- More --\r\n  cmd16 "), std::string::npos) << text;
    // Only one pause, and it takes the first key, 'x', leaving 'y' for the next read.
    EXPECT_EQ(text.find("-- More --"), text.rfind("-- More --"));
    EXPECT_EQ(ShellInput::readByte(), 'y');
    close(keys[0]);
}

// Help texts break before 80 columns, with each further line indented 28 blanks.
TEST_F(ShellFixture, HelpTextsWrapAtEightyColumns)
{
    shell.registerCommand(nullptr, "map", printLines, 0, 0,
                          "Map PIDs to destinations specified with IP addresses and ports. *Only available on "
                          "K40ZB/K40D/K60F/K60D receivers. *See Note 1 below.");
    std::string text;
    run("help", &text);
    EXPECT_NE(text.find("  map                       Map PIDs to destinations specified with IP addresses\r\n"
                        "                            and ports. *Only available on K40ZB/K40D/K60F/K60D\r\n"
                        "                            receivers. *See Note 1 below.\r\n"),
              std::string::npos)
        << text;
    // A note is shown once a command refers to it.
    EXPECT_NE(text.find("\r\n\r\nNote 1: Only available on K40ZB, K40D, K60F and K60D receivers.\r\n"),
              std::string::npos);
    // Notes appear only when a listed command refers to them; nothing here refers to Note 2.
    EXPECT_EQ(text.find("Note 2"), std::string::npos);
}

// count is set to the number of words, as if none of them were a pipe.
ShellWords wordsOf(std::vector<std::string> all)
{
    ShellWords words;
    words.count = static_cast<int>(all.size());
    words.all = std::move(all);
    return words;
}

// readIntArgument answers 1 for a number, taking hex ("0x10" is 16), octal ("010" is 8) and
// surrounding blanks. It answers 0 for a word that is not a number, leaving value at 99, and -1
// for a value outside 32 bits or a missing word.
TEST(ShellArgumentReaders, ReadWholeAndRealNumbers)
{
    const struct {
        const char* word;
        int answer;
        int32_t value;
    } integers[] = {
        {"12", 1, 12}, {" -7 ", 1, -7}, {"0x10", 1, 16}, {"010", 1, 8}, {"7x", 0, 99}, {"", 0, 99},
        {"abc", 0, 99}, {"2147483647", 1, 2147483647}, {"2147483648", -1, 99}, {"-99999999999", -1, 99},
    };
    for (const auto& c : integers) {
        int32_t value = 99;
        EXPECT_EQ(readIntArgument(wordsOf({"x", c.word}), 1, value, false), c.answer) << c.word;
        EXPECT_EQ(value, c.value) << c.word;
    }
    int32_t value = 99;
    EXPECT_EQ(readIntArgument(wordsOf({}), 0, value, false), -1);
    EXPECT_EQ(readIntArgument(wordsOf({"x"}), 0, value, true), -1);

    // readFloatArgument answers 0 for a number and -1 for NaN, infinity, a float overflow such as
    // 1e40, a comma or an empty word.
    const struct {
        const char* word;
        int answer;
    } reals[] = {
        {"12.5", 0}, {"1e3", 0}, {"nan", -1}, {"inf", -1}, {"-INF", -1}, {"1e40", -1}, {"12,5", -1}, {"", -1},
    };
    for (const auto& c : reals) {
        float real = 0.0f;
        EXPECT_EQ(readFloatArgument(wordsOf({c.word}), 0, real, false), c.answer) << c.word;
    }
    float real = 0.0f;
    readFloatArgument(wordsOf({"12.5"}), 0, real, false);
    EXPECT_FLOAT_EQ(real, 12.5f);
}

// readIntListArgument stops at its last argument (16 of 17 words) and at the first non-number,
// answering how many it kept (2 before "x"). A non-number first gives -1, no words give 0, and any
// out-of-range value gives -1.
TEST(ShellArgumentReaders, ReadNumberListsUpToTheirLimit)
{
    std::vector<std::string> seventeen;
    for (int i = 1; i <= 17; ++i) {
        seventeen.push_back(std::to_string(i));
    }
    std::vector<int32_t> values;
    EXPECT_EQ(readIntListArgument(wordsOf(seventeen), 0, values, 1, 16), 16);
    EXPECT_EQ(values.size(), 16u);
    EXPECT_EQ(values.back(), 16);

    EXPECT_EQ(readIntListArgument(wordsOf({"1", "0x2", "x", "3"}), 0, values, 1, 16), 2);
    EXPECT_EQ(values, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(readIntListArgument(wordsOf({"x"}), 0, values, 1, 16), -1);
    EXPECT_EQ(readIntListArgument(wordsOf({}), 0, values, 1, 16), 0);
    EXPECT_EQ(readIntListArgument(wordsOf({"1", "9999999999"}), 0, values, 1, 16), -1);
}

// The table commands' words as the shell reads them, against a fake
// receiver with free tables; the cases run in order on the same tables.
class TableShell : public ProgramShell {
protected:
    // Every list is filled with free values and its size parameter set, so the commands have room
    // to stage entries.
    TableShell()
    {
        receiver = new TableFakeReceiver({PID, RAW_FORWARD_FLAG, DESTINATION_MASK, PID_DESTINATION_IP,
                                          PID_DESTINATION_PORT, PROGRAM_NUMBER, PMT_PID, CA_PROGRAM_NUMBER,
                                          CA_PROGRAM_STATUS, SIZE_PID_LIST, SIZE_DESTINATION_LIST, SIZE_MINI_PAT_LIST,
                                          SIZE_CA_PROGRAM_LIST, PID_COUNT, CAM_WATCHDOG_INTERVAL});
        receiver->set(SIZE_PID_LIST, "8").set(SIZE_DESTINATION_LIST, "16").set(SIZE_MINI_PAT_LIST, "4");
        receiver->set(SIZE_CA_PROGRAM_LIST, "4");
        receiver->list(PID, std::vector<std::string>(8, "8191"))
            .list(RAW_FORWARD_FLAG, std::vector<std::string>(8, "1"))
            .list(DESTINATION_MASK, std::vector<std::string>(8, "0"))
            .list(PID_DESTINATION_IP, std::vector<std::string>(16, "0.0.0.0"))
            .list(PID_DESTINATION_PORT, std::vector<std::string>(16, "0"))
            .list(PROGRAM_NUMBER, std::vector<std::string>(4, "0"))
            .list(PMT_PID, std::vector<std::string>(4, "0"))
            .list(CA_PROGRAM_NUMBER, std::vector<std::string>(4, "0"))
            .list(CA_PROGRAM_STATUS, std::vector<std::string>(4, "0"));
        // A login is set up directly, without the login command; the destructor ends it.
        currentReceiver = receiver;
        loggedIn = true;
    }
    ~TableShell() override { endCurrentLogin(); }

    TableFakeReceiver* receiver = nullptr;
};

// The cases share one set of tables: the first PID takes index 0, so the mapped one takes index 1.
// Hex words are read (0x1388 is 5000, 0x12c is 300), and a list stops at "x", so 301 is never
// staged.
TEST_F(TableShell, WordsBecomeTheTableCommandsArguments)
{
    const struct {
        const char* line;
        const char* output;
        std::vector<std::string> staged;
    } cases[] = {
        {"add pid mpe 100 x", "PID list saved successfully.\n",
         {"PID[0]=100", "RAW_FORWARD_FLAG[0]=0", "DESTINATION_MASK[0]=0"}},
        {"add pid mpe x", "\nNo valid packet identifiers specified.\n", {}},
        {"delete pid mpe", "\nNo valid packet identifiers specified.\n", {}},
        {"map pid 127.0.0.5 5000",
         "\nmap pid <ip-address> <port> <pid1> [<pid2>...]\nConfigure receiver to forward a stream identified by "
         "<pid> \nto the provided IP address and port.\n",
         {}},
        {"map pid 127.0.0.5 port 300", "", {}},
        {"map pid 127.0.0.5 0x1388 0x12c x 301", "PID mapped successfully.\n",
         {"PID[1]=300", "RAW_FORWARD_FLAG[1]=1", "PID_DESTINATION_IP[0]=127.0.0.5", "PID_DESTINATION_PORT[0]=5000",
          "DESTINATION_MASK[1]=32768"}},
        {"add pat 5",
         "\nadd pat <program-number> <pmt-pid>\nAdd an entry to receiver's program association table (PAT).\n", {}},
        {"add pat 5 400", "Program entry added to PAT\n", {"PROGRAM_NUMBER[0]=5", "PMT_PID[0]=400"}},
        {"delete pat 5 99999999999", "", {}},
        {"add cam y", "\nNo valid program numbers specified.\n", {}},
        {"add cam 7 8",
         "Program number added to CAM processing list.\nProgram number added to CAM processing list.\n",
         {"CA_PROGRAM_NUMBER[0]=7", "CA_PROGRAM_NUMBER[1]=8"}},
        {"add video 127.0.0.5 5000 7 X 100 101 102 101",
         "Invalid value for scrambled indicator.  Must be <S> or <C>.\n", {}},
        {"add video 127.0.0.5 5000 7 clear 100 101 102",
         "\nadd video <ip address> <port> <Prog Number> <[S]crambled/[C]lear> \n\t<PMT PID> <Video PID> <Audio PID> "
         "<PCR PID> [<telex PID>] \nConfigures forwarding of a video program's components to a destination.\n",
         {}},
        {"cam watchdog 30", "\nCAM watchdog interval changed successfully.\n", {}},
        {"show pids ?", "\nshow pids\nLists the PIDs currently specified to be MPE processed or mapped.\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Only the record is cleared, so each case sees its own stagings while the tables carry
        // over.
        receiver->staged.clear();
        std::string text;
        EXPECT_EQ(run(c.line, &text), 0);
        EXPECT_EQ(withoutCarriageReturns(text), c.output);
        EXPECT_EQ(receiver->staged, c.staged);
    }
}

} // namespace

namespace {

class SettingShell : public ProgramShell {
protected:
    // Every setting starts at "7", so a sent value shows as a different text.
    SettingShell()
    {
        receiver = new FakeReceiver({LBAND_FREQUENCY, SYMBOL_RATE, AUTO_SYMBOL_RATE, LNB_POWER, BAND,
                                     BROADCAST_STATUS_PORT, GOLD_CODE, ISI_ENABLE, TARGET_MODCOD,
                                     CIPHER_SABER_ITERATIONS, RECEIVER_IP, SUBNET_MASK});
        for (int id : {LBAND_FREQUENCY, SYMBOL_RATE, AUTO_SYMBOL_RATE, LNB_POWER, BAND, BROADCAST_STATUS_PORT,
                       GOLD_CODE, ISI_ENABLE, TARGET_MODCOD, CIPHER_SABER_ITERATIONS}) {
            receiver->set(id, "7");
        }
        receiver->set(RECEIVER_IP, "10.0.0.5").set(SUBNET_MASK, "255.0.0.0");
        currentReceiver = receiver;
        loggedIn = true;
    }
    ~SettingShell() override { endCurrentLogin(); }

    FakeReceiver* receiver = nullptr;
};

// Cases run in order: "show cipher ?" answers 5, the count the case before it set. Abbreviated
// words count too ("b s p", "sy"), and 27.5 becomes "27500".
TEST_F(SettingShell, WordsBecomeTheSettingCommandsArguments)
{
    const struct {
        const char* line;
        const char* output;
        int id;           // 0: nothing sent
        const char* sent;
    } cases[] = {
        {"frequency 1234.5", "\nReceive frequency set.\n", LBAND_FREQUENCY, "1234.5"},
        {"freq x", "\nInvalid receive frequency specified.\n", 0, nullptr},
        {"symbolrate auto", "\nSymbol rate set.\n", AUTO_SYMBOL_RATE, "1"},
        {"sy 27.5", "\nSymbol rate set.\n", SYMBOL_RATE, "27500"},
        {"symbolrate", "\nInvalid symbol rate specified.\n", 0, nullptr},
        {"lnb tone", "\nMust specify either \"on\" or \"off\".\n", 0, nullptr},
        {"lnb power OFFLINE", "\nLNB powered off.\n", LNB_POWER, "0"},
        {"broadcast status port x", "\nNo port specified\n", 0, nullptr},
        {"b s p 8309", "\nBroadcast status port set.\n", BROADCAST_STATUS_PORT, "8309"},
        {"gold code", "\ngold <gold-code-value> \nSet modulator gold code in use for signal being received.\n", 0,
         nullptr},
        {"gold code 262141", "\nModulator gold code changed successfully.\n", GOLD_CODE, "262141"},
        {"isi on", "\nInput Stream Identifier filtering turned on.\n", ISI_ENABLE, "1"},
        {"modcod 3/4 8PSK", "MODCOD changed successfully.\n", TARGET_MODCOD, "14"},
        {"cipher iterations 5", "\nCipher Saber iteration count changed successfully.\n", CIPHER_SABER_ITERATIONS,
         "5"},
        {"show cipher ?", "\nCipher Saber iteration count is 5.\n", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // Cleared per case so a refused argument can be seen to commit nothing.
        receiver->commits.clear();
        std::string text;
        run(c.line, &text);
        EXPECT_EQ(withoutCarriageReturns(text), c.output);
        if (c.id == 0) {
            EXPECT_TRUE(receiver->commits.empty());
        } else {
            // The stored value is checked, so a case that sends must name the id it changes.
            EXPECT_EQ(receiver->getValue(c.id, 0)->text, c.sent);
        }
    }
}

// The address command answers 0 also when the change was refused; the
// prompt keeps the receiver's address as long as the login goes on.
TEST_F(SettingShell, RefusedAddressChangeKeepsTheAddressInThePrompt)
{
    // The prompt is the hostname followed by "> ".
    setCurrentReceiverIp("10.0.0.5");
    shell.setHostname("QVTS 10.0.0.5");
    // The fake refuses the commit, so the address change fails but the login and prompt stay.
    receiver->commitAccepted = false;
    std::string text;
    EXPECT_EQ(run("ip address 10.0.0.9 255.255.0.0", &text), 0);
    EXPECT_NE(text.find("IP address configuration failed."), std::string::npos) << text;
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(shell.prompt(), "QVTS 10.0.0.5> ");

    receiver->commitAccepted = true;
    // An accepted change ends the login, and the prompt falls back to the plain hostname.
    EXPECT_EQ(run("ip address 10.0.0.9 255.255.0.0", &text), 0);
    EXPECT_FALSE(loggedIn);
    EXPECT_EQ(shell.prompt(), "QVTS> ");
}

} // namespace
