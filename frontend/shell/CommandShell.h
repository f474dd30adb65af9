#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frontend/shell/OutputFilter.h"

class CommandShell;

// The words typed after a command. `all` holds every remaining word of the
// line, filter words included; a callback reads only the first `count`
// (those before the first "|").
struct ShellWords {
    std::vector<std::string> all;
    int count = 0;

    // The word at `index`, or null when it was not typed.
    const char* at(int index) const
    {
        return index >= 0 && index < count ? all[static_cast<std::size_t>(index)].c_str() : nullptr;
    }
};

// Runs a command; -2 ends the shell, any other result is ignored.
using ShellCallback = int (*)(CommandShell& shell, const std::string& commandPath, const ShellWords& words);

// One word of the command tree.
struct ShellCommand {
    std::string word;
    ShellCallback callback = nullptr;   // null: a grouping word
    // How many leading characters a typed word must share with `word`.
    int uniqueLength = 1;
    std::string help;
    int privilege = 0;
    int mode = 0;                       // -1: every mode
    // The words after this command are secrets: history keeps them masked.
    bool secretArguments = false;
    ShellCommand* parent = nullptr;
    std::vector<std::unique_ptr<ShellCommand>> children;
};

// The engine of the interactive shell: the command tree, matching by unique
// prefix, "?" help, the built-ins, printing, filters and the loop.
class CommandShell {
public:
    static constexpr std::size_t HISTORY_SIZE = 256;
    static constexpr int MAX_WORDS = 127;

    // Installs the idle-alarm handler and registers the built-ins "help",
    // "quit" and "history".
    CommandShell();
    ~CommandShell();
    CommandShell(const CommandShell&) = delete;
    CommandShell& operator=(const CommandShell&) = delete;

    void setBanner(const char* text);
    void setHostname(const char* text);
    std::string prompt() const;

    // Appends `word` under `parent` (null: top level). Null when the word is
    // absent.
    ShellCommand* registerCommand(ShellCommand* parent, const char* word, ShellCallback callback, int privilege,
                                  int mode, const char* help, bool secretArguments = false);
    // The registered node at `path` (words separated by single spaces), or null.
    ShellCommand* findRegistered(const std::string& path);

    // The words from the top level down to the node, joined by spaces.
    static std::string commandPath(const ShellCommand* node);

    // -1 for a null line, -2 when the command asked the shell to end, else 0.
    int runCommandLine(const char* line);

    // At most MAX_WORDS words; quotes group, "|" stands alone.
    static std::vector<std::string> splitWords(const std::string& line);

    // The engine's own texts: each line goes out followed by "\r\n",
    // bypassing the filters. Nothing is written without an output stream.
    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The help listing of `list` and everything below it, paged.
    void showHelpTree(const std::vector<std::unique_ptr<ShellCommand>>& list);

    void addHistory(const std::string& line);
    // The lines as "history" lists them, oldest first.
    const std::vector<std::string>& history() const { return history_; }
    // The lines as Up and Down bring them back, one for each of history().
    const std::vector<std::string>& recallLines() const { return recallLines_; }
    // The line as history keeps it: the arguments of a command with secret
    // arguments masked.
    std::string historyText(const std::string& line) const;
    // The line as Up brings it back: a command with secret arguments without
    // them (its words and a space), so neither a mask nor a secret is ever
    // sent again; any other line as it stands.
    std::string recallText(const std::string& line) const;

    // The loop: reads keys until the shell ends. Answers 0.
    int run();

    // Where the engine writes; standard output while run() runs. Tests set
    // their own.
    void setOutput(FILE* out) { output_ = out; }
    FILE* output() const { return output_; }

    // The commands' own output (commandPrintf) while this shell is set up:
    // line by line through the filters of the command being run.
    void commandOutput(const char* text, std::size_t length);

    const std::vector<std::unique_ptr<ShellCommand>>& commands() const { return topLevel_; }

private:
    int findCommand(const std::vector<std::unique_ptr<ShellCommand>>& list, const ShellCommand* parent,
                    const std::vector<std::string>& words, int depth, const std::vector<int>& pipePositions);
    int runMatched(const ShellCommand& node, const std::vector<std::string>& words, int depth,
                   const std::vector<int>& pipePositions, int commandWords);
    void listHelpAt(const std::vector<std::unique_ptr<ShellCommand>>& list, const std::string& typed);
    void showHelpEntries(const std::vector<std::unique_ptr<ShellCommand>>& list);
    void writeHelpEntry(const ShellCommand& node);
    bool visible(const ShellCommand& node) const;
    // Where the words name a command with secret arguments: the position of
    // its last word; -1 for any other line.
    int secretCommandDepth(const std::vector<std::string>& words) const;
    void passCommandLine(const std::string& line, bool lineEnd);
    void endCommandOutput();
    void write(const std::string& text);

    static void computeUniqueLengths(std::vector<std::unique_ptr<ShellCommand>>& list);
    static int builtinHelp(CommandShell& shell, const std::string& path, const ShellWords& words);
    static int builtinQuit(CommandShell& shell, const std::string& path, const ShellWords& words);
    static int builtinHistory(CommandShell& shell, const std::string& path, const ShellWords& words);

    std::vector<std::unique_ptr<ShellCommand>> topLevel_;
    std::string banner_;
    std::string hostname_;
    std::vector<std::string> history_;
    std::vector<std::string> recallLines_;
    int privilege_ = 0;
    int mode_ = 0;
    std::vector<std::unique_ptr<OutputFilter>> filters_;
    std::string pendingOutput_;
    FILE* output_ = nullptr;
    int helpLineCount_ = 0;
    int helpDepth_ = 0;
};
