#pragma once

#include <cstdint>

#include "receiver/families/K40ZBase.h"

// K40Z-generation MPE receiver; shares its model byte with the K40Z (the
// factory tells them apart by the DSP version) and scales its signal level.
class K40NZ : public K40ZBase {
public:
    K40NZ();
    explicit K40NZ(const uint8_t* packet);
};
