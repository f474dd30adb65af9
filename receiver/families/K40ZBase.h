#pragma once

#include <cstdint>
#include <string>

#include "receiver/families/K40ZFlagTable.h"
#include "receiver/families/KZBase.h"

// What tells one K40Z-generation model from another; everything else the
// eight share.
struct K40ZModelDefinition {
    uint8_t modelByte; // status byte 32
    int deviceType;    // DEVICE_TYPE code
    unsigned features; // K40ZFeature bits over the core flag rows
};

// Base of the eight K40Z-generation models: the 426-byte status and its
// decoding, the reboot, network and tuner messages, and the model's identity
// from its definition.
class K40ZBase : public KZBase {
public:
    // The tuner group, in the order of the write-back. Unlike the K60 these
    // receivers have no DVB-S2 switch.
    static const int TUNER_PARAMETERS[10];
    // The IP remap group's port; the K60 has it on 39316.
    static constexpr uint16_t IP_REMAP_PORT = 39318;

    ~K40ZBase() override;

    bool reboot() override;
    bool pollStatus(uint8_t* buffer, int timeoutMs) override;
    std::string decodeIdentityValue(int id, const uint8_t* packet) override;
    std::string decodeParameter(int id, const uint8_t* packet, int index) override;
    // Every flag word 0, then the core rows and the model's feature rows,
    // then the value objects.
    void initParameterTable() override;
    int deviceTypeCode() override;
    int deviceTypeValue() override;
    bool commitNetworkSettings() override;
    bool commitTunerSettings() override;

protected:
    // The flag table only: no identity values, no list storage.
    explicit K40ZBase(const K40ZModelDefinition& definition);
    // From the status reply the factory received (1500 readable bytes): the
    // flag table, the identity values when the model byte is the model's,
    // then the list storage.
    K40ZBase(const K40ZModelDefinition& definition, const uint8_t* packet);

private:
    const K40ZModelDefinition& definition;
};
