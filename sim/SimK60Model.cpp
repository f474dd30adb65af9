#include "sim/SimK60Model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/MessageAuth.h"
#include "receiver/ProtocolSettings.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/families/GroupMessage.h"
#include "sim/SimDeviceMessages.h"
#include "sim/SimStatusFields.h"

namespace {

using namespace SimStatusFields;

// The 424-byte K60 status as the stand-in reads the layout itself; the
// client's decoder has its own copy, so a wrong offset on either side shows.
constexpr size_t kLength = 424;
constexpr size_t kFpgaVersion = 4;            // byte
constexpr size_t kFpgaRevision = 5;           // byte
constexpr size_t kUncorrectables = 8;         // u16, blocks
constexpr size_t kDeviceTypeCode = 32;        // byte
constexpr size_t kVersion = 33;               // DSP version and revision nibbles
constexpr size_t kMac = 34;                   // 6 bytes
constexpr size_t kSubnetMask = 44;            // 4 bytes
constexpr size_t kDefaultGateway = 48;        // 4 bytes
constexpr size_t kUnicastStatusIp = 52;       // 4 bytes
constexpr size_t kUnicastStatusPort = 56;     // u16
constexpr size_t kCamVersion = 58;            // byte
constexpr size_t kCamRevision = 59;           // high nibble
constexpr size_t kSymbolRate = 60;            // u16, ksym/s
constexpr size_t kLbandFrequency = 62;        // u16, 100 kHz units
constexpr size_t kTunerBits = 64;             // byte 4 of the tuner message
constexpr size_t kCodeRate = 66;              // byte
constexpr size_t kDemodFlags = 67;            // byte
constexpr size_t kFrequencyOffset = 68;       // s16, kHz
constexpr size_t kSignalLevel = 70;           // s16, dBm
constexpr size_t kCarrierToNoise = 72;        // u16, hundredths of a dB
constexpr size_t kErrorRate = 74;             // u16, scaled
constexpr size_t kEthernetTransmit = 82;      // u16
constexpr size_t kEthernetDropped = 84;       // u16
constexpr size_t kEthernetReceive = 86;       // u16
constexpr size_t kEthernetReceiveError = 88;  // u16
constexpr size_t kDvbScrambled = 90;          // u16
constexpr size_t kDvbAccepted = 92;           // u16
constexpr size_t kDvbClear = 94;              // u16
constexpr size_t kDataSyncLoss = 96;          // u16
constexpr size_t kNetworkFlags = 98;          // byte
constexpr size_t kCamStatus = 99;             // byte
constexpr size_t kTotalDvbAccepted = 100;     // 64-bit counter, low word first
constexpr size_t kTotalEthernetOut = 116;     // 64-bit counter
constexpr size_t kTotalUncorrectableTs = 124; // 64-bit counter
constexpr size_t kBroadcastStatusPort = 132;  // u16
constexpr size_t kLoFrequency = 134;          // u16
constexpr size_t kCaProgramStatus = 392;      // 16 x u16
constexpr int kCaProgramStatusCount = 16;
constexpr uint8_t kIgmpBit = 0x04;            // of kNetworkFlags
constexpr uint8_t kDvbS2Bit = 0x80;           // of kTunerBits

constexpr size_t kTunerLength = 30;

struct WordValue {
    int id;
    size_t offset;
};

const WordValue kStatusWords[] = {
    {UNCORRECTABLES, kUncorrectables},
    {UNICAST_STATUS_PORT, kUnicastStatusPort},
    {SYMBOL_RATE, kSymbolRate},
    {FREQUENCY_OFFSET, kFrequencyOffset},
    {SIGNAL_STRENGTH_AS_DBM, kSignalLevel},
    {ETHERNET_TRANSMIT, kEthernetTransmit},
    {ETHERNET_PACKET_DROPPED, kEthernetDropped},
    {ETHERNET_RECEIVE, kEthernetReceive},
    {ETHERNET_RECEIVE_ERROR, kEthernetReceiveError},
    {DVB_SCRAMBLED, kDvbScrambled},
    {DVB_ACCEPTED, kDvbAccepted},
    {DVB_CLEAR, kDvbClear},
    {DATA_SYNC_LOSS, kDataSyncLoss},
    {LO_FREQUENCY, kLoFrequency},
};

const WordValue kStatusCounters[] = {
    {TOTAL_DVB_PACKETS_ACCEPTED, kTotalDvbAccepted},
    {TOTAL_ETHERNET_PACKETS_OUT, kTotalEthernetOut},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, kTotalUncorrectableTs},
};

const WordValue kStatusAddresses[] = {
    {SUBNET_MASK, kSubnetMask},
    {DEFAULT_GATEWAY_IP, kDefaultGateway},
    {UNICAST_STATUS_IP, kUnicastStatusIp},
};

struct DefaultValue {
    int id;
    const char* text;
};

// A locked receiver on a DVB-S2 carrier with some traffic behind it.
const DefaultValue kDefaults[] = {
    {FPGA_VERSION, "3"},
    {FPGA_REVISION, "1"},
    {CAM_VERSION, "2"},
    {CAM_REVISION, "1"},
    {SUBNET_MASK, "255.0.0.0"},
    {DEFAULT_GATEWAY_IP, "127.0.0.1"},
    {UNICAST_STATUS_IP, "0.0.0.0"},
    {UNICAST_STATUS_PORT, "0"},
    {IGMP_ENABLE, "0"},
    {SYMBOL_RATE, "27500"},
    {LBAND_FREQUENCY, "1234"},
    {LO_FREQUENCY, "10750"},
    {DVB_SIGNAL_TYPE_CONTROL, "2"},
    {LNB_POWER, "1"},
    {MODCOD, "13"},
    {SIGNAL_LOCK, "1"},
    {PILOT_SYMBOL_FLAG, "1"},
    {FREQUENCY_OFFSET, "-12"},
    {SIGNAL_STRENGTH_AS_DBM, "-45"},
    {CARRIER_TO_NOISE, "9.5"},
    {VBER, "0"},
    {DVB_ACCEPTED, "1200"},
    {TOTAL_DVB_PACKETS_ACCEPTED, "4294967296"},
    {TOTAL_ETHERNET_PACKETS_OUT, "123456"},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, "0"},
    {CAM_STATUS, "1"},
    {CA_PROGRAM_STATUS, "1,0,2"},
};

uint8_t tunerBits(const SimStateData& state)
{
    uint8_t bits = lnbBits(state);
    if (numberOf(state, DVB_SIGNAL_TYPE_CONTROL) == 2)
        bits |= kDvbS2Bit;
    return bits;
}

uint8_t demodFlags(const SimStateData& state)
{
    uint8_t flags = 0;
    if (isOn(state, SIGNAL_LOCK))
        flags |= 0x03;
    if (isOn(state, PILOT_SYMBOL_FLAG))
        flags |= 0x04;
    if (isOn(state, FRAME_LENGTH))
        flags |= 0x08;
    if (isOn(state, SPECTRAL_INVERSION_FLAG))
        flags |= 0x10;
    if (isOn(state, LNB_FAULT))
        flags |= 0x20;
    return flags;
}

void putCaStatus(ByteWriter& out, const std::string& list)
{
    out.seek(kCaProgramStatus);
    const char* p = list.c_str();
    for (int entry = 0; entry < kCaProgramStatusCount && *p != '\0'; ++entry) {
        char* end = nullptr;
        out.putU16(static_cast<uint16_t>(std::strtoul(p, &end, 10)));
        p = (*end == ',') ? end + 1 : end;
    }
}

} // namespace

SimK60Model::SimK60Model(const char* name, uint8_t modelByte, std::vector<uint16_t> groupPorts, bool codeDownload)
    : name_(name), modelByte_(modelByte), groupPorts_(std::move(groupPorts)), groups_(SimGroupProtocol::KZ_SHAPE),
      download_(codeDownload ? new SimFirmwareDownload() : nullptr)
{
    groupPorts_.push_back(SimDeviceMessages::STREAM_TABLE_PORT);
    groupPorts_.push_back(SimGroupProtocol::PASSWORD_PORT);
}

std::vector<uint16_t> SimK60Model::commandPorts() const
{
    const std::vector<uint16_t> ports = SimDeviceMessages::commandPorts();
    return download_ ? download_->addPortsTo(ports) : ports;
}

void SimK60Model::initState(SimStateData& state) const
{
    state.modelByte = modelByte_;
    state.versionByte = 0x25; // DSP 2.5
    for (const DefaultValue& value : kDefaults)
        state.values[value.id] = value.text;
}

std::vector<uint8_t> SimK60Model::statusPacket(const SimStateData& state)
{
    std::vector<uint8_t> packet(kLength, 0);
    ByteWriter out(packet.data(), packet.size());
    auto putByte = [&out](size_t offset, uint8_t value) {
        out.seek(offset);
        out.putU8(value);
    };
    putByte(kFpgaVersion, static_cast<uint8_t>(numberOf(state, FPGA_VERSION)));
    putByte(kFpgaRevision, static_cast<uint8_t>(numberOf(state, FPGA_REVISION)));
    static_assert(kDeviceTypeCode == 32 && kVersion == 33 && kMac == 34, "the K60 keeps its identity where the others do");
    putStatusIdentity(out, state);
    for (const WordValue& field : kStatusAddresses) {
        uint8_t address[4];
        addressIn(valueOf(state, field.id), address);
        out.seek(field.offset);
        out.putBytes(address, sizeof address);
    }
    for (const WordValue& field : kStatusWords) {
        out.seek(field.offset);
        out.putU16(static_cast<uint16_t>(numberOf(state, field.id)));
    }
    putByte(kCamVersion, static_cast<uint8_t>(numberOf(state, CAM_VERSION)));
    putByte(kCamRevision, static_cast<uint8_t>(numberOf(state, CAM_REVISION) << 4));
    out.seek(kLbandFrequency);
    out.putU16(scaledWord(state, LBAND_FREQUENCY, 10)); // MHz to 100 kHz units
    putByte(kTunerBits, tunerBits(state));
    putByte(kCodeRate, static_cast<uint8_t>(numberOf(state, MODCOD)));
    putByte(kDemodFlags, demodFlags(state));
    out.seek(kCarrierToNoise);
    out.putU16(scaledWord(state, CARRIER_TO_NOISE, 100)); // dB to hundredths
    out.seek(kErrorRate);
    out.putU16(scaledWord(state, VBER, 1e7));
    putByte(kNetworkFlags, isOn(state, IGMP_ENABLE) ? kIgmpBit : 0);
    putByte(kCamStatus, static_cast<uint8_t>(numberOf(state, CAM_STATUS)));
    for (const WordValue& field : kStatusCounters)
        putCounter(out, field.offset, std::strtoull(valueOf(state, field.id).c_str(), nullptr, 10));
    out.seek(kBroadcastStatusPort);
    out.putU16(state.statusPort);
    putCaStatus(out, valueOf(state, CA_PROGRAM_STATUS));
    return packet;
}

SimResponse SimK60Model::handleDatagram(const SimRequest& request, SimState& state)
{
    SimResponse downloadResponse;
    if (download_ && download_->handle(request, state, &downloadResponse))
        return downloadResponse;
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

SimResponse SimK60Model::handleTuner(const SimRequest& request, SimState& state)
{
    SimState::Access data = state.lock();
    if (request.length != kTunerLength || !SimDeviceMessages::isAuthentic(*data, request.data, request.length))
        return SimResponse();
    ByteReader in(request.data, request.length);
    data->values[SYMBOL_RATE] = numberOut(in.u16At(0));
    data->values[LBAND_FREQUENCY] = lbandText(in.u16At(2));
    const uint8_t bits = in.u8At(4);
    storeLnbBits(*data, bits);
    data->values[DVB_SIGNAL_TYPE_CONTROL] = (bits & kDvbS2Bit) ? "2" : "1";
    data->values[LO_FREQUENCY] = numberOut(in.u16At(6));
    return SimDeviceMessages::echo(request);
}

namespace {

// Ports of the table groups.
constexpr uint16_t kMiniPat = 6482;
constexpr uint16_t kCaProgramList = 6488;
constexpr uint16_t kFixedKeys = 8226;
constexpr uint16_t kIpRemap = 39316;
constexpr uint16_t kCamWatchdog = 39319;
constexpr uint16_t kCipherSaber = 39065;

struct K60Variant {
    uint8_t modelByte;
    const char* name;
    std::vector<uint16_t> groupPorts;
    bool codeDownload;
};

const K60Variant& variant(uint8_t modelByte)
{
    static const K60Variant variants[] = {
        {0x70, "k60", {kIpRemap}, false},
        {0x71, "k60f", {kMiniPat, kIpRemap}, false},
        {0x72, "k60d", {kCaProgramList, kCamWatchdog, kIpRemap}, false},
        {0x73, "k60e", {kCaProgramList, kCamWatchdog, kMiniPat, kIpRemap}, false},
        {0x74, "k60h", {kFixedKeys, kIpRemap}, false},
        {0x75, "k60m", {kMiniPat, kFixedKeys, kIpRemap}, false},
        {0x77, "k60n", {}, true},
        {0x78, "k60g", {kCaProgramList, kCamWatchdog, kMiniPat, kCipherSaber}, false},
    };
    for (const K60Variant& v : variants)
        if (v.modelByte == modelByte)
            return v;
    return variants[0];
}

} // namespace

template <uint8_t ModelByte>
std::unique_ptr<SimModel> createSimK60Model()
{
    const K60Variant& v = variant(ModelByte);
    return std::unique_ptr<SimModel>(new SimK60Model(v.name, v.modelByte, v.groupPorts, v.codeDownload));
}

template std::unique_ptr<SimModel> createSimK60Model<0x70>();
template std::unique_ptr<SimModel> createSimK60Model<0x71>();
template std::unique_ptr<SimModel> createSimK60Model<0x72>();
template std::unique_ptr<SimModel> createSimK60Model<0x73>();
template std::unique_ptr<SimModel> createSimK60Model<0x74>();
template std::unique_ptr<SimModel> createSimK60Model<0x75>();
template std::unique_ptr<SimModel> createSimK60Model<0x77>();
template std::unique_ptr<SimModel> createSimK60Model<0x78>();
