/*
 * Checks wantsInteractiveShell against a table of command lines. The shell is chosen only for no
 * arguments, a single dotted four-field address, or -ip, -pw and -timeout options that each have a
 * following value. Option names match case-insensitively by prefix, and a shorter spelling such as
 * -time does not count.
 */
#include "frontend/FrontEndChoice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ChoiceCase {
    std::vector<std::string> arguments;
    bool shell;
};

TEST(FrontEndChoice, ShellOnlyForNothingAnAddressOrLoginPairs)
{
    const ChoiceCase cases[] = {
        {{}, true},
        {{"10.1.2.3"}, true},
        {{" 10.1.2.3junk"}, true},          // text after the fourth field is not read
        {{"10.1.2"}, false},
        {{"10.1.2.x"}, false},
        {{"-list"}, false},
        {{"-ip", "10.1.2.3"}, true},
        {{"-ip", "10.1.2.3", "-pw", "secret"}, true},
        {{"-ip", "10.1.2.3", "-pw", "secret", "-timeout", "5"}, true},
        {{"-IP", "10.1.2.3", "-Pw", "secret"}, true},        // case ignored
        {{"-ipaddress", "10.1.2.3"}, true},                   // prefix only
        {{"-TIMEOUTS", "5"}, true},
        {{"-ip", "10.1.2.3", "-pw", "-pwd"}, false},          // the value counts too
        {{"-ip", "10.1.2.3", "-pw", "secret", "-shsat"}, false},
        {{"-ip"}, false},
        {{"10.1.2.3", "-shsat"}, false},
        {{"-time", "5"}, false},
    };
    for (const ChoiceCase& c : cases) {
        // Each case runs as a real argv: the program name comes first, then the case's words, so
        // argc counts the name too.
        std::vector<std::string> words{"qvts"};
        words.insert(words.end(), c.arguments.begin(), c.arguments.end());
        std::vector<char*> argv;
        for (std::string& word : words) {
            // std::string::data() gives a writable char*, which matches the char** a main
            // receives; words must outlive argv.
            argv.push_back(word.data());
        }
        // A trailing null entry, as main's argv has, which is not counted in argc.
        argv.push_back(nullptr);
        std::string shown;
        for (const std::string& word : c.arguments) {
            shown += " " + word;
        }
        EXPECT_EQ(wantsInteractiveShell(static_cast<int>(words.size()), argv.data()), c.shell)
            << "qvts" << shown;
    }
}

} // namespace
