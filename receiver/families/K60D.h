#pragma once

#include <cstdint>

#include "receiver/families/K60Base.h"

// K60 with a CAM.
class K60D : public K60Base {
public:
    K60D();
    explicit K60D(const uint8_t* packet);
};
