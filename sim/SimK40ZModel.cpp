#include "sim/SimK40ZModel.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/families/GroupMessage.h"
#include "sim/SimDeviceMessages.h"
#include "sim/SimStatusFields.h"

namespace {

using SimStatusFields::isOn;
using SimStatusFields::numberOf;
using SimStatusFields::valueOf;

// The 426-byte status as these receivers send it; this stand-in's own reading
// of the layout, kept apart from the client's.
constexpr size_t kStatusLength = 426;
constexpr size_t kLbandFrequencyAt = 62; // 100 kHz units
constexpr size_t kTunerBitsAt = 64;
constexpr size_t kLockBitsAt = 66;
constexpr size_t kErrorRateAt = 68; // 24-bit mantissa, then the exponent byte
constexpr size_t kNetworkFlagsAt = 100;
constexpr size_t kBroadcastStatusPortAt = 134;
constexpr size_t kCaProgramStatusAt = 394;
constexpr int kCaProgramStatusEntries = 16;
// From this version byte on the counters' words go least significant first.
constexpr uint8_t kNewWordOrder = 0x48;

enum class Width { Byte, Word, Address, Counter };

struct StatusField {
    int id;
    size_t offset;
    Width width;
};

const StatusField kStatusFields[] = {
    {SUBNET_MASK, 44, Width::Address},
    {DEFAULT_GATEWAY_IP, 48, Width::Address},
    {UNICAST_STATUS_IP, 52, Width::Address},
    {UNICAST_STATUS_PORT, 56, Width::Word},
    {RF_FIRMWARE_VERSION, 58, Width::Word},
    {SYMBOL_RATE, 60, Width::Word},
    {VITERBI_RATE, 65, Width::Byte},
    {AGCA, 67, Width::Byte},
    {UNCORRECTABLES, 72, Width::Byte},
    {DEMODULATOR_GAIN, 73, Width::Byte},
    {NEST, 74, Width::Byte},
    {CLOCK_OFFSET, 75, Width::Byte},
    {FREQUENCY_ERROR, 76, Width::Word},
    {ADC_MID, 78, Width::Byte},
    {ADC_CLIP, 79, Width::Byte},
    {DIGITAL_GAIN, 80, Width::Byte},
    {AA_CLAMP, 81, Width::Byte},
    {ETHERNET_TRANSMIT, 84, Width::Word},
    {ETHERNET_PACKET_DROPPED, 86, Width::Word},
    {ETHERNET_RECEIVE, 88, Width::Word},
    {ETHERNET_RECEIVE_ERROR, 90, Width::Word},
    {DVB_SCRAMBLED, 92, Width::Word},
    {DVB_ACCEPTED, 94, Width::Word},
    {DVB_CLEAR, 96, Width::Word},
    {DATA_SYNC_LOSS, 98, Width::Word},
    {CAM_STATUS, 101, Width::Byte},
    {TOTAL_DVB_PACKETS_ACCEPTED, 102, Width::Counter},
    {TOTAL_ETHERNET_PACKETS_OUT, 118, Width::Counter},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, 126, Width::Counter},
    {LO_FREQUENCY, 136, Width::Word},
};

// Bit 7 of byte 64 beside the LNB switches: the receiver's LNB fault.
constexpr uint8_t kLnbFaultBit = 0x80;

struct StatusBit {
    int id;
    size_t offset;
    uint8_t mask;
};

const StatusBit kStatusBits[] = {
    {SIGNAL_LOCK, kLockBitsAt, 0x01},
    {DATA_LOCK, kLockBitsAt, 0x10},
    {IGMP_ENABLE, kNetworkFlagsAt, 0x04},
};

// The 18 command ports of the K40Z generation: the IP remap group is on
// 39318 (index 10), which index 12 names again.
const uint16_t kCommandPorts[] = {
    6482, 6488, 6517, 6519, 6531, 6532, 8197, 8208, 8209, 8226, 39318, 39317, 39318, 39319, 39321, 39314, 39315, 39065,
};

constexpr size_t kTunerLength = 30;
constexpr uint8_t kTunerByte5 = 8;
constexpr uint8_t kTunerUnusedBit = 0x80;

// The group ports these receivers take besides the stream table and the
// password change; the Cipher Saber group is not among them.
const SimGroupShape kK40ZGroups = {248, 39318, false};

struct DefaultValue {
    int id;
    const char* text;
};

// A receiver locked on a rate-3/4 carrier with some traffic behind it.
const DefaultValue kDefaults[] = {
    {SUBNET_MASK, "255.0.0.0"},
    {DEFAULT_GATEWAY_IP, "127.0.0.1"},
    {UNICAST_STATUS_IP, "0.0.0.0"},
    {UNICAST_STATUS_PORT, "0"},
    {IGMP_ENABLE, "0"},
    {RF_FIRMWARE_VERSION, "4656"}, // 0x1230: module version 18, revision 3
    {SYMBOL_RATE, "27500"},
    {LBAND_FREQUENCY, "1234"},
    {LO_FREQUENCY, "10750"},
    {LNB_POWER, "1"},
    {VITERBI_RATE, "2"},
    {SIGNAL_LOCK, "1"},
    {DATA_LOCK, "1"},
    {AGCA, "150"},
    {VBER, "1,5"},
    {DEMODULATOR_GAIN, "40"},
    {FREQUENCY_ERROR, "-100"},
    {DVB_ACCEPTED, "1200"},
    {TOTAL_DVB_PACKETS_ACCEPTED, "4294967296"},
    {TOTAL_ETHERNET_PACKETS_OUT, "123456"},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, "0"},
    {CAM_STATUS, "1"},
    {CA_PROGRAM_STATUS, "1,0,2"},
};

// The counter's four words in the firmware's order.
void putCounter(ByteWriter& out, size_t offset, uint64_t value, uint8_t versionByte)
{
    const uint16_t word[4] = {static_cast<uint16_t>(value), static_cast<uint16_t>(value >> 16),
                              static_cast<uint16_t>(value >> 32), static_cast<uint16_t>(value >> 48)};
    out.seek(offset);
    if (versionByte >= kNewWordOrder) {
        for (uint16_t w : word)
            out.putU16(w);
    } else {
        // The low 32-bit half first, each half high word first.
        out.putU16(word[1]);
        out.putU16(word[0]);
        out.putU16(word[3]);
        out.putU16(word[2]);
    }
}

void putField(ByteWriter& out, const StatusField& field, const SimStateData& state)
{
    out.seek(field.offset);
    switch (field.width) {
    case Width::Byte:
        out.putU8(static_cast<uint8_t>(numberOf(state, field.id)));
        break;
    case Width::Word:
        out.putU16(static_cast<uint16_t>(numberOf(state, field.id)));
        break;
    case Width::Address: {
        uint8_t address[4];
        addressIn(valueOf(state, field.id), address);
        out.putBytes(address, sizeof address);
        break;
    }
    case Width::Counter:
        putCounter(out, field.offset, std::strtoull(valueOf(state, field.id).c_str(), nullptr, 10),
                   state.versionByte);
        break;
    }
}

void putErrorRate(ByteWriter& out, const std::string& text)
{
    unsigned long mantissa = 0;
    unsigned exponent = 0;
    std::sscanf(text.c_str(), "%lu,%u", &mantissa, &exponent);
    out.seek(kErrorRateAt);
    out.putU8(static_cast<uint8_t>(mantissa >> 16));
    out.putU16(static_cast<uint16_t>(mantissa));
    out.putU8(static_cast<uint8_t>(exponent));
}

void putCaStatus(ByteWriter& out, const std::string& list)
{
    out.seek(kCaProgramStatusAt);
    const char* p = list.c_str();
    for (int entry = 0; entry < kCaProgramStatusEntries && *p != '\0'; ++entry) {
        char* end = nullptr;
        out.putU16(static_cast<uint16_t>(std::strtoul(p, &end, 10)));
        p = (*end == ',') ? end + 1 : end;
    }
}

// The L-band frequency in MHz as the status word's 100 kHz units.
uint16_t lbandWord(const SimStateData& state)
{
    return static_cast<uint16_t>(std::strtod(valueOf(state, LBAND_FREQUENCY).c_str(), nullptr) * 10 + 0.5);
}

uint8_t tunerBits(const SimStateData& state)
{
    return static_cast<uint8_t>(SimStatusFields::lnbBits(state) | (isOn(state, LNB_FAULT) ? kLnbFaultBit : 0));
}

} // namespace

SimK40ZModel::SimK40ZModel(const char* name, uint8_t modelByte, uint8_t versionByte,
                           std::vector<uint16_t> groupPorts)
    : name_(name), modelByte_(modelByte), versionByte_(versionByte), groupPorts_(std::move(groupPorts)),
      groups_(kK40ZGroups)
{
    groupPorts_.push_back(SimDeviceMessages::STREAM_TABLE_PORT);
    groupPorts_.push_back(SimGroupProtocol::PASSWORD_PORT);
}

std::vector<uint16_t> SimK40ZModel::commandPorts() const
{
    return std::vector<uint16_t>(std::begin(kCommandPorts), std::end(kCommandPorts));
}

void SimK40ZModel::initState(SimStateData& state) const
{
    state.modelByte = modelByte_;
    state.versionByte = versionByte_;
    for (const DefaultValue& value : kDefaults)
        state.values[value.id] = value.text;
}

std::vector<uint8_t> SimK40ZModel::statusPacket(const SimStateData& state)
{
    std::vector<uint8_t> packet(kStatusLength, 0);
    ByteWriter out(packet.data(), packet.size());
    putStatusIdentity(out, state);
    for (const StatusField& field : kStatusFields)
        putField(out, field, state);
    out.seek(kLbandFrequencyAt);
    out.putU16(lbandWord(state));
    out.seek(kTunerBitsAt);
    out.putU8(tunerBits(state));
    for (const StatusBit& flag : kStatusBits) {
        if (!isOn(state, flag.id))
            continue;
        out.seek(flag.offset);
        out.putU8(static_cast<uint8_t>(packet[flag.offset] | flag.mask));
    }
    putErrorRate(out, valueOf(state, VBER));
    out.seek(kBroadcastStatusPortAt);
    out.putU16(state.statusPort);
    putCaStatus(out, valueOf(state, CA_PROGRAM_STATUS));
    return packet;
}

SimResponse SimK40ZModel::handleDatagram(const SimRequest& request, SimState& state)
{
    switch (request.port) {
    case SimDeviceMessages::NETWORK_PORT:
        return SimDeviceMessages::handleNetwork(request, state);
    case SimDeviceMessages::TUNER_PORT:
        return handleTuner(request, state);
    case SimDeviceMessages::REBOOT_PORT:
        return SimDeviceMessages::handleReboot(request, state);
    default:
        break;
    }
    // A group the model does not have goes unanswered, as on the receivers.
    SimResponse response;
    if (std::find(groupPorts_.begin(), groupPorts_.end(), request.port) != groupPorts_.end())
        groups_.handle(request, state, &response);
    return response;
}

SimResponse SimK40ZModel::handleTuner(const SimRequest& request, SimState& state)
{
    SimState::Access data = state.lock();
    if (request.length != kTunerLength || !SimDeviceMessages::isAuthentic(*data, request.data, request.length))
        return SimResponse();
    ByteReader in(request.data, request.length);
    const uint8_t bits = in.u8At(4);
    if (in.u8At(5) != kTunerByte5 || (bits & kTunerUnusedBit) != 0)
        return SimResponse();
    data->values[SYMBOL_RATE] = numberOut(in.u16At(0));
    data->values[LBAND_FREQUENCY] = SimStatusFields::lbandText(in.u16At(2));
    SimStatusFields::storeLnbBits(*data, bits);
    data->values[LO_FREQUENCY] = numberOut(in.u16At(6));
    return SimDeviceMessages::echo(request);
}

namespace {

// Ports of the table groups.
constexpr uint16_t kMiniPat = 6482;
constexpr uint16_t kCaProgramList = 6488;
constexpr uint16_t kFixedKeys = 8226;
constexpr uint16_t kIpRemap = 39318;
constexpr uint16_t kCamWatchdog = 39319;

struct K40ZVariant {
    uint8_t modelByte;
    uint8_t versionByte;
    const char* name;
    std::vector<uint16_t> groupPorts;
};

const K40ZVariant& variant(uint8_t modelByte, uint8_t versionByte)
{
    static const K40ZVariant variants[] = {
        {'f', 0x48, "k40e", {kMiniPat, kCaProgramList, kCamWatchdog}},
        {'g', 0x48, "k40d", {kCaProgramList, kCamWatchdog}},
        {'h', 0x48, "k40zb", {kMiniPat}},
        // Older firmware: the counters' halves in the other order.
        {'i', 0x47, "k40z", {}},
        {'i', 0x52, "k40nz", {}},
        {'j', 0x48, "k40m", {kMiniPat, kFixedKeys}},
        {'k', 0x48, "k40h", {kFixedKeys}},
        {'l', 0x48, "k40zx", {kIpRemap}},
    };
    for (const K40ZVariant& v : variants)
        if (v.modelByte == modelByte && v.versionByte == versionByte)
            return v;
    return variants[0];
}

} // namespace

template <uint8_t ModelByte, uint8_t VersionByte>
std::unique_ptr<SimModel> createSimK40ZModel()
{
    const K40ZVariant& v = variant(ModelByte, VersionByte);
    return std::unique_ptr<SimModel>(new SimK40ZModel(v.name, v.modelByte, v.versionByte, v.groupPorts));
}

template std::unique_ptr<SimModel> createSimK40ZModel<'f', 0x48>();
template std::unique_ptr<SimModel> createSimK40ZModel<'g', 0x48>();
template std::unique_ptr<SimModel> createSimK40ZModel<'h', 0x48>();
template std::unique_ptr<SimModel> createSimK40ZModel<'i', 0x47>();
template std::unique_ptr<SimModel> createSimK40ZModel<'i', 0x52>();
template std::unique_ptr<SimModel> createSimK40ZModel<'j', 0x48>();
template std::unique_ptr<SimModel> createSimK40ZModel<'k', 0x48>();
template std::unique_ptr<SimModel> createSimK40ZModel<'l', 0x48>();
