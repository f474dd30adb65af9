#pragma once

#include "sim/SimGroupProtocol.h"
#include "sim/SimModel.h"

// A receiver of the group-protocol families with all seven groups and the
// password change, for the tests of the families' shared base. Its 64-byte
// status carries the shared fields (model byte at 32, version at 33, MAC at
// 34-39) and, from the groups as last written, the CAM watchdog interval at
// 40, IP remap enable at 42, the Cipher Saber iteration count at 44 and the
// stream table's first PID word at 46 (16 bits each).
class SimKZTestModel : public SimModel {
public:
    static constexpr uint8_t kModelByte = 0xE2;
    static constexpr uint8_t kVersionByte = 0x21;

    SimKZTestModel();

    const char* name() const override { return "kz-test"; }
    std::vector<uint16_t> commandPorts() const override;
    void initState(SimStateData& state) const override;
    std::vector<uint8_t> statusPacket(const SimStateData& state) override;
    SimResponse handleDatagram(const SimRequest& request, SimState& state) override;

    SimGroupProtocol& groups() { return groups_; }

private:
    SimGroupProtocol groups_;
};
