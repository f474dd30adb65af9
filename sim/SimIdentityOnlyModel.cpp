/*
 * Models receivers that can only be discovered. The constructor keeps a model byte, name() maps it
 * to a model name, initState stamps it with a zero version byte, and statusPacket writes just the
 * model byte and MAC into 54 bytes. No command port is opened, so only the status request is
 * answered.
 */
#include "sim/SimIdentityOnlyModel.h"

#include "receiver/ReceiverParameter.h"
#include "sim/SimStatusWriter.h"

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

using Kind = SimStatusWriter::Kind;

const SimStatusWriter::Field kLayout[] = {
    {DEVICE_TYPE, SimIdentityOnlyModel::kModelByte, Kind::ModelByte},
    {RECEIVER_MAC, SimIdentityOnlyModel::kMacAddress, Kind::Mac},
};

} // namespace

SimIdentityOnlyModel::SimIdentityOnlyModel(uint8_t modelByte) : modelByte_(modelByte) {}

// A model byte missing from kNames gets the generic name instead of failing.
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
    // No counters: the order is never used.
    return SimStatusWriter::build(kStatusLength, kLayout, state, SimStatusWriter::CounterOrder::LowWordFirst);
}

SimResponse SimIdentityOnlyModel::handleDatagram(const SimRequest&, SimState&)
{
    // These receivers take no commands: anything but the status request goes unanswered.
    return SimResponse();
}
