// The nesting scan against what TinyXML's parser makes of the same text: it
// must never see less depth than the parser descends to.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <random>
#include <string>
#include <vector>

#include "receiver/XmlNesting.h"
#include "tests/support/XmlDepth.h"

namespace {

// What the parser makes of a text: how deep it descends, and the most
// attributes it reads into one element.
struct Parsed {
    int depth;
    int attributes;
};

Parsed parse(const std::string& text)
{
    TiXmlDocument document;
    document.Parse(text.c_str());
    return {parsedDepth(&document), parsedMostAttributes(&document)};
}

TEST(XmlNesting, CountsTheLevelsTheParserDescends)
{
    struct Case {
        const char* name;
        std::string text;
        int depth;
    };
    const Case cases[] = {
        {"self-closing tags", "<a><b/><b x='1' /><c></c></a>", 2},
        {"a self-closing tag is a level too", "<a><b><c/></b></a>", 3},
        {"a tag the parser fails in is a level too", "<a><b x=\"1\" \"></b></a>", 2},
        {"end tags with blanks", "<a><b></b ></a >", 2},
        {"quoted markup in attributes", "<r><a t=\"</a></r>\" u='<c><c><c>'><b></b></a></r>", 3},
        {"quoted '>' in a tag", "<a><b x=\">\" y='>'><c></c></b></a>", 3},
        {"comment", "<a><!-- <b><c><d> --><b></b></a>", 2},
        {"comment with dashes", "<a><!-- x -- <b> --><b><c></c></b></a>", 3},
        {"CDATA", "<a><![CDATA[<b><c></c>]]><b></b></a>", 2},
        {"declaration with '>' in its version", "<?xml version=\"><c><c><c>\"?><a></a>", 1},
        {"processing instruction", "<a><?target data?><b></b></a>", 2},
        // The parser ends other markup at its first '>', quotes or not.
        {"processing instruction with a tag in it", "<a><?target <b><c> ?></a>", 2},
        {"document type", "<!DOCTYPE a SYSTEM \"a.dtd\"><a><b></b></a>", 2},
        {"text with entities and '>'", "<a>x &gt; y > z &#60;b&#62;<b></b></a>", 2},
        // The parser reads "&#" on to a ';' whose digits go back to a '#'.
        {"reference that swallows markup", "<a>&#<!-- #;<b></b></a>", 2},
        {"reference that swallows a quote", "<a x=\"&#\"><c></c>#1;\"><b></b></a>", 2},
        {"hexadecimal reference that swallows markup", "<a>&#x<c></c> x1f;<b></b></a>", 2},
        {"end tag outside every element", "</x><a><b></b></a>", 2},
        {"text outside every element", "text<a><b></b></a>", 0},
        {"byte-order mark", "\xEF\xBB\xBF<a><b></b></a>", 2},
        {"multi-byte characters in a comment", "<a><!-- caf\xC3\xA9 \xE0< --><b></b></a>", 2},
        // Where the parser gives up, it descends no further.
        {"unterminated comment", "<a><!-- <b><c>", 1},
        {"end tag of another element", "<a></b><c><d></d></c></a>", 1},
        {"NUL byte", std::string("<a>\0<b><c>", 10), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.text).depth, c.depth) << "what the parser makes of it";
        EXPECT_TRUE(nestsWithin(c.text, c.depth));
        if (c.depth > 0) {
            EXPECT_FALSE(nestsWithin(c.text, c.depth - 1));
        }
    }
}

TEST(XmlNesting, CountsTheAttributesTheParserReadsIntoOneElement)
{
    struct Case {
        const char* name;
        std::string text;
        int attributes;
    };
    const Case cases[] = {
        {"the widest element counts", "<a x='1' y='2'><b z='3'/></a>", 2},
        {"declaration attributes are no element's", "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><a x='1'/>",
         1},
        {"attributes of a tag the parser fails in", "<a x='1' y='2' \"></a>", 2},
        {"unquoted values", "<a x=1 y=2 z=3/>", 3},
        {"tags in a comment", "<a><!-- <b x='1' y='2'/> --></a>", 0},
        {"tags in a quoted value", "<a x=\"<b y='1' z='2'>\"/>", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parse(c.text).attributes, c.attributes) << "what the parser makes of it";
        EXPECT_EQ(scanXmlShape(c.text, 1000, c.attributes), XmlShape::Within);
        if (c.attributes > 0) {
            EXPECT_EQ(scanXmlShape(c.text, 1000, c.attributes - 1), XmlShape::TooManyAttributes);
        }
    }
}

// A byte the parser may read as the lead of a multi-byte character, and take
// the markup after it along, outside markup it reads byte by byte.
TEST(XmlNesting, TextItCannotFollowCountsAsTooDeep)
{
    const std::string texts[] = {
        "<a x=\"caf\xC3\xA9\"/>",
        "<a>caf\xC3\xA9</a>",
        "<caf\xC3\xA9/>",
        "<a>\xE0</a></a></a>",
        "<?xml version=\"1.0\" encoding=\"\xE0\"?><a/>",
        "<a>\x7F</a>",
    };
    for (const std::string& text : texts)
        EXPECT_FALSE(nestsWithin(text, 1000)) << text;
}

// Texts pieced together from markup fragments: wherever the parser
// descends, the scan sees at least that depth.
TEST(XmlNesting, NeverSeesLessDepthThanTheParser)
{
    const std::vector<std::string> fragments = {
        "<a>", "</a>", "<b>", "</b>", "<a/>", "<b x='1'>", "<a y=\"", "\"", "'", ">", "<", "</", "/>",
        "<!--", "-->", "<![CDATA[", "]]>", "<?pi ", "?>", "<?xml version=\"1.0\"?>", "<?xml encoding='",
        "<!DOCTYPE a [", "]>", "&amp;", "&#x3c;", "&#", ";", " ", "text", "=", "\xC3\xA9", "\xE0", "\xEF\xBB\xBF",
    };
    std::mt19937 random(20240611);
    std::uniform_int_distribution<size_t> pick(0, fragments.size() - 1);
    std::uniform_int_distribution<int> length(1, 40);
    int descended = 0;
    for (int run = 0; run < 20000; ++run) {
        std::string text;
        for (int n = length(random); n > 0; --n)
            text += fragments[pick(random)];
        // What the scan refuses at any depth never reaches the parser,
        // which reads past the end of some such texts.
        if (!nestsWithin(text, 1000))
            continue;
        const int depth = parse(text).depth;
        if (depth > 0) {
            ++descended;
            ASSERT_FALSE(nestsWithin(text, depth - 1)) << "parser depth " << depth << " in: " << text;
        }
    }
    EXPECT_GT(descended, 1000) << "the fragments should nest often";
}

} // namespace
