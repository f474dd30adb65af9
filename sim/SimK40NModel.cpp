#include "sim/SimK40NModel.h"

#include <cstdlib>
#include <cstring>
#include <string>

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

// The 180-byte status, as this stand-in reads the receiver's layout.
constexpr size_t kStatusLength = 180;
constexpr size_t kUnicastPort = 56;
constexpr size_t kRfFirmware = 60;
constexpr size_t kSymbolRate = 62;
constexpr size_t kLband = 64;
constexpr size_t kLnb = 66;
constexpr size_t kCodeRate = 67;
constexpr size_t kRawLevel = 68;
constexpr size_t kLocks = 69;
constexpr size_t kErrorMantissa = 70; // 3 bytes
constexpr size_t kErrorExponent = 73;
constexpr size_t kUncorrectable = 74;
constexpr size_t kGain = 75;
constexpr size_t kIgmpByte = 103;
constexpr size_t kStatusPortAt = 176;
constexpr size_t kLoAt = 178;

struct Place {
    int id;
    size_t offset;
};

const Place kAddresses[] = {{SUBNET_MASK, 44}, {DEFAULT_GATEWAY_IP, 48}, {UNICAST_STATUS_IP, 52}};
const Place kWords[] = {
    {ETHERNET_TRANSMIT, 86}, {ETHERNET_PACKET_DROPPED, 88}, {ETHERNET_RECEIVE, 90}, {ETHERNET_RECEIVE_ERROR, 92},
    {ETHERNET_TRANSMIT_ERROR, 94}, {DVB_ACCEPTED, 96}, {FRONT_END_LOCK_LOSS, 98}, {DATA_SYNC_LOSS, 100},
};
// Plain big-endian 64-bit numbers.
const Place kCounters[] = {
    {TOTAL_DVB_PACKETS_ACCEPTED, 144},
    {TOTAL_DVB_PACKETS_RX_IN_ERROR, 152},
    {TOTAL_ETHERNET_PACKETS_OUT, 160},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, 168},
};
// Bits 0-4 of the LNB byte, in the tuner message and the status alike.
const int kLnbSwitches[] = {LNB_POWER, POLARITY, BAND, HI_VOLTAGE_SWITCH, LONG_LINE_COMPENSATION_SWITCH};

// Ports and lengths of its messages.
constexpr uint16_t kPidPort = 6519;
constexpr uint16_t kNetworkPort = 6517;
constexpr uint16_t kTunerPort = 6531;
constexpr uint16_t kPasswordPort = 8208;
constexpr uint16_t kRebootPort = 39321;
constexpr size_t kReadLength = 24;
constexpr size_t kPidListLength = 56;
constexpr size_t kNetworkLength = 48;
constexpr size_t kTunerLength = 30;
constexpr uint8_t kTunerByte5 = 8;
constexpr size_t kPasswordLength = 36;

struct DefaultValue {
    int id;
    const char* text;
};

const DefaultValue kDefaults[] = {
    {SUBNET_MASK, "255.255.255.0"},
    {DEFAULT_GATEWAY_IP, "127.0.0.1"},
    {UNICAST_STATUS_IP, "0.0.0.0"},
    {UNICAST_STATUS_PORT, "0"},
    {RF_FIRMWARE_VERSION, "312"},
    {SYMBOL_RATE, "27500"},
    {LBAND_FREQUENCY, "1234.5"},
    {LO_FREQUENCY, "10750"},
    {LNB_POWER, "1"},
    {VITERBI_RATE, "2"},
    {AGCA, "140"},
    {DEMODULATOR_GAIN, "1"},
    {SIGNAL_LOCK, "1"},
    {DATA_LOCK, "1"},
    {VBER, "150,9"},
    {UNCORRECTABLES, "3"},
    {DVB_ACCEPTED, "800"},
    {ETHERNET_TRANSMIT, "25"},
    {TOTAL_DVB_PACKETS_ACCEPTED, "4294967296"},
    {TOTAL_ETHERNET_PACKETS_OUT, "98765"},
};

bool authentic(SimState& state, const SimRequest& request)
{
    return SimDeviceMessages::isAuthentic(state.snapshot(), request.data, request.length);
}

} // namespace

std::vector<uint16_t> SimK40NModel::commandPorts() const
{
    return SimDeviceMessages::commandPorts();
}

void SimK40NModel::initState(SimStateData& state) const
{
    state.modelByte = MODEL_BYTE;
    state.versionByte = 0x13; // DSP 1.3
    for (const DefaultValue& value : kDefaults)
        state.values[value.id] = value.text;
}

std::vector<uint8_t> SimK40NModel::statusPacket(const SimStateData& state)
{
    std::vector<uint8_t> packet(kStatusLength, 0);
    ByteWriter out(packet.data(), packet.size());
    auto putByte = [&out](size_t offset, long value) {
        out.seek(offset);
        out.putU8(static_cast<uint8_t>(value));
    };
    auto putWord = [&out](size_t offset, long value) {
        out.seek(offset);
        out.putU16(static_cast<uint16_t>(value));
    };
    putStatusIdentity(out, state);
    for (const Place& field : kAddresses) {
        uint8_t address[4];
        addressIn(valueOf(state, field.id), address);
        out.seek(field.offset);
        out.putBytes(address, sizeof address);
    }
    putWord(kUnicastPort, numberOf(state, UNICAST_STATUS_PORT));
    putWord(kRfFirmware, numberOf(state, RF_FIRMWARE_VERSION));
    putWord(kSymbolRate, numberOf(state, SYMBOL_RATE));
    putWord(kLband, scaledWord(state, LBAND_FREQUENCY, 10)); // MHz to 100 kHz units
    uint8_t lnb = 0;
    for (size_t bit = 0; bit < sizeof kLnbSwitches / sizeof kLnbSwitches[0]; ++bit)
        if (isOn(state, kLnbSwitches[bit]))
            lnb = static_cast<uint8_t>(lnb | (1u << bit));
    putByte(kLnb, lnb);
    putByte(kCodeRate, numberOf(state, VITERBI_RATE));
    putByte(kRawLevel, numberOf(state, AGCA));
    putByte(kLocks, (isOn(state, SIGNAL_LOCK) ? 1 : 0) | (isOn(state, DATA_LOCK) ? 2 : 0) | (isOn(state, LNB_FAULT) ? 4 : 0));
    const std::string errorRate = valueOf(state, VBER);
    const unsigned long mantissa = std::strtoul(errorRate.c_str(), nullptr, 10);
    const size_t comma = errorRate.find(',');
    out.seek(kErrorMantissa);
    out.putU8(static_cast<uint8_t>(mantissa >> 16));
    out.putU16(static_cast<uint16_t>(mantissa));
    putByte(kErrorExponent, comma == std::string::npos ? 0 : std::strtol(errorRate.c_str() + comma + 1, nullptr, 10));
    putByte(kUncorrectable, numberOf(state, UNCORRECTABLES));
    putByte(kGain, numberOf(state, DEMODULATOR_GAIN));
    for (const Place& field : kWords)
        putWord(field.offset, numberOf(state, field.id));
    putByte(kIgmpByte, isOn(state, IGMP_ENABLE) ? 0x04 : 0);
    for (const Place& field : kCounters) {
        const uint64_t value = std::strtoull(valueOf(state, field.id).c_str(), nullptr, 10);
        out.seek(field.offset);
        out.putU32(static_cast<uint32_t>(value >> 32));
        out.putU32(static_cast<uint32_t>(value));
    }
    putWord(kStatusPortAt, state.statusPort);
    putWord(kLoAt, numberOf(state, LO_FREQUENCY));
    return packet;
}

SimResponse SimK40NModel::handleDatagram(const SimRequest& request, SimState& state)
{
    switch (request.port) {
    case kPidPort:
        return handlePidList(request, state);
    case kNetworkPort:
        return handleNetwork(request, state);
    case kTunerPort:
        return handleTuner(request, state);
    case kPasswordPort:
        return handlePassword(request, state);
    case kRebootPort:
        return SimDeviceMessages::handleReboot(request, state);
    default:
        return SimResponse();
    }
}

SimResponse SimK40NModel::handlePidList(const SimRequest& request, SimState& state)
{
    if ((request.length != kReadLength && request.length != kPidListLength) || !authentic(state, request))
        return SimResponse();
    ByteReader in(request.data, request.length);
    const uint16_t type = in.u16At(0);
    std::lock_guard<std::mutex> guard(mutex_);
    if (request.length == kReadLength && type == 1) {
        SimResponse response;
        std::vector<uint8_t> reply(kPidListLength, 0);
        ByteWriter out(reply.data(), reply.size());
        out.putU16(1);
        for (uint16_t word : pidWords_)
            out.putU16(word);
        response.replies.push_back(reply);
        return response;
    }
    if (request.length == kPidListLength && type == 2) {
        for (size_t i = 0; i < pidWords_.size(); ++i)
            pidWords_[i] = in.u16At(2 + 2 * i);
        return SimDeviceMessages::echo(request);
    }
    return SimResponse();
}

SimResponse SimK40NModel::handleNetwork(const SimRequest& request, SimState& state)
{
    SimState::Access data = state.lock();
    if (request.length != kNetworkLength || !SimDeviceMessages::isAuthentic(*data, request.data, request.length))
        return SimResponse();
    ByteReader in(request.data, request.length);
    uint8_t address[4];
    in.bytesAt(0, address, sizeof address);
    const std::string newAddress = addressOut(address);
    in.bytesAt(4, address, sizeof address);
    data->values[SUBNET_MASK] = addressOut(address);
    in.bytesAt(8, address, sizeof address);
    data->values[DEFAULT_GATEWAY_IP] = addressOut(address);
    data->values[UNICAST_STATUS_PORT] = numberOut(in.u16At(12));
    in.bytesAt(14, address, sizeof address);
    data->values[UNICAST_STATUS_IP] = addressOut(address);
    data->statusPort = in.u16At(18);
    data->values[IGMP_ENABLE] = (in.u16At(20) & 0x0004) ? "1" : "0";

    SimResponse response = SimDeviceMessages::echo(request);
    // Only another loopback address is a place a stand-in can go.
    if (newAddress != data->address && newAddress.compare(0, 4, "127.") == 0)
        response.moveTo = newAddress;
    return response;
}

SimResponse SimK40NModel::handleTuner(const SimRequest& request, SimState& state)
{
    SimState::Access data = state.lock();
    if (request.length != kTunerLength || !SimDeviceMessages::isAuthentic(*data, request.data, request.length))
        return SimResponse();
    ByteReader in(request.data, request.length);
    if (in.u8At(5) != kTunerByte5)
        return SimResponse();
    data->values[SYMBOL_RATE] = numberOut(in.u16At(0));
    data->values[LBAND_FREQUENCY] = lbandText(in.u16At(2));
    const uint8_t bits = in.u8At(4);
    for (size_t bit = 0; bit < sizeof kLnbSwitches / sizeof kLnbSwitches[0]; ++bit)
        data->values[kLnbSwitches[bit]] = (bits & (1u << bit)) ? "1" : "0";
    data->values[LO_FREQUENCY] = numberOut(in.u16At(6));
    return SimDeviceMessages::echo(request);
}

SimResponse SimK40NModel::handlePassword(const SimRequest& request, SimState& state)
{
    if (request.length != kPasswordLength)
        return SimResponse();
    std::vector<uint8_t> message(request.data, request.data + request.length);
    const uint8_t* key = protocolSettings().passwordChangeKey;
    teaDecryptBlock(key, message.data());
    teaDecryptBlock(key, message.data() + 8);
    SimState::Access data = state.lock();
    if (std::memcmp(message.data(), data->mac.data(), data->mac.size()) != 0)
        return SimResponse();
    std::string password;
    for (size_t i = 8; i < 16 && message[i] != 0; ++i)
        password += static_cast<char>(message[i]);
    SimStateData proposed = *data;
    proposed.password = password;
    if (!SimDeviceMessages::isAuthentic(proposed, message.data(), message.size()))
        return SimResponse();
    data->password = password;
    return SimDeviceMessages::echo(request);
}

std::vector<uint16_t> SimK40NModel::pidWords() const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return pidWords_;
}

void SimK40NModel::setPidWords(const std::vector<uint16_t>& words)
{
    std::lock_guard<std::mutex> guard(mutex_);
    for (size_t i = 0; i < words.size() && i < pidWords_.size(); ++i)
        pidWords_[i] = words[i];
}

std::unique_ptr<SimModel> createSimK40NModel()
{
    return std::unique_ptr<SimModel>(new SimK40NModel());
}
