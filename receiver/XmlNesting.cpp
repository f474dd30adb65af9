#include "receiver/XmlNesting.h"

#include <cctype>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// Follows TinyXML 2.6's parser over the text: where it reads a start tag,
// an end tag, a declaration, a comment, a CDATA section or other markup
// ("<!DOCTYPE ...>", "<?target ...>", "</name>" outside every element), and
// where it gives up. Every step starts at pos_ and leaves pos_ after what it
// read.
class NestingScan {
public:
    NestingScan(const std::string& text, int levels, int attributes)
        // The parser stops at the first NUL byte.
        : text_(text), end_(std::strlen(text.c_str())), levels_(levels), attributes_(attributes)
    {
    }

    XmlShape run();

private:
    enum class Step {
        Go,                // read; the parser goes on after it
        Stop,              // the parser gives up here (or reaches the end): it reads no further
        TooDeep,           // too deep, or not followed for sure
        TooManyAttributes, // the parser would read more attributes into one element
    };

    unsigned char at(size_t i) const { return i < end_ ? static_cast<unsigned char>(text_[i]) : 0; }
    bool startsWith(size_t i, const char* word, bool ignoreCase = false) const;
    static bool isSpace(unsigned char c) { return std::isspace(c) != 0; }
    // The parser takes every byte from 0x7F on for a letter, and may read one
    // as the lead byte of a character and swallow what follows it.
    static bool isUncertain(unsigned char c) { return c >= 0x7F; }
    static bool isNameStart(unsigned char c) { return std::isalpha(c) != 0 || c == '_'; }
    static bool isNameByte(unsigned char c)
    {
        return std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.' || c == ':';
    }

    Step markup();
    Step textCharacter();
    Step entity();
    Step skipPast(const char* terminator, size_t from);
    Step skipSpace();
    Step name();
    Step startTag();
    Step attribute();
    Step quotedValue(unsigned char quote);
    Step endTag();
    Step declaration();

    const std::string& text_;
    const size_t end_;
    const int levels_;
    const int attributes_;
    size_t pos_ = 0;
    // Where the name of each open element lies in the text, and its length.
    std::vector<std::pair<size_t, size_t>> open_;
};

bool NestingScan::startsWith(size_t i, const char* word, bool ignoreCase) const
{
    for (; *word != '\0'; ++i, ++word) {
        const unsigned char c = at(i);
        const unsigned char w = static_cast<unsigned char>(*word);
        if (ignoreCase ? std::tolower(c) != std::tolower(w) : c != w)
            return false;
    }
    return true;
}

XmlShape NestingScan::run()
{
    if (startsWith(0, kByteOrderMark))
        pos_ = std::strlen(kByteOrderMark);
    while (pos_ < end_) {
        const unsigned char c = at(pos_);
        Step step = Step::Go;
        if (c == '<')
            step = markup();
        else if (isSpace(c))
            ++pos_;
        else if (open_.empty())
            // The parser reads no text outside the elements: it stops there.
            step = isUncertain(c) ? Step::TooDeep : Step::Stop;
        else
            step = textCharacter();
        switch (step) {
        case Step::Go:
            break;
        case Step::Stop:
            return XmlShape::Within;
        case Step::TooDeep:
            return XmlShape::TooDeep;
        case Step::TooManyAttributes:
            return XmlShape::TooManyAttributes;
        }
    }
    return XmlShape::Within;
}

// One character of text or of a quoted value, as the parser steps over it.
NestingScan::Step NestingScan::textCharacter()
{
    const unsigned char c = at(pos_);
    if (c == '&')
        return entity();
    if (isUncertain(c))
        return Step::TooDeep;
    ++pos_;
    return Step::Go;
}

// The parser takes "&#" up to the next ';' as a character reference when
// only digits stand between that ';' and the nearest '#' before it ('x' and
// hexadecimal digits for "&#x"), and swallows whatever lies between; it
// gives up when they are not digits. Named references are plain letters.
NestingScan::Step NestingScan::entity()
{
    if (at(pos_ + 1) != '#' || at(pos_ + 2) == '\0') {
        ++pos_;
        return Step::Go;
    }
    const bool hexadecimal = at(pos_ + 2) == 'x';
    const size_t semicolon = text_.find(';', pos_ + (hexadecimal ? 3 : 2));
    if (semicolon == std::string::npos || semicolon >= end_)
        return Step::Stop;
    for (size_t q = semicolon - 1; at(q) != (hexadecimal ? 'x' : '#'); --q) {
        if (hexadecimal ? std::isxdigit(at(q)) == 0 : std::isdigit(at(q)) == 0)
            return Step::Stop;
    }
    pos_ = semicolon + 1;
    return Step::Go;
}

// In the parser's order: inside an element "</" ends it; then it tells the
// kinds of markup apart by their first characters.
NestingScan::Step NestingScan::markup()
{
    if (!open_.empty() && startsWith(pos_, "</"))
        return endTag();
    if (startsWith(pos_, "<?xml", true))
        return declaration();
    if (startsWith(pos_, "<!--"))
        return skipPast("-->", pos_ + 4);
    if (startsWith(pos_, "<![CDATA["))
        return skipPast("]]>", pos_ + 9);
    if (isNameStart(at(pos_ + 1)))
        return startTag();
    if (isUncertain(at(pos_ + 1)))
        return Step::TooDeep;
    // Any other markup runs to the first '>', quotes or not.
    return skipPast(">", pos_ + 1);
}

// Comments, CDATA and other markup are read byte by byte up to their end.
NestingScan::Step NestingScan::skipPast(const char* terminator, size_t from)
{
    const size_t found = text_.find(terminator, from);
    const size_t length = std::strlen(terminator);
    if (found == std::string::npos || found + length > end_)
        return Step::Stop;
    pos_ = found + length;
    return Step::Go;
}

NestingScan::Step NestingScan::skipSpace()
{
    while (isSpace(at(pos_)))
        ++pos_;
    return isUncertain(at(pos_)) ? Step::TooDeep : Step::Go;
}

// Names of elements and attributes.
NestingScan::Step NestingScan::name()
{
    if (!isNameStart(at(pos_)))
        return isUncertain(at(pos_)) ? Step::TooDeep : Step::Stop;
    while (isNameByte(at(pos_)))
        ++pos_;
    return isUncertain(at(pos_)) ? Step::TooDeep : Step::Go;
}

// The parser descends as soon as it meets the tag, whether the tag then
// closes itself, opens the element or fails.
NestingScan::Step NestingScan::startTag()
{
    if (static_cast<int>(open_.size()) >= levels_)
        return Step::TooDeep;
    ++pos_;
    const size_t nameStart = pos_;
    Step step = name();
    if (step != Step::Go)
        return step;
    const size_t nameLength = pos_ - nameStart;
    // The parser adds each attribute once it has read it whole.
    for (int attributes = 0;; ++attributes) {
        if (attributes > attributes_)
            return Step::TooManyAttributes;
        if ((step = skipSpace()) != Step::Go)
            return step;
        const unsigned char c = at(pos_);
        if (c == '\0')
            return Step::Stop;
        if (c == '/') {
            if (at(pos_ + 1) != '>')
                return Step::Stop;
            pos_ += 2;
            return Step::Go;
        }
        if (c == '>') {
            ++pos_;
            open_.emplace_back(nameStart, nameLength);
            return Step::Go;
        }
        if ((step = attribute()) != Step::Go)
            return step;
    }
}

// name = "value", 'value' or a value without quotes up to a blank, '/' or
// '>' (a quote in it is an error).
NestingScan::Step NestingScan::attribute()
{
    Step step = name();
    if (step != Step::Go || (step = skipSpace()) != Step::Go)
        return step;
    if (at(pos_) != '=')
        return Step::Stop;
    ++pos_;
    if ((step = skipSpace()) != Step::Go)
        return step;
    const unsigned char first = at(pos_);
    if (first == '"' || first == '\'')
        return quotedValue(first);
    for (unsigned char c = first; c != '\0' && !isSpace(c) && c != '/' && c != '>'; c = at(++pos_)) {
        if (c == '"' || c == '\'')
            return Step::Stop;
        if (isUncertain(c))
            return Step::TooDeep;
    }
    return at(pos_) == '\0' ? Step::Stop : Step::Go;
}

NestingScan::Step NestingScan::quotedValue(unsigned char quote)
{
    ++pos_;
    while (at(pos_) != quote) {
        if (at(pos_) == '\0')
            return Step::Stop;
        const Step step = textCharacter();
        if (step != Step::Go)
            return step;
    }
    ++pos_;
    // The parser fails on a value that ends the text.
    return at(pos_) == '\0' ? Step::Stop : Step::Go;
}

// "</name>" of the innermost open element, blanks allowed before '>';
// anything else there ends the parse.
NestingScan::Step NestingScan::endTag()
{
    const std::pair<size_t, size_t> name = open_.back();
    for (size_t i = 0; i < name.second; ++i)
        if (at(pos_ + 2 + i) != at(name.first + i))
            return Step::Stop;
    pos_ += 2 + name.second;
    const Step step = skipSpace();
    if (step != Step::Go)
        return step;
    if (at(pos_) != '>')
        return Step::Stop;
    ++pos_;
    open_.pop_back();
    return Step::Go;
}

// "<?xml" (any case) up to the first '>' outside the values of its version,
// encoding and standalone attributes; other words in it are passed over.
NestingScan::Step NestingScan::declaration()
{
    pos_ += std::strlen("<?xml");
    for (;;) {
        if (at(pos_) == '>') {
            ++pos_;
            return Step::Go;
        }
        Step step = skipSpace();
        if (step != Step::Go)
            return step;
        if (at(pos_) == '\0')
            return Step::Stop;
        if (startsWith(pos_, "version", true) || startsWith(pos_, "encoding", true) ||
            startsWith(pos_, "standalone", true)) {
            if ((step = attribute()) != Step::Go)
                return step;
            continue;
        }
        for (unsigned char c = at(pos_); c != '\0' && c != '>' && !isSpace(c); c = at(++pos_)) {
            if (isUncertain(c))
                return Step::TooDeep;
        }
    }
}

} // namespace

XmlShape scanXmlShape(const std::string& text, int levels, int attributes)
{
    return NestingScan(text, levels, attributes).run();
}

bool nestsWithin(const std::string& text, int levels)
{
    return scanXmlShape(text, levels, INT_MAX) == XmlShape::Within;
}
