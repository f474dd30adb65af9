#pragma once

#include <cstddef>
#include <cstdint>

// One row of a model's flag table: the parameter id and its flag word.
struct ParameterFlagEntry {
    int id;
    uint16_t word;
};

// A run of rows; a model's table is its runs stored one after another over
// an all-zero table, so a later run overrides an earlier one (word 0 removes).
struct ParameterFlagRun {
    const ParameterFlagEntry* entries;
    size_t count;
};

template <size_t N>
constexpr ParameterFlagRun flagRun(const ParameterFlagEntry (&entries)[N])
{
    return {entries, N};
}

// Stores every row of `run` into a model's flag table `flags`.
void storeFlagRun(uint16_t* flags, const ParameterFlagRun& run);

// The K60 family's flag rows: the base model and the feature sets the other
// models add to it or take away from it.
namespace K60Flags {
extern const ParameterFlagRun kBase;              // the K60 itself, 66 parameters
extern const ParameterFlagRun kDestinationTable;  // destination list and mini PAT
extern const ParameterFlagRun kStreamForwarding;  // forward-all, forward-nulls, stream destination
extern const ParameterFlagRun kCam;
extern const ParameterFlagRun kFixedKeys;
extern const ParameterFlagRun kCipherSaber;
extern const ParameterFlagRun kNetworkCodeDownload;
extern const ParameterFlagRun kWithoutIpRemap;    // removes the IP remap list
extern const ParameterFlagRun kWithoutFpga;       // removes the FPGA versions
extern const ParameterFlagRun kWithoutMpeDownload; // removes MPE and CODE_DOWNLOAD
} // namespace K60Flags
