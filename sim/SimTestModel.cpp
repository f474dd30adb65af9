/*
 * Plays a receiver with no protocol of its own. initState seeds the model byte, the version byte
 * and a default L-band frequency. statusPacket lays out a zero-filled packet of the current
 * length, holding the shared identity fields, that frequency and a per-packet sequence number.
 * handleDatagram returns each request unchanged as its only reply.
 */
#include "sim/SimTestModel.h"

#include <cstdlib>

#include "receiver/ByteWriter.h"
#include "receiver/ReceiverParameter.h"

namespace {

constexpr size_t kSmallestStatus = 48;
constexpr size_t kLargestStatus = 1500;

} // namespace

SimTestModel::SimTestModel() : statusLength_(kDefaultStatusLength) {}

std::vector<uint16_t> SimTestModel::commandPorts() const
{
    return {6482, 6517, 6519};
}

void SimTestModel::initState(SimStateData& state) const
{
    state.modelByte = kModelByte;
    state.versionByte = kVersionByte;
    state.values[LBAND_FREQUENCY] = "1200000";
}

std::vector<uint8_t> SimTestModel::statusPacket(const SimStateData& state)
{
    std::vector<uint8_t> packet(statusLength_.load(), 0);
    ByteWriter out(packet.data(), packet.size());
    putStatusIdentity(out, state);
    out.seek(kLbandFrequency);
    auto frequency = state.values.find(LBAND_FREQUENCY);
    // The frequency is stored as text and read in base 10, so the default "1200000" is sent as
    // 1200000; a missing value is sent as 0.
    out.putU32(frequency == state.values.end() ? 0 : static_cast<uint32_t>(std::strtoul(frequency->second.c_str(), nullptr, 10)));
    out.seek(kSequence);
    // The increment happens before the write, so the first packet carries 1.
    out.putU32(++sequence_);
    return packet;
}

SimResponse SimTestModel::handleDatagram(const SimRequest& request, SimState&)
{
    SimResponse response;
    response.replies.emplace_back(request.data, request.data + request.length);
    return response;
}

void SimTestModel::setStatusLength(size_t length)
{
    // Lengths out of range are clamped rather than refused: 10 becomes 48 and 4000 becomes 1500.
    if (length < kSmallestStatus)
        length = kSmallestStatus;
    if (length > kLargestStatus)
        length = kLargestStatus;
    statusLength_.store(length);
}
