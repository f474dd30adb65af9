#pragma once

#include <cstdint>

#include "receiver/families/K60Base.h"

// The base K60: MPE receiver with PID list and IP remap.
class K60 : public K60Base {
public:
    K60();
    explicit K60(const uint8_t* packet);
};
