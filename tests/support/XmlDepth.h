#pragma once

// How deep the elements of a TinyXML tree nest. A parse that fails keeps
// what it read up to there, so for a parsed text this is how deep the parser
// descended into it.

#include <tinyxml.h>

#include <algorithm>

inline int parsedDepth(const TiXmlNode* node)
{
    int deepest = 0;
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        if (child->ToElement() != nullptr)
            deepest = std::max(deepest, 1 + parsedDepth(child));
    return deepest;
}
