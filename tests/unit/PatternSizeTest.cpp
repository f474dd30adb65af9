// The estimate of what regcomp builds for a grep or egrep filter, and the
// limit that keeps a typed pattern from taking gigabytes.

#include <gtest/gtest.h>

#include <regex.h>

#include <string>

#include "frontend/shell/PatternSize.h"

namespace {

TEST(PatternCost, CountsCopiesOfWhatRepetitionsRepeat)
{
    const struct {
        const char* pattern;
        bool extended;
        std::size_t nodes;
        std::size_t closure;
    } cases[] = {
        {"Lock", true, 4, 0},
        {"a*b?c", true, 3, 4},           // two skippable elements in a chain
        {"a{0,3}b", true, 4, 9},
        {"p?+++", true, 8, 64},          // each plus doubles the chain of p's
        {"a+", true, 2, 0},
        {"a++", true, 4, 0},
        {"(ab)+", true, 6, 0},
        {"a{3}", true, 3, 0},
        {"a{2,}", true, 3, 0},
        {"a{1,5}", true, 5, 16},
        {"(a{1,3}){2}", true, 8, 8},
        {"(a|bc)x", true, 5, 0},
        {"[a+]{2}", true, 2, 0},         // a bracket is one atom
        {"[]+]x", true, 2, 0},           // "]" first is a member
        {"[[:digit:]]+", true, 2, 0},
        {"\\++", true, 2, 0},            // an escaped plus is an atom
        {"a{x", true, 3, 0},             // not an interval: literals
        {"a+", false, 2, 0},             // basic: "+" is a literal
        {"a\\+", false, 2, 0},
        {"\\(ab\\)\\{1,4\\}", false, 12, 9},
        {"(a|b)", false, 5, 0},          // basic: "(" and "|" are literals
    };
    for (const auto& c : cases) {
        const PatternCost cost = compiledPatternCost(c.pattern, c.extended);
        EXPECT_EQ(cost.nodes, c.nodes) << c.pattern;
        EXPECT_EQ(cost.closure, c.closure) << c.pattern;
    }
}

TEST(PatternCost, RefusesWhatWouldTakeGigabytesAndKeepsOrdinaryPatterns)
{
    const std::string pluses(24, '+');
    // An anchor before 1440 optional elements: about 35 MB.
    std::string flatChain = "$";
    for (int i = 0; i < 1440; ++i)
        flatChain += "a?";
    std::string basicPluses = "a";
    for (int i = 0; i < 20; ++i)
        basicPluses += "\\+";
    const struct {
        std::string pattern;
        bool extended;
        bool tooComplex;
    } cases[] = {
        {"Signal Lock", true, false},
        {"^\tSignal.*(On|Off)$", true, false},
        {"[[:digit:]]+\\.[[:digit:]]+ MHz", true, false},
        {"(ab|cd){1,1000}x{1,60}", true, false},
        {"a{1,1448}", true, false},
        {"x{32767}", true, false},
        {"a" + std::string(16, '+'), true, false},
        {"a" + std::string(64, '+'), false, false}, // literal pluses
        {"a" + pluses, true, true},
        {"p\xfe" + std::string(100, '+') + "zzz", true, true},
        {"a{1,32767}", true, true},
        {"a{0,1448}b", true, false},
        {"^(Signal|Data) Lock:.*On$", true, false},
        {"(a*b*)*c", true, false},
        {"(ab?)+", true, false},
        {"\\<a?{0,1}", true, false},
        {flatChain, true, false},
        // A part that may match nothing, copied by a repetition.
        {"(a?)+", true, true},
        {"$a?+++++", true, true},
        {"(a*b*){2,}", true, true},
        {"(\\b)+", true, true},
        {"$(^)+", true, true},
        {"\\(a*\\)\\{2\\}", false, true},
        {"\\(x\\)\\1\\+", false, true},
        {"^x" + std::string(100, '*') + "^", true, true},
        {"((a*)*)*", true, true},
        {"3)*{8887}3*a+?$", true, true},        // an unmatched ")" is a literal
        {"x**", true, false},
        {"a{1\\,8883}", true, true},          // an escaped comma counts as one
        {"p?" + std::string(13, '+'), true, true},
        {"(a{1,255}){1,255}", true, true},
        {"((a{1,40}){1,40}){1,40}", true, true},
        {"\\(a\\{1,255\\}\\)\\{1,255\\}", false, true},
        {basicPluses, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isPatternTooComplex(c.pattern, c.extended), c.tooComplex) << c.pattern;
}

// What the limit lets through compiles, and quickly enough for a test.
TEST(PatternCost, PatternsWithinTheLimitCompile)
{
    for (const std::string& pattern : {std::string("a{1,1448}"), "a" + std::string(16, '+'),
                                       std::string("(ab|cd){1,1000}x{1,60}")}) {
        ASSERT_FALSE(isPatternTooComplex(pattern, true)) << pattern;
        regex_t expression;
        ASSERT_EQ(regcomp(&expression, pattern.c_str(), REG_EXTENDED | REG_NOSUB), 0) << pattern;
        regfree(&expression);
    }
}

} // namespace
