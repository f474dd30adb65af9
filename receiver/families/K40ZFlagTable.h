#pragma once

#include <cstddef>
#include <cstdint>

// The K40Z generation's flag words as one table: the core every model has,
// and the feature sets a model adds to it. A model's table is every row of
// the core and of its features; no feature changes or removes a core word.
namespace K40ZFeature {
constexpr unsigned kCore = 0;             // every model
constexpr unsigned kMpe = 0x01;           // every model but the K40Z
constexpr unsigned kCam = 0x02;           // CAM and CA program list
constexpr unsigned kForwarding = 0x04;    // destination list, mini PAT, stream forwarding
constexpr unsigned kFixedKeys = 0x08;     // fixed keys and the FPGA that holds them
constexpr unsigned kIpRemap = 0x10;       // IP remap list and the RF firmware version
} // namespace K40ZFeature

struct K40ZFlagRow {
    int id;
    uint16_t word;
    unsigned feature; // one of K40ZFeature
};

// Every row of the table; `count` receives their number.
const K40ZFlagRow* k40zFlagRows(size_t* count);
