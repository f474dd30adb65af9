#pragma once

#include <cstdint>

#include "receiver/families/K60Base.h"

// K60 with fixed keys, the destination table, mini PAT and stream forwarding.
class K60M : public K60Base {
public:
    K60M();
    explicit K60M(const uint8_t* packet);
};
