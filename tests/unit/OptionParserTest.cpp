/*
 * Tests the command-line option parser: parseOptions, the parseCommandLine wrapper,
 * modcodSwitchText and the number helpers. Most cases build a writable argument vector with "qvts"
 * as program name, run parseOptions with errors written to a memory stream, and compare the
 * status, the exact message text and the filled CommandLineOptions record. Accepted lines return 0
 * and write nothing; rejected lines return 1 with one message. Other tests look at the argument
 * vector after parsing, since the parser moves stray words to the front and overwrites password
 * arguments in place. parseCommandLine fills the global commandLineOptions record and, on an
 * error, runs the installed hook and exits with status 1.
 */
#include "frontend/OptionParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A mutable argument vector, as the parser may reorder and wipe it.
struct ArgumentVector {
    // Copies each word into its own null-terminated char buffer the parser may write into, then
    // ends the pointer array with nullptr as a C argv is ended.
    explicit ArgumentVector(const std::vector<std::string>& words)
    {
        for (const std::string& word : words) {
            storage.emplace_back(word.begin(), word.end());
            storage.back().push_back('\0');
        }
        for (std::vector<char>& text : storage) {
            pointers.push_back(text.data());
        }
        pointers.push_back(nullptr);
    }
    // Counts the words only, so the trailing nullptr is not included.
    int argc() const { return static_cast<int>(storage.size()); }
    char** argv() { return pointers.data(); }

    // Owns the bytes; PasswordsAreWipedFromTheArgumentVector reads it directly to see the
    // overwritten buffers whatever the pointers now hold.
    std::vector<std::vector<char>> storage;
    std::vector<char*> pointers;
};

struct ParseResult {
    int status;
    std::string messages;
    CommandLineOptions options;
};

// The program name "qvts" starts every message and the joined commandLineText; the POSIX memory
// stream gives buffer and size their final values at fclose, after which the buffer is the
// caller's to free.
ParseResult parse(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words{"qvts"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    ArgumentVector vector(words);
    ParseResult result;
    char* buffer = nullptr;
    size_t size = 0;
    FILE* err = open_memstream(&buffer, &size);
    result.status = parseOptions(vector.argc(), vector.argv(), result.options, err);
    fclose(err);
    // Copies by size, so the whole written text is kept and compared.
    result.messages.assign(buffer, size);
    free(buffer);
    return result;
}

// Builds long runs of one word to reach an option's value-count limits.
std::vector<std::string> repeated(const std::string& word, int times)
{
    return std::vector<std::string>(static_cast<size_t>(times), word);
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A readable title for the trace, the arguments after the program name, and the checks run on the
// filled record.
struct AcceptedCase {
    const char* title;
    std::vector<std::string> arguments;
    std::function<void(const CommandLineOptions&)> check;
};

TEST(OptionParser, AcceptedCommandLinesFillTheRecord)
{
    const AcceptedCase cases[] = {
        {"no arguments: initial record, login wait 5000 ms", {},
         [](const CommandLineOptions& o) {
             // Even with no -timeout the record marks it found, with count 1 and 5000 ms, and the
             // joined command line is the program name alone.
             EXPECT_TRUE(o.timeout.found);
             EXPECT_EQ(o.timeout.value, 5000);
             EXPECT_EQ(o.timeout.count, 1);
             EXPECT_FALSE(o.ip.found);
             EXPECT_FALSE(o.help.found);
             EXPECT_EQ(o.strayCount, 0);
             EXPECT_EQ(o.commandLineText, "qvts");
         }},
        {"-timeout is seconds, stored as milliseconds", {"-timeout", "1"},
         [](const CommandLineOptions& o) { EXPECT_EQ(o.timeout.value, 1000); }},
        {"-timeout at its maximum", {"-timeout", "60"},
         [](const CommandLineOptions& o) { EXPECT_EQ(o.timeout.value, 60000); }},
        {"a list stops at the next switch", {"-add", "5", "6", "-shpid"},
         [](const CommandLineOptions& o) {
             // "-shpid" starts with a dash, so it ends the -add list after two values and is read
             // as its own switch.
             EXPECT_EQ(o.add.values, (std::vector<int32_t>{5, 6}));
             EXPECT_EQ(o.add.count, 2);
             EXPECT_TRUE(o.shpid.found);
         }},
        {"hexadecimal and octal integers", {"-add", "0x20", "010"},
         [](const CommandLineOptions& o) {
             // Integers take their base from the prefix: "0x20" is 32 and the leading zero of
             // "010" makes it octal 8.
             EXPECT_EQ(o.add.values, (std::vector<int32_t>{32, 8}));
         }},
        {"a password may begin with a dash", {"-ip", "10.0.0.1", "-pw", "-secret"},
         [](const CommandLineOptions& o) {
             EXPECT_EQ(o.ip.value, "10.0.0.1");
             // A value the switch requires is taken even when it starts with a dash.
             EXPECT_EQ(o.pw.value, "-secret");
             EXPECT_EQ(o.pw.count, 1);
         }},
        {"-mpid takes five values, then -shmap is a switch",
         {"-mpid", "239.1.1.1", "5000", "100", "200", "300", "-shmap"},
         [](const CommandLineOptions& o) {
             // -mpid takes exactly five values here, so the following "-shmap" is parsed as a
             // switch.
             EXPECT_EQ(o.mpid.count, 5);
             EXPECT_EQ(o.mpid.values,
                       (std::vector<std::string>{"239.1.1.1", "5000", "100", "200", "300"}));
             EXPECT_TRUE(o.shmap.found);
         }},
        {"blanks around an integer inside its argument", {"-usp", " 5000  "},
         [](const CommandLineOptions& o) { EXPECT_EQ(o.usp.value, 5000); }},
        {"the 32-bit range limits", {"-usp", "-2147483648", "-bsp", "2147483647"},
         [](const CommandLineOptions& o) {
             // Both ends of the 32-bit range are kept exactly; one past either end is refused in
             // the rejected cases.
             EXPECT_EQ(o.usp.value, INT32_MIN);
             EXPECT_EQ(o.bsp.value, INT32_MAX);
         }},
        {"floats, zero included", {"-sym", "0", "-rfreq", "1234.5"},
         [](const CommandLineOptions& o) {
             // found is set for a value of 0, so zero is told apart from an absent switch.
             EXPECT_TRUE(o.sym.found);
             EXPECT_EQ(o.sym.value, 0.0f);
             EXPECT_EQ(o.rfreq.value, 1234.5f);
         }},
        {"the last of a repeated switch wins", {"-gway", "10.0.0.1", "-gway", "10.0.0.2"},
         [](const CommandLineOptions& o) {
             // A repeated switch overwrites the earlier value rather than failing.
             EXPECT_TRUE(o.gway.found);
             EXPECT_EQ(o.gway.value, "10.0.0.2");
         }},
        {"the required values of a text list may begin with a dash",
         {"-setip", "-a", "-b"},
         [](const CommandLineOptions& o) {
             // Here both values are required; the rejected -modcod case shows an optional value
             // starting with a dash ends the list.
             EXPECT_EQ(o.setip.values, (std::vector<std::string>{"-a", "-b"}));
         }},
        {"-addvid with its optional ninth value", concat({"-addvid"}, repeated("1", 9)),
         [](const CommandLineOptions& o) { EXPECT_EQ(o.addvid.count, 9); }},
        {"-modcod with two halves", {"-modcod", "3/4", "8PSK"},
         [](const CommandLineOptions& o) {
             // The halves are joined with no separator: "3/4" and "8PSK" give "3/48PSK".
             EXPECT_EQ(o.modcod.count, 2);
             EXPECT_EQ(modcodSwitchText(o.modcod), "3/48PSK");
         }},
        {"ranges are inclusive", {"-goldcode", "262141", "-camwatchdog", "0", "-setisi", "255",
                                  "-setcipheriter", "5", "-add", "0", "8191"},
         [](const CommandLineOptions& o) {
             // Each value sits on a bound of its range; the -add case also accepts 0 and 8191.
             EXPECT_EQ(o.goldcode.value, 262141);
             EXPECT_EQ(o.camwatchdog.value, 0);
             EXPECT_EQ(o.setisi.value, 255);
             EXPECT_EQ(o.setcipheriter.value, 5);
         }},
        {"the joined command line masks passwords",
         {"-ip", "10.0.0.1", "-pw", "secret", "-setpassword", "newone", "-shsat"},
         [](const CommandLineOptions& o) {
             // Each password is shown as eight asterisks whatever its length, here six letters
             // each, while the record keeps the real text.
             EXPECT_EQ(o.commandLineText,
                       "qvts -ip 10.0.0.1 -pw ******** -setpassword ******** -shsat");
             EXPECT_EQ(o.setpassword.value, "newone");
         }},
    };
    // Every accepted line must return 0 and write nothing before its own checks run.
    for (const AcceptedCase& c : cases) {
        SCOPED_TRACE(c.title);
        ParseResult result = parse(c.arguments);
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.messages, "");
        c.check(result.options);
    }
}

struct RejectedCase {
    std::vector<std::string> arguments;
    const char* message;
};

TEST(OptionParser, RejectedCommandLinesEndWithStatusOne)
{
    // Each message is the exact text written; "parameter N" counts from 1 within the option.
    // "-timeout 5000" fails because the value is in seconds with a maximum of 60, though the
    // default is 5000 ms. Seventeen -add values leave one stray word, so -add takes at most
    // sixteen, and -addvid takes at most nine. Integer and float overflow report the offending
    // text, while "nan" and infinities are malformed, not too large.
    const RejectedCase cases[] = {
        {{"-timeout", "61"}, "qvts: parameter 1 of option `-timeout' greater than max=60\n"},
        {{"-timeout", "5000"}, "qvts: parameter 1 of option `-timeout' greater than max=60\n"},
        {{"-timeout", "0"}, "qvts: parameter 1 of option `-timeout' smaller than min=1\n"},
        {{"-add", "100", "-5"}, "qvts: parameter 2 of option `-add' smaller than min=0\n"},
        // The maximum check walks all values before the minimum check.
        {{"-del", "-1", "9000"}, "qvts: parameter 2 of option `-del' greater than max=8191\n"},
        {concat({"-add"}, repeated("7", 17)),
         "qvts: There are 1 arguments not associated with any option\n"},
        {{"-setip", "10.0.0.1"}, "qvts: option `-setip' wants at least 2 parameters\n"},
        {{"-usp", "12abc"}, "qvts: missing or malformed integer value after option `-usp'\n"},
        {{"-usp"}, "qvts: missing or malformed integer value after option `-usp'\n"},
        {{"-usp", "2147483648"},
         "qvts: parameter `2147483648' of option `-usp' to large to represent\n"},
        {{"-usp", "-2147483649"},
         "qvts: parameter `-2147483649' of option `-usp' to large to represent\n"},
        {{"-usp", "0xFFFFFFFF"},
         "qvts: parameter `0xFFFFFFFF' of option `-usp' to large to represent\n"},
        {{"-add", "1", "99999999999999999999"},
         "qvts: parameter `99999999999999999999' of option `-add' to large to represent\n"},
        {{"-sym", "1e39"}, "qvts: parameter `1e39' of option `-sym' to large to represent\n"},
        {{"-sym", "-1e39"}, "qvts: parameter `-1e39' of option `-sym' to large to represent\n"},
        {{"-sym", "1e400"}, "qvts: parameter `1e400' of option `-sym' to large to represent\n"},
        {{"-sym", "1e-39"}, "qvts: parameter `1e-39' of option `-sym' to small to represent\n"},
        // Underflows to a denormal double: still too small, not too large.
        {{"-rfreq", "1e-320"},
         "qvts: parameter `1e-320' of option `-rfreq' to small to represent\n"},
        {{"-rfreq", "1e-400"},
         "qvts: parameter `1e-400' of option `-rfreq' to small to represent\n"},
        {{"-sym", "nan"}, "qvts: missing or malformed float value after option `-sym'\n"},
        {{"-sym", "inf"}, "qvts: missing or malformed float value after option `-sym'\n"},
        {{"-sym", "-Infinity"}, "qvts: missing or malformed float value after option `-sym'\n"},
        {{"-sym", "12MHz"}, "qvts: missing or malformed float value after option `-sym'\n"},
        {{"-rfreq"}, "qvts: missing or malformed float value after option `-rfreq'\n"},
        {{"-SHSAT"},
         "\nqvts: unknown option `-SHSAT'\n\n"
         "Invalid switch.  Type qvts -help for a list of valid switches.\n\n "},
        {{"-pw"}, "qvts: missing string after option `-pw'\n"},
        {{"10.1.2.3", "-shsat"}, "qvts: There are 1 arguments not associated with any option\n"},
        {{"a", "-shsat", "b"}, "qvts: There are 2 arguments not associated with any option\n"},
        {{"-addpat", "1", "x"}, "qvts: parameter `x' of `-addpat' should be an integer value\n"},
        {{"-addpat", "1"}, "qvts: option `-addpat' wants at least 2 parameters\n"},
        {{"-goldcode", "262142"},
         "qvts: parameter 1 of option `-goldcode' greater than max=262141\n"},
        {{"-camwatchdog", "-1"},
         "qvts: parameter 1 of option `-camwatchdog' smaller than min=0\n"},
        {{"-setcipheriter", "0"},
         "qvts: parameter 1 of option `-setcipheriter' smaller than min=1\n"},
        // Past its minimum a text list stops at a dash; "-b" is then a switch.
        {{"-modcod", "a", "-b"},
         "\nqvts: unknown option `-b'\n\n"
         "Invalid switch.  Type qvts -help for a list of valid switches.\n\n "},
        {concat(concat({"-addvid"}, repeated("1", 9)), {"extra"}),
         "qvts: There are 1 arguments not associated with any option\n"},
    };
    // Joins the arguments for the trace so a failing case names its command line; each must return
    // 1 with its exact message.
    for (const RejectedCase& c : cases) {
        std::string shown;
        for (const std::string& word : c.arguments) {
            shown += " " + word;
        }
        SCOPED_TRACE(shown);
        ParseResult result = parse(c.arguments);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.messages, c.message);
    }
}

TEST(OptionParser, StrayArgumentsMoveToTheFront)
{
    // "one" and "two" are not tied to any switch, so the parser returns 1, moves them to argv[1]
    // and argv[2] in their original order, and lists them in the record.
    ArgumentVector vector({"qvts", "-shsat", "one", "-shlan", "two"});
    CommandLineOptions options;
    // Messages go to /dev/null; only the status and the reordered vector are checked.
    FILE* err = fopen("/dev/null", "w");
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(parseOptions(vector.argc(), vector.argv(), options, err), 1);
    fclose(err);
    EXPECT_STREQ(vector.argv()[1], "one");
    EXPECT_STREQ(vector.argv()[2], "two");
    EXPECT_EQ(options.strayCount, 2);
    EXPECT_EQ(options.strayArguments, (std::vector<std::string>{"one", "two"}));
}

TEST(OptionParser, PasswordsAreWipedFromTheArgumentVector)
{
    ArgumentVector vector(
        {"qvts", "-ip", "10.0.0.1", "-pw", "hunter22", "-setpassword", "newpass9", "-shsat"});
    CommandLineOptions options;
    ASSERT_EQ(parseOptions(vector.argc(), vector.argv(), options, stderr), 0);
    EXPECT_EQ(options.pw.value, "hunter22");
    EXPECT_EQ(options.setpassword.value, "newpass9");
    // Indexes 4 and 6 hold the values after -pw and -setpassword; every byte of their buffers,
    // terminator included, must be zero, while the record keeps its own copies.
    for (int index : {4, 6}) {
        const std::vector<char>& text = vector.storage[static_cast<size_t>(index)];
        for (char c : text) {
            EXPECT_EQ(c, '\0') << "argument " << index;
        }
    }
    // Everything else is left as given.
    EXPECT_STREQ(vector.argv()[2], "10.0.0.1");
    EXPECT_STREQ(vector.argv()[7], "-shsat");
    // The joined command line holds neither password.
    EXPECT_EQ(options.commandLineText.find("hunter22"), std::string::npos);
    EXPECT_EQ(options.commandLineText.find("newpass9"), std::string::npos);
}

TEST(OptionParser, SwitchNamesAreExactAndEveryOneIsKnown)
{
    // A prefix or a longer word is no switch.
    for (const char* word : {"-i", "-ipx", "-sh", "-shsatx", "-Help"}) {
        SCOPED_TRACE(word);
        // Each word is refused as unknown, so lookup is exact and case-sensitive.
        ParseResult result = parse({word});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.messages.find("unknown option"), std::string::npos);
    }
}

TEST(OptionParserDeathTest, ParseCommandLineEndsTheProgramAfterTheHook)
{
    ArgumentVector vector({"qvts", "-nosuchswitch"});
    // The pattern needs the hook's line after the parser's messages, so the hook runs after they
    // are written and before the exit.
    setOptionErrorHook([] { fputs("terminal restored\n", stderr); });
    EXPECT_EXIT(parseCommandLine(vector.argc(), vector.argv()), testing::ExitedWithCode(1),
                "unknown option `-nosuchswitch'(.|\n)*Invalid switch(.|\n)*terminal restored");
    // Clears the hook so it stays installed for no later test.
    setOptionErrorHook(nullptr);
}

TEST(OptionParser, ParseCommandLineFillsTheProgramRecord)
{
    ArgumentVector vector({"qvts", "-ip", "10.0.0.9", "-pw", "pw", "-timeout", "3"});
    // Returns the global record, sets programName from argv[0], and converts "-timeout 3" to 3000
    // ms.
    CommandLineOptions* options = parseCommandLine(vector.argc(), vector.argv());
    ASSERT_EQ(options, &commandLineOptions);
    EXPECT_EQ(options->ip.value, "10.0.0.9");
    EXPECT_EQ(options->timeout.value, 3000);
    EXPECT_STREQ(programName, "qvts");
}

TEST(OptionParser, ModcodJoinIsBounded)
{
    // One value is returned as is; two are joined with no separator.
    TextListOption one{true, {"ANY"}, 1};
    EXPECT_EQ(modcodSwitchText(one), "ANY");
    TextListOption two{true, {"9/10", "16PSK"}, 2};
    EXPECT_EQ(modcodSwitchText(two), "9/1016PSK");
    // 31 plus 32 characters give 63, which is still returned whole.
    TextListOption fits{true, {std::string(31, 'a'), std::string(32, 'b')}, 2};
    EXPECT_EQ(modcodSwitchText(fits).size(), 63u);
    // Longer than any MODCOD text: handed on empty, so it is refused.
    TextListOption tooLong{true, {"ANY" + std::string(40, 'x'), std::string(21, 'y')}, 2};
    // 43 plus 21 characters give 64, one past what fits, so the result is empty.
    EXPECT_EQ(modcodSwitchText(tooLong), "");
}

TEST(OptionParser, ArgumentNumbersConvertAsOnA32BitHost)
{
    struct DecimalCase {
        const char* text;
        int32_t value;
    };
    // Reads base 10 only, stopping at the first non-digit and after leading blanks: "12abc" is 12,
    // "0x10" stops at the x to give 0, no digits give 0, and values past the 32-bit range are
    // pinned to its limits.
    const DecimalCase decimals[] = {
        {"1234", 1234}, {"12abc", 12}, {"abc", 0}, {"", 0}, {" -7", -7}, {"0x10", 0},
        {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
    };
    for (const DecimalCase& c : decimals) {
        EXPECT_EQ(decimalArgumentValue(c.text), c.value) << c.text;
    }

    // Takes the base from the prefix and ignores trailing text, pinning "0xFFFFFFFF" to INT32_MAX,
    // and returns true when digits were read.
    int32_t value = -1;
    EXPECT_TRUE(autoBaseArgumentValue("0x1F", value));
    EXPECT_EQ(value, 31);
    EXPECT_TRUE(autoBaseArgumentValue("010", value));
    EXPECT_EQ(value, 8);
    EXPECT_TRUE(autoBaseArgumentValue("5000abc", value));
    EXPECT_EQ(value, 5000);
    EXPECT_TRUE(autoBaseArgumentValue("0xFFFFFFFF", value));
    EXPECT_EQ(value, INT32_MAX);
    // With no digits the helper returns false and leaves the target untouched, which the preset 42
    // shows.
    value = 42;
    EXPECT_FALSE(autoBaseArgumentValue("pid", value));
    EXPECT_EQ(value, 42);
}

} // namespace
