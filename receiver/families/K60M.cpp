/*
 * The base, destination-table, stream-forwarding and fixed-key runs, none of which removes a row;
 * model byte 0x75, device type 23.
 */
#include "receiver/families/K60M.h"

namespace {
const ParameterFlagRun* const kFlagTable[] = {
    &K60Flags::kBase,
    &K60Flags::kDestinationTable,
    &K60Flags::kStreamForwarding,
    &K60Flags::kFixedKeys,
};
const K60ModelDefinition kDefinition = k60Model(0x75 /* 'u' */, 23, kFlagTable);
} // namespace

K60M::K60M()
    : K60Base(kDefinition)
{
}

K60M::K60M(const uint8_t* packet)
    : K60Base(kDefinition, packet)
{
}
