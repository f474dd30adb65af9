#pragma once

#include <cstdint>

#include "receiver/families/K60Base.h"

// K60 with fixed-key descrambling.
class K60H : public K60Base {
public:
    K60H();
    explicit K60H(const uint8_t* packet);
};
