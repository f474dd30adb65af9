#pragma once

#include <cstdint>
#include <string>

// One parameter value, held as the text the receiver sent or the user typed.
// Numbers are parsed from the text only when asked for. The widths of the
// accessors are those of the receivers' fields, not of the host.
class ParameterValue {
public:
    ParameterValue();
    virtual ~ParameterValue();

    void clear();
    virtual std::string toString() const;

    int16_t toShort() const;
    int32_t toLong() const;
    float toFloat() const;
    bool toBool() const;
    uint64_t toUInt64() const;

    // Every writer stores text and validity together.
    void set(const std::string& value)
    {
        text = value;
        valid = true;
    }

    std::string text;
    bool valid = false;
};
