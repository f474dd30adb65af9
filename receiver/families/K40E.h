#pragma once

#include <cstdint>

#include "receiver/families/K40ZBase.h"

// K40Z-generation receiver with a CAM, the destination table, mini PAT and stream
// forwarding.
class K40E : public K40ZBase {
public:
    K40E();
    explicit K40E(const uint8_t* packet);
};
