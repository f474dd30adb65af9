/*
 * Binds the K40M's model byte, DEVICE_TYPE 14 and the MPE, forwarding and fixed-key flag rows to
 * K40ZBase; both constructors pass the same definition.
 */
#include "receiver/families/K40M.h"

namespace {
const K40ZModelDefinition kDefinition = {0x6A /* 'j' */, 14,
                                         K40ZFeature::kMpe | K40ZFeature::kForwarding | K40ZFeature::kFixedKeys};
} // namespace

K40M::K40M()
    : K40ZBase(kDefinition)
{
}

K40M::K40M(const uint8_t* packet)
    : K40ZBase(kDefinition, packet)
{
}
