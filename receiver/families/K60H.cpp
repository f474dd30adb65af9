/*
 * The base run plus the fixed-key run, under model byte 0x74 and device type 22.
 */
#include "receiver/families/K60H.h"

namespace {
const ParameterFlagRun* const kFlagTable[] = {&K60Flags::kBase, &K60Flags::kFixedKeys};
const K60ModelDefinition kDefinition = k60Model(0x74 /* 't' */, 22, kFlagTable);
} // namespace

K60H::K60H()
    : K60Base(kDefinition)
{
}

K60H::K60H(const uint8_t* packet)
    : K60Base(kDefinition, packet)
{
}
