/*
 * Both constructors hand K40ZBase one shared definition carrying the MPE and IP remap feature
 * flags.
 */
#include "receiver/families/K40ZX.h"

namespace {
const K40ZModelDefinition kDefinition = {0x6C /* 'l' */, 16, K40ZFeature::kMpe | K40ZFeature::kIpRemap};
} // namespace

K40ZX::K40ZX()
    : K40ZBase(kDefinition)
{
}

K40ZX::K40ZX(const uint8_t* packet)
    : K40ZBase(kDefinition, packet)
{
}
