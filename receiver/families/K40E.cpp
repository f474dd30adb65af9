/*
 * Binds the K40E's model byte, DEVICE_TYPE 13 and the MPE, CAM and forwarding flag rows to
 * K40ZBase.
 */
#include "receiver/families/K40E.h"

namespace {
const K40ZModelDefinition kDefinition = {0x66 /* 'f' */, 13, K40ZFeature::kMpe | K40ZFeature::kCam | K40ZFeature::kForwarding};
} // namespace

K40E::K40E()
    : K40ZBase(kDefinition)
{
}

K40E::K40E(const uint8_t* packet)
    : K40ZBase(kDefinition, packet)
{
}
