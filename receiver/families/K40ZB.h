#pragma once

#include <cstdint>

#include "receiver/families/K40ZBase.h"

// K40Z-generation receiver with the destination table, mini PAT and stream
// forwarding.
class K40ZB : public K40ZBase {
public:
    K40ZB();
    explicit K40ZB(const uint8_t* packet);
};
