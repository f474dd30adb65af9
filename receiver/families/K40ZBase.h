#pragma once

#include <cstdint>
#include <string>

#include "receiver/families/K40ZFlagTable.h"
#include "receiver/families/KZFamilyBase.h"

// What tells one K40Z-generation model from another; everything else the
// eight share.
struct K40ZModelDefinition {
    uint8_t modelByte; // status byte 32
    int deviceType;    // DEVICE_TYPE code
    unsigned features; // K40ZFeature bits over the core flag rows
};

// Base of the eight K40Z-generation models: the 426-byte status and its
// decoding, the IP remap port and the tuner message without DVB-S2; the
// device operations are the family base's.
class K40ZBase : public KZFamilyBase {
public:
    // The tuner group, in the order of the write-back. Unlike the K60 these
    // receivers have no DVB-S2 switch.
    static const int TUNER_PARAMETERS[10];
    // The IP remap group's port; the K60 has it on 39316.
    static constexpr uint16_t IP_REMAP_PORT = 39318;

    ~K40ZBase() override;

    std::string decodeIdentityValue(int id, const uint8_t* packet) override;
    std::string decodeParameter(int id, const uint8_t* packet, int index) override;

protected:
    // The flag table only: no identity values, no list storage.
    explicit K40ZBase(const K40ZModelDefinition& definition);
    // From the status reply the factory received (1500 readable bytes): the
    // flag table, the identity values when the model byte is the model's,
    // then the list storage.
    K40ZBase(const K40ZModelDefinition& definition, const uint8_t* packet);

    // The core rows and the model's feature rows.
    void storeModelFlags() override;

private:
    const K40ZModelDefinition& definition;
};
