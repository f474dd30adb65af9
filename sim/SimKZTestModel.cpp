#include "sim/SimKZTestModel.h"

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"

namespace {

constexpr size_t kStatusLength = 64;

// Status words copied from the groups: status offset, group port, offset in the group.
struct StatusWord {
    size_t statusAt;
    uint16_t port;
    size_t groupAt;
};

const StatusWord kStatusWords[] = {
    {40, 39319, 2},  // CAM watchdog interval
    {42, 39316, 2},  // IP remap enable
    {44, 39065, 66}, // Cipher Saber iterations
    {46, 6519, 2},   // stream table entry 0
};

} // namespace

SimKZTestModel::SimKZTestModel() : groups_(SimGroupProtocol::KZ_SHAPE) {}

std::vector<uint16_t> SimKZTestModel::commandPorts() const
{
    return groups_.ports();
}

void SimKZTestModel::initState(SimStateData& state) const
{
    state.modelByte = kModelByte;
    state.versionByte = kVersionByte;
}

std::vector<uint8_t> SimKZTestModel::statusPacket(const SimStateData& state)
{
    std::vector<uint8_t> packet(kStatusLength, 0);
    ByteWriter out(packet.data(), packet.size());
    putStatusIdentity(out, state);
    for (const StatusWord& word : kStatusWords) {
        const std::vector<uint8_t> group = groups_.image(word.port);
        out.seek(word.statusAt);
        out.putU16(ByteReader(group.data(), group.size()).u16At(word.groupAt));
    }
    return packet;
}

SimResponse SimKZTestModel::handleDatagram(const SimRequest& request, SimState& state)
{
    SimResponse response;
    groups_.handle(request, state, &response);
    return response;
}
