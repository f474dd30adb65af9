#pragma once

#include <cstdint>

#include "receiver/families/K60Base.h"

// K60 that loads its code over the network; no FPGA versions, no IP remap.
class K60N : public K60Base {
public:
    K60N();
    explicit K60N(const uint8_t* packet);
};
