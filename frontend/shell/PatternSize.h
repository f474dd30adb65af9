#pragma once

#include <cstddef>
#include <string>

// What compiling a grep or egrep pattern costs the C library's regcomp. It
// copies what a repetition repeats ("x+" holds x twice, "x{2,5}" five times,
// a repeated group everything inside it), so stacked or nested repetitions
// grow exponentially: "a++++..." with two dozen pluses takes gigabytes. It
// also works out, for every node, which nodes follow it without consuming a
// character; along a chain of elements that may match nothing ("x{1,n}" nests
// n - 1 optional copies, "(p?)+++" doubles a chain of optional p's with every
// plus) those sets grow with the square of the chain: "a{1,32767}" takes
// gigabytes too. And where a part that may match nothing is copied by a
// repetition ("(a?)+", "(a*b*){2,}") or repeated inside another repetition of
// such a part ("((a*)*)*"), the work grows with the copies and the nesting so
// fast that a handful of pluses after an anchor ("$a?+++++") keeps it busy for
// minutes; such a pattern says nothing that one "*" would not, so it is not
// taken. The counts are estimates from the pattern's structure; whether
// the pattern is valid is regcomp's to say.
struct PatternCost {
    std::size_t nodes = 0;     // atoms, every copy counted
    std::size_t closure = 0;   // along chains of skippable elements, squared
    bool repeatsEmpty = false; // a part that may match nothing is copied or nested in repetitions
};

PatternCost compiledPatternCost(const std::string& pattern, bool extended);

// Whether compiling the pattern could take more than about 60 MB.
bool isPatternTooComplex(const std::string& pattern, bool extended);
