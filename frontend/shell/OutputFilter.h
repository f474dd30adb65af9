#pragma once

#include <regex.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// One filter after "|" on a shell command line. The lines a command prints
// pass the filters of its line in order; a line a filter holds back goes no
// further.
class OutputFilter {
public:
    enum class Kind { Include, Exclude, Grep, Egrep, Begin, Between, Count };

    // What came of one segment ("|" up to the next "|" or the end).
    struct Parse {
        enum class Outcome { Built, Refused, Help };
        Outcome outcome = Outcome::Refused;
        std::unique_ptr<OutputFilter> filter;   // Built only
        // Refused: the message; Help: the lines to show. Without line ends.
        std::vector<std::string> lines;
    };

    // `segment` holds the words after the "|" (the filter word first; empty
    // when nothing followed the "|").
    static Parse parseSegment(const std::vector<std::string>& segment);

    ~OutputFilter();
    OutputFilter(const OutputFilter&) = delete;
    OutputFilter& operator=(const OutputFilter&) = delete;

    // True when the line (without its line end) goes on.
    bool passes(const std::string& line);

    // Called once when the command is done: the count filter writes its
    // number of lines.
    void finish(FILE* out);

    Kind kind() const { return kind_; }

private:
    explicit OutputFilter(Kind kind) : kind_(kind) {}

    static Parse buildMatch(const std::string& filterWord, const std::vector<std::string>& arguments);
    static Parse buildRange(const std::string& filterWord, const std::vector<std::string>& arguments);
    static Parse buildCount(const std::vector<std::string>& arguments);

    Kind kind_;
    bool inverted_ = false;
    std::string text_;        // include/exclude text, begin text
    std::string endText_;     // between only
    regex_t expression_{};
    bool compiled_ = false;
    bool active_ = false;     // range filters
    long count_ = 0;
};
