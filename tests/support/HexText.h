#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// Bytes as lower-case hexadecimal pairs, for comparing with published vectors
// and for dumping messages when a byte comparison fails.
inline std::string hexText(const uint8_t* bytes, size_t count, const char* separator = "")
{
    std::string text;
    char pair[3];
    for (size_t i = 0; i < count; ++i) {
        std::snprintf(pair, sizeof pair, "%02x", bytes[i]);
        text += pair;
        text += separator;
    }
    return text;
}
