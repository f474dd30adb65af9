#pragma once

#include <string>

// TinyXML descends into nested elements by recursion, one stack frame per
// level, so a file of a few hundred kilobytes of nested tags overflows the
// stack. This scan reads an XML text the way TinyXML's parser splits it into
// tags, comments, CDATA sections, declarations and other markup, and
// answers whether its elements nest at most `levels` deep.
//
// It also counts the attributes of each start tag as the parser reads them:
// the parser checks every new attribute against all the earlier ones of its
// element, so one element with tens of thousands of attributes costs
// minutes of CPU before anything else happens.
//
// Where the scan cannot be sure that it splits the text as the parser does,
// it counts too deep: a byte above 0x7E outside comments, CDATA and other
// markup the parser skips byte by byte (the parser may read such a byte as
// the lead of a multi-byte character and take markup after it along), except
// a byte-order mark at the very start. A text the parser would give up on
// is scanned up to that point.
enum class XmlShape {
    Within,
    TooDeep, // or not followed for sure
    TooManyAttributes,
};
// Whether the elements nest at most `levels` deep and each start tag has at
// most `attributes` attributes.
XmlShape scanXmlShape(const std::string& text, int levels, int attributes);

// The depth alone.
bool nestsWithin(const std::string& text, int levels);
