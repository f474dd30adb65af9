/*
 * Binds the K40H's model byte, DEVICE_TYPE 11 and the MPE and fixed-key flag rows to K40ZBase.
 */
#include "receiver/families/K40H.h"

namespace {
const K40ZModelDefinition kDefinition = {0x6B /* 'k' */, 11, K40ZFeature::kMpe | K40ZFeature::kFixedKeys};
} // namespace

K40H::K40H()
    : K40ZBase(kDefinition)
{
}

K40H::K40H(const uint8_t* packet)
    : K40ZBase(kDefinition, packet)
{
}
