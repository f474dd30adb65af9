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
#include "receiver/families/K60StatusDecoder.h"

namespace {

using namespace K60Status;

// The 18 command ports of the group-protocol receivers.
const uint16_t kCommandPorts[] = {
    6482, 6488, 6517, 6519, 6531, 6532, 8197, 8208, 8209, 8226, 39316, 39317, 39318, 39319, 39321, 39314, 39315, 39065,
};

constexpr uint16_t kStreamTablePort = 6519;
constexpr size_t kRebootLength = 26;
constexpr size_t kNetworkLength = 46;
constexpr size_t kTunerLength = 30;

// Byte 64 and byte 4 of the tuner message, bit 0 upwards.
const int kTunerBitIds[] = {
    LNB_POWER,
    POLARITY,
    BAND,
    HI_VOLTAGE_SWITCH,
    LONG_LINE_COMPENSATION_SWITCH,
    POLARITY_SWITCHING_VOLTAGE,
    BAND_SWITCHING_TONE_FREQUENCY,
};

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

// The network message's addresses after the receiver's own at 0.
const WordValue kNetworkAddresses[] = {
    {SUBNET_MASK, 4},
    {DEFAULT_GATEWAY_IP, 8},
    {UNICAST_STATUS_IP, 12},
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

std::string valueOf(const SimStateData& state, int id)
{
    auto found = state.values.find(id);
    return found == state.values.end() ? std::string() : found->second;
}

long numberOf(const SimStateData& state, int id)
{
    return std::strtol(valueOf(state, id).c_str(), nullptr, 10);
}

bool isOn(const SimStateData& state, int id)
{
    return numberOf(state, id) != 0;
}

// A real value as a status word of `scale` units per value unit.
uint16_t scaledWord(const SimStateData& state, int id, double scale)
{
    return static_cast<uint16_t>(std::lround(std::strtod(valueOf(state, id).c_str(), nullptr) * scale));
}

std::string lbandText(uint16_t word)
{
    char text[16];
    if (word % 10 == 0)
        std::snprintf(text, sizeof text, "%u", word / 10u);
    else
        std::snprintf(text, sizeof text, "%u.%u", word / 10u, word % 10u);
    return text;
}

uint8_t tunerBits(const SimStateData& state)
{
    uint8_t bits = 0;
    for (size_t bit = 0; bit < sizeof kTunerBitIds / sizeof kTunerBitIds[0]; ++bit)
        if (isOn(state, kTunerBitIds[bit]))
            bits = static_cast<uint8_t>(bits | (1u << bit));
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

void putCounter(ByteWriter& out, size_t offset, uint64_t value)
{
    out.seek(offset);
    for (int word = 0; word < 4; ++word)
        out.putU16(static_cast<uint16_t>(value >> (16 * word)));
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

// The digest under the receiver's own MAC and password, as a logged-in client
// computes it.
bool isAuthentic(const SimStateData& state, const uint8_t* data, size_t length)
{
    AuthContext context{};
    std::memcpy(context.mac, state.mac.data(), sizeof context.mac);
    setAuthPassword(&context, state.password.c_str());
    return verifyAuthDigest(&context, data, static_cast<int>(length)) == 1;
}

SimResponse echo(const SimRequest& request)
{
    SimResponse response;
    response.replies.emplace_back(request.data, request.data + request.length);
    return response;
}

} // namespace

SimK60Model::SimK60Model(const char* name, uint8_t modelByte, std::vector<uint16_t> groupPorts, bool codeDownload)
    : name_(name), modelByte_(modelByte), groupPorts_(std::move(groupPorts)), groups_(SimGroupProtocol::KZ_SHAPE),
      download_(codeDownload ? new SimFirmwareDownload() : nullptr)
{
    groupPorts_.push_back(kStreamTablePort);
    groupPorts_.push_back(SimGroupProtocol::PASSWORD_PORT);
}

std::vector<uint16_t> SimK60Model::commandPorts() const
{
    std::vector<uint16_t> ports(std::begin(kCommandPorts), std::end(kCommandPorts));
    if (download_)
        for (uint16_t port : download_->ports())
            if (std::find(ports.begin(), ports.end(), port) == ports.end())
                ports.push_back(port);
    return ports;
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
    case NETWORK_PORT:
        return handleNetwork(request, state);
    case TUNER_PORT:
        return handleTuner(request, state);
    case REBOOT_PORT:
        return handleReboot(request, state);
    default:
        break;
    }
    // A group the model does not have goes unanswered, as on the receivers.
    SimResponse response;
    if (std::find(groupPorts_.begin(), groupPorts_.end(), request.port) != groupPorts_.end())
        groups_.handle(request, state, &response);
    return response;
}

SimResponse SimK60Model::handleNetwork(const SimRequest& request, SimState& state)
{
    SimState::Access data = state.lock();
    if (request.length != kNetworkLength || !isAuthentic(*data, request.data, request.length))
        return SimResponse();
    ByteReader in(request.data, request.length);
    uint8_t newAddress[4];
    in.bytesAt(0, newAddress, sizeof newAddress);
    for (const WordValue& field : kNetworkAddresses) {
        uint8_t address[4];
        in.bytesAt(field.offset, address, sizeof address);
        data->values[field.id] = addressOut(address);
    }
    data->values[UNICAST_STATUS_PORT] = numberOut(in.u16At(16));
    data->statusPort = in.u16At(18);
    data->values[IGMP_ENABLE] = (in.u16At(20) & 0x0004) ? "1" : "0";

    SimResponse response = echo(request);
    // Only another loopback address is a place a stand-in can go.
    if (addressOut(newAddress) != data->address && newAddress[0] == 127)
        response.moveTo = addressOut(newAddress);
    return response;
}

SimResponse SimK60Model::handleTuner(const SimRequest& request, SimState& state)
{
    SimState::Access data = state.lock();
    if (request.length != kTunerLength || !isAuthentic(*data, request.data, request.length))
        return SimResponse();
    ByteReader in(request.data, request.length);
    data->values[SYMBOL_RATE] = numberOut(in.u16At(0));
    data->values[LBAND_FREQUENCY] = lbandText(in.u16At(2));
    const uint8_t bits = in.u8At(4);
    for (size_t bit = 0; bit < sizeof kTunerBitIds / sizeof kTunerBitIds[0]; ++bit)
        data->values[kTunerBitIds[bit]] = (bits & (1u << bit)) ? "1" : "0";
    data->values[DVB_SIGNAL_TYPE_CONTROL] = (bits & kDvbS2Bit) ? "2" : "1";
    data->values[LO_FREQUENCY] = numberOut(in.u16At(6));
    return echo(request);
}

SimResponse SimK60Model::handleReboot(const SimRequest& request, SimState& state)
{
    SimState::Access data = state.lock();
    if (request.length != kRebootLength || !isAuthentic(*data, request.data, request.length))
        return SimResponse();
    const uint8_t* guard = protocolSettings().rebootGuard;
    if (std::memcmp(request.data, guard, sizeof protocolSettings().rebootGuard) != 0)
        return SimResponse();
    return echo(request);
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
