/*
 * Binds the K40D's model byte, DEVICE_TYPE 7 and the MPE and CAM flag rows to K40ZBase.
 */
#include "receiver/families/K40D.h"

namespace {
const K40ZModelDefinition kDefinition = {0x67 /* 'g' */, 7, K40ZFeature::kMpe | K40ZFeature::kCam};
} // namespace

K40D::K40D()
    : K40ZBase(kDefinition)
{
}

K40D::K40D(const uint8_t* packet)
    : K40ZBase(kDefinition, packet)
{
}
