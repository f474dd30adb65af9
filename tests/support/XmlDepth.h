#pragma once

// How deep the elements of a TinyXML tree nest, and the most attributes one
// of them has. A parse that fails keeps what it read up to there, so for a
// parsed text this is how deep the parser descended into it and how many
// attributes it read into one element.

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

inline int parsedMostAttributes(const TiXmlNode* node)
{
    int most = 0;
    if (const TiXmlElement* element = node->ToElement())
        for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
            ++most;
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        most = std::max(most, parsedMostAttributes(child));
    return most;
}
