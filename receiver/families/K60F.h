#pragma once

#include <cstdint>

#include "receiver/families/K60Base.h"

// K60 with the destination table, mini PAT and stream forwarding.
class K60F : public K60Base {
public:
    K60F();
    explicit K60F(const uint8_t* packet);
};
