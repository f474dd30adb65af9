#pragma once

#include <cstdint>
#include <string>

#include "receiver/families/KYBase.h"

// Family base of the K80 receivers: the 130-byte status and its decoding,
// the reboot and network messages of the K60 family, and the 40-byte tuner
// message with the DVB-S2 multi-stream settings (search type, automatic
// symbol rate, gold code, input stream filter, target MODCOD).
class KY80Base : public KYBase {
public:
    static constexpr int TUNER_MESSAGE_LENGTH = 40;
    // The tuner group, in the order of the write-back.
    static const int TUNER_PARAMETERS[17];

    KY80Base();
    explicit KY80Base(const uint8_t* packet);
    ~KY80Base() override;

    bool reboot() override;
    bool pollStatus(uint8_t* buffer, int timeoutMs) override;
    std::string decodeIdentityValue(int id, const uint8_t* packet) override;
    std::string decodeParameter(int id, const uint8_t* packet, int index) override;
    bool commitNetworkSettings() override;
    bool commitTunerSettings() override;

    // Fills the 40-byte tuner message from getValue(id, 1) of the 17 tuner
    // parameters, nonce and digest included.
    void encodeTunerMessage(uint8_t* message);
};
