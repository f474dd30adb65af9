// The line editor key by key: the line it builds and what it writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/shell/LineEditor.h"

namespace {

// Output callback given to the editor: it appends each piece of text the editor writes to the
// std::string passed as context, so a test can compare everything echoed as one string.
void collect(const std::string& text, void* context)
{
    *static_cast<std::string*>(context) += text;
}

// Outcome of one typing session: the editor's final line and cursor, all text it wrote, and
// whether the last key handled returned Finished.
struct Typed {
    std::string line;
    std::size_t cursor;
    std::string screen;
    bool finished;
};

// Builds an editor over `history`, starts a line and feeds each byte of `keys` with the prompt
// "QVTS> ". `finished` is overwritten on every key, so it reports only the last one.
Typed type(const std::string& keys, const std::vector<std::string>& history = {})
{
    std::string screen;
    LineEditor editor(collect, &screen, history);
    editor.startLine();
    bool finished = false;
    for (char key : keys) {
        // The cast to unsigned char stops bytes above 0x7f from reaching handle as negative
        // values.
        finished = editor.handle(static_cast<unsigned char>(key), "QVTS> ") == LineEditor::Key::Finished;
    }
    return {editor.line(), editor.cursor(), screen, finished};
}

TEST(LineEditor, EditsTheLineAndEchoesEachChange)
{
    const std::string left = "\x1b[D";
    const std::string right = "\x1b[C";
    // Each case gives the keys, then the expected line, cursor, echoed text and finished flag. For
    // "insert inside", the left arrow writes "\b". Typing b then rewrites "bc" and backs up one
    // over the tail, giving "ac\bbc\b" with the cursor at 2.
    const struct {
        const char* name;
        std::string keys;
        std::string line;
        std::size_t cursor;
        std::string screen;
        bool finished;
    } cases[] = {
        {"plain", "ab", "ab", 2, "ab", false},
        {"newline finishes", "ab\n", "ab", 2, "ab\r\n", true},
        {"carriage return finishes", "ab\r", "ab", 2, "ab\r\n", true},
        {"insert inside", "ac" + left + "b", "abc", 2, "ac\bbc\b", false},
        {"backspace at end", "ab\x7f", "a", 1, "ab\b \b", false},
        {"backspace inside", "abc" + left + "\b", "ac", 1, "abc\b\bc \b\b", false},
        {"backspace at start rings", "\b", "", 0, "\a", false},
        {"ctrl-w", "ab cd  \x17", "ab ", 3, "ab cd  \b \b\b \b\b \b\b \b", false},
        {"ctrl-a then ctrl-k", "abc\x01\x0b", "", 0, "abc\rQVTS>    \b\b\b", false},
        {"ctrl-e", "abc\x01\x05", "abc", 3, "abc\rQVTS> abc", false},
        {"ctrl-b ctrl-f", "ab\x02\x02\x06", "ab", 1, "ab\b\ba", false},
        {"right at end does nothing", "ab" + right, "ab", 2, "ab", false},
        {"ctrl-u", "abc" + left + "\x15", "", 0, "abc\b \b\b\b   \b\b\b", false},
        {"tab at end rings", "a\t", "a", 1, "a\a", false},
        {"tab inside is ignored", "a" + left + "\t", "a", 0, "a\b", false},
        {"ctrl-c rings", "a\x03", "a", 1, "a\a", false},
        {"ctrl-z and zero ignored", std::string("a\x1a") + '\0', "a", 1, "a", false},
        {"ctrl-d on a line is ignored", "a\x04", "a", 1, "a", false},
        {"ctrl-d on an empty line quits", "\x04", "quit", 4, "quit\r\n", true},
        {"question mark at the end finishes", "show ?", "show ?", 6, "show ?\r\n", true},
        {"question mark inside is a character", "ab" + left + "?", "a?b", 2, "ab\b?b\b", false},
        {"unknown escape dropped", "\x1bxa\x1b[Zb", "ab", 2, "ab", false},
    };
    // The case name is streamed with each expectation so a failure shows which row broke.
    for (const auto& c : cases) {
        const Typed typed = type(c.keys);
        EXPECT_EQ(typed.line, c.line) << c.name;
        EXPECT_EQ(typed.cursor, c.cursor) << c.name;
        EXPECT_EQ(typed.screen, c.screen) << c.name;
        EXPECT_EQ(typed.finished, c.finished) << c.name;
    }
}

// A line finished by a trailing "?" is offered again by the next startLine without the "?", here
// "show " with the cursor at 5. A line finished by newline leaves the following line empty.
TEST(LineEditor, OffersTheLineAgainAfterAQuestionMark)
{
    std::string screen;
    const std::vector<std::string> history;
    LineEditor editor(collect, &screen, history);
    editor.startLine();
    for (char key : std::string("show ?")) {
        editor.handle(static_cast<unsigned char>(key), "QVTS> ");
    }
    editor.startLine();
    EXPECT_EQ(editor.line(), "show ");
    EXPECT_EQ(editor.cursor(), 5u);
    editor.handle('\n', "QVTS> ");
    editor.startLine();
    EXPECT_EQ(editor.line(), "");
}

TEST(LineEditor, FullLineRefusesMoreWithTheBell)
{
    // MAX_LINE characters are accepted. Each of the two extra keys is refused and writes only a
    // bell, so the echo ends in two "\a".
    const Typed typed = type(std::string(LineEditor::MAX_LINE, 'x') + "yz");
    EXPECT_EQ(typed.line.size(), LineEditor::MAX_LINE);
    EXPECT_EQ(typed.screen.substr(typed.screen.size() - 2), "\a\a");
    // Inserting inside a nearly full line drops its last character.
    const Typed inside = type(std::string(LineEditor::MAX_LINE - 1, 'x') + "\x1b[D\x1b[Dy");
    EXPECT_EQ(inside.line.size(), LineEditor::MAX_LINE - 1);
    EXPECT_EQ(inside.line.substr(inside.line.size() - 2), "yx");
}

TEST(LineEditor, UpAndDownWalkTheHistory)
{
    // Up starts from the newest entry and wraps from the oldest back to the newest. Down from a
    // fresh line gives "two", then "three", then wraps to "one". Ctrl-P (0x10) acts as up and
    // Ctrl-N (0x0e) as down, and text typed before a recall is replaced.
    const std::vector<std::string> history = {"one", "two", "three"};
    const std::string up = "\x1b[A";
    const std::string down = "\x1b[B";
    const struct {
        std::string keys;
        std::string line;
    } cases[] = {
        {up, "three"},
        {up + up, "two"},
        {up + up + up, "one"},
        {up + up + up + up, "three"},
        {down, "two"},
        {down + down, "three"},
        {down + down + down, "one"},
        {"\x10", "three"},
        {"\x0e", "two"},
        {"xy" + up, "three"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(type(c.keys, history).line, c.line);
    }
    // Recall erases what was typed, then writes the line.
    EXPECT_EQ(type("xy" + up, history).screen, "xy\b\b  \b\bthree");
    // With no history, up leaves the line empty and writes nothing.
    const Typed empty = type(up);
    EXPECT_EQ(empty.line, "");
    EXPECT_EQ(empty.screen, "");
}

} // namespace
