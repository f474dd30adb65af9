#include "receiver/ParameterValue.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

const char* skipBlanks(const char* p)
{
    while (*p != '\0' && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

// A signed decimal integer as the receivers' 32-bit C library reads it
// ("%ld"): blanks, sign, digits, stop at anything else; 0 when there are no
// digits. Values past the 32-bit range saturate, as a 32-bit strtol does.
int32_t readDecimal32(const std::string& text)
{
    const char* p = skipBlanks(text.c_str());
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = (*p == '-');
        ++p;
    }
    // Stop accumulating once past the range; the digits still get consumed.
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    int64_t magnitude = 0;
    for (; std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        if (magnitude <= kLimit)
            magnitude = magnitude * 10 + (*p - '0');
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max())
        return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min())
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A real number rounded the receivers' way: +0.5, then truncated toward zero.
// Out-of-range results are pinned to the target range; NaN counts as 0.
template <typename T>
T roundReal(float value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::trunc(static_cast<double>(value) + 0.5);
    constexpr double kLowest = static_cast<double>(std::numeric_limits<T>::lowest());
    constexpr double kHighest = static_cast<double>(std::numeric_limits<T>::max());
    if (rounded <= kLowest)
        return std::numeric_limits<T>::lowest();
    // The highest value of a 64-bit type is not exact as a double; compare
    // with >= so anything that rounds up to 2^64 is pinned, not converted.
    if (rounded >= kHighest)
        return std::numeric_limits<T>::max();
    return static_cast<T>(rounded);
}

bool isRealText(const std::string& text)
{
    return text.find('.') != std::string::npos;
}

} // namespace

ParameterValue::ParameterValue()
{
    clear();
}

ParameterValue::~ParameterValue() = default;

void ParameterValue::clear()
{
    text.clear();
    valid = false;
}

std::string ParameterValue::toString() const
{
    return text;
}

int16_t ParameterValue::toShort() const
{
    if (!valid)
        return 0;
    if (isRealText(text))
        return roundReal<int16_t>(toFloat());
    // The receivers keep only the low 16 bits of the 32-bit number.
    const uint32_t low = static_cast<uint32_t>(readDecimal32(text)) & 0xFFFFu;
    return static_cast<int16_t>(low >= 0x8000u ? static_cast<int32_t>(low) - 0x10000 : static_cast<int32_t>(low));
}

int32_t ParameterValue::toLong() const
{
    if (!valid)
        return 0;
    if (isRealText(text))
        return roundReal<int32_t>(toFloat());
    return readDecimal32(text);
}

float ParameterValue::toFloat() const
{
    if (!valid)
        return 0.0f;
    return std::strtof(text.c_str(), nullptr);
}

bool ParameterValue::toBool() const
{
    if (!valid)
        return false;
    return readDecimal32(text) != 0;
}

uint64_t ParameterValue::toUInt64() const
{
    if (!valid)
        return 0;
    if (isRealText(text))
        return roundReal<uint64_t>(toFloat());
    // Counters are read as plain digits; a sign is not a digit, so "-5" is 0.
    constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
    uint64_t value = 0;
    for (const char* p = skipBlanks(text.c_str()); std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (value > (kMax - digit) / 10)
            value = kMax;
        else
            value = value * 10 + digit;
    }
    return value;
}
