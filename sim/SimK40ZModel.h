#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/SimGroupProtocol.h"
#include "sim/SimModel.h"

// A K40Z-generation receiver. It takes the reboot and network messages and
// the table groups of the family (its IP remap group on 39318), and its
// own tuner message: 30 bytes with byte 5 = 8 and no DVB-S2 bit, checked for
// both (a message that fails gets no answer, as one with a wrong digest). Its
// status is the 426-byte layout, built from its state with this stand-in's
// own table of that layout.
//
// State values are texts by parameter id in the status's own units, except:
// VITERBI_RATE holds the code-rate index of byte 65; AGCA the signal level
// byte; VBER the error rate as "mantissa,exponent"; FREQUENCY_ERROR the
// signed offset word in demodulator steps; RF_FIRMWARE_VERSION the module
// version word at 58 (whatever module the model has); CA_PROGRAM_STATUS the
// status words as "a,b,c" (entry 0 first); BROADCAST_STATUS_PORT follows
// statusPort. The version byte decides the word order of the 64-bit counters.
class SimK40ZModel : public SimModel {
public:
    // `groupPorts`: the ports of the table groups the model has, besides the
    // stream table and the password change that every model takes.
    SimK40ZModel(const char* name, uint8_t modelByte, uint8_t versionByte, std::vector<uint16_t> groupPorts);

    const char* name() const override { return name_; }
    std::vector<uint16_t> commandPorts() const override;
    void initState(SimStateData& state) const override;
    std::vector<uint8_t> statusPacket(const SimStateData& state) override;
    SimResponse handleDatagram(const SimRequest& request, SimState& state) override;

    SimGroupProtocol& groups() { return groups_; }

private:
    const char* name_;
    uint8_t modelByte_;
    uint8_t versionByte_;
    std::vector<uint16_t> groupPorts_;
    SimGroupProtocol groups_;
};

// The K40Z-generation model with this model byte ('f' K40E ... 'l' K40ZX) and
// version byte, for the model table: 'i' is a K40Z, or a K40NZ when the DSP
// version (high nibble) is 5.
template <uint8_t ModelByte, uint8_t VersionByte>
std::unique_ptr<SimModel> createSimK40ZModel();
