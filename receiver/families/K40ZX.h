#pragma once

#include <cstdint>

#include "receiver/families/K40ZBase.h"

// K40Z-generation receiver with IP remap.
class K40ZX : public K40ZBase {
public:
    K40ZX();
    explicit K40ZX(const uint8_t* packet);
};
