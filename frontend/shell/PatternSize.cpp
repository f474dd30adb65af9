#include "frontend/shell/PatternSize.h"

#include <cctype>

namespace {

// Far above any limit; every count stops here.
constexpr std::size_t kCeiling = std::size_t{1} << 40;

// Measured with the C library's regcomp, the patterns at these limits take
// 20 to 60 MB: 65536 nodes of stacked pluses, "a{1,1448}", "p?" doubled ten
// times.
constexpr std::size_t kMostNodes = std::size_t{1} << 16;
constexpr std::size_t kMostClosure = std::size_t{1} << 21;

std::size_t sum(std::size_t a, std::size_t b)
{
    return (b > kCeiling || a > kCeiling - b) ? kCeiling : a + b;
}

std::size_t product(std::size_t a, std::size_t b)
{
    return (b != 0 && a > kCeiling / b) ? kCeiling : a * b;
}

// The cost of part of a pattern. A part that may match nothing leaves its
// chain of skippable elements open: the part after it may extend the chain,
// and its square is counted once the chain ends.
struct PartCost {
    std::size_t nodes = 0;
    std::size_t closure = 0;   // of the chains that have ended
    bool skippable = false;    // may match the empty string
    std::size_t chain = 0;     // skippable elements in the open chain
};

PartCost literal()
{
    PartCost cost;
    cost.nodes = 1;
    return cost;
}

// What a repetition does to what stands before it.
struct Repetition {
    std::size_t copies = 0;   // 0: no repetition here
    std::size_t optional = 0; // copies that nest as optional ones
    bool mayBeNone = false;   // "*", "?", "{0,n}"
};

// Walks one pattern.
class PatternWalk {
public:
    PatternWalk(const std::string& pattern, bool extended) : text_(pattern), extended_(extended) {}

    PatternCost whole()
    {
        PatternCost total;
        while (true) {
            const PartCost part = alternation();
            total.nodes = sum(total.nodes, part.nodes);
            total.closure = sum(total.closure, sum(part.closure, product(part.chain, part.chain)));
            if (atEnd())
                return total;
            // A group end that opened nothing: one more literal node.
            skipGroupEnd();
            total.nodes = sum(total.nodes, 1);
        }
    }

private:
    bool atEnd() const { return at_ >= text_.size(); }
    // The two characters at the current place are "\c".
    bool escaped(char c) const { return at_ + 1 < text_.size() && text_[at_] == '\\' && text_[at_ + 1] == c; }

    bool atAlternative() const { return extended_ ? (!atEnd() && text_[at_] == '|') : escaped('|'); }
    bool atGroupStart() const { return extended_ ? (!atEnd() && text_[at_] == '(') : escaped('('); }
    bool atGroupEnd() const { return extended_ ? (!atEnd() && text_[at_] == ')') : escaped(')'); }
    void skipGroupEnd() { at_ += extended_ ? 1 : 2; }

    // Branches separated by alternation, up to a group end or the end. The
    // open chains of the branches all follow what stands before.
    PartCost alternation()
    {
        PartCost total = branch();
        while (atAlternative()) {
            at_ += extended_ ? 1 : 2;
            const PartCost next = branch();
            total.nodes = sum(total.nodes, next.nodes);
            total.closure = sum(total.closure, next.closure);
            total.skippable = total.skippable || next.skippable;
            total.chain = sum(total.chain, next.chain);
        }
        return total;
    }

    PartCost branch()
    {
        PartCost total;
        total.skippable = true;
        std::size_t run = 0;
        while (!atEnd() && !atAlternative() && !atGroupEnd()) {
            PartCost piece = atom();
            for (Repetition r = repetition(); r.copies != 0; r = repetition())
                piece = repeated(piece, r);
            total.nodes = sum(total.nodes, piece.nodes);
            total.closure = sum(total.closure, piece.closure);
            if (piece.skippable) {
                run = sum(run, piece.chain);
            } else {
                total.closure = sum(total.closure, product(run, run));
                run = 0;
                total.skippable = false;
            }
        }
        if (total.skippable) {
            total.chain = run;
        } else {
            total.closure = sum(total.closure, product(run, run));
        }
        return total;
    }

    static PartCost repeated(const PartCost& piece, const Repetition& r)
    {
        PartCost result;
        result.nodes = product(piece.nodes, r.copies);
        result.closure = product(piece.closure, r.copies);
        if (piece.skippable) {
            // Every copy can be skipped: one chain through all of them.
            result.skippable = true;
            result.chain = product(piece.chain, r.copies);
        } else if (r.mayBeNone) {
            result.skippable = true;
            result.chain = r.optional > 1 ? r.optional : 1;
        } else {
            result.closure = sum(result.closure, product(r.optional, r.optional));
        }
        return result;
    }

    PartCost atom()
    {
        if (atGroupStart()) {
            at_ += extended_ ? 1 : 2;
            PartCost inside = alternation();
            if (atGroupEnd())
                skipGroupEnd();
            inside.nodes = sum(inside.nodes, 1);
            return inside;
        }
        const char c = text_[at_];
        if (c == '[') {
            skipBracket();
        } else if (c == '\\') {
            at_ += 2;
        } else {
            ++at_;
        }
        return literal();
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
            return {};
        const char c = text_[at_];
        if (c == '*') {
            ++at_;
            return {1, 0, true};
        }
        if (extended_ && (c == '+' || c == '?')) {
            ++at_;
            return c == '+' ? Repetition{2, 0, false} : Repetition{1, 1, true};
        }
        if (!extended_ && (escaped('+') || escaped('?'))) {
            const bool plus = text_[at_ + 1] == '+';
            at_ += 2;
            return plus ? Repetition{2, 0, false} : Repetition{1, 1, true};
        }
        if (extended_ ? c == '{' : escaped('{'))
            return interval();
        return {};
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
            return {};
        }
        at_ += extended_ ? 1 : 2;
        if (open)
            return {sum(low, 1), 0, low == 0};
        if (high < low)
            high = low;
        return {high == 0 ? 1 : high, high - low, low == 0};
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
