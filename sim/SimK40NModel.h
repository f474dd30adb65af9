#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "sim/SimModel.h"

// A K40N receiver: the 180-byte status built from its state, its own
// variant of the group protocol (the 24-byte read request answered with the
// 56-byte PID list, the 56-byte PID list write, the 48-byte network message,
// the 30-byte tuner message, the 36-byte password message without nonce)
// and the families' reboot. Every message must have its length and the
// digest of its bytes under the receiver's MAC and password, or it gets no
// answer; a write is acknowledged with its own bytes.
//
// State values are texts by parameter id in the status's own units, except:
// VITERBI_RATE holds the status's code-rate byte, VBER the error rate as
// "mantissa,exponent", AGCA the raw signal level, DEMODULATOR_GAIN the gain
// mode, BROADCAST_STATUS_PORT follows statusPort.
class SimK40NModel : public SimModel {
public:
    static constexpr uint8_t MODEL_BYTE = 0x55;

    const char* name() const override { return "k40n"; }
    std::vector<uint16_t> commandPorts() const override;
    void initState(SimStateData& state) const override;
    std::vector<uint8_t> statusPacket(const SimStateData& state) override;
    SimResponse handleDatagram(const SimRequest& request, SimState& state) override;

    // The 16 PID list words as the receiver keeps them (0x2000 marks a used
    // entry, 0x1FFF a free one).
    std::vector<uint16_t> pidWords() const;
    void setPidWords(const std::vector<uint16_t>& words);

private:
    SimResponse handlePidList(const SimRequest& request, SimState& state);
    SimResponse handleNetwork(const SimRequest& request, SimState& state);
    SimResponse handleTuner(const SimRequest& request, SimState& state);

    mutable std::mutex mutex_; // the PID words: tests read them on their own thread
    std::vector<uint16_t> pidWords_ = std::vector<uint16_t>(16, 0x1FFF);
};

std::unique_ptr<SimModel> createSimK40NModel();
