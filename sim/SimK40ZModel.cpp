#include "sim/SimK40ZModel.h"

#include <utility>

#include "receiver/ByteReader.h"
#include "receiver/ReceiverParameter.h"
#include "sim/SimDeviceMessages.h"
#include "sim/SimStatusWriter.h"

namespace {

// The 426-byte status as these receivers send it; this stand-in's own reading
// of the layout, kept apart from the client's.
constexpr size_t kStatusLength = 426;
// From this version byte on the counters' words go least significant first.
constexpr uint8_t kNewWordOrder = 0x48;

using Kind = SimStatusWriter::Kind;

const SimStatusWriter::Field kLayout[] = {
    {DEVICE_TYPE, 32, Kind::ModelByte},
    {DSP_VERSION, 33, Kind::VersionByte},
    {RECEIVER_MAC, 34, Kind::Mac},
    {SUBNET_MASK, 44, Kind::Address},
    {DEFAULT_GATEWAY_IP, 48, Kind::Address},
    {UNICAST_STATUS_IP, 52, Kind::Address},
    {UNICAST_STATUS_PORT, 56, Kind::Word},
    {RF_FIRMWARE_VERSION, 58, Kind::Word},
    {SYMBOL_RATE, 60, Kind::Word},
    {LBAND_FREQUENCY, 62, Kind::Tenths}, // 100 kHz units
    {LNB_POWER, 64, Kind::LnbSwitches, 7},
    {LNB_FAULT, 64, Kind::Flag, 0x80}, // beside the seven LNB switches
    {VITERBI_RATE, 65, Kind::Byte},
    {SIGNAL_LOCK, 66, Kind::Flag, 0x01},
    {DATA_LOCK, 66, Kind::Flag, 0x10},
    {AGCA, 67, Kind::Byte},
    {VBER, 68, Kind::MantissaExponent}, // 24-bit mantissa, exponent byte
    {UNCORRECTABLES, 72, Kind::Byte},
    {DEMODULATOR_GAIN, 73, Kind::Byte},
    {NEST, 74, Kind::Byte},
    {CLOCK_OFFSET, 75, Kind::Byte},
    {FREQUENCY_ERROR, 76, Kind::Word},
    {ADC_MID, 78, Kind::Byte},
    {ADC_CLIP, 79, Kind::Byte},
    {DIGITAL_GAIN, 80, Kind::Byte},
    {AA_CLAMP, 81, Kind::Byte},
    {ETHERNET_TRANSMIT, 84, Kind::Word},
    {ETHERNET_PACKET_DROPPED, 86, Kind::Word},
    {ETHERNET_RECEIVE, 88, Kind::Word},
    {ETHERNET_RECEIVE_ERROR, 90, Kind::Word},
    {DVB_SCRAMBLED, 92, Kind::Word},
    {DVB_ACCEPTED, 94, Kind::Word},
    {DVB_CLEAR, 96, Kind::Word},
    {DATA_SYNC_LOSS, 98, Kind::Word},
    {IGMP_ENABLE, 100, Kind::Flag, 0x04},
    {CAM_STATUS, 101, Kind::Byte},
    {TOTAL_DVB_PACKETS_ACCEPTED, 102, Kind::Counter}, // word order by firmware
    {TOTAL_ETHERNET_PACKETS_OUT, 118, Kind::Counter},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, 126, Kind::Counter},
    {BROADCAST_STATUS_PORT, 134, Kind::StatusPort},
    {LO_FREQUENCY, 136, Kind::Word},
    {CA_PROGRAM_STATUS, 394, Kind::WordList, 16},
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

// Over the family's starting settings: a receiver locked on a rate-3/4
// carrier with some traffic behind it.
const SimValue kDefaults[] = {
    {RF_FIRMWARE_VERSION, "4656"}, // 0x1230: module version 18, revision 3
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

// Its own tuner message: 30 bytes, byte 5 = 8 and no DVB-S2 bit.
SimResponse handleTuner(const SimRequest& request, SimState& state)
{
    SimState::Access data = state.lock();
    if (!SimDeviceMessages::isAuthentic(*data, request, kTunerLength))
        return SimResponse();
    ByteReader in(request.data, request.length);
    if (in.u8At(5) != kTunerByte5 || (in.u8At(4) & kTunerUnusedBit) != 0)
        return SimResponse();
    SimDeviceMessages::storeTunerSettings(*data, request);
    return SimDeviceMessages::echo(request);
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
    SimDeviceMessages::storeStartingSettings(state);
    storeValues(state, kDefaults);
}

std::vector<uint8_t> SimK40ZModel::statusPacket(const SimStateData& state)
{
    // Older firmware sends the counters' 32-bit halves the other way round.
    const SimStatusWriter::CounterOrder order = state.versionByte >= kNewWordOrder
        ? SimStatusWriter::CounterOrder::LowWordFirst
        : SimStatusWriter::CounterOrder::LowHalfFirst;
    return SimStatusWriter::build(kStatusLength, kLayout, state, order);
}

SimResponse SimK40ZModel::handleDatagram(const SimRequest& request, SimState& state)
{
    return SimDeviceMessages::handleFamilyMessage(request, state, handleTuner, groups_, groupPorts_);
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
