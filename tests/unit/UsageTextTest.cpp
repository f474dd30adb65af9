/*
 * Checks the printed usage text in three ways: against a reference file, by the pauses that each
 * read one input character, and by every listed switch being accepted by the option parser.
 * usageWithInput feeds printUsage an in-memory or empty input, collects the output in a memory
 * stream, and can return what the pauses left unread.
 */
#include "frontend/UsageText.h"
#include "frontend/OptionParser.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace {

std::string usageWithInput(const std::string& input, std::string* unread = nullptr)
{
    std::string inputCopy = input;
    // An empty input opens /dev/null instead, so every pause meets end of input at once.
    FILE* in = inputCopy.empty() ? fopen("/dev/null", "r")
                                 : fmemopen(inputCopy.data(), inputCopy.size(), "r");
    char* buffer = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&buffer, &size);
    printUsage(out, in);
    fclose(out);
    if (unread != nullptr) {
        unread->clear();
        int c;
        while ((c = fgetc(in)) != EOF) {
            unread->push_back(static_cast<char>(c));
        }
    }
    fclose(in);
    std::string text(buffer, size);
    free(buffer);
    return text;
}

std::string fixture(const char* name)
{
    // A missing or unreadable file gives an empty string, which the first test's ASSERT stops on.
    std::ifstream file(std::string(QVTS_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

TEST(UsageText, MatchesTheReferenceTextAtEndOfInput)
{
    std::string expected = fixture("usage.txt");
    ASSERT_FALSE(expected.empty());
    std::string text = usageWithInput("");
    EXPECT_EQ(text, expected);
    // It ends on two blanks, without a line break.
    EXPECT_EQ(text.substr(text.size() - 18), "\n  version: 1.9\n  ");
}

TEST(UsageText, EachPauseTakesExactlyOneCharacter)
{
    std::string unread;
    usageWithInput("ab\ncdef", &unread);
    // "ab\nc" is gone, four characters, so the text pauses four times and no pause reads a whole
    // line.
    EXPECT_EQ(unread, "def");

    // A short line: its break serves the second pause, later ones meet the end.
    usageWithInput("x\n", &unread);
    // "x\n" serves only the first two pauses; the other two read end of input and leave nothing
    // behind.
    EXPECT_EQ(unread, "");
}

TEST(UsageText, ListsEverySwitchTheParserKnows)
{
    std::string text = usageWithInput("");
    std::regex line("^ *(-[a-z]+): ");
    int listed = 0;
    std::istringstream lines(text);
    for (std::string row; std::getline(lines, row);) {
        std::smatch match;
        if (!std::regex_search(row, match, line)) {
            continue;
        }
        ++listed;
        // Each listed switch has its colon at column 19, so the descriptions line up.
        EXPECT_EQ(row.find(": "), 19u) << row;
        // The parser takes the name as a switch (a missing value is another
        // message), never as an unknown option.
        std::string name = match[1];
        std::vector<char> word(name.begin(), name.end());
        word.push_back('\0');
        char program[] = "qvts";
        char* argv[] = {program, word.data(), nullptr};
        char* buffer = nullptr;
        size_t size = 0;
        FILE* messages = open_memstream(&buffer, &size);
        CommandLineOptions options;
        // Complaints go to the memory stream, where the test searches them for the unknown-option
        // message.
        parseOptions(2, argv, options, messages);
        fclose(messages);
        EXPECT_EQ(std::string(buffer, size).find("unknown option"), std::string::npos) << name;
        free(buffer);
    }
    // This count must change whenever a switch is added to or removed from the text.
    EXPECT_EQ(listed, 61);
}

} // namespace
