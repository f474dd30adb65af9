/*
 * The CAM model: the base run with the CAM run stored over it, under model byte 0x72 and device
 * type 19.
 */
#include "receiver/families/K60D.h"

namespace {
const ParameterFlagRun* const kFlagTable[] = {&K60Flags::kBase, &K60Flags::kCam};
const K60ModelDefinition kDefinition = k60Model(0x72 /* 'r' */, 19, kFlagTable);
} // namespace

K60D::K60D()
    : K60Base(kDefinition)
{
}

K60D::K60D(const uint8_t* packet)
    : K60Base(kDefinition, packet)
{
}
