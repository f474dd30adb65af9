/*
 * Binds the K40NZ's model byte and DEVICE_TYPE 10, the type whose signal strength the status
 * decoder rescales, to K40ZBase.
 */
#include "receiver/families/K40NZ.h"

namespace {
const K40ZModelDefinition kDefinition = {0x69 /* 'i' */, 10, K40ZFeature::kMpe};
} // namespace

K40NZ::K40NZ()
    : K40ZBase(kDefinition)
{
}

K40NZ::K40NZ(const uint8_t* packet)
    : K40ZBase(kDefinition, packet)
{
}
