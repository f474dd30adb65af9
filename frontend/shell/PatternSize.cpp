#include "frontend/shell/PatternSize.h"

#include <algorithm>
#include <cctype>
#include <string>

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
    int emptyRepeats = 0;      // repetitions of skippable parts, nested
};

PartCost literal()
{
    PartCost cost;
    cost.nodes = 1;
    return cost;
}

// Anchors, word boundaries and back-references: one node that may match
// nothing.
PartCost emptyMatch()
{
    PartCost cost = literal();
    cost.skippable = true;
    cost.chain = 1;
    return cost;
}

bool isZeroWidthEscape(char c)
{
    return std::string("bB<>`'123456789").find(c) != std::string::npos;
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
        const PartCost part = alternation();
        PatternCost total;
        total.nodes = part.nodes;
        total.closure = sum(part.closure, product(part.chain, part.chain));
        total.repeatsEmpty = repeatsEmpty_;
        return total;
    }

private:
    bool atEnd() const { return at_ >= text_.size(); }
    // The two characters at the current place are "\c".
    bool escaped(char c) const { return at_ + 1 < text_.size() && text_[at_] == '\\' && text_[at_ + 1] == c; }

    bool atAlternative() const { return extended_ ? (!atEnd() && text_[at_] == '|') : escaped('|'); }
    bool atGroupStart() const { return extended_ ? (!atEnd() && text_[at_] == '(') : escaped('('); }
    // Only inside a group: a group end that opened nothing is a literal.
    bool atGroupEnd() const
    {
        return depth_ > 0 && (extended_ ? (!atEnd() && text_[at_] == ')') : escaped(')'));
    }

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
            total.emptyRepeats = std::max(total.emptyRepeats, next.emptyRepeats);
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
            total.emptyRepeats = std::max(total.emptyRepeats, piece.emptyRepeats);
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

    PartCost repeated(const PartCost& piece, const Repetition& r)
    {
        PartCost result;
        result.emptyRepeats = piece.emptyRepeats;
        if (piece.skippable) {
            // One "*" or "?" around a part that may match nothing is cheap;
            // copies of it, or such repetitions nested, are not.
            result.emptyRepeats = piece.emptyRepeats + 1;
            if (r.copies > 1 || result.emptyRepeats > 1)
                repeatsEmpty_ = true;
        }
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
            ++depth_;
            PartCost inside = alternation();
            if (atGroupEnd())
                at_ += extended_ ? 1 : 2;
            --depth_;
            inside.nodes = sum(inside.nodes, 1);
            return inside;
        }
        const char c = text_[at_];
        if (c == '[') {
            skipBracket();
            return literal();
        }
        if (c == '\\') {
            const bool zeroWidth = at_ + 1 < text_.size() && isZeroWidthEscape(text_[at_ + 1]);
            at_ += 2;
            return zeroWidth ? emptyMatch() : literal();
        }
        ++at_;
        return (c == '^' || c == '$') ? emptyMatch() : literal();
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
    // a basic pattern). Read as loosely as the C library reads it: an
    // escaped comma or digit counts as one; whatever else stands inside makes
    // regcomp refuse the pattern after it has built what came before, so the
    // numbers read are taken as they are. Without a closing brace it is left
    // to be read as literals.
    Repetition interval()
    {
        const std::size_t start = at_;
        at_ += extended_ ? 1 : 2;
        std::size_t numbers[2] = {0, 0};
        bool digits[2] = {false, false};
        int part = 0;
        while (!atEnd() && !(extended_ ? text_[at_] == '}' : escaped('}'))) {
            char c = text_[at_];
            if (c == '\\' && at_ + 1 < text_.size()) {
                c = text_[at_ + 1];
                at_ += 2;
            } else {
                ++at_;
            }
            if (c == ',' && part == 0) {
                part = 1;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                numbers[part] = sum(product(numbers[part], 10), static_cast<std::size_t>(c - '0'));
                digits[part] = true;
            }
        }
        if (atEnd()) {
            at_ = start;
            return {};
        }
        at_ += extended_ ? 1 : 2;
        const std::size_t low = numbers[0];
        if (part == 1 && !digits[1])
            return {sum(low, 1), 0, low == 0};
        const std::size_t high = part == 1 ? std::max(numbers[1], low) : low;
        return {high == 0 ? 1 : high, high - low, low == 0};
    }

    const std::string& text_;
    const bool extended_;
    std::size_t at_ = 0;
    int depth_ = 0;
    bool repeatsEmpty_ = false;
};

} // namespace

PatternCost compiledPatternCost(const std::string& pattern, bool extended)
{
    return PatternWalk(pattern, extended).whole();
}

bool isPatternTooComplex(const std::string& pattern, bool extended)
{
    const PatternCost cost = compiledPatternCost(pattern, extended);
    return cost.nodes > kMostNodes || cost.closure > kMostClosure || cost.repeatsEmpty;
}
