/*
 * Binds the K40Z's model byte and DEVICE_TYPE 12 to K40ZBase with only the core flag rows.
 */
#include "receiver/families/K40Z.h"

namespace {
const K40ZModelDefinition kDefinition = {0x69 /* 'i' */, 12, K40ZFeature::kCore};
} // namespace

K40Z::K40Z()
    : K40ZBase(kDefinition)
{
}

K40Z::K40Z(const uint8_t* packet)
    : K40ZBase(kDefinition, packet)
{
}
