#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "receiver/families/K60FlagTables.h"
#include "receiver/families/KZBase.h"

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

// Base of the eight K60 models: the 424-byte status and its decoding, the
// reboot, network and tuner messages, and the model's identity from its
// definition.
class K60Base : public KZBase {
public:
    // The tuner group, in the order of the write-back.
    static const int TUNER_PARAMETERS[11];

    ~K60Base() override;

    bool reboot() override;
    bool pollStatus(uint8_t* buffer, int timeoutMs) override;
    std::string decodeIdentityValue(int id, const uint8_t* packet) override;
    std::string decodeParameter(int id, const uint8_t* packet, int index) override;
    // Every flag word 0, then the model's runs, then the value objects.
    void initParameterTable() override;
    int deviceTypeCode() override;
    int deviceTypeValue() override;
    bool commitNetworkSettings() override;
    bool commitTunerSettings() override;

protected:
    // The flag table only: no identity values, no list storage.
    explicit K60Base(const K60ModelDefinition& definition);
    // From the status reply the factory received (1500 readable bytes): the
    // flag table, the identity values when the model byte is the model's,
    // then the list storage.
    K60Base(const K60ModelDefinition& definition, const uint8_t* packet);

private:
    const K60ModelDefinition& definition;
};
