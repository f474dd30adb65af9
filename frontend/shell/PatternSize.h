#pragma once

#include <cstddef>
#include <string>

// What compiling a grep or egrep pattern costs the C library's regcomp. It
// copies what a repetition repeats ("x+" holds x twice, "x{2,5}" five times,
// a repeated group everything inside it), so stacked or nested repetitions
// grow exponentially: "a++++..." with two dozen pluses takes gigabytes. The
// optional copies of an interval ("x{1,n}" holds n - 1 of them) nest, and
// their closures grow with the square of their number: "a{1,32767}" takes
// gigabytes too. Both counts are estimates from the pattern's structure;
// whether the pattern is valid is regcomp's to say.
struct PatternCost {
    std::size_t nodes = 0;   // atoms, with every copy counted
    std::size_t closure = 0; // nested optional copies, squared
};

PatternCost compiledPatternCost(const std::string& pattern, bool extended);

// Whether compiling the pattern would take more than a few tens of megabytes.
bool isPatternTooComplex(const std::string& pattern, bool extended);
