#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/SimFirmwareDownload.h"
#include "sim/SimGroupProtocol.h"
#include "sim/SimModel.h"

// A K80 receiver: the 130-byte status built from its state, the reboot and
// network messages of the family, the 40-byte DVB-S2 tuner message (shown in
// the next status: mode byte, gold code, input stream filter, target
// MODCOD), and the table groups of the K80 generation: the 64-byte stream
// table (also the login), IP remap on 39316, the password change, and the
// firmware download.
//
// State values are texts by parameter id in the status's own units, except:
// DVB_SIGNAL_TYPE_CONTROL holds the control code (0 automatic, 1 DVB-S,
// 2 DVB-S2, 3 neither search bit set), VITERBI_RATE the demodulator's rate
// code, CARRIER_TO_NOISE dB, PER the error rate as a fraction,
// BROADCAST_STATUS_PORT follows statusPort.
class SimK80Model : public SimModel {
public:
    static constexpr uint8_t MODEL_BYTE = 0x90;

    SimK80Model();

    const char* name() const override { return "k80"; }
    std::vector<uint16_t> commandPorts() const override;
    void initState(SimStateData& state) const override;
    std::vector<uint8_t> statusPacket(const SimStateData& state) override;
    SimResponse handleDatagram(const SimRequest& request, SimState& state) override;

    SimGroupProtocol& groups() { return groups_; }
    SimFirmwareDownload* firmwareDownload() override { return &download_; }

private:
    SimGroupProtocol groups_;
    SimFirmwareDownload download_;
};

std::unique_ptr<SimModel> createSimK80Model();
