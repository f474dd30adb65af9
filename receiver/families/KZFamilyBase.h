#pragma once

#include <cstdint>

#include "receiver/families/DeviceOperations.h"
#include "receiver/families/KZBase.h"

// Base of the K60 and K40Z family bases: the reboot, the status poll, the
// network and tuner messages and the model's identity (its model byte and
// DEVICE_TYPE code). What tells the two families apart here is data: the
// status reply the poll accepts and the tuner group with its 30-byte message.
// The family bases add their status decoders and the model's flag rows.
class KZFamilyBase : public KZBase {
public:
    ~KZFamilyBase() override;

    bool reboot() override;
    bool pollStatus(uint8_t* buffer, int timeoutMs) override;
    // Every flag word 0, then the model's rows, then the value objects.
    void initParameterTable() override;
    int deviceTypeCode() override;
    int deviceTypeValue() override;
    bool commitNetworkSettings() override;
    bool commitTunerSettings() override;

protected:
    // `statusReply` and `tuner` are the family's, `code` is the model's byte
    // 32 of the status and `type` its DEVICE_TYPE code.
    KZFamilyBase(const DeviceOperations::StatusReplyShape& statusReply, const DeviceOperations::TunerGroup& tuner,
                 uint8_t code, int type);

    // Stores the model's flag words over the all-zero table. The family base
    // builds the table from its own constructor, where its override is the
    // one that runs.
    virtual void storeModelFlags() = 0;

private:
    const DeviceOperations::StatusReplyShape& statusReply;
    const DeviceOperations::TunerGroup& tuner;
    uint8_t modelByte; // status byte 32
    int deviceType;    // DEVICE_TYPE code
};
