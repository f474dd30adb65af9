/*
 * Keeps a tree of command words, each matched by a prefix that no sibling shares, and runs a typed
 * line by splitting it into words, walking the tree in findCommand and handing the remaining words
 * to the matched node's callback through runMatched. Words after each "|" become output filters
 * that live in filters_ for one command only. A command's output arrives through the module-wide
 * sink toShell into commandOutput, which holds partial lines in pendingOutput_ and passes whole
 * ones through every filter, while the engine's own texts go through print and bypass the filters.
 * run() is the interactive loop: it re-arms the idle alarm before each key, feeds keys to the line
 * editor, keeps history with secret arguments masked, and stops on end of input, the alarm, "quit"
 * or a callback answering -2. Command output reaches only the shell most recently constructed,
 * through outputShell.
 */
#include "frontend/shell/CommandShell.h"

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <strings.h>

#include "frontend/CommandConsole.h"
#include "frontend/shell/IdleAlarm.h"
#include "frontend/shell/LineEditor.h"
#include "frontend/shell/ShellInput.h"
#include "frontend/shell/ShellTerminal.h"

namespace {

constexpr char promptCharacter[] = "> ";
// Printed text beyond this is cut: no command prints so much at once.
constexpr std::size_t MAX_PRINT = 1 << 20;
// The format buffer starts at this size and grows by it on each retry, so reaching MAX_PRINT
// (1048576 = 256 * 4096) takes at most 255 growths.
constexpr std::size_t PRINT_GROWTH = 4096;

// The help listing: where the help text starts and where lines wrap.
constexpr std::size_t HELP_COLUMN = 27;
// A help line stops taking words once one more would pass this width.
constexpr std::size_t SCREEN_WIDTH = 80;
// Lines of listing between "-- More --" pauses; a long help counts twice.
constexpr int HELP_LINES_PER_PAGE = 18;
// Help texts longer than this many characters count as two lines toward HELP_LINES_PER_PAGE.
constexpr std::size_t LONG_HELP = 40;
// The alias of "login" stands in the "?" listing but not in "help".
constexpr char unlistedAlias[] = "li";

// The notes the help texts refer to ("*See Note 1 below."); "help" shows
// those that a registered command refers to.
struct HelpNote {
    const char* reference;
    const char* text;
};
// Printed in table order, each at most once, and only when some command's help contains its
// reference.
const HelpNote helpNotes[] = {
    {"Note 1", "Note 1: Only available on K40ZB, K40D, K60F and K60D receivers."},
    {"Note 2", "Note 2: Only available on K40D and K60D receivers."},
    {"Note 3", "Note 3: Only available on K60T and K60W receivers."},
    {"Note 4", "Note 4: Only available on K80 receivers."},
    {"Note 5", "Note 5: Only available on K60G receivers."},
};

// Set by the constructor and cleared only by the destructor of that same shell; while null,
// toShell drops the text.
CommandShell* outputShell = nullptr;

void toShell(const char* text, std::size_t length)
{
    if (outputShell != nullptr) {
        outputShell->commandOutput(text, length);
    }
}

bool equalsIgnoringCase(const std::string& text, const char* word)
{
    return strcasecmp(text.c_str(), word) == 0;
}

// The one matching rule: the typed word covers the node's unique length and
// begins its word, letter case aside.
bool agrees(const std::string& typed, const ShellCommand& node)
{
    // The first test compares uniqueLength characters, so a typed word shorter than that fails on
    // its terminator; the other two reject longer or diverging words. With "help" and "history" as
    // siblings (uniqueLength 2 each), "hi" reaches history, "h" reaches neither and "histx" fails.
    return strncasecmp(typed.c_str(), node.word.c_str(), static_cast<std::size_t>(node.uniqueLength)) == 0 &&
           typed.size() <= node.word.size() && strncasecmp(typed.c_str(), node.word.c_str(), typed.size()) == 0;
}

// Depth-first over the whole tree whatever the visibility; the help of grouping nodes (null
// callback) is not searched, but their children are.
bool anyHelpRefersTo(const std::vector<std::unique_ptr<ShellCommand>>& list, const char* reference)
{
    for (const auto& node : list) {
        if (node->callback != nullptr && node->help.find(reference) != std::string::npos) {
            return true;
        }
        if (anyHelpRefersTo(node->children, reference)) {
            return true;
        }
    }
    return false;
}

// The line editor's output hook; the context is the FILE* that run() passes along with it.
void writeToScreen(const std::string& text, void* context)
{
    FILE* out = static_cast<FILE*>(context);
    fwrite(text.data(), 1, text.size(), out);
}

} // namespace

CommandShell::CommandShell()
{
    // The handler is in place before run() can arm the alarm.
    IdleAlarm::install();
    // Mode -1 and privilege 0 keep the built-ins visible in every mode.
    registerCommand(nullptr, "help", builtinHelp, 0, -1, "Show available commands");
    registerCommand(nullptr, "quit", builtinQuit, 0, -1, "Disconnect");
    registerCommand(nullptr, "history", builtinHistory, 0, -1, "Show a list of previously run commands");
    outputShell = this;
    // From here, command output goes to this shell's commandOutput instead of wherever the console
    // sent it before.
    setCommandOutputSink(toShell);
}

CommandShell::~CommandShell()
{
    // Another shell built later has taken the sink over; its sink is left in place.
    if (outputShell == this) {
        outputShell = nullptr;
        setCommandOutputSink(nullptr);
    }
}

void CommandShell::setBanner(const char* text)
{
    // Null becomes empty, and run() prints no banner for an empty one.
    banner_ = text != nullptr ? text : "";
}

void CommandShell::setHostname(const char* text)
{
    hostname_ = text != nullptr ? text : "";
}

std::string CommandShell::prompt() const
{
    // A hostname "abc" gives the prompt "abc> ".
    return hostname_ + promptCharacter;
}

ShellCommand* CommandShell::registerCommand(ShellCommand* parent, const char* word, ShellCallback callback,
                                            int privilege, int mode, const char* help, bool secretArguments)
{
    // Nothing is registered for a null word.
    if (word == nullptr) {
        return nullptr;
    }
    std::unique_ptr<ShellCommand> node(new ShellCommand);
    node->word = word;
    node->callback = callback;
    node->help = help != nullptr ? help : "";
    node->privilege = privilege;
    node->mode = mode;
    node->secretArguments = secretArguments;
    node->parent = parent;
    std::vector<std::unique_ptr<ShellCommand>>& list = parent != nullptr ? parent->children : topLevel_;
    // A word already present is appended again, not merged; matching then takes the first of the
    // two.
    list.push_back(std::move(node));
    // The whole sibling list is recomputed because a new word can lengthen the others: adding
    // "history" beside "help" raises help from 1 to 2.
    computeUniqueLengths(list);
    // The pointer outlives later registrations: the vector holds unique_ptrs, so reallocation
    // moves pointers, never the nodes.
    return list.back().get();
}

// Unlike typed lines, this match is exact and case-sensitive on whole words and ignores
// visibility.
ShellCommand* CommandShell::findRegistered(const std::string& path)
{
    std::vector<std::unique_ptr<ShellCommand>>* list = &topLevel_;
    ShellCommand* found = nullptr;
    std::size_t start = 0;
    // "<=" lets the word after the last space be looked up; a trailing or doubled space yields an
    // empty word, which no node normally carries, so the answer is null.
    while (start <= path.size()) {
        std::size_t end = path.find(' ', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string word = path.substr(start, end - start);
        found = nullptr;
        for (auto& node : *list) {
            if (node->word == word) {
                found = node.get();
                break;
            }
        }
        if (found == nullptr) {
            return nullptr;
        }
        list = &found->children;
        start = end + 1;
    }
    return found;
}

// The shortest prefix no sibling shares, the end of a word counting as a
// character: a word that begins another needs one more than its length, so
// only the word itself reaches it.
void CommandShell::computeUniqueLengths(std::vector<std::unique_ptr<ShellCommand>>& list)
{
    for (auto& node : list) {
        // A word with no siblings keeps 1.
        std::size_t needed = 1;
        for (const auto& other : list) {
            if (other.get() == node.get()) {
                continue;
            }
            const std::string& a = node->word;
            const std::string& b = other->word;
            std::size_t common = 0;
            while (common < a.size() && common < b.size() && a[common] == b[common]) {
                ++common;
            }
            // "log" beside "login": common 3, so log needs 4, one more than its length, and login
            // needs 4 ("logi").
            needed = std::max(needed, common + 1);
        }
        node->uniqueLength = static_cast<int>(needed);
    }
}

std::string CommandShell::commandPath(const ShellCommand* node)
{
    std::string path;
    for (; node != nullptr; node = node->parent) {
        // Built upward from the node, so "ip" under "show" gives "show ip".
        path = path.empty() ? node->word : node->word + " " + path;
    }
    return path;
}

std::vector<std::string> CommandShell::splitWords(const std::string& line)
{
    std::vector<std::string> words;
    std::size_t i = 0;
    const std::size_t n = line.size();
    // The cast keeps isspace defined for bytes above 127 on platforms where char is signed.
    auto blank = [](char c) { return isspace(static_cast<unsigned char>(c)) != 0; };
    // Words beyond MAX_WORDS are dropped without a message.
    while (i < n && static_cast<int>(words.size()) < MAX_WORDS) {
        if (blank(line[i])) {
            ++i;
            continue;
        }
        // An unquoted "|" ends the word before it even without a space: "a|b" gives "a", "|", "b".
        if (line[i] == '|') {
            words.emplace_back("|");
            ++i;
            continue;
        }
        std::string word;
        // An unquoted beginning is kept when a quote follows it
        // (ab'cd -> abcd), as the operator's own shell would.
        while (i < n && !blank(line[i]) && line[i] != '|' && line[i] != '"' && line[i] != '\'') {
            word += line[i++];
        }
        // Only one quoted part joins a word: a"b"c gives "ab" and then "c"; an unclosed quote
        // takes the rest of the line, and "" gives an empty word.
        if (i < n && (line[i] == '"' || line[i] == '\'')) {
            const char quote = line[i++];
            while (i < n && line[i] != quote) {
                word += line[i++];
            }
            if (i < n) {
                ++i;   // the closing quote
            }
        }
        words.push_back(word);
    }
    return words;
}

bool CommandShell::visible(const ShellCommand& node) const
{
    return node.privilege <= privilege_ && (node.mode == mode_ || node.mode == -1);
}

int CommandShell::runCommandLine(const char* line)
{
    if (line == nullptr) {
        return -1;
    }
    const std::vector<std::string> words = splitWords(line);
    if (words.empty()) {
        return 0;
    }
    std::vector<int> pipePositions;
    // A "|" first on the line is taken as a command word.
    for (std::size_t i = 1; i < words.size(); ++i) {
        // Positions are word indices, so the command's own words are those before the first of
        // them.
        if (!words[i].empty() && words[i][0] == '|') {
            pipePositions.push_back(static_cast<int>(i));
        }
    }
    const int result = findCommand(topLevel_, nullptr, words, 0, pipePositions);
    // Every callback result other than -2, and every error, answers 0 here.
    return result == -2 ? -2 : 0;
}

int CommandShell::findCommand(const std::vector<std::unique_ptr<ShellCommand>>& list, const ShellCommand* parent,
                              const std::vector<std::string>& words, int depth,
                              const std::vector<int>& pipePositions)
{
    // Only words before the first "|" can name the command or its arguments.
    const int commandWords = pipePositions.empty() ? static_cast<int>(words.size()) : pipePositions.front();
    if (depth >= static_cast<int>(words.size())) {
        return -1;
    }
    const std::string& typed = words[static_cast<std::size_t>(depth)];
    // Only a word that begins with "?" qualifies; a lone "?" ends with one too.
    if (!typed.empty() && typed.front() == '?' && typed.back() == '?') {
        print("\nCommands available:");
        showHelpTree(topLevel_);
        // The trailing "?" is cut and the rest is a prefix filter, so "show ?" lists every entry
        // under "show" after the whole tree.
        listHelpAt(list, typed.substr(0, typed.size() - 1));
        return 0;
    }
    // Siblings are tried in registration order and the first visible node that agrees wins.
    for (const auto& node : list) {
        if (!visible(*node)) {
            continue;
        }
        if (!agrees(typed, *node)) {
            continue;
        }
        if (!node->children.empty()) {
            // A word with children needs another word before any "|": "show" alone or "show | x"
            // gives "Incomplete command".
            if (depth >= commandWords - 1) {
                print("Incomplete command");
                return -1;
            }
            return findCommand(node->children, node.get(), words, depth + 1, pipePositions);
        }
        if (node->callback != nullptr) {
            return runMatched(*node, words, depth, pipePositions, commandWords);
        }
        // Later siblings are not tried, so the invalid-word message follows.
        break;   // a grouping word with nothing under it yet
    }
    // "command" at the top level, "argument" below it.
    print("Invalid %s \"%s\"", parent != nullptr ? "argument" : "command", typed.c_str());
    return -1;
}

int CommandShell::runMatched(const ShellCommand& node, const std::vector<std::string>& words, int depth,
                             const std::vector<int>& pipePositions, int commandWords)
{
    int result = 0;
    bool runCommand = true;
    for (std::size_t p = 0; p < pipePositions.size() && runCommand; ++p) {
        const auto first = words.begin() + pipePositions[p] + 1;
        const auto last = p + 1 < pipePositions.size() ? words.begin() + pipePositions[p + 1] : words.end();
        // Every filter is built before the callback runs; the first segment that builds none
        // prints its lines and the command is skipped, answering 0 for a help request and -1
        // otherwise.
        OutputFilter::Parse parse = OutputFilter::parseSegment(std::vector<std::string>(first, last));
        if (parse.outcome == OutputFilter::Parse::Outcome::Built) {
            filters_.push_back(std::move(parse.filter));
            continue;
        }
        for (const std::string& line : parse.lines) {
            print("%s", line.c_str());
        }
        runCommand = false;
        result = parse.outcome == OutputFilter::Parse::Outcome::Help ? 0 : -1;
    }
    if (runCommand) {
        ShellWords arguments;
        arguments.all.assign(words.begin() + depth + 1, words.end());
        // For "cmd a b | grep x" at depth 0, commandWords is 3, so all holds a, b, |, grep, x and
        // count is 2.
        arguments.count = commandWords - depth - 1;
        // The callback gets the full registered path, not the abbreviation typed.
        result = node.callback(*this, commandPath(&node), arguments);
    }
    // Runs even when the command was skipped, so filters built so far are finished and removed.
    endCommandOutput();
    return result;
}

void CommandShell::listHelpAt(const std::vector<std::unique_ptr<ShellCommand>>& list, const std::string& typed)
{
    for (const auto& node : list) {
        // Empty grouping words and invisible nodes are not listed; only this one level is, by
        // case-insensitive prefix.
        if ((node->callback == nullptr && node->children.empty()) || !visible(*node)) {
            continue;
        }
        if (strncasecmp(node->word.c_str(), typed.c_str(), typed.size()) != 0) {
            continue;
        }
        print("  %-20s %s", node->word.c_str(), node->help.c_str());
    }
}

void CommandShell::print(const char* format, ...)
{
    // Kept between calls: the listing prints many short lines.
    static std::vector<char> buffer(PRINT_GROWTH);
    // Returns before formatting, although write() could fall back to standard output.
    if (output_ == nullptr) {
        return;
    }
    int length = 0;
    for (;;) {
        va_list arguments;
        // The arguments are restarted on each pass because vsnprintf consumes them.
        va_start(arguments, format);
        length = vsnprintf(buffer.data(), buffer.size(), format, arguments);
        va_end(arguments);
        if (length < 0) {
            return;
        }
        // vsnprintf answers the full length needed; less than the size means the text and its
        // terminator fit.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            break;
        }
        if (buffer.size() >= MAX_PRINT) {
            // Cut to 1048575 characters, all the capped buffer holds besides the terminator.
            length = static_cast<int>(buffer.size()) - 1;
            break;
        }
        buffer.resize(buffer.size() + PRINT_GROWTH);
    }
    const std::string text(buffer.data(), static_cast<std::size_t>(length));
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        // Each "\n"-separated piece gets "\r\n", so "\nCommands" prints an empty line first and a
        // trailing "\n" prints one last.
        write(text.substr(start, end == std::string::npos ? std::string::npos : end - start) + "\r\n");
        if (end == std::string::npos) {
            break;
        }
        start = end + 1;
    }
}

void CommandShell::write(const std::string& text)
{
    FILE* out = output_ != nullptr ? output_ : stdout;
    fwrite(text.data(), 1, text.size(), out);
    // Flushed at once so text is on the screen before the next wait for a key.
    fflush(out);
}

void CommandShell::showHelpTree(const std::vector<std::unique_ptr<ShellCommand>>& list)
{
    // The count restarts only for an outermost listing; a listing started within another keeps
    // counting its lines.
    if (helpDepth_ == 0) {
        helpLineCount_ = 0;
    }
    ++helpDepth_;
    showHelpEntries(list);
    --helpDepth_;
}

void CommandShell::showHelpEntries(const std::vector<std::unique_ptr<ShellCommand>>& list)
{
    for (const auto& node : list) {
        const std::string path = commandPath(node.get());
        // Grouping nodes print nothing, but their children are walked even when the node itself is
        // not visible; comparing the full path spares only a top-level "li".
        if (node->callback != nullptr && visible(*node) && path != unlistedAlias) {
            writeHelpEntry(*node);
            helpLineCount_ += node->help.size() > LONG_HELP ? 2 : 1;
            // Counted after the entry is written: 17 short entries and one long one make 19 and
            // pause after that long one.
            if (helpLineCount_ > HELP_LINES_PER_PAGE) {
                print("-- More --");
                // Any key goes on; it is not shown.
                (void)ShellInput::readByte();
                helpLineCount_ = 0;
            }
        }
        showHelpEntries(node->children);
    }
}

void CommandShell::writeHelpEntry(const ShellCommand& node)
{
    // An entry with no help text is left out entirely, path included.
    if (node.help.empty()) {
        return;
    }
    std::string line = "  " + commandPath(&node);
    if (line.size() < HELP_COLUMN) {
        // "  show ip" (9 characters) is padded to 27, and each word is added after a space, so
        // help starts in column 28.
        line.resize(HELP_COLUMN, ' ');
    }
    const std::string continuation(HELP_COLUMN, ' ');
    std::size_t start = 0;
    const std::string& help = node.help;
    while (start < help.size()) {
        if (help[start] == ' ') {
            ++start;
            continue;
        }
        std::size_t end = help.find(' ', start);
        if (end == std::string::npos) {
            end = help.size();
        }
        const std::string word = help.substr(start, end - start);
        // A word too long even for a fresh continuation line is still added to it, so the loop
        // cannot spin on that word.
        if (line.size() + 1 + word.size() > SCREEN_WIDTH && line != continuation) {
            print("%s", line.c_str());
            line = continuation;
            // start is unchanged: the same word is tried again on the new line.
            continue;
        }
        line += " " + word;
        start = end;
    }
    if (line.size() < HELP_COLUMN) {
        line.resize(HELP_COLUMN, ' ');
    }
    print("%s", line.c_str());
}

void CommandShell::addHistory(const std::string& line)
{
    // Both lists drop their oldest entry together and stay the same size, one recall line for each
    // history line.
    if (history_.size() >= HISTORY_SIZE) {
        history_.erase(history_.begin());
        recallLines_.erase(recallLines_.begin());
    }
    history_.push_back(line);
    recallLines_.push_back(recallText(line));
}

int CommandShell::secretCommandDepth(const std::vector<std::string>& words) const
{
    const std::vector<std::unique_ptr<ShellCommand>>* list = &topLevel_;
    for (std::size_t depth = 0; depth < words.size(); ++depth) {
        const ShellCommand* matched = nullptr;
        for (const auto& node : *list) {
            const std::string& typed = words[depth];
            // The same visibility and prefix rule as findCommand, so the line is judged as it
            // would run.
            if (visible(*node) && agrees(typed, *node)) {
                matched = node.get();
                break;
            }
        }
        if (matched == nullptr) {
            return -1;
        }
        // Checked before descending: every word after this node counts as an argument, even if the
        // node has children.
        if (matched->secretArguments) {
            return static_cast<int>(depth);
        }
        list = &matched->children;
    }
    return -1;
}

std::string CommandShell::historyText(const std::string& line) const
{
    const std::vector<std::string> words = splitWords(line);
    const int depth = secretCommandDepth(words);
    if (depth < 0) {
        return line;
    }
    // The command as typed, each argument before a "|" as stars.
    std::string masked;
    bool piped = false;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const bool argument = static_cast<int>(i) > depth;
        // Once a "|" appears among the arguments, it and every word after it stay unmasked.
        piped = piped || (argument && !words[i].empty() && words[i][0] == '|');
        // With depth 0, "cmd a b | grep x" becomes "cmd ******** ******** | grep x"; quotes and
        // spacing are lost because the words are rejoined with single spaces.
        masked += (i == 0 ? "" : " ") + (argument && !piped ? std::string("********") : words[i]);
    }
    return masked;
}

std::string CommandShell::recallText(const std::string& line) const
{
    const std::vector<std::string> words = splitWords(line);
    const int depth = secretCommandDepth(words);
    if (depth < 0) {
        return line;
    }
    // The stars stand for no password: run again, they would become one.
    // The command comes back alone, ready for a new argument.
    std::string command;
    // Only the command's own words come back, each followed by a space, ready for the arguments to
    // be typed again.
    for (int i = 0; i <= depth; ++i) {
        command += words[static_cast<std::size_t>(i)] + " ";
    }
    return command;
}

void CommandShell::commandOutput(const char* text, std::size_t length)
{
    // Without filters the text goes straight out, not split into lines.
    if (filters_.empty()) {
        write(std::string(text, length));
        return;
    }
    pendingOutput_.append(text, length);
    std::size_t end;
    // Each whole line goes on without its "\n"; a partial line waits in pendingOutput_ for more
    // text or for endCommandOutput.
    while ((end = pendingOutput_.find('\n')) != std::string::npos) {
        const std::string line = pendingOutput_.substr(0, end);
        pendingOutput_.erase(0, end + 1);
        passCommandLine(line, true);
    }
}

void CommandShell::passCommandLine(const std::string& line, bool lineEnd)
{
    // Filters apply in the order of their pipes, and a line must pass all of them; the line is
    // written with "\n" alone, unlike print.
    for (const auto& filter : filters_) {
        if (!filter->passes(line)) {
            return;
        }
    }
    write(lineEnd ? line + "\n" : line);
}

void CommandShell::endCommandOutput()
{
    if (!pendingOutput_.empty()) {
        const std::string last = pendingOutput_;
        pendingOutput_.clear();
        // A last line without "\n" still goes through the filters and is written without a line
        // end.
        passCommandLine(last, false);
    }
    FILE* out = output_ != nullptr ? output_ : stdout;
    for (const auto& filter : filters_) {
        filter->finish(out);
    }
    // Cleared so the next command starts unfiltered.
    filters_.clear();
}

int CommandShell::builtinHelp(CommandShell& shell, const std::string&, const ShellWords&)
{
    shell.print("\nCommands available:");
    shell.showHelpTree(shell.topLevel_);
    bool first = true;
    for (const HelpNote& note : helpNotes) {
        if (anyHelpRefersTo(shell.topLevel_, note.reference)) {
            // The blank line goes before the first note shown only.
            shell.print("%s%s", first ? "\n" : "", note.text);
            first = false;
        }
    }
    return 0;
}

int CommandShell::builtinQuit(CommandShell&, const std::string&, const ShellWords&)
{
    // runCommandLine passes -2 on, and run() ends the loop on it; an abbreviation such as "q"
    // arrives here, while the exact word "quit" is caught by run() first.
    return -2;
}

int CommandShell::builtinHistory(CommandShell& shell, const std::string&, const ShellWords&)
{
    shell.print("\nCommand history:");
    for (std::size_t slot = 0; slot < shell.history_.size(); ++slot) {
        // Numbered from 0, right-aligned in three columns.
        shell.print("%3d. %s", static_cast<int>(slot), shell.history_[slot].c_str());
    }
    return 0;
}

int CommandShell::run()
{
    history_.clear();
    recallLines_.clear();
    // Overrides any stream set through setOutput while the loop runs.
    output_ = stdout;
    // A flag left cleared by an earlier alarm would otherwise end this loop at once.
    IdleAlarm::setRunning(true);
    if (!banner_.empty()) {
        print("%s", banner_.c_str());
    }
    LineEditor editor(writeToScreen, output_, recallLines_);
    bool ended = false;
    while (!ended && IdleAlarm::running()) {
        editor.startLine();
        bool showPrompt = true;
        bool finished = false;
        bool inputEnded = false;
        while (!finished && IdleAlarm::running()) {
            // Re-armed before every key, so the time-out counts from the last key.
            IdleAlarm::arm();
            if (showPrompt) {
                // Drawn now: a continue from a stop before this needs no
                // second drawing.
                ShellTerminal::takeResume();
                // Moves the terminal cursor back from the end of the redrawn line: "abcd" with the
                // cursor at 1 needs 3 backspaces.
                const std::string back(editor.line().size() - editor.cursor(), '\b');
                write("\r\n" + prompt() + editor.line() + back);
                showPrompt = false;
            }
            const int byte = ShellInput::readKey();
            if (byte == ShellInput::RESUMED) {
                // Back from Ctrl-Z: whatever the operator did meanwhile is
                // on the screen, so the prompt and the line come again.
                showPrompt = true;
                continue;
            }
            // Any other negative value is end of input; the partial line is neither run nor kept.
            if (byte < 0) {
                inputEnded = true;
                break;
            }
            // A key after the idle time-out ends the shell; the line as
            // typed so far is neither run nor kept.
            if (!IdleAlarm::running()) {
                break;
            }
            const LineEditor::Key key = editor.handle(static_cast<unsigned char>(byte), prompt());
            fflush(output_);
            finished = key == LineEditor::Key::Finished;
            showPrompt = key == LineEditor::Key::Redraw;
        }
        if (inputEnded || !IdleAlarm::running()) {
            break;
        }
        const std::string line = editor.line();
        // The exact word in any case ends the loop without running or keeping it.
        if (equalsIgnoringCase(line, "quit")) {
            break;
        }
        if (line.empty()) {
            continue;
        }
        // Lines asking for help and "history" itself are not kept; the rest is stored masked, and
        // its recall line is derived from the masked text.
        if (line.back() != '?' && !equalsIgnoringCase(line, "history")) {
            addHistory(historyText(line));
        }
        ended = runCommandLine(line.c_str()) == -2;
    }
    // Cancelled so no alarm fires after the shell has returned.
    IdleAlarm::cancel();
    fflush(output_);
    history_.clear();
    recallLines_.clear();
    // From here print() writes nothing until output is set again.
    output_ = nullptr;
    return 0;
}
