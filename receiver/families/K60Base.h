#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "receiver/families/K60FlagTables.h"
#include "receiver/families/KZFamilyBase.h"

// What tells one K60 model from another; everything else the eight share.
struct K60ModelDefinition {
    uint8_t modelByte;                       // status byte 32
    int deviceType;                          // DEVICE_TYPE code
    const ParameterFlagRun* const* flagRuns; // stored in order over an all-zero table
    size_t flagRunCount;
};

template <size_t N>
constexpr K60ModelDefinition k60Model(uint8_t modelByte, int deviceType,
                                      const ParameterFlagRun* const (&runs)[N])
{
    return {modelByte, deviceType, runs, N};
}

// Base of the eight K60 models: the 424-byte status and its decoding, and
// the tuner message with the DVB-S2 bit; the device operations are the
// family base's.
class K60Base : public KZFamilyBase {
public:
    // The tuner group, in the order of the write-back.
    static const int TUNER_PARAMETERS[11];
    // The group with its message, which the video receivers send too: bit 7
    // of byte 4 carries DVB-S2; byte 5 is unused.
    static const DeviceOperations::TunerGroup TUNER_GROUP;

    ~K60Base() override;

    std::string decodeIdentityValue(int id, const uint8_t* packet) override;
    std::string decodeParameter(int id, const uint8_t* packet, int index) override;

protected:
    // The flag table only: no identity values, no list storage.
    explicit K60Base(const K60ModelDefinition& definition);
    // From the status reply the factory received (1500 readable bytes): the
    // flag table, the identity values when the model byte is the model's,
    // then the list storage.
    K60Base(const K60ModelDefinition& definition, const uint8_t* packet);

    // The model's runs in order.
    void storeModelFlags() override;

private:
    const K60ModelDefinition& definition;
};
