// The nesting scan that guards the configuration reader, against TinyXML's
// parser over the same text: wherever the parser descends, the scan must see
// at least that depth, or a file deep enough to overflow the parser's stack
// would get through to it; and it must count at least the attributes the
// parser reads into any one element, or an element wide enough to hold the
// parser for minutes would.
//
// Input: the text.
#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "receiver/XmlNesting.h"
#include "tests/support/XmlDepth.h"

namespace {

// Inputs this long nest at most a few thousand levels, which the parser
// survives.
constexpr int kMaxInput = 16384;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t>(kMaxInput))
        return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A text the scan refuses at any depth never reaches the parser, which
    // reads past the end of some of them (a multi-byte character cut short).
    if (!nestsWithin(text, kMaxInput))
        return 0;
    TiXmlDocument document;
    document.Parse(text.c_str());
    const int depth = parsedDepth(&document);
    if (depth > 0 && nestsWithin(text, depth - 1))
        std::abort();
    const int attributes = parsedMostAttributes(&document);
    if (attributes > 0 && scanXmlShape(text, kMaxInput, attributes - 1) == XmlShape::Within)
        std::abort();
    return 0;
}
