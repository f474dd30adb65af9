#pragma once

#include <string>
#include <vector>

// The editor of one shell line: takes the keys one byte at a time, keeps the
// line and the cursor, and writes what changes to the screen (the terminal
// does not echo). Up/Down and Ctrl-P/Ctrl-N recall lines of the history.
class LineEditor {
public:
    static constexpr std::size_t MAX_LINE = 4095;

    enum class Key { Continue, Finished, Redraw };

    // `write` takes the screen output; `history` is the shell's, oldest first.
    LineEditor(void (*write)(const std::string& text, void* context), void* context,
               const std::vector<std::string>& history)
        : write_(write), context_(context), history_(history) {}

    // Starts a new line: the saved line (after a "?") or an empty one.
    void startLine();
    // Handles one byte. Finished: the line is done (newline, carriage
    // return, "?" at the end, Ctrl-D on an empty line). Redraw: the caller
    // writes the prompt and the line again.
    Key handle(unsigned char byte, const std::string& prompt);

    const std::string& line() const { return line_; }
    std::size_t cursor() const { return cursor_; }

private:
    Key handleKey(unsigned char key, const std::string& prompt);
    void insert(char character);
    void backspace();
    void erase();
    void recall(int step);
    void emit(const std::string& text) { write_(text, context_); }

    void (*write_)(const std::string& text, void* context);
    void* context_;
    const std::vector<std::string>& history_;
    std::string line_;
    std::size_t cursor_ = 0;
    std::string savedLine_;
    bool haveSavedLine_ = false;
    int historyPosition_ = 0;
    int escapeState_ = 0;   // 0 none, 1 after ESC, 2 after ESC "["
};
