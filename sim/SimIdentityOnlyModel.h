#pragma once

#include <memory>

#include "sim/SimModel.h"

// A receiver that can only be found: it broadcasts its status and answers
// the status request, and takes no commands. Its status carries the model
// byte at 32 and the MAC at 48-53, nothing else.
class SimIdentityOnlyModel : public SimModel {
public:
    static constexpr size_t kModelByte = 32;
    static constexpr size_t kMacAddress = 48;
    static constexpr size_t kStatusLength = 54; // ends with the MAC

    // '4' K40T, '2' K40R21, '3' K40R3, 'C' L40, 'D' L40T.
    explicit SimIdentityOnlyModel(uint8_t modelByte);

    const char* name() const override;
    std::vector<uint16_t> commandPorts() const override;
    void initState(SimStateData& state) const override;
    std::vector<uint8_t> statusPacket(const SimStateData& state) override;
    SimResponse handleDatagram(const SimRequest& request, SimState& state) override;

private:
    uint8_t modelByte_;
};

template <uint8_t ModelByte>
std::unique_ptr<SimModel> createSimIdentityOnlyModel()
{
    return std::unique_ptr<SimModel>(new SimIdentityOnlyModel(ModelByte));
}
