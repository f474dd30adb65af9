#pragma once

#include <cstdint>

#include "receiver/families/KY80Base.h"

// The K80: a DVB-S2 MPE receiver with a 16-entry PID list, stream
// forwarding, IP remap and the multi-stream tuner settings.
class KY80 : public KY80Base {
public:
    static constexpr uint8_t MODEL_BYTE = 0x90; // status byte 32
    static constexpr int DEVICE_TYPE_VALUE = 27;

    KY80();
    // From the status reply the factory received (1500 readable bytes): the
    // flag table, the identity values when the model byte is the K80's, then
    // the list storage.
    explicit KY80(const uint8_t* packet);
    ~KY80() override;

    // Every flag word 0, then the K80's rows, then the value objects.
    void initParameterTable() override;
    int deviceTypeCode() override;
    int deviceTypeValue() override;
};
