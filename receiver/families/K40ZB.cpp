/*
 * Binds the K40ZB's model byte, DEVICE_TYPE 15 and the MPE and forwarding flag rows to K40ZBase.
 */
#include "receiver/families/K40ZB.h"

namespace {
const K40ZModelDefinition kDefinition = {0x68 /* 'h' */, 15, K40ZFeature::kMpe | K40ZFeature::kForwarding};
} // namespace

K40ZB::K40ZB()
    : K40ZBase(kDefinition)
{
}

K40ZB::K40ZB(const uint8_t* packet)
    : K40ZBase(kDefinition, packet)
{
}
