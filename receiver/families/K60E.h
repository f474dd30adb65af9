#pragma once

#include <cstdint>

#include "receiver/families/K60Base.h"

// K60 with a CAM, the destination table, mini PAT and stream forwarding.
class K60E : public K60Base {
public:
    K60E();
    explicit K60E(const uint8_t* packet);
};
