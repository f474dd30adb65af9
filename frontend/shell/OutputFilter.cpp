/*
 * Turns each "|" segment of a command line into a filter and applies it to the command's output
 * one line at a time. parseSegment handles a trailing "?" and ambiguous abbreviations, then
 * dispatches on the filter word to buildMatch, buildRange or buildCount. Each of these returns a
 * Parse holding either an owned filter or a refusal message. Grep and egrep patterns go through
 * isPatternTooComplex before regcomp. passes keeps state across calls for begin, between and
 * count, so one filter serves one command's output, and finish reports the count.
 */
#include "frontend/shell/OutputFilter.h"

#include <cstring>

#include "frontend/shell/PatternSize.h"

namespace {

struct FilterHelpRow {
    const char* word;
    const char* help;
};

// These are the rows listed for "| ?", in this order.
const FilterHelpRow filterHelpRows[] = {
    {"begin", "Begin with lines that match"},
    {"between", "Between lines that match"},
    {"count", "Count of lines"},
    {"exclude", "Exclude lines that match"},
    {"include", "Include lines that match"},
    {"grep", "Include lines that match regex (options: -v, -i, -e)"},
    {"egrep", "Include lines that match extended regex"},
};

bool beginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, strlen(prefix), prefix) == 0;
}

// The filter word names `name` when it is its beginning, letter case counting.
bool names(const std::string& word, const char* name)
{
    // Any non-empty abbreviation counts, so "g" names grep and "inc" names include; a word longer
    // than the name does not.
    return !word.empty() && word.size() <= strlen(name) && strncmp(word.c_str(), name, word.size()) == 0;
}

std::string joined(std::vector<std::string>::const_iterator first, std::vector<std::string>::const_iterator last)
{
    // Words come back with one space between each, so a multi-word text is matched with single
    // spacing.
    std::string text;
    for (auto word = first; word != last; ++word) {
        if (word != first) {
            text += ' ';
        }
        text += *word;
    }
    return text;
}

// As long as the words typed make it: a refusal quotes the whole pattern.
std::string formatted(const char* format, const std::string& a, const std::string& b = "")
{
    // A null buffer makes snprintf return the length needed; the second call fills a buffer one
    // longer for the terminator. A negative length gives an empty string.
    const int length = snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    if (length < 0) {
        return std::string();
    }
    std::vector<char> line(static_cast<std::size_t>(length) + 1);
    snprintf(line.data(), line.size(), format, a.c_str(), b.c_str());
    return std::string(line.data(), static_cast<std::size_t>(length));
}

OutputFilter::Parse refused(const std::string& message)
{
    OutputFilter::Parse parse;
    parse.outcome = OutputFilter::Parse::Outcome::Refused;
    parse.lines.push_back(message);
    return parse;
}

// A grep option word: "-" and one or more of v, i, e, nothing else.
bool isGrepOption(const std::string& word)
{
    // "-vi" qualifies, but "-" and "-x" do not.
    return word.size() >= 2 && word[0] == '-' && word.find_first_not_of("vie", 1) == std::string::npos;
}

} // namespace

OutputFilter::~OutputFilter()
{
    // Only a successful regcomp sets compiled_, so regfree never sees an uncompiled expression.
    if (compiled_) {
        regfree(&expression_);
    }
}

OutputFilter::Parse OutputFilter::parseSegment(const std::vector<std::string>& segment)
{
    // An empty segment is a "|" with nothing after it.
    if (segment.empty()) {
        return refused("Missing filter");
    }
    const std::string& filterWord = segment.front();
    const std::string& last = segment.back();
    // When the last word ends in "?", help is shown. "count ?" offers only <cr>. "include ?"
    // offers only WORD. "include foo ?" offers WORD and <cr>.
    if (!last.empty() && last.back() == '?') {
        Parse parse;
        parse.outcome = Parse::Outcome::Help;
        if (segment.size() == 1) {
            for (const FilterHelpRow& row : filterHelpRows) {
                parse.lines.push_back(formatted("  %-20s %s", row.word, row.help));
            }
            return parse;
        }
        const bool count = beginsWith(filterWord, "c");
        if (!count) {
            parse.lines.push_back("  WORD");
        }
        if (segment.size() > 2 || count) {
            parse.lines.push_back("  <cr>");
        }
        return parse;
    }
    // "b" and "be" could be begin or between, and "e" could be egrep or exclude; from "bet", "eg"
    // or "ex" on the word decides.
    if (beginsWith(filterWord, "b") && filterWord.size() <= 2) {
        return refused(formatted("Ambiguous filter \"%s\" (begin, between)", filterWord));
    }
    if (filterWord == "e") {
        return refused(formatted("Ambiguous filter \"%s\" (egrep, exclude)", filterWord));
    }
    const std::vector<std::string> arguments(segment.begin() + 1, segment.end());
    if (names(filterWord, "include") || names(filterWord, "exclude") || names(filterWord, "grep") ||
        names(filterWord, "egrep")) {
        return buildMatch(filterWord, arguments);
    }
    if (names(filterWord, "begin") || names(filterWord, "between")) {
        return buildRange(filterWord, arguments);
    }
    if (names(filterWord, "count")) {
        return buildCount(arguments);
    }
    return refused(formatted("Invalid filter \"%s\"", filterWord));
}

OutputFilter::Parse OutputFilter::buildMatch(const std::string& filterWord, const std::vector<std::string>& arguments)
{
    if (arguments.empty()) {
        return refused("Match filter requires an argument");
    }
    Kind kind = Kind::Grep;
    // The kind comes from the first letters, and a word starting with "g" stays Grep.
    if (beginsWith(filterWord, "i")) {
        kind = Kind::Include;
    } else if (beginsWith(filterWord, "ex")) {
        kind = Kind::Exclude;
    } else if (beginsWith(filterWord, "eg")) {
        kind = Kind::Egrep;
    }
    std::unique_ptr<OutputFilter> filter(new OutputFilter(kind));
    if (kind == Kind::Include || kind == Kind::Exclude) {
        filter->inverted_ = kind == Kind::Exclude;
        // Include and exclude match a plain substring, not a pattern.
        filter->text_ = joined(arguments.begin(), arguments.end());
    } else {
        // REG_NOSUB is enough because passes only asks whether a line matches.
        int flags = REG_NOSUB | (kind == Kind::Egrep ? REG_EXTENDED : 0);
        auto word = arguments.begin();
        // Option words stand before the pattern; the last word is always
        // the pattern.
        while (word + 1 != arguments.end() && isGrepOption(*word)) {
            const bool endsOptions = word->find('e') != std::string::npos;
            // "v" in several option words still only inverts once.
            filter->inverted_ = filter->inverted_ || word->find('v') != std::string::npos;
            if (word->find('i') != std::string::npos) {
                flags |= REG_ICASE;
            }
            ++word;
            if (endsOptions) {
                break;
            }
        }
        const std::string pattern = joined(word, arguments.end());
        // regcomp would take gigabytes, or the time to fill them, on the
        // operator's behalf.
        if (isPatternTooComplex(pattern, kind == Kind::Egrep)) {
            return refused(formatted("Pattern \"%s\" is too complex", pattern));
        }
        // On failure the filter is destroyed with compiled_ false.
        if (regcomp(&filter->expression_, pattern.c_str(), flags) != 0) {
            return refused(formatted("Invalid pattern \"%s\"", pattern));
        }
        filter->compiled_ = true;
    }
    Parse parse;
    parse.outcome = Parse::Outcome::Built;
    parse.filter = std::move(filter);
    return parse;
}

OutputFilter::Parse OutputFilter::buildRange(const std::string& filterWord, const std::vector<std::string>& arguments)
{
    // "b" and "be" were refused in parseSegment, so any other b-word here is begin. In "between
    // interface !", the start text is "interface" and the end text is "!".
    const bool between = beginsWith(filterWord, "bet");
    std::unique_ptr<OutputFilter> filter(new OutputFilter(between ? Kind::Between : Kind::Begin));
    if (between) {
        if (arguments.size() < 2) {
            return refused("Between filter requires 2 arguments");
        }
        filter->text_ = arguments.front();
        filter->endText_ = joined(arguments.begin() + 1, arguments.end());
    } else {
        if (arguments.empty()) {
            return refused("Begin filter requires an argument");
        }
        filter->text_ = joined(arguments.begin(), arguments.end());
    }
    Parse parse;
    parse.outcome = Parse::Outcome::Built;
    parse.filter = std::move(filter);
    return parse;
}

OutputFilter::Parse OutputFilter::buildCount(const std::vector<std::string>& arguments)
{
    if (!arguments.empty()) {
        return refused("Count filter does not take arguments");
    }
    Parse parse;
    parse.outcome = Parse::Outcome::Built;
    parse.filter.reset(new OutputFilter(Kind::Count));
    return parse;
}

bool OutputFilter::passes(const std::string& line)
{
    switch (kind_) {
    case Kind::Include:
    case Kind::Exclude:
        // The flip by inverted_ turns include into exclude.
        return (line.find(text_) != std::string::npos) != inverted_;
    case Kind::Grep:
    case Kind::Egrep:
        // A non-zero result from regexec means no match, before inverted_ flips it.
        return (regexec(&expression_, line.c_str(), 0, nullptr, 0) == 0) != inverted_;
    case Kind::Begin:
        // From the first matching line on, that line and every later one pass.
        active_ = active_ || line.find(text_) != std::string::npos;
        return active_;
    case Kind::Between:
        if (!active_) {
            // The start line itself passes.
            active_ = line.find(text_) != std::string::npos;
            return active_;
        }
        // The end line is the last one let through; a later begin line
        // opens the range again.
        if (line.find(endText_) != std::string::npos) {
            active_ = false;
        }
        return true;
    case Kind::Count:
        // Count holds every line back and only counts it.
        ++count_;
        return false;
    }
    return false;
}

void OutputFilter::finish(FILE* out)
{
    if (kind_ == Kind::Count && out != nullptr) {
        // "\r\n" ends the line because the terminal is in raw mode; other kinds write nothing.
        fprintf(out, "%ld\r\n", count_);
        fflush(out);
    }
}
