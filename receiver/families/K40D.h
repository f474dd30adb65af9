#pragma once

#include <cstdint>

#include "receiver/families/K40ZBase.h"

// K40Z-generation receiver with a CAM.
class K40D : public K40ZBase {
public:
    K40D();
    explicit K40D(const uint8_t* packet);
};
