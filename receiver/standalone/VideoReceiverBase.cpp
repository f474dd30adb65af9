/*
 * Implements the behaviour the two video receiver models share, driven by a VideoModelDefinition
 * that holds the model byte, the device type code, optional extra parameter rows and the auth
 * context. The constructor loads the command ports, builds the flag table, reads identity values
 * from the status reply and sizes the list storage. Staged lists keep a current and a pending copy
 * of each entry: setListValue writes the pending copy, getListValue returns it only on request,
 * and discardPendingListChanges copies current back over pending. Outgoing messages are signed
 * with the model's auth context, which checkPassword fills in; commit sends the forwarding, tuner
 * and network groups in that order.
 */
#include "receiver/standalone/VideoReceiverBase.h"

#include <cstring>

#include "receiver/ByteWriter.h"
#include "receiver/ProtocolSettings.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/UdpSocket.h"
#include "receiver/families/DeviceOperations.h"
#include "receiver/families/GroupMessage.h"
#include "receiver/families/K60Base.h"
#include "receiver/families/K60StatusDecoder.h"

namespace {

// Indexed by socket slot. The constructor copies the table into commandPorts, and commandPort
// reads from that copy.
const uint16_t kCommandPorts[VideoReceiverBase::COMMAND_PORT_COUNT] = {
    6482,  // 0
    6488,  // 1
    6517,  // 2 network settings
    6519,  // 3
    6531,  // 4 tuner settings
    6532,  // 5
    8197,  // 6
    8208,  // 7 password change
    8209,  // 8 status request
    8226,  // 9
    39316, // 10
    39317, // 11 factory reset
    39318, // 12 service list
    39319, // 13
    39321, // 14 reboot
    39314, // 15 program table
    39315, // 16 video-forwarding table, login
    39065, // 17
};

// The parameters both video receivers have (80).
const ParameterFlagEntry kVideoReceiverRows[] = {
    {DEVICE_TYPE, 0x1A13},
    {DSP_VERSION, 0x1013},
    {DSP_REVISION, 0x1013},
    {FPGA_VERSION, 0x1013},
    {FPGA_REVISION, 0x1013},
    {SIZE_VPROGRAM_LIST, 0x1013},
    {SIZE_PROGRAM_GUIDE, 0x1013},
    {SIZE_AUDIO_PID_LIST, 0x1013},
    {RECEIVER_MAC, 0x080B},
    {CODE_DOWNLOAD, 0x1083},
    {FACTORY_RESET, 0x1083},
    {STATUS_TIMESTAMP, 0x200B},
    {CARRIER_FREQUENCY, 0x200B},
    {DATA_SYNC_LOSS, 0x2013},
    {SIGNAL_STRENGTH_AS_DBM, 0x2013},
    {SIGNAL_STRENGTH_AS_PERCENTAGE, 0x2013},
    {UNCORRECTABLES, 0x2013},
    {FREQUENCY_OFFSET, 0x2013},
    {DVB_ACCEPTED, 0x2013},
    {DVB_SIGNAL_TYPE, 0x2283},
    {SIGNAL_LOCK, 0x2283},
    {DATA_LOCK, 0x2283},
    {LNB_FAULT, 0x2283},
    {SPECTRAL_INVERSION_FLAG, 0x2283},
    {PILOT_SYMBOL_FLAG, 0x2283},
    {FRAME_LENGTH, 0x2283},
    {VITERBI_RATE, 0x220B},
    {MODCOD, 0x220B},
    {VBER, 0x2043},
    {PER, 0x2043},
    {CARRIER_TO_NOISE, 0x2043},
    {TOTAL_DVB_PACKETS_ACCEPTED, 0x2103},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, 0x2103},
    {TOTAL_ETHERNET_PACKETS_OUT, 0x2103},
    {ETHERNET_TRANSMIT, 0x2023},
    {ETHERNET_RECEIVE, 0x2023},
    {ETHERNET_PACKET_DROPPED, 0x2023},
    {ETHERNET_RECEIVE_ERROR, 0x2023},
    {DVB_SCRAMBLED, 0x2023},
    {DVB_CLEAR, 0x2023},
    {PROGRAM_GUIDE_PROGRAM_NUMBER, 0x0413},
    {PMT_VERSION, 0x0413},
    {DATA_PID, 0x0413},
    {VIDEO_PID, 0x0413},
    {PCR_PID, 0x0413},
    {AUDIO_PID, 0x0413},
    {AUDIO_TYPE, 0x0413},
    {PMT_PID, 0x0413},
    {PROGRAM_GUIDE_PROGRAM_NAME, 0x040B},
    {PROGRAM_STREAM_TYPE, 0x0613},
    {CA_SYSTEM_ID, 0x0613},
    {AUDIO_PID_LANGUAGE, 0x0423},
    {CA_PROGRAM_SCRAMBLED_FLAG, 0x0683},
    {RECEIVER_IP, 0x480F},
    {SUBNET_MASK, 0x400F},
    {DEFAULT_GATEWAY_IP, 0x400F},
    {UNICAST_STATUS_IP, 0x400F},
    {UNICAST_STATUS_PORT, 0x4017},
    {BROADCAST_STATUS_PORT, 0x4017},
    {STREAM_DESTINATION_IP, 0x4017},
    {STREAM_DESTINATION_PORT, 0x4017},
    {IGMP_ENABLE, 0x4287},
    {LNB_POWER, 0x4287},
    {BAND, 0x4287},
    {POLARITY, 0x4287},
    {HI_VOLTAGE_SWITCH, 0x4287},
    {LONG_LINE_COMPENSATION_SWITCH, 0x4287},
    {POLARITY_SWITCHING_VOLTAGE, 0x4287},
    {BAND_SWITCHING_TONE_FREQUENCY, 0x4287},
    {FORWARD_ALL_FLAG, 0x4287},
    {FORWARD_NULLS_FLAG, 0x4287},
    {LBAND_FREQUENCY, 0x4047},
    {LO_FREQUENCY, 0x4047},
    {SYMBOL_RATE, 0x6047},
    {DVB_SIGNAL_TYPE_CONTROL, 0x4217},
    {VPROGRAM_NUMBER, 0x4417},
    {VPROGRAM_DESTINATION_IP, 0x4417},
    {VPROGRAM_DESTINATION_PORT, 0x4417},
    {PROGRAM_NAME, 0x440B},
    {PASSWORD, 0x000D},
};

// Passed to every status poll: the reply length and the MAC offset in the K60 status layout.
const DeviceOperations::StatusReplyShape kStatusReply = {VideoReceiverBase::STATUS_LENGTH,
                                                         static_cast<int>(K60Status::kMac)};

// Identity values read from the status reply the object is made from.
const int kIdentityFromReply[] = {RECEIVER_MAC, DSP_VERSION, DSP_REVISION, FPGA_VERSION, FPGA_REVISION};

struct ListSize {
    int id;
    const char* text;
};
// Fixed list sizes, stored as current values only for ids the flag table supports.
const ListSize kListSizes[] = {
    {SIZE_VPROGRAM_LIST, "12"},
    {SIZE_PROGRAM_GUIDE, "300"},
    {SIZE_AUDIO_PID_LIST, "16"},
};

// With 4 attempts of 1000 ms each, a login with no reply gives up after about four seconds of
// waiting.
constexpr int kLoginAttempts = 4;
constexpr int kLoginWaitMs = 1000;
// The first u16 of the login request; the rest of the request stays zero until it is signed.
constexpr uint16_t kTypeRead = 1;

template <class T>
bool inRange(int index, const std::vector<T>& list)
{
    // Negative indices are rejected before the cast, which would otherwise turn them into huge
    // sizes.
    return index >= 0 && static_cast<size_t>(index) < list.size();
}

} // namespace

// The order matters: initFromStatusReply asks isParameterSupported, so the flag table has to be
// built first.
VideoReceiverBase::VideoReceiverBase(const VideoModelDefinition& model, const uint8_t* packet)
    : definition(model)
{
    for (int i = 0; i < COMMAND_PORT_COUNT; ++i)
        commandPorts[i] = kCommandPorts[i];
    VideoReceiverBase::initParameterTable();
    // A reply of another model leaves the object without identity values;
    // the factory only passes the model's own.
    VideoReceiverBase::initFromStatusReply(packet);
    VideoReceiverBase::allocateListStorage();
}

VideoReceiverBase::~VideoReceiverBase() = default;

// --- parameter table and identity ---

void VideoReceiverBase::initParameterTable()
{
    // Every flag is cleared first, so a repeat call does not keep rows from an earlier table.
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        parameterFlags[id] = 0;
    storeFlagRun(parameterFlags, flagRun(kVideoReceiverRows));
    if (definition.extraRows != nullptr)
        storeFlagRun(parameterFlags, *definition.extraRows);
    allocateParameterValues();
}

bool VideoReceiverBase::initFromStatusReply(const uint8_t* packet)
{
    // A null packet or a packet with another model byte returns false and sets nothing.
    if (packet == nullptr || packet[K60Status::kDeviceTypeCode] != definition.modelByte)
        return false;
    // Stored as decimal text, so the K60T's code 24 becomes "24".
    setCurrentValue(DEVICE_TYPE, std::to_string(definition.deviceType), 0);
    for (int id : kIdentityFromReply)
        setCurrentValue(id, decodeIdentityValue(id, packet), 0);
    for (const ListSize& size : kListSizes)
        if (isParameterSupported(size.id))
            setCurrentValue(size.id, size.text, 0);
    return true;
}

std::string VideoReceiverBase::decodeIdentityValue(int id, const uint8_t* packet)
{
    return decodeK60IdentityValue(id, packet);
}

// The index is not used.
std::string VideoReceiverBase::decodeParameter(int id, const uint8_t* packet, int)
{
    // The video status is the first part of the K60 family's, whose decoder
    // reads every field at the same place; only the CA program status lies
    // beyond it.
    if (id == CA_PROGRAM_STATUS)
        return "";
    return decodeK60StatusValue(id, packet, 0);
}

int VideoReceiverBase::commandPortCount()
{
    return COMMAND_PORT_COUNT;
}

uint16_t VideoReceiverBase::commandPort(int i)
{
    // Any index outside the table gives port 0.
    return (i >= 0 && i < COMMAND_PORT_COUNT) ? commandPorts[i] : 0;
}

// --- status ---

bool VideoReceiverBase::isResponding(int timeoutMs)
{
    // The reply is only needed to prove that the receiver answered, so it goes into a throwaway
    // buffer.
    uint8_t scratch[STATUS_PACKET_SIZE] = {};
    return pollStatus(scratch, timeoutMs);
}

bool VideoReceiverBase::pollStatus(uint8_t* buffer, int timeoutMs)
{
    // Polls on the status-request socket and accepts only replies with this model's byte and reply
    // shape.
    return DeviceOperations::pollStatus(*this, commandSocketAt(SOCKET_STATUS_REQUEST), buffer, timeoutMs,
                                        kStatusReply, definition.modelByte);
}

bool VideoReceiverBase::isOwnStatusPacket(const std::string& fromIp, const uint8_t* packet)
{
    return DeviceOperations::isOwnStatusPacket(*this, fromIp, packet, definition.modelByte);
}

// --- list tables ---

void VideoReceiverBase::allocateListStorage()
{
    // Both copies start as default values. freeText is the value clearPendingLists writes into
    // every pending entry.
    auto staged = [](StagedList& list, int entries, const char* freeText) {
        list.current.assign(static_cast<size_t>(entries), ParameterValue());
        list.pending.assign(static_cast<size_t>(entries), ParameterValue());
        list.freeText = freeText;
    };
    staged(destinationIps, DESTINATION_ENTRIES, "0.0.0.0");
    staged(destinationPorts, DESTINATION_ENTRIES, "0");
    staged(vprogramNumbers, VPROGRAM_ENTRIES, "0");
    staged(vprogramDestinationIps, VPROGRAM_ENTRIES, "0.0.0.0");
    staged(vprogramDestinationPorts, VPROGRAM_ENTRIES, "0");

    // The program-table vectors get PROGRAM_TABLE_ENTRIES entries. Program names get
    // VPROGRAM_ENTRIES entries and the guide gets GUIDE_ENTRIES.
    const size_t programs = PROGRAM_TABLE_ENTRIES;
    programNames.assign(VPROGRAM_ENTRIES, ParameterValue());
    guideProgramNumbers.assign(GUIDE_ENTRIES, ParameterValue());
    guideProgramNames.assign(GUIDE_ENTRIES, ParameterValue());
    // Each enumerated entry is built with its own parameter id.
    caSystemIds.assign(programs, EnumeratedReceiverParameter(CA_SYSTEM_ID));
    caScrambledFlags.assign(programs, EnumeratedReceiverParameter(CA_PROGRAM_SCRAMBLED_FLAG));
    streamTypes.assign(programs, EnumeratedReceiverParameter(PROGRAM_STREAM_TYPE));
    pmtPids.assign(programs, ParameterValue());
    pmtVersions.assign(programs, ParameterValue());
    videoPids.assign(programs, ParameterValue());
    pcrPids.assign(programs, ParameterValue());
    // Each audio table holds one row of AUDIO_STREAMS values per program.
    for (AudioTable* table : {&audioPids, &audioLanguages, &audioTypes})
        table->programs.assign(programs, std::vector<ParameterValue>(AUDIO_STREAMS));
}

// Callers use the nullptr for ids that are not staged as their cue to try the other tables.
VideoReceiverBase::StagedList* VideoReceiverBase::stagedList(int id)
{
    switch (id) {
    case PID_DESTINATION_IP:
        return &destinationIps;
    case PID_DESTINATION_PORT:
        return &destinationPorts;
    case VPROGRAM_NUMBER:
        return &vprogramNumbers;
    case VPROGRAM_DESTINATION_IP:
        return &vprogramDestinationIps;
    case VPROGRAM_DESTINATION_PORT:
        return &vprogramDestinationPorts;
    default:
        return nullptr;
    }
}

// DATA_PID and VIDEO_PID share the same storage. An unknown id or an index out of range gives
// nullptr.
ParameterValue* VideoReceiverBase::programTableEntry(int id, int index)
{
    std::vector<ParameterValue>* plain = nullptr;
    std::vector<EnumeratedReceiverParameter>* enumerated = nullptr;
    switch (id) {
    case PROGRAM_NAME:
        plain = &programNames;
        break;
    case PMT_PID:
        plain = &pmtPids;
        break;
    case PMT_VERSION:
        plain = &pmtVersions;
        break;
    case DATA_PID:
    case VIDEO_PID:
        plain = &videoPids;
        break;
    case PCR_PID:
        plain = &pcrPids;
        break;
    case PROGRAM_STREAM_TYPE:
        enumerated = &streamTypes;
        break;
    case CA_SYSTEM_ID:
        enumerated = &caSystemIds;
        break;
    case CA_PROGRAM_SCRAMBLED_FLAG:
        enumerated = &caScrambledFlags;
        break;
    default:
        return nullptr;
    }
    if (plain != nullptr)
        return inRange(index, *plain) ? &(*plain)[static_cast<size_t>(index)] : nullptr;
    return inRange(index, *enumerated) ? &(*enumerated)[static_cast<size_t>(index)] : nullptr;
}

// The result is never nullptr: bad indices and unknown ids give emptyValue. When which is nonzero,
// a valid pending entry is returned; otherwise the current one is.
ParameterValue* VideoReceiverBase::getListValue(int id, int index, int which)
{
    if (StagedList* list = stagedList(id)) {
        if (!inRange(index, list->current))
            return &emptyValue;
        ParameterValue& pending = list->pending[static_cast<size_t>(index)];
        if (which != 0 && pending.valid)
            return &pending;
        return &list->current[static_cast<size_t>(index)];
    }
    if (ParameterValue* entry = programTableEntry(id, index))
        return entry;
    // The guide holds only what the last reading found.
    if (id == PROGRAM_GUIDE_PROGRAM_NUMBER || id == PROGRAM_GUIDE_PROGRAM_NAME) {
        std::vector<ParameterValue>& guide =
            id == PROGRAM_GUIDE_PROGRAM_NUMBER ? guideProgramNumbers : guideProgramNames;
        if (inRange(index, guide) && guide[static_cast<size_t>(index)].valid)
            return &guide[static_cast<size_t>(index)];
    }
    return &emptyValue;
}

// Indexed first by program and then by audio stream. Either index out of range gives emptyValue.
ParameterValue* VideoReceiverBase::getAudioValue(int id, int program, int audio)
{
    AudioTable* table = nullptr;
    if (id == AUDIO_PID)
        table = &audioPids;
    else if (id == AUDIO_PID_LANGUAGE)
        table = &audioLanguages;
    else if (id == AUDIO_TYPE)
        table = &audioTypes;
    if (table == nullptr || !inRange(program, table->programs))
        return &emptyValue;
    std::vector<ParameterValue>& streams = table->programs[static_cast<size_t>(program)];
    return inRange(audio, streams) ? &streams[static_cast<size_t>(audio)] : &emptyValue;
}

// A staged id writes the pending copy and marks the id as changed, so the next commit picks it up.
// Any other id, or an index out of range, returns false.
bool VideoReceiverBase::setListValue(int id, int index, const std::string& text)
{
    if (StagedList* list = stagedList(id)) {
        if (!inRange(index, list->pending))
            return false;
        list->pending[static_cast<size_t>(index)].set(text);
        setPendingChanged(id, true);
        return true;
    }
    // Program names come from the receiver's service list, never from the
    // operator: they are current values and mark nothing.
    if (id == PROGRAM_NAME && inRange(index, programNames)) {
        programNames[static_cast<size_t>(index)].set(text);
        return true;
    }
    return false;
}

void VideoReceiverBase::clearPendingLists()
{
    for (StagedList* list :
         {&destinationIps, &destinationPorts, &vprogramNumbers, &vprogramDestinationIps, &vprogramDestinationPorts})
        for (ParameterValue& entry : list->pending)
            entry.set(list->freeText);
}

// After this call, pending mirrors current. Where the current entry is invalid, the pending entry
// becomes invalid too, so getListValue falls back to the current one.
void VideoReceiverBase::discardPendingListChanges()
{
    for (StagedList* list :
         {&destinationIps, &destinationPorts, &vprogramNumbers, &vprogramDestinationIps, &vprogramDestinationPorts}) {
        for (size_t i = 0; i < list->pending.size(); ++i) {
            const ParameterValue& current = list->current[i];
            if (current.valid)
                list->pending[i].set(current.text);
            else
                list->pending[i].valid = false;
        }
    }
}

// --- messages ---

void VideoReceiverBase::signMessage(uint8_t* message, int length)
{
    sealMessage(definition.authContext, message, length);
}

// The context is shared by every object of this model, so a login replaces the credentials for all
// of them. The MAC comes from the identity values read at construction.
bool VideoReceiverBase::checkPassword(const std::string& password)
{
    AuthContext* context = definition.authContext;
    std::memset(context, 0, sizeof *context);
    macIn(getValue(RECEIVER_MAC, 0)->toString(), context->mac);
    setAuthPassword(context, password.c_str());

    // The login is the forwarding table's read request: the receiver answers
    // it only when the digest proves the password.
    uint8_t request[VIDEO_FORWARDING_LENGTH] = {};
    // A read request that the receiver answers only when the signature matches; signMessage uses
    // the context just filled.
    ByteWriter writer(request, sizeof request);
    writer.putU16(kTypeRead);
    signMessage(request, VIDEO_FORWARDING_LENGTH);

    UdpSocket socket;
    // A socket that fails to open or connect returns false without sending anything.
    if (!socket.open()
        || !socket.connect(getValue(RECEIVER_IP, 0)->toString(), commandPort(SOCKET_VIDEO_FORWARDING)))
        return false;
    // A datagram that fills the table counts; a longer one is cut and counts too.
    uint8_t reply[VIDEO_FORWARDING_LENGTH];
    // A failed send, a wait that times out, or a reply of any other length each uses up one
    // attempt.
    for (int attempt = 0; attempt < kLoginAttempts; ++attempt) {
        if (!socket.send(request, sizeof request))
            continue;
        if (socket.waitReadable(kLoginWaitMs) != UdpSocket::Wait::Ready)
            continue;
        if (socket.receive(reply, sizeof reply) == VIDEO_FORWARDING_LENGTH)
            return true;
    }
    return false;
}

bool VideoReceiverBase::setPassword(const char* newPassword, const uint8_t* key)
{
    return DeviceOperations::changePassword(*this, newPassword, key, definition.authContext);
}

bool VideoReceiverBase::reboot()
{
    return DeviceOperations::reboot(*this, definition.authContext);
}

bool VideoReceiverBase::factoryReset()
{
    // The message carries the guard bytes from the protocol settings and is then signed.
    uint8_t message[FACTORY_RESET_LENGTH] = {};
    ByteWriter writer(message, sizeof message);
    writer.putBytes(protocolSettings().factoryResetGuard, sizeof protocolSettings().factoryResetGuard);
    signMessage(message, FACTORY_RESET_LENGTH);
    return sendCommand(SOCKET_FACTORY_RESET, message, FACTORY_RESET_LENGTH);
}

// --- commit ---

bool VideoReceiverBase::commit(int id)
{
    // Commits of a single id are refused. Because the && short-circuits, a failed group stops
    // every group after it.
    if (id != ALL_PARAMETERS)
        return false;
    // The network settings go last: a new address must not cut off the
    // groups before them.
    return commitVideoForwarding() && commitTunerSettings() && commitNetworkSettings();
}

bool VideoReceiverBase::commitTunerSettings()
{
    // The K60 family's group and message, signed with the model's own credentials.
    const DeviceOperations::TunerGroup& tuner = K60Base::TUNER_GROUP;
    // commitGroup gets the group's parameter list and a callback that sends the tuner message
    // signed with this model's context.
    return commitGroup(tuner.parameters, tuner.count, [&] {
        return DeviceOperations::sendTunerSettings(*this, tuner.message, definition.authContext);
    });
}

bool VideoReceiverBase::commitNetworkSettings()
{
    return commitGroup(DeviceOperations::NETWORK_PARAMETERS, DeviceOperations::NETWORK_PARAMETER_COUNT,
                       [this] { return DeviceOperations::sendNetworkSettings(*this, definition.authContext); });
}

bool VideoReceiverBase::readLists()
{
    // When the list-size parameter is not supported, this reports success without reading
    // anything.
    if (!isParameterSupported(SIZE_VPROGRAM_LIST))
        return true;
    return readVideoForwarding();
}
