/*
 * Stacks the base, CAM, destination-table and stream-forwarding runs; none clears a row, so the
 * model gets every row of all four.
 */
#include "receiver/families/K60E.h"

namespace {
const ParameterFlagRun* const kFlagTable[] = {
    &K60Flags::kBase,
    &K60Flags::kCam,
    &K60Flags::kDestinationTable,
    &K60Flags::kStreamForwarding,
};
const K60ModelDefinition kDefinition = k60Model(0x73 /* 's' */, 20, kFlagTable);
} // namespace

K60E::K60E()
    : K60Base(kDefinition)
{
}

K60E::K60E(const uint8_t* packet)
    : K60Base(kDefinition, packet)
{
}
