#pragma once

#include <cstdint>

#include "receiver/families/K40ZBase.h"

// The plain K40Z: no MPE, no table groups besides the PID list.
class K40Z : public K40ZBase {
public:
    K40Z();
    explicit K40Z(const uint8_t* packet);
};
