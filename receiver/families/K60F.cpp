/*
 * The base run plus the destination-table and stream-forwarding runs, none overlapping, under
 * model byte 0x71 and device type 18.
 */
#include "receiver/families/K60F.h"

namespace {
const ParameterFlagRun* const kFlagTable[] = {
    &K60Flags::kBase,
    &K60Flags::kDestinationTable,
    &K60Flags::kStreamForwarding,
};
const K60ModelDefinition kDefinition = k60Model(0x71 /* 'q' */, 18, kFlagTable);
} // namespace

K60F::K60F()
    : K60Base(kDefinition)
{
}

K60F::K60F(const uint8_t* packet)
    : K60Base(kDefinition, packet)
{
}
