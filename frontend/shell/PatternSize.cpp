#include "frontend/shell/PatternSize.h"

#include <cctype>

namespace {

// Far above any limit; every count stops here.
constexpr std::size_t kCeiling = std::size_t{1} << 40;

std::size_t sum(std::size_t a, std::size_t b)
{
    return (b > kCeiling || a > kCeiling - b) ? kCeiling : a + b;
}

std::size_t product(std::size_t a, std::size_t b)
{
    return (b != 0 && a > kCeiling / b) ? kCeiling : a * b;
}

PatternCost sum(const PatternCost& a, const PatternCost& b)
{
    PatternCost total;
    total.nodes = sum(a.nodes, b.nodes);
    total.closure = sum(a.closure, b.closure);
    return total;
}

// What a repetition does to what stands before it.
struct Repetition {
    std::size_t copies;   // 0: no repetition here
    std::size_t optional; // how many of the copies nest as optional ones
};

// Walks one pattern.
class PatternWalk {
public:
    PatternWalk(const std::string& pattern, bool extended) : text_(pattern), extended_(extended) {}

    PatternCost whole()
    {
        PatternCost total;
        while (at_ < text_.size()) {
            total = sum(total, alternation());
            // A stray group end: one literal node, and on.
            if (at_ < text_.size()) {
                skipGroupEnd();
                total = sum(total, PatternCost{1, 0});
            }
        }
        return total;
    }

private:

    bool atEnd() const { return at_ >= text_.size(); }
    // The two characters at the current place are "\c".
    bool escaped(char c) const { return at_ + 1 < text_.size() && text_[at_] == '\\' && text_[at_ + 1] == c; }

    bool atAlternative() const { return extended_ ? (!atEnd() && text_[at_] == '|') : escaped('|'); }
    bool atGroupStart() const { return extended_ ? (!atEnd() && text_[at_] == '(') : escaped('('); }
    bool atGroupEnd() const { return extended_ ? (!atEnd() && text_[at_] == ')') : escaped(')'); }
    void skipGroupEnd() { at_ += extended_ ? 1 : 2; }

    // Branches separated by alternation, up to a group end or the end.
    PatternCost alternation()
    {
        PatternCost total = branch();
        while (atAlternative()) {
            at_ += extended_ ? 1 : 2;
            total = sum(total, branch());
        }
        return total;
    }

    PatternCost branch()
    {
        PatternCost total;
        while (!atEnd() && !atAlternative() && !atGroupEnd()) {
            PatternCost piece = atom();
            for (Repetition r = repetition(); r.copies != 0; r = repetition()) {
                piece.nodes = product(piece.nodes, r.copies);
                piece.closure = sum(product(piece.closure, r.copies), product(r.optional, r.optional));
            }
            total = sum(total, piece);
        }
        return total;
    }

    PatternCost atom()
    {
        if (atGroupStart()) {
            at_ += extended_ ? 1 : 2;
            const PatternCost inside = alternation();
            if (atGroupEnd())
                skipGroupEnd();
            return sum(inside, PatternCost{1, 0});
        }
        const char c = text_[at_];
        if (c == '[') {
            skipBracket();
        } else if (c == '\\') {
            at_ += 2;
        } else {
            ++at_;
        }
        return PatternCost{1, 0};
    }

    // After "[": an optional "^", a "]" taken as a member, classes such as
    // "[:digit:]", up to the closing "]".
    void skipBracket()
    {
        ++at_;
        if (!atEnd() && text_[at_] == '^')
            ++at_;
        if (!atEnd() && text_[at_] == ']')
            ++at_;
        while (!atEnd() && text_[at_] != ']') {
            const char c = text_[at_];
            if (c == '[' && at_ + 1 < text_.size() &&
                (text_[at_ + 1] == ':' || text_[at_ + 1] == '.' || text_[at_ + 1] == '=')) {
                const std::string close = std::string(1, text_[at_ + 1]) + "]";
                const std::size_t end = text_.find(close, at_ + 2);
                at_ = end == std::string::npos ? text_.size() : end + 2;
                continue;
            }
            ++at_;
        }
        if (!atEnd())
            ++at_;
    }

    // The repetition at the current place, if any: "x*" keeps one copy in a
    // loop, "x?" one optional copy, "x+" is "xx*".
    Repetition repetition()
    {
        if (atEnd())
            return {0, 0};
        const char c = text_[at_];
        if (c == '*') {
            ++at_;
            return {1, 0};
        }
        if (extended_ && (c == '+' || c == '?')) {
            ++at_;
            return c == '+' ? Repetition{2, 0} : Repetition{1, 1};
        }
        if (!extended_ && (escaped('+') || escaped('?'))) {
            const bool plus = text_[at_ + 1] == '+';
            at_ += 2;
            return plus ? Repetition{2, 0} : Repetition{1, 1};
        }
        if (extended_ ? c == '{' : escaped('{'))
            return interval();
        return {0, 0};
    }

    // "{m}", "{m,}", "{m,n}", "{,n}" (with backslashes before the braces in
    // a basic pattern). Anything else is left to be read as literals.
    Repetition interval()
    {
        const std::size_t start = at_;
        at_ += extended_ ? 1 : 2;
        const std::size_t low = number();
        bool open = false;
        std::size_t high = low;
        if (!atEnd() && text_[at_] == ',') {
            ++at_;
            open = atEnd() || !std::isdigit(static_cast<unsigned char>(text_[at_]));
            high = open ? low : number();
        }
        const bool closed = extended_ ? (!atEnd() && text_[at_] == '}') : escaped('}');
        if (!closed) {
            at_ = start;
            return {0, 0};
        }
        at_ += extended_ ? 1 : 2;
        if (open)
            return {sum(low, 1), 0};
        if (high < low)
            return {low == 0 ? 1 : low, 0};
        return {high == 0 ? 1 : high, high - low};
    }

    std::size_t number()
    {
        std::size_t value = 0;
        while (!atEnd() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
            value = sum(product(value, 10), static_cast<std::size_t>(text_[at_] - '0'));
            ++at_;
        }
        return value;
    }

    const std::string& text_;
    const bool extended_;
    std::size_t at_ = 0;
};

// About 40 MB each, measured with the C library's regcomp: 65536 nodes of
// stacked pluses, or "a{1,1448}".
constexpr std::size_t kMostNodes = std::size_t{1} << 16;
constexpr std::size_t kMostClosure = std::size_t{1} << 21;

} // namespace

PatternCost compiledPatternCost(const std::string& pattern, bool extended)
{
    return PatternWalk(pattern, extended).whole();
}

bool isPatternTooComplex(const std::string& pattern, bool extended)
{
    const PatternCost cost = compiledPatternCost(pattern, extended);
    return cost.nodes > kMostNodes || cost.closure > kMostClosure;
}
