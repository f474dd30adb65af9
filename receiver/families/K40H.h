#pragma once

#include <cstdint>

#include "receiver/families/K40ZBase.h"

// K40Z-generation receiver with fixed keys.
class K40H : public K40ZBase {
public:
    K40H();
    explicit K40H(const uint8_t* packet);
};
