#pragma once

#include <cstdint>

#include "receiver/families/K60Base.h"

// K60 with a CAM, the destination table, mini PAT and Cipher Saber; no MPE,
// code download or IP remap, no stream forwarding.
class K60G : public K60Base {
public:
    K60G();
    explicit K60G(const uint8_t* packet);
};
