#include "sim/SimK80Model.h"

#include <string>

#include "receiver/ByteReader.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/families/GroupMessage.h"
#include "sim/SimDeviceMessages.h"
#include "sim/SimStatusFields.h"
#include "sim/SimStatusWriter.h"

namespace {

using namespace SimStatusFields;

// The stand-in's own reading of the K80 status: 130 bytes, big-endian.
constexpr size_t kStatusLength = 130;
constexpr size_t kModeAt = 39; // the tuner message's mode byte
constexpr uint32_t kGoldCodeBits = 0x3FFFF;

using Kind = SimStatusWriter::Kind;

const SimStatusWriter::Field kLayout[] = {
    {FPGA_VERSION, 2, Kind::Byte},
    {FPGA_REVISION, 3, Kind::Byte},
    {RECEIVER_MAC, 4, Kind::Mac},
    {SUBNET_MASK, 14, Kind::Address},
    {DEFAULT_GATEWAY_IP, 18, Kind::Address},
    {UNICAST_STATUS_IP, 22, Kind::Address},
    {UNICAST_STATUS_PORT, 26, Kind::Word},
    {BROADCAST_STATUS_PORT, 28, Kind::StatusPort},
    {LBAND_FREQUENCY, 30, Kind::Tenths}, // 100 kHz units, as in the tuner message
    {DEVICE_TYPE, 32, Kind::ModelByte},
    {DSP_VERSION, 33, Kind::VersionByte},
    // The rest of the tuner settings in the codings of the tuner message;
    // the mode byte at 39 comes from the tuner message's own table.
    {LO_FREQUENCY, 34, Kind::Word},
    {SYMBOL_RATE, 36, Kind::Word},
    {LNB_POWER, 38, Kind::LnbSwitches, 7},
    {GOLD_CODE, 40, Kind::Long, kGoldCodeBits},
    {INPUT_STREAM_IDENTIFIER, 44, Kind::Word},
    {INPUT_STREAM_IDENTIFIER_MASK, 46, Kind::Word},
    {TARGET_MODCOD, 48, Kind::Word},
    // What the demodulator found, in the status's own units.
    {LNB_FAULT, 52, Kind::Flag16, 0x8000},
    {SIGNAL_LOCK, 54, Kind::Flag16, 0x0001},
    {FREQUENCY_OFFSET, 56, Kind::Word},
    {LOCKED_SYMBOL_RATE, 58, Kind::Word},
    {DVB_SIGNAL_TYPE, 62, Kind::Word},
    {VITERBI_RATE, 64, Kind::Word},
    {MODCOD, 66, Kind::Word},
    {PILOT_SYMBOL_FLAG, 70, Kind::Word},
    {FRAME_LENGTH, 72, Kind::Word},
    {SPECTRAL_INVERSION_FLAG, 76, Kind::Word},
    {SIGNAL_STRENGTH_AS_DBM, 78, Kind::Word},
    {CARRIER_TO_NOISE, 80, Kind::Tenths},
    {PER, 82, Kind::Millionths32},
    {ETHERNET_TRANSMIT, 86, Kind::Word},
    {ETHERNET_PACKET_DROPPED, 88, Kind::Word},
    {ETHERNET_RECEIVE, 90, Kind::Word},
    {ETHERNET_RECEIVE_ERROR, 92, Kind::Word},
    {DVB_ACCEPTED, 94, Kind::Word},
    {DATA_SYNC_LOSS, 96, Kind::Word},
    {UNCORRECTABLES, 98, Kind::Word},
    {DVB_CLEAR, 100, Kind::Word},
    {DVB_SCRAMBLED, 102, Kind::Word},
    {IGMP_ENABLE, 104, Kind::Flag, 0x04},
    {CAM_STATUS, 105, Kind::Byte},
    {TOTAL_DVB_PACKETS_ACCEPTED, 106, Kind::Counter},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, 122, Kind::Counter},
};

// The table groups of the K80 generation; the family's others go unanswered,
// as on the receivers.
const std::vector<uint16_t> kGroupPorts = {
    SimDeviceMessages::STREAM_TABLE_PORT,
    SimDeviceMessages::IP_REMAP_PORT,
    SimGroupProtocol::PASSWORD_PORT,
};

// The 40-byte tuner message.
constexpr size_t kTunerLength = 40;
constexpr size_t kTunerMode = 5;
constexpr size_t kTunerGoldCode = 8;   // u32
constexpr size_t kTunerStreamId = 12;  // u16
constexpr size_t kTunerStreamMask = 14; // u16
constexpr size_t kTunerModcod = 16;    // u16

// Mode byte: bit 0 automatic symbol rate, bits 1-2 search type, bit 3 ISI filter.
constexpr uint8_t kAutoSymbolRateBit = 0x01;
constexpr uint8_t kSearchBits = 0x06;
constexpr uint8_t kIsiBit = 0x08;
struct SearchType {
    long control;
    uint8_t bits;
};
const SearchType kSearchTypes[] = {{0, 0x06}, {1, 0x02}, {2, 0x04}, {3, 0x00}};

// Over the family's starting settings: a locked receiver on a DVB-S2
// multi-stream carrier with some traffic.
const SimValue kDefaults[] = {
    {FPGA_VERSION, "4"},
    {FPGA_REVISION, "2"},
    {LOCKED_SYMBOL_RATE, "27500"},
    {DVB_SIGNAL_TYPE_CONTROL, "2"},
    {AUTO_SYMBOL_RATE, "0"},
    {GOLD_CODE, "70000"},
    {ISI_ENABLE, "1"},
    {INPUT_STREAM_IDENTIFIER, "5"},
    {INPUT_STREAM_IDENTIFIER_MASK, "255"},
    {TARGET_MODCOD, "0"},
    {DVB_SIGNAL_TYPE, "1"},
    {MODCOD, "13"},
    {VITERBI_RATE, "0"},
    {SIGNAL_LOCK, "1"},
    {PILOT_SYMBOL_FLAG, "1"},
    {FREQUENCY_OFFSET, "-12"},
    {SIGNAL_STRENGTH_AS_DBM, "-45"},
    {CARRIER_TO_NOISE, "9.5"},
    {PER, "0"},
    {DVB_ACCEPTED, "1200"},
    {TOTAL_DVB_PACKETS_ACCEPTED, "4294967296"},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, "0"},
};

uint8_t modeByte(const SimStateData& state)
{
    uint8_t mode = 0;
    const long control = numberOf(state, DVB_SIGNAL_TYPE_CONTROL);
    for (const SearchType& type : kSearchTypes)
        if (type.control == control)
            mode = type.bits;
    if (isOn(state, AUTO_SYMBOL_RATE))
        mode |= kAutoSymbolRateBit;
    if (isOn(state, ISI_ENABLE))
        mode |= kIsiBit;
    return mode;
}

void storeMode(SimStateData& state, uint8_t mode)
{
    for (const SearchType& type : kSearchTypes)
        if (type.bits == (mode & kSearchBits))
            state.values[DVB_SIGNAL_TYPE_CONTROL] = std::to_string(type.control);
    state.values[AUTO_SYMBOL_RATE] = (mode & kAutoSymbolRateBit) ? "1" : "0";
    state.values[ISI_ENABLE] = (mode & kIsiBit) ? "1" : "0";
}

// The 40-byte DVB-S2 tuner message: the family's head, then the mode byte
// and the multi-stream settings.
SimResponse handleTuner(const SimRequest& request, SimState& state)
{
    SimState::Access data = state.lock();
    if (!SimDeviceMessages::isAuthentic(*data, request, kTunerLength))
        return SimResponse();
    ByteReader in(request.data, request.length);
    SimDeviceMessages::storeTunerSettings(*data, request);
    storeMode(*data, in.u8At(kTunerMode));
    data->values[GOLD_CODE] = std::to_string(in.u32At(kTunerGoldCode) & kGoldCodeBits);
    data->values[INPUT_STREAM_IDENTIFIER] = numberOut(in.u16At(kTunerStreamId));
    data->values[INPUT_STREAM_IDENTIFIER_MASK] = numberOut(in.u16At(kTunerStreamMask));
    data->values[TARGET_MODCOD] = numberOut(in.u16At(kTunerModcod));
    return SimDeviceMessages::echo(request);
}

} // namespace

SimK80Model::SimK80Model() : groups_(SimGroupShape{64, SimDeviceMessages::IP_REMAP_PORT, false}) {}

std::vector<uint16_t> SimK80Model::commandPorts() const
{
    return download_.addPortsTo(SimDeviceMessages::commandPorts());
}

void SimK80Model::initState(SimStateData& state) const
{
    state.modelByte = MODEL_BYTE;
    state.versionByte = 0x31; // DSP 3.1
    SimDeviceMessages::storeStartingSettings(state);
    storeValues(state, kDefaults);
}

std::vector<uint8_t> SimK80Model::statusPacket(const SimStateData& state)
{
    std::vector<uint8_t> packet =
        SimStatusWriter::build(kStatusLength, kLayout, state, SimStatusWriter::CounterOrder::LowWordFirst);
    // Coded as in the tuner message, from the table that also reads it there.
    packet[kModeAt] = modeByte(state);
    return packet;
}

SimResponse SimK80Model::handleDatagram(const SimRequest& request, SimState& state)
{
    SimResponse downloadResponse;
    if (download_.handle(request, state, &downloadResponse))
        return downloadResponse;
    return SimDeviceMessages::handleFamilyMessage(request, state, handleTuner, groups_, kGroupPorts);
}

std::unique_ptr<SimModel> createSimK80Model()
{
    return std::unique_ptr<SimModel>(new SimK80Model());
}
