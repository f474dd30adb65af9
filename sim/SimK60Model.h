#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "sim/SimFirmwareDownload.h"
#include "sim/SimGroupProtocol.h"
#include "sim/SimModel.h"

// A K60-family receiver: the 424-byte status built from its state, the
// reboot, network and tuner messages, each checked for its length and its
// digest under the receiver's MAC and password (a message that fails either
// gets no answer), and the table groups its model has. A network write that changes the address is acknowledged
// from the old address, then every port moves to the new one; a tuner write
// shows in the next status.
//
// State values are texts by parameter id in the status's own units, except:
// MODCOD holds the code of status byte 66, CA_PROGRAM_STATUS the status words
// as "a,b,c" (entry 0 first), BROADCAST_STATUS_PORT follows statusPort.
class SimK60Model : public SimModel {
public:
    // `groupPorts`: the ports of the table groups the model has, besides the
    // stream table and the password change that every model takes.
    // `codeDownload`: the model takes new firmware over the network.
    SimK60Model(const char* name, uint8_t modelByte, std::vector<uint16_t> groupPorts, bool codeDownload = false);

    const char* name() const override { return name_; }
    std::vector<uint16_t> commandPorts() const override;
    void initState(SimStateData& state) const override;
    std::vector<uint8_t> statusPacket(const SimStateData& state) override;
    SimResponse handleDatagram(const SimRequest& request, SimState& state) override;
    SimFirmwareDownload* firmwareDownload() override { return download_.get(); }

    SimGroupProtocol& groups() { return groups_; }

private:
    const char* name_;
    uint8_t modelByte_;
    std::vector<uint16_t> groupPorts_;
    SimGroupProtocol groups_;
    std::unique_ptr<SimFirmwareDownload> download_;
};

// The K60 model with this model byte ('p' K60 ... 'x' K60G), for the model table.
template <uint8_t ModelByte>
std::unique_ptr<SimModel> createSimK60Model();
