// The grep and egrep filters' check of a pattern's cost against the C
// library's regcomp itself: whatever the check lets through is compiled, so
// a pattern it underrates shows as a time-out or out-of-memory finding.
//
// Input: a byte whose low bit picks extended syntax, then the pattern.
#include <regex.h>

#include <string>

#include "FuzzInput.h"
#include "frontend/shell/PatternSize.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    const bool extended = (input.u8() & 1) != 0;
    const std::vector<uint8_t> rest = input.rest();
    const std::string pattern(rest.begin(), rest.end());
    // A typed pattern never holds a NUL; regcomp would stop there.
    if (pattern.find('\0') != std::string::npos || isPatternTooComplex(pattern, extended))
        return 0;
    regex_t expression;
    if (regcomp(&expression, pattern.c_str(), REG_NOSUB | (extended ? REG_EXTENDED : 0)) == 0)
        regfree(&expression);
    return 0;
}
