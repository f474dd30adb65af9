/*
 * The plain K60: the base flag run alone, under model byte 0x70 and device type 17.
 */
#include "receiver/families/K60.h"

namespace {
const ParameterFlagRun* const kFlagTable[] = {&K60Flags::kBase};
const K60ModelDefinition kDefinition = k60Model(0x70 /* 'p' */, 17, kFlagTable);
} // namespace

K60::K60()
    : K60Base(kDefinition)
{
}

K60::K60(const uint8_t* packet)
    : K60Base(kDefinition, packet)
{
}
