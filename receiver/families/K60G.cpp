/*
 * Adds the CAM, destination-table and Cipher Saber runs to the base, then the two removal runs
 * zero IP remap, MPE and CODE_DOWNLOAD; they must follow kBase to take effect.
 */
#include "receiver/families/K60G.h"

namespace {
const ParameterFlagRun* const kFlagTable[] = {
    &K60Flags::kBase,
    &K60Flags::kCam,
    &K60Flags::kDestinationTable,
    &K60Flags::kCipherSaber,
    &K60Flags::kWithoutIpRemap,
    &K60Flags::kWithoutMpeDownload,
};
const K60ModelDefinition kDefinition = k60Model(0x78 /* 'x' */, 21, kFlagTable);
} // namespace

K60G::K60G()
    : K60Base(kDefinition)
{
}

K60G::K60G(const uint8_t* packet)
    : K60Base(kDefinition, packet)
{
}
