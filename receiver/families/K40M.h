#pragma once

#include <cstdint>

#include "receiver/families/K40ZBase.h"

// K40Z-generation receiver with fixed keys, the destination table, mini PAT and
// stream forwarding.
class K40M : public K40ZBase {
public:
    K40M();
    explicit K40M(const uint8_t* packet);
};
