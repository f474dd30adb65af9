/*
 * Turns keystroke bytes into an edited line and a cursor, and echoes every change itself as
 * characters, spaces and backspaces. handle runs a small escape state machine that maps arrow keys
 * onto Ctrl codes. handleKey then sends each key to insert, backspace, erase or recall, which keep
 * line_ and cursor_ in step with what the screen shows. startLine must open each line: it resets
 * the history position and the escape state, and it restores a line kept back after a trailing
 * "?".
 */
#include "frontend/shell/LineEditor.h"

#include <cstddef>

namespace {

constexpr unsigned char CTRL_A = 1, CTRL_B = 2, CTRL_C = 3, CTRL_D = 4, CTRL_E = 5, CTRL_F = 6, BACKSPACE = 8,
                        TAB = 9, NEWLINE = 10, CTRL_K = 11, CTRL_L = 12, CARRIAGE_RETURN = 13, CTRL_N = 14,
                        CTRL_P = 16, CTRL_U = 21, CTRL_W = 23, CTRL_Z = 26, ESCAPE = 27, DEL = 127;

// recall only looks at slots 0 to 255, so entries past the 256th of a longer history are never
// reached.
constexpr int HISTORY_SLOTS = 256;

// Arrow keys arrive as ESC "[" and a letter; each works as its Ctrl key.
struct ArrowKey {
    char letter;
    unsigned char key;
};
// Up and Down walk the history, and Right and Left move the cursor, under the usual final letters
// A to D.
const ArrowKey arrowKeys[] = {{'A', CTRL_P}, {'B', CTRL_N}, {'C', CTRL_F}, {'D', CTRL_B}};

std::string repeated(char character, std::size_t count)
{
    return std::string(count, character);
}

} // namespace

void LineEditor::startLine()
{
    historyPosition_ = 0;
    escapeState_ = 0;
    if (haveSavedLine_) {
        line_ = savedLine_;
        haveSavedLine_ = false;
        savedLine_.clear();
    } else {
        line_.clear();
    }
    // The cursor goes to the end of a restored line, so typing continues after it.
    cursor_ = line_.size();
}

LineEditor::Key LineEditor::handle(unsigned char byte, const std::string& prompt)
{
    if (escapeState_ == 1) {
        // After ESC, any byte but "[" drops the sequence, and that byte is swallowed with it.
        escapeState_ = byte == '[' ? 2 : 0;
        return Key::Continue;
    }
    if (escapeState_ == 2) {
        escapeState_ = 0;
        // Only A to D count as a final letter; any other byte after ESC "[" is dropped.
        for (const ArrowKey& arrow : arrowKeys) {
            if (byte == static_cast<unsigned char>(arrow.letter)) {
                return handleKey(arrow.key, prompt);
            }
        }
        return Key::Continue;
    }
    return handleKey(byte, prompt);
}

LineEditor::Key LineEditor::handleKey(unsigned char key, const std::string& prompt)
{
    switch (key) {
    // NUL and Ctrl-Z are ignored.
    case 0:
    case CTRL_Z:
        return Key::Continue;
    case ESCAPE:
        escapeState_ = 1;
        return Key::Continue;
    case NEWLINE:
    case CARRIAGE_RETURN:
        // A carriage return ends the line too, so a CR LF script does not
        // hand its CR to a command.
        emit("\r\n");
        return Key::Finished;
    // Ctrl-C only rings the bell and leaves the line as it is.
    case CTRL_C:
        emit("\a");
        return Key::Continue;
    case BACKSPACE:
    case DEL:
        backspace();
        return Key::Continue;
    case CTRL_W:
        // Ctrl-W goes through backspace one character at a time, first over the spaces before the
        // cursor and then over the word before them, so any text after the cursor is redrawn at
        // each step.
        while (cursor_ > 0 && line_[cursor_ - 1] == ' ') {
            backspace();
        }
        while (cursor_ > 0 && line_[cursor_ - 1] != ' ') {
            backspace();
        }
        return Key::Continue;
    case CTRL_L:
        return Key::Redraw;
    case CTRL_U:
        erase();
        return Key::Continue;
    case CTRL_K:
        if (cursor_ < line_.size()) {
            const std::size_t removed = line_.size() - cursor_;
            line_.erase(cursor_);
            // Spaces blank the tail, and as many backspaces return the cursor to its place: for
            // "show ip" with the cursor at 4, three of each.
            emit(repeated(' ', removed) + repeated('\b', removed));
        }
        return Key::Continue;
    case CTRL_D:
        // Ctrl-D ends the session only on an empty line, by typing "quit" for the user; elsewhere
        // it is ignored.
        if (!line_.empty()) {
            return Key::Continue;
        }
        line_ = "quit";
        cursor_ = line_.size();
        emit("quit\r\n");
        return Key::Finished;
    case TAB:
        // There is no completion: Tab rings the bell at the end of the line and does nothing
        // elsewhere.
        if (cursor_ == line_.size()) {
            emit("\a");
        }
        return Key::Continue;
    case CTRL_P:
        recall(-1);
        return Key::Continue;
    case CTRL_N:
        recall(1);
        return Key::Continue;
    case CTRL_B:
        if (cursor_ > 0) {
            --cursor_;
            emit("\b");
        }
        return Key::Continue;
    case CTRL_F:
        if (cursor_ < line_.size()) {
            emit(std::string(1, line_[cursor_]));
            ++cursor_;
        }
        return Key::Continue;
    case CTRL_A:
        if (cursor_ > 0) {
            cursor_ = 0;
            // The carriage return and the prompt put the terminal cursor back just after the
            // prompt, which is why handle needs the prompt.
            emit("\r" + prompt);
        }
        return Key::Continue;
    case CTRL_E:
        if (cursor_ < line_.size()) {
            emit(line_.substr(cursor_));
            cursor_ = line_.size();
        }
        return Key::Continue;
    default:
        break;
    }
    // Any other byte is inserted as typed; the length check tells whether insert refused it at
    // MAX_LINE.
    const std::size_t lengthBefore = line_.size();
    insert(static_cast<char>(key));
    // A "?" typed at the end finishes the line with the "?" in it so the caller can list help. For
    // "show ?", "show " is kept and comes back at startLine.
    if (key == '?' && line_.size() != lengthBefore && cursor_ == line_.size()) {
        // The listing comes at once; the line without its "?" is offered
        // again at the next prompt.
        emit("\r\n");
        savedLine_ = line_.substr(0, line_.size() - 1);
        haveSavedLine_ = true;
        return Key::Finished;
    }
    return Key::Continue;
}

void LineEditor::insert(char character)
{
    if (cursor_ == line_.size()) {
        // At the end of the line, once it is MAX_LINE (4095) long, the key is refused with a bell.
        if (line_.size() >= MAX_LINE) {
            emit("\a");
            return;
        }
        line_.push_back(character);
        ++cursor_;
        emit(std::string(1, character));
        return;
    }
    // In the middle, a full line loses its last character, so it never grows past MAX_LINE.
    if (line_.size() >= MAX_LINE - 1) {
        line_.pop_back();
    }
    line_.insert(cursor_, 1, character);
    // The rest of the line is rewritten from the new character, then the cursor backs up over all
    // but that character. For "ac" with the cursor at 1, inserting 'b' writes "bc\b" and moves the
    // cursor to 2.
    const std::size_t after = line_.size() - cursor_ - 1;
    emit(line_.substr(cursor_) + repeated('\b', after));
    ++cursor_;
}

void LineEditor::backspace()
{
    if (cursor_ == 0) {
        emit("\a");
        return;
    }
    if (cursor_ == line_.size()) {
        line_.pop_back();
        --cursor_;
        emit("\b \b");
        return;
    }
    --cursor_;
    line_.erase(cursor_, 1);
    const std::string rest = line_.substr(cursor_);
    // One extra space blanks the stale last character. For "abc" with the cursor at 2, the result
    // is "ac" and the output is "\bc \b\b".
    emit("\b" + rest + " " + repeated('\b', rest.size() + 1));
}

void LineEditor::erase()
{
    std::string text;
    if (cursor_ < line_.size()) {
        // Spaces over the tail take the terminal cursor to the end of the line first. The whole
        // line is then backed over, blanked and backed over again; for "abc" with the cursor at 1
        // that is 2 spaces, then 3 of each.
        text += repeated(' ', line_.size() - cursor_);
    }
    text += repeated('\b', line_.size()) + repeated(' ', line_.size()) + repeated('\b', line_.size());
    emit(text);
    line_.clear();
    cursor_ = 0;
}

void LineEditor::recall(int step)
{
    // A slot counts only within the history's current size.
    auto used = [this](int slot) { return slot >= 0 && slot < static_cast<int>(history_.size()); };
    historyPosition_ += step;
    int taken = -1;
    if (step < 0) {
        if (historyPosition_ < 0) {
            // Going back past slot 0 (or from a fresh line) wraps to the newest entry.
            for (int slot = HISTORY_SLOTS - 1; slot >= 0 && taken < 0; --slot) {
                taken = used(slot) ? slot : -1;
            }
        } else if (used(historyPosition_)) {
            taken = historyPosition_;
        }
    } else {
        // Going forward past the newest entry wraps to the oldest.
        if (historyPosition_ > HISTORY_SLOTS - 1 || !used(historyPosition_)) {
            for (int slot = 0; slot < HISTORY_SLOTS && taken < 0; ++slot) {
                taken = used(slot) ? slot : -1;
            }
        } else {
            taken = historyPosition_;
        }
    }
    if (taken < 0) {
        return;
    }
    historyPosition_ = taken;
    erase();
    // A recalled entry is cut to MAX_LINE, like typed input.
    line_ = history_[static_cast<std::size_t>(taken)].substr(0, MAX_LINE);
    cursor_ = line_.size();
    emit(line_);
}
