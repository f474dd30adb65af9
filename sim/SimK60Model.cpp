#include "sim/SimK60Model.h"

#include <algorithm>
#include <utility>

#include "receiver/ByteReader.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/families/GroupMessage.h"
#include "sim/SimDeviceMessages.h"
#include "sim/SimStatusFields.h"
#include "sim/SimStatusWriter.h"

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
constexpr uint32_t kCaProgramStatusCount = 16;
constexpr uint8_t kIgmpBit = 0x04;            // of kNetworkFlags
constexpr uint32_t kLnbSwitches = 7;          // bits 0-6 of kTunerBits
constexpr uint8_t kDvbS2Bit = 0x80;           // of kTunerBits

constexpr size_t kTunerLength = 30;
constexpr size_t kTunerBitsInMessage = 4; // the LNB byte, bit 7 DVB-S2 as in the status

using Kind = SimStatusWriter::Kind;

const SimStatusWriter::Field kLayout[] = {
    {FPGA_VERSION, kFpgaVersion, Kind::Byte},
    {FPGA_REVISION, kFpgaRevision, Kind::Byte},
    {UNCORRECTABLES, kUncorrectables, Kind::Word},
    {DEVICE_TYPE, kDeviceTypeCode, Kind::ModelByte},
    {DSP_VERSION, kVersion, Kind::VersionByte},
    {RECEIVER_MAC, kMac, Kind::Mac},
    {SUBNET_MASK, kSubnetMask, Kind::Address},
    {DEFAULT_GATEWAY_IP, kDefaultGateway, Kind::Address},
    {UNICAST_STATUS_IP, kUnicastStatusIp, Kind::Address},
    {UNICAST_STATUS_PORT, kUnicastStatusPort, Kind::Word},
    {CAM_VERSION, kCamVersion, Kind::Byte},
    {CAM_REVISION, kCamRevision, Kind::HighNibble},
    {SYMBOL_RATE, kSymbolRate, Kind::Word},
    {LBAND_FREQUENCY, kLbandFrequency, Kind::Tenths}, // MHz to 100 kHz units
    {LNB_POWER, kTunerBits, Kind::LnbSwitches, kLnbSwitches},
    {DVB_SIGNAL_TYPE_CONTROL, kTunerBits, Kind::FlagWhen, kDvbS2Bit, 2},
    {MODCOD, kCodeRate, Kind::Byte},
    {SIGNAL_LOCK, kDemodFlags, Kind::Flag, 0x03},
    {PILOT_SYMBOL_FLAG, kDemodFlags, Kind::Flag, 0x04},
    {FRAME_LENGTH, kDemodFlags, Kind::Flag, 0x08},
    {SPECTRAL_INVERSION_FLAG, kDemodFlags, Kind::Flag, 0x10},
    {LNB_FAULT, kDemodFlags, Kind::Flag, 0x20},
    {FREQUENCY_OFFSET, kFrequencyOffset, Kind::Word},
    {SIGNAL_STRENGTH_AS_DBM, kSignalLevel, Kind::Word},
    {CARRIER_TO_NOISE, kCarrierToNoise, Kind::Hundredths},
    {VBER, kErrorRate, Kind::TenMillionths},
    {ETHERNET_TRANSMIT, kEthernetTransmit, Kind::Word},
    {ETHERNET_PACKET_DROPPED, kEthernetDropped, Kind::Word},
    {ETHERNET_RECEIVE, kEthernetReceive, Kind::Word},
    {ETHERNET_RECEIVE_ERROR, kEthernetReceiveError, Kind::Word},
    {DVB_SCRAMBLED, kDvbScrambled, Kind::Word},
    {DVB_ACCEPTED, kDvbAccepted, Kind::Word},
    {DVB_CLEAR, kDvbClear, Kind::Word},
    {DATA_SYNC_LOSS, kDataSyncLoss, Kind::Word},
    {IGMP_ENABLE, kNetworkFlags, Kind::Flag, kIgmpBit},
    {CAM_STATUS, kCamStatus, Kind::Byte},
    {TOTAL_DVB_PACKETS_ACCEPTED, kTotalDvbAccepted, Kind::Counter},
    {TOTAL_ETHERNET_PACKETS_OUT, kTotalEthernetOut, Kind::Counter},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, kTotalUncorrectableTs, Kind::Counter},
    {BROADCAST_STATUS_PORT, kBroadcastStatusPort, Kind::StatusPort},
    {LO_FREQUENCY, kLoFrequency, Kind::Word},
    {CA_PROGRAM_STATUS, kCaProgramStatus, Kind::WordList, kCaProgramStatusCount},
};

// Over the family's starting settings: a locked receiver on a DVB-S2 carrier
// with some traffic behind it.
const SimValue kDefaults[] = {
    {FPGA_VERSION, "3"},
    {FPGA_REVISION, "1"},
    {CAM_VERSION, "2"},
    {CAM_REVISION, "1"},
    {DVB_SIGNAL_TYPE_CONTROL, "2"},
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

SimResponse handleTuner(const SimRequest& request, SimState& state)
{
    SimState::Access data = state.lock();
    if (!SimDeviceMessages::isAuthentic(*data, request, kTunerLength))
        return SimResponse();
    SimDeviceMessages::storeTunerSettings(*data, request);
    data->values[DVB_SIGNAL_TYPE_CONTROL] = (request.data[kTunerBitsInMessage] & kDvbS2Bit) ? "2" : "1";
    return SimDeviceMessages::echo(request);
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
    SimDeviceMessages::storeStartingSettings(state);
    storeValues(state, kDefaults);
}

std::vector<uint8_t> SimK60Model::statusPacket(const SimStateData& state)
{
    return SimStatusWriter::build(kLength, kLayout, state, SimStatusWriter::CounterOrder::LowWordFirst);
}

SimResponse SimK60Model::handleDatagram(const SimRequest& request, SimState& state)
{
    SimResponse downloadResponse;
    if (download_ && download_->handle(request, state, &downloadResponse))
        return downloadResponse;
    return SimDeviceMessages::handleFamilyMessage(request, state, handleTuner, groups_, groupPorts_);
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
