#include "sim/SimK80Model.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/families/GroupMessage.h"
#include "sim/SimDeviceMessages.h"
#include "sim/SimStatusFields.h"

namespace {

using namespace SimStatusFields;

// The stand-in's own reading of the K80 status: 130 bytes, big-endian.
constexpr size_t kStatusLength = 130;

// Identity.
constexpr size_t kFpgaVersionAt = 2;
constexpr size_t kFpgaRevisionAt = 3;
constexpr size_t kMacAt = 4;
constexpr size_t kModelByteAt = 32;
constexpr size_t kVersionByteAt = 33;

// Tuner settings in the codings of the tuner message.
constexpr size_t kLbandAt = 30;      // u16, 100 kHz units
constexpr size_t kLnbBitsAt = 38;    // byte
constexpr size_t kModeAt = 39;       // byte
constexpr size_t kGoldCodeAt = 40;   // u32, low 18 bits
constexpr size_t kStreamIdAt = 44;   // u16
constexpr size_t kStreamMaskAt = 46; // u16

constexpr size_t kLnbFaultAt = 52;  // u16, top bit
constexpr size_t kLockAt = 54;      // u16
constexpr size_t kErrorRateAt = 82; // s32, millionths
constexpr size_t kNetworkFlagsAt = 104;
constexpr uint8_t kIgmpBit = 0x04;
constexpr size_t kCamStatusAt = 105;

struct Field {
    int id;
    size_t offset;
};

// Words taken as they are, in the status's own units.
const Field kWords[] = {
    {UNICAST_STATUS_PORT, 26}, {LO_FREQUENCY, 34},         {SYMBOL_RATE, 36},          {TARGET_MODCOD, 48},
    {FREQUENCY_OFFSET, 56},    {LOCKED_SYMBOL_RATE, 58},   {DVB_SIGNAL_TYPE, 62},      {VITERBI_RATE, 64},
    {MODCOD, 66},              {PILOT_SYMBOL_FLAG, 70},    {FRAME_LENGTH, 72},         {SPECTRAL_INVERSION_FLAG, 76},
    {SIGNAL_STRENGTH_AS_DBM, 78}, {ETHERNET_TRANSMIT, 86}, {ETHERNET_PACKET_DROPPED, 88}, {ETHERNET_RECEIVE, 90},
    {ETHERNET_RECEIVE_ERROR, 92}, {DVB_ACCEPTED, 94},      {DATA_SYNC_LOSS, 96},       {UNCORRECTABLES, 98},
    {DVB_CLEAR, 100},          {DVB_SCRAMBLED, 102},
};

const Field kAddresses[] = {
    {SUBNET_MASK, 14},
    {DEFAULT_GATEWAY_IP, 18},
    {UNICAST_STATUS_IP, 22},
};

const Field kCounters[] = {
    {TOTAL_DVB_PACKETS_ACCEPTED, 106},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, 122},
};

// The 40-byte tuner message.
constexpr size_t kTunerLength = 40;
constexpr size_t kTunerSymbolRate = 0; // u16
constexpr size_t kTunerLband = 2;      // u16, 100 kHz units
constexpr size_t kTunerLnbBits = 4;
constexpr size_t kTunerMode = 5;
constexpr size_t kTunerLo = 6;         // u16
constexpr size_t kTunerGoldCode = 8;   // u32
constexpr size_t kTunerStreamId = 12;  // u16
constexpr size_t kTunerStreamMask = 14; // u16
constexpr size_t kTunerModcod = 16;    // u16
constexpr uint32_t kGoldCodeBits = 0x3FFFF;

// Mode byte: bit 0 automatic symbol rate, bits 1-2 search type, bit 3 ISI filter.
constexpr uint8_t kAutoSymbolRateBit = 0x01;
constexpr uint8_t kSearchBits = 0x06;
constexpr uint8_t kIsiBit = 0x08;
struct SearchType {
    long control;
    uint8_t bits;
};
const SearchType kSearchTypes[] = {{0, 0x06}, {1, 0x02}, {2, 0x04}, {3, 0x00}};

struct DefaultValue {
    int id;
    const char* text;
};

// A locked receiver on a DVB-S2 multi-stream carrier with some traffic.
const DefaultValue kDefaults[] = {
    {FPGA_VERSION, "4"},
    {FPGA_REVISION, "2"},
    {SUBNET_MASK, "255.0.0.0"},
    {DEFAULT_GATEWAY_IP, "127.0.0.1"},
    {UNICAST_STATUS_IP, "0.0.0.0"},
    {UNICAST_STATUS_PORT, "0"},
    {IGMP_ENABLE, "0"},
    {SYMBOL_RATE, "27500"},
    {LOCKED_SYMBOL_RATE, "27500"},
    {LBAND_FREQUENCY, "1234"},
    {LO_FREQUENCY, "10750"},
    {DVB_SIGNAL_TYPE_CONTROL, "2"},
    {AUTO_SYMBOL_RATE, "0"},
    {GOLD_CODE, "70000"},
    {ISI_ENABLE, "1"},
    {INPUT_STREAM_IDENTIFIER, "5"},
    {INPUT_STREAM_IDENTIFIER_MASK, "255"},
    {TARGET_MODCOD, "0"},
    {LNB_POWER, "1"},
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
    for (const DefaultValue& value : kDefaults)
        state.values[value.id] = value.text;
}

std::vector<uint8_t> SimK80Model::statusPacket(const SimStateData& state)
{
    std::vector<uint8_t> packet(kStatusLength, 0);
    ByteWriter out(packet.data(), packet.size());
    auto putByte = [&out](size_t offset, uint8_t value) {
        out.seek(offset);
        out.putU8(value);
    };
    auto putWord = [&out](size_t offset, uint16_t value) {
        out.seek(offset);
        out.putU16(value);
    };
    putByte(kFpgaVersionAt, static_cast<uint8_t>(numberOf(state, FPGA_VERSION)));
    putByte(kFpgaRevisionAt, static_cast<uint8_t>(numberOf(state, FPGA_REVISION)));
    out.seek(kMacAt);
    out.putBytes(state.mac.data(), state.mac.size());
    putByte(kModelByteAt, state.modelByte);
    putByte(kVersionByteAt, state.versionByte);

    for (const Field& field : kAddresses) {
        uint8_t address[4];
        addressIn(valueOf(state, field.id), address);
        out.seek(field.offset);
        out.putBytes(address, sizeof address);
    }
    for (const Field& field : kWords)
        putWord(field.offset, static_cast<uint16_t>(numberOf(state, field.id)));
    putWord(28, state.statusPort);
    putWord(kLbandAt, scaledWord(state, LBAND_FREQUENCY, 10)); // MHz to 100 kHz units
    putByte(kLnbBitsAt, lnbBits(state));
    putByte(kModeAt, modeByte(state));
    out.seek(kGoldCodeAt);
    out.putU32(static_cast<uint32_t>(numberOf(state, GOLD_CODE)) & kGoldCodeBits);
    putWord(kStreamIdAt, static_cast<uint16_t>(numberOf(state, INPUT_STREAM_IDENTIFIER)));
    putWord(kStreamMaskAt, static_cast<uint16_t>(numberOf(state, INPUT_STREAM_IDENTIFIER_MASK)));
    putWord(kLnbFaultAt, isOn(state, LNB_FAULT) ? 0x8000 : 0);
    putWord(kLockAt, isOn(state, SIGNAL_LOCK) ? 0x0001 : 0);
    putWord(80, scaledWord(state, CARRIER_TO_NOISE, 10)); // dB to tenths
    out.seek(kErrorRateAt);
    out.putU32(static_cast<uint32_t>(std::lround(std::strtod(valueOf(state, PER).c_str(), nullptr) * 1e6)));
    putByte(kNetworkFlagsAt, isOn(state, IGMP_ENABLE) ? kIgmpBit : 0);
    putByte(kCamStatusAt, static_cast<uint8_t>(numberOf(state, CAM_STATUS)));
    for (const Field& field : kCounters)
        putCounter(out, field.offset, std::strtoull(valueOf(state, field.id).c_str(), nullptr, 10));
    return packet;
}

SimResponse SimK80Model::handleDatagram(const SimRequest& request, SimState& state)
{
    SimResponse downloadResponse;
    if (download_.handle(request, state, &downloadResponse))
        return downloadResponse;
    switch (request.port) {
    case SimDeviceMessages::NETWORK_PORT:
        return SimDeviceMessages::handleNetwork(request, state);
    case SimDeviceMessages::TUNER_PORT:
        return handleTuner(request, state);
    case SimDeviceMessages::REBOOT_PORT:
        return SimDeviceMessages::handleReboot(request, state);
    case SimDeviceMessages::STREAM_TABLE_PORT:
    case SimDeviceMessages::IP_REMAP_PORT:
    case SimGroupProtocol::PASSWORD_PORT: {
        SimResponse response;
        groups_.handle(request, state, &response);
        return response;
    }
    default:
        // The groups the K80 does not have go unanswered, as on the receivers.
        return SimResponse();
    }
}

SimResponse SimK80Model::handleTuner(const SimRequest& request, SimState& state)
{
    SimState::Access data = state.lock();
    if (request.length != kTunerLength || !SimDeviceMessages::isAuthentic(*data, request.data, request.length))
        return SimResponse();
    ByteReader in(request.data, request.length);
    data->values[SYMBOL_RATE] = numberOut(in.u16At(kTunerSymbolRate));
    data->values[LBAND_FREQUENCY] = lbandText(in.u16At(kTunerLband));
    storeLnbBits(*data, in.u8At(kTunerLnbBits));
    storeMode(*data, in.u8At(kTunerMode));
    data->values[LO_FREQUENCY] = numberOut(in.u16At(kTunerLo));
    data->values[GOLD_CODE] = std::to_string(in.u32At(kTunerGoldCode) & kGoldCodeBits);
    data->values[INPUT_STREAM_IDENTIFIER] = numberOut(in.u16At(kTunerStreamId));
    data->values[INPUT_STREAM_IDENTIFIER_MASK] = numberOut(in.u16At(kTunerStreamMask));
    data->values[TARGET_MODCOD] = numberOut(in.u16At(kTunerModcod));
    return SimDeviceMessages::echo(request);
}

std::unique_ptr<SimModel> createSimK80Model()
{
    return std::unique_ptr<SimModel>(new SimK80Model());
}
