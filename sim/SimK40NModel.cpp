/*
 * Simulates the K40N receiver. initState seeds the state with model byte, version byte and
 * defaults, and statusPacket lays that state into 180 bytes by the field table. handleDatagram
 * routes each command by port to a handler that checks length and digest before changing anything.
 * Network and tuner settings live in the shared SimState, held under its lock for a whole message.
 * The 16 PID list words live in the model behind its own mutex, so tests can read and preset them
 * while datagrams are handled. Password change and reboot go to the shared helpers.
 */
#include "sim/SimK40NModel.h"

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/families/GroupMessage.h"
#include "sim/SimDeviceMessages.h"
#include "sim/SimGroupProtocol.h"
#include "sim/SimStatusWriter.h"

namespace {

// The 180-byte status, as this stand-in reads the receiver's layout.
constexpr size_t kStatusLength = 180;
// Bits 0-4 of the LNB byte, in the tuner message and the status alike.
constexpr size_t kLnbSwitches = 5;

using Kind = SimStatusWriter::Kind;

// Offsets are absolute positions in the status. Fields sharing byte 69 each own one bit: signal
// lock 0x01, data lock 0x02, LNB fault 0x04.
const SimStatusWriter::Field kLayout[] = {
    {DEVICE_TYPE, 32, Kind::ModelByte},
    {DSP_VERSION, 33, Kind::VersionByte},
    {RECEIVER_MAC, 34, Kind::Mac},
    {SUBNET_MASK, 44, Kind::Address},
    {DEFAULT_GATEWAY_IP, 48, Kind::Address},
    {UNICAST_STATUS_IP, 52, Kind::Address},
    {UNICAST_STATUS_PORT, 56, Kind::Word},
    {RF_FIRMWARE_VERSION, 60, Kind::Word},
    {SYMBOL_RATE, 62, Kind::Word},
    {LBAND_FREQUENCY, 64, Kind::Tenths}, // 100 kHz units
    {LNB_POWER, 66, Kind::LnbSwitches, kLnbSwitches},
    {VITERBI_RATE, 67, Kind::Byte},
    {AGCA, 68, Kind::Byte}, // the raw signal level
    {SIGNAL_LOCK, 69, Kind::Flag, 0x01},
    {DATA_LOCK, 69, Kind::Flag, 0x02},
    {LNB_FAULT, 69, Kind::Flag, 0x04},
    {VBER, 70, Kind::MantissaExponent}, // 3-byte mantissa, exponent at 73
    {UNCORRECTABLES, 74, Kind::Byte},
    {DEMODULATOR_GAIN, 75, Kind::Byte},
    {ETHERNET_TRANSMIT, 86, Kind::Word},
    {ETHERNET_PACKET_DROPPED, 88, Kind::Word},
    {ETHERNET_RECEIVE, 90, Kind::Word},
    {ETHERNET_RECEIVE_ERROR, 92, Kind::Word},
    {ETHERNET_TRANSMIT_ERROR, 94, Kind::Word},
    {DVB_ACCEPTED, 96, Kind::Word},
    {FRONT_END_LOCK_LOSS, 98, Kind::Word},
    {DATA_SYNC_LOSS, 100, Kind::Word},
    {IGMP_ENABLE, 103, Kind::Flag, 0x04},
    // Plain big-endian 64-bit numbers.
    {TOTAL_DVB_PACKETS_ACCEPTED, 144, Kind::Counter},
    {TOTAL_DVB_PACKETS_RX_IN_ERROR, 152, Kind::Counter},
    {TOTAL_ETHERNET_PACKETS_OUT, 160, Kind::Counter},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, 168, Kind::Counter},
    {BROADCAST_STATUS_PORT, 176, Kind::StatusPort},
    {LO_FREQUENCY, 178, Kind::Word},
};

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
// Byte 5 of a tuner message must hold this value, or the message is ignored.
constexpr uint8_t kTunerByte5 = 8;
constexpr size_t kPasswordLength = 36;

// TOTAL_DVB_PACKETS_ACCEPTED is 2^32, one past what 32 bits hold, so its big-endian counter at 144
// reads 00 00 00 01 00 00 00 00. VBER "150,9" is mantissa 150, exponent 9.
const SimValue kDefaults[] = {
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

// Checks the digest against a snapshot copy, for the PID list, whose words are kept in the model
// rather than in the state.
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
    storeValues(state, kDefaults);
}

std::vector<uint8_t> SimK40NModel::statusPacket(const SimStateData& state)
{
    return SimStatusWriter::build(kStatusLength, kLayout, state, SimStatusWriter::CounterOrder::BigEndian);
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
        // Its own length: no nonce.
        return SimGroupProtocol::answerPasswordChange(request, state, kPasswordLength);
    case kRebootPort:
        return SimDeviceMessages::handleReboot(request, state);
    default:
        // Any other port gets an empty response.
        return SimResponse();
    }
}

SimResponse SimK40NModel::handlePidList(const SimRequest& request, SimState& state)
{
    // Length and digest are checked before the mutex is taken, so a message that fails either
    // never touches the words.
    if ((request.length != kReadLength && request.length != kPidListLength) || !authentic(state, request))
        return SimResponse();
    ByteReader in(request.data, request.length);
    const uint16_t type = in.u16At(0);
    std::lock_guard<std::mutex> guard(mutex_);
    // A read needs both the 24-byte length and type 1; a 24-byte type 2 or a 56-byte type 1 falls
    // through unanswered.
    if (request.length == kReadLength && type == 1) {
        SimResponse response;
        // The reply has 56 bytes: type word 1, the 16 words in bytes 2 to 33, then zeros to the
        // end.
        std::vector<uint8_t> reply(kPidListLength, 0);
        ByteWriter out(reply.data(), reply.size());
        out.putU16(1);
        for (uint16_t word : pidWords_)
            out.putU16(word);
        response.replies.push_back(reply);
        return response;
    }
    if (request.length == kPidListLength && type == 2) {
        // Reads the words from bytes 2 to 33; bytes from 34 on are not stored.
        for (size_t i = 0; i < pidWords_.size(); ++i)
            pidWords_[i] = in.u16At(2 + 2 * i);
        return SimDeviceMessages::echo(request);
    }
    return SimResponse();
}

SimResponse SimK40NModel::handleNetwork(const SimRequest& request, SimState& state)
{
    // The state lock is held across the check and every store, so a status built meanwhile never
    // shows a half-applied change.
    SimState::Access data = state.lock();
    if (!SimDeviceMessages::isAuthentic(*data, request, kNetworkLength))
        return SimResponse();
    ByteReader in(request.data, request.length);
    uint8_t newAddress[4];
    // Bytes 0 to 3 hold the address the receiver moves to; it is not stored here but handed to
    // acknowledgeMove.
    in.bytesAt(0, newAddress, sizeof newAddress);
    uint8_t address[4];
    in.bytesAt(4, address, sizeof address);
    data->values[SUBNET_MASK] = addressOut(address);
    in.bytesAt(8, address, sizeof address);
    data->values[DEFAULT_GATEWAY_IP] = addressOut(address);
    data->values[UNICAST_STATUS_PORT] = numberOut(in.u16At(12));
    in.bytesAt(14, address, sizeof address);
    data->values[UNICAST_STATUS_IP] = addressOut(address);
    // Bytes 18 and 19 set statusPort, which the status reports through its StatusPort field.
    data->statusPort = in.u16At(18);
    // Only bit 0x0004 of the flag word is read; the other bits are dropped.
    data->values[IGMP_ENABLE] = (in.u16At(20) & 0x0004) ? "1" : "0";
    return SimDeviceMessages::acknowledgeMove(request, *data, newAddress);
}

SimResponse SimK40NModel::handleTuner(const SimRequest& request, SimState& state)
{
    SimState::Access data = state.lock();
    if (!SimDeviceMessages::isAuthentic(*data, request, kTunerLength))
        return SimResponse();
    if (ByteReader(request.data, request.length).u8At(5) != kTunerByte5)
        return SimResponse();
    // Passing 5 makes only bits 0 to 4 of the LNB byte count as switches.
    SimDeviceMessages::storeTunerSettings(*data, request, kLnbSwitches);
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
    // Words beyond 16 are ignored, and a shorter vector leaves the later words unchanged.
    for (size_t i = 0; i < words.size() && i < pidWords_.size(); ++i)
        pidWords_[i] = words[i];
}

std::unique_ptr<SimModel> createSimK40NModel()
{
    return std::unique_ptr<SimModel>(new SimK40NModel());
}
