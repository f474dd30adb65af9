// The shell's input buffer: answers read as a line, edited as a terminal in
// canonical mode would edit them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "frontend/shell/ShellInput.h"

namespace {

struct Answer {
    bool read;
    std::string line;
    std::string rest;   // what the next reads find
};

Answer answer(const std::string& typed, std::size_t maxCharacters)
{
    int keys[2];
    if (pipe(keys) != 0) {
        return {};
    }
    const bool written = write(keys[1], typed.data(), typed.size()) == static_cast<ssize_t>(typed.size());
    close(keys[1]);
    ShellInput::reset(keys[0]);
    Answer result;
    result.read = written && ShellInput::readLine(result.line, maxCharacters);
    for (int byte = ShellInput::readByte(); byte >= 0; byte = ShellInput::readByte()) {
        result.rest += static_cast<char>(byte);
    }
    ShellInput::reset();
    close(keys[0]);
    return result;
}

TEST(ShellInputLine, BackspaceDelAndCtrlUEditTheAnswer)
{
    const std::size_t whole = std::string::npos;
    const struct {
        const char* name;
        std::string typed;
        std::size_t maxCharacters;
        Answer expected;
    } cases[] = {
        {"plain", "secret1\nshow", whole, {true, "secret1", "show"}},
        {"backspace", "secret1x\b\n", whole, {true, "secret1", ""}},
        {"del", "secret1x\x7f\n", whole, {true, "secret1", ""}},
        {"rubbed out past the start", "ab\b\b\b\x7f" "c\n", whole, {true, "c", ""}},
        {"ctrl-u starts again", "wrong\x15secret1\n", whole, {true, "secret1", ""}},
        {"carriage return ends it", "1\r\nshow", whole, {true, "1", "show"}},
        // The list answer: characters beyond the fourth stay for the editor;
        // a character rubbed out does not count.
        {"list answer", "12345\n", 4, {true, "1234", "5\n"}},
        {"list answer mended", "13\b2\n", 4, {true, "12", ""}},
        {"only rubbed out, then the end", "a\b", whole, {true, "", ""}},
        {"nothing before the end", "", whole, {false, "", ""}},
    };
    for (const auto& c : cases) {
        const Answer got = answer(c.typed, c.maxCharacters);
        EXPECT_EQ(got.read, c.expected.read) << c.name;
        EXPECT_EQ(got.line, c.expected.line) << c.name;
        EXPECT_EQ(got.rest, c.expected.rest) << c.name;
    }
}

} // namespace
