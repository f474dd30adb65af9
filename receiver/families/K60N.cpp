/*
 * Adds NETWORK_CODE_DOWNLOAD to the base, then zeroes the two FPGA rows and the seven IP remap
 * rows; model byte 0x77, device type 26.
 */
#include "receiver/families/K60N.h"

namespace {
const ParameterFlagRun* const kFlagTable[] = {
    &K60Flags::kBase,
    &K60Flags::kNetworkCodeDownload,
    &K60Flags::kWithoutFpga,
    &K60Flags::kWithoutIpRemap,
};
const K60ModelDefinition kDefinition = k60Model(0x77 /* 'w' */, 26, kFlagTable);
} // namespace

K60N::K60N()
    : K60Base(kDefinition)
{
}

K60N::K60N(const uint8_t* packet)
    : K60Base(kDefinition, packet)
{
}
