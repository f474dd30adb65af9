#include "sim/SimIdentityOnlyModel.h"

#include "receiver/ByteWriter.h"

namespace {

struct ModelName {
    uint8_t modelByte;
    const char* name;
};

const ModelName kNames[] = {
    { '4', "k40t" },
    { '2', "k40r21" },
    { '3', "k40r3" },
    { 'C', "l40" },
    { 'D', "l40t" },
};

} // namespace

SimIdentityOnlyModel::SimIdentityOnlyModel(uint8_t modelByte) : modelByte_(modelByte) {}

const char* SimIdentityOnlyModel::name() const
{
    for (const ModelName& row : kNames)
        if (row.modelByte == modelByte_)
            return row.name;
    return "identity-only";
}

std::vector<uint16_t> SimIdentityOnlyModel::commandPorts() const
{
    return {};
}

void SimIdentityOnlyModel::initState(SimStateData& state) const
{
    state.modelByte = modelByte_;
    state.versionByte = 0;
}

std::vector<uint8_t> SimIdentityOnlyModel::statusPacket(const SimStateData& state)
{
    std::vector<uint8_t> packet(kStatusLength, 0);
    ByteWriter out(packet.data(), packet.size());
    out.seek(kModelByte);
    out.putU8(state.modelByte);
    out.seek(kMacAddress);
    out.putBytes(state.mac.data(), state.mac.size());
    return packet;
}

SimResponse SimIdentityOnlyModel::handleDatagram(const SimRequest&, SimState&)
{
    // These receivers take no commands: anything but the status request goes unanswered.
    return SimResponse();
}
