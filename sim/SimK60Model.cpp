/*
 * Simulates the K60 family of receivers. statusPacket writes the state into the 424-byte status
 * through the kLayout offset table. initState lays the kDefaults values over the family's starting
 * settings. handleDatagram offers each datagram to the optional firmware download first, then
 * hands it to the shared family dispatcher along with handleTuner, the group protocol and the
 * model's group ports. handleTuner copies the message's DVB-S2 bit into DVB_SIGNAL_TYPE_CONTROL,
 * and the layout writes that value back into status byte 64. variant maps a model byte to a name,
 * its group ports and a download flag, and createSimK60Model builds the model from that entry.
 */
#include "sim/SimK60Model.h"

#include <utility>

#include "receiver/ByteReader.h"
#include "receiver/ReceiverParameter.h"
#include "sim/SimDeviceMessages.h"
#include "sim/SimStatusWriter.h"

namespace {

// The 424-byte K60 status as the stand-in reads the layout itself; the
// client's decoder has its own copy, so a wrong offset on either side shows.
constexpr size_t kLength = 424;
// handleTuner reads this bit from the tuner message, and the FlagWhen entry writes it to status
// byte 64. A tuner write with 0x80 set therefore reads back as DVB-S2 in the next status.
constexpr uint8_t kDvbS2Bit = 0x80; // of byte 64, as of the tuner message's LNB byte

// isAuthentic receives this length, so a tuner message of any other size gets no answer.
constexpr size_t kTunerLength = 30;
constexpr size_t kTunerLnbByte = 4;

using Kind = SimStatusWriter::Kind;

// Several entries share a byte, such as the LNB switches and the S2 flag at 64, or the five flags
// at 67. Each one must keep to its own mask so that it does not overwrite its neighbours.
// CA_PROGRAM_STATUS has 16 two-byte entries starting at 392, which ends at 424, exactly kLength.
const SimStatusWriter::Field kLayout[] = {
    {FPGA_VERSION, 4, Kind::Byte},
    {FPGA_REVISION, 5, Kind::Byte},
    {UNCORRECTABLES, 8, Kind::Word}, // blocks
    {DEVICE_TYPE, 32, Kind::ModelByte},
    {DSP_VERSION, 33, Kind::VersionByte}, // and the revision in the low nibble
    {RECEIVER_MAC, 34, Kind::Mac},
    {SUBNET_MASK, 44, Kind::Address},
    {DEFAULT_GATEWAY_IP, 48, Kind::Address},
    {UNICAST_STATUS_IP, 52, Kind::Address},
    {UNICAST_STATUS_PORT, 56, Kind::Word},
    {CAM_VERSION, 58, Kind::Byte},
    {CAM_REVISION, 59, Kind::HighNibble},
    {SYMBOL_RATE, 60, Kind::Word},       // ksym/s
    {LBAND_FREQUENCY, 62, Kind::Tenths}, // 100 kHz units
    {LNB_POWER, 64, Kind::LnbSwitches, 7},
    {DVB_SIGNAL_TYPE_CONTROL, 64, Kind::FlagWhen, kDvbS2Bit, 2},
    {MODCOD, 66, Kind::Byte}, // the code rate code
    {SIGNAL_LOCK, 67, Kind::Flag, 0x03},
    {PILOT_SYMBOL_FLAG, 67, Kind::Flag, 0x04},
    {FRAME_LENGTH, 67, Kind::Flag, 0x08},
    {SPECTRAL_INVERSION_FLAG, 67, Kind::Flag, 0x10},
    {LNB_FAULT, 67, Kind::Flag, 0x20},
    {FREQUENCY_OFFSET, 68, Kind::Word},       // kHz, two's complement
    {SIGNAL_STRENGTH_AS_DBM, 70, Kind::Word}, // dBm, two's complement
    {CARRIER_TO_NOISE, 72, Kind::Hundredths},
    {VBER, 74, Kind::TenMillionths},
    {ETHERNET_TRANSMIT, 82, Kind::Word},
    {ETHERNET_PACKET_DROPPED, 84, Kind::Word},
    {ETHERNET_RECEIVE, 86, Kind::Word},
    {ETHERNET_RECEIVE_ERROR, 88, Kind::Word},
    {DVB_SCRAMBLED, 90, Kind::Word},
    {DVB_ACCEPTED, 92, Kind::Word},
    {DVB_CLEAR, 94, Kind::Word},
    {DATA_SYNC_LOSS, 96, Kind::Word},
    {IGMP_ENABLE, 98, Kind::Flag, 0x04},
    {CAM_STATUS, 99, Kind::Byte},
    {TOTAL_DVB_PACKETS_ACCEPTED, 100, Kind::Counter},
    {TOTAL_ETHERNET_PACKETS_OUT, 116, Kind::Counter},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, 124, Kind::Counter},
    {BROADCAST_STATUS_PORT, 132, Kind::StatusPort},
    {LO_FREQUENCY, 134, Kind::Word},
    {CA_PROGRAM_STATUS, 392, Kind::WordList, 16}, // entry i at 392 + 2i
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

// An empty SimResponse has no replies, so a message with the wrong length or digest leaves the
// receiver silent. A valid message is echoed back after the state is updated.
SimResponse handleTuner(const SimRequest& request, SimState& state)
{
    // The lock lives until return, so the authenticity check and both writes happen under one hold
    // of the state.
    SimState::Access data = state.lock();
    if (!SimDeviceMessages::isAuthentic(*data, request, kTunerLength))
        return SimResponse();
    SimDeviceMessages::storeTunerSettings(*data, request);
    // Reading byte 4 happens only after the length check passes, so it always lies inside the
    // 30-byte message.
    const uint8_t lnbByte = ByteReader(request.data, request.length).u8At(kTunerLnbByte);
    // For example, an LNB byte of 0x87 has 0x80 set and stores "2", while 0x07 stores "1".
    data->values[DVB_SIGNAL_TYPE_CONTROL] = (lnbByte & kDvbS2Bit) ? "2" : "1";
    return SimDeviceMessages::echo(request);
}

} // namespace

// download_ is allocated only when codeDownload is set. Otherwise it stays null, and
// firmwareDownload() and commandPorts() both see that.
SimK60Model::SimK60Model(const char* name, uint8_t modelByte, std::vector<uint16_t> groupPorts, bool codeDownload)
    : name_(name), modelByte_(modelByte), groupPorts_(std::move(groupPorts)), groups_(SimGroupProtocol::KZ_SHAPE),
      download_(codeDownload ? new SimFirmwareDownload() : nullptr)
{
    // These two ports are appended after the variant's own ports, so every K60 model answers the
    // stream table and the password change.
    groupPorts_.push_back(SimDeviceMessages::STREAM_TABLE_PORT);
    groupPorts_.push_back(SimGroupProtocol::PASSWORD_PORT);
}

// The download's ports are added only for a model that takes code downloads. Any other model
// serves the family's command ports alone.
std::vector<uint16_t> SimK60Model::commandPorts() const
{
    const std::vector<uint16_t> ports = SimDeviceMessages::commandPorts();
    return download_ ? download_->addPortsTo(ports) : ports;
}

// The starting settings are stored first so that kDefaults can override them.
void SimK60Model::initState(SimStateData& state) const
{
    state.modelByte = modelByte_;
    state.versionByte = 0x25; // DSP 2.5
    SimDeviceMessages::storeStartingSettings(state);
    storeValues(state, kDefaults);
}

// The counters are written low word first. TOTAL_DVB_PACKETS_ACCEPTED defaults to 4294967296
// (2^32), which makes the order visible in the packet: low word 0, high word 1.
std::vector<uint8_t> SimK60Model::statusPacket(const SimStateData& state)
{
    return SimStatusWriter::build(kLength, kLayout, state, SimStatusWriter::CounterOrder::LowWordFirst);
}

SimResponse SimK60Model::handleDatagram(const SimRequest& request, SimState& state)
{
    SimResponse downloadResponse;
    // A datagram that the download claims returns its own response and never reaches the family
    // handler.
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

// This is a linear search over the table. A model byte that is not listed gets the first entry,
// the plain k60.
const K60Variant& variant(uint8_t modelByte)
{
    // A function-local static is built once and outlives every caller, so the returned reference
    // stays valid.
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
    // The constructor takes groupPorts by value, so it receives a copy. Appending the shared ports
    // leaves the static table unchanged for later calls.
    return std::unique_ptr<SimModel>(new SimK60Model(v.name, v.modelByte, v.groupPorts, v.codeDownload));
}

// The template is defined only in this file, so only these model bytes can be instantiated from
// elsewhere.
template std::unique_ptr<SimModel> createSimK60Model<0x70>();
template std::unique_ptr<SimModel> createSimK60Model<0x71>();
template std::unique_ptr<SimModel> createSimK60Model<0x72>();
template std::unique_ptr<SimModel> createSimK60Model<0x73>();
template std::unique_ptr<SimModel> createSimK60Model<0x74>();
template std::unique_ptr<SimModel> createSimK60Model<0x75>();
template std::unique_ptr<SimModel> createSimK60Model<0x77>();
template std::unique_ptr<SimModel> createSimK60Model<0x78>();
