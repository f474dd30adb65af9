// The video receivers' tables: the video-forwarding table (read and
// written), the program table and the service list (read only).
#include "receiver/standalone/VideoReceiverBase.h"

#include <cstring>
#include <vector>

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/families/GroupMessage.h"
#include "receiver/standalone/ServiceListReply.h"

namespace {

constexpr uint16_t kTypeRead = 1;
constexpr uint16_t kTypeWrite = 2;

// The video-forwarding table: the mode, the stream destination, then the 12
// program entries.
constexpr size_t kForwardingMode = 2;        // u16
constexpr size_t kStreamDestinationIp = 4;   // 4 bytes
constexpr size_t kStreamDestinationPort = 8; // u16
constexpr size_t kProgramEntries = 10;
constexpr size_t kProgramEntrySize = 8;      // program number u16, address 4 bytes, port u16
constexpr size_t kEntryAddress = 2;
constexpr size_t kEntryPort = 6;

// Forwarding modes: only the listed programs, or the whole stream with or
// without its null packets.
constexpr uint16_t kModePrograms = 0;
constexpr uint16_t kModeAllWithNulls = 1;
constexpr uint16_t kModeAllWithoutNulls = 2;

// The group's change marks, in the order of the write-back.
const int kForwardingParameters[] = {
    VPROGRAM_NUMBER,         VPROGRAM_DESTINATION_IP, VPROGRAM_DESTINATION_PORT, STREAM_DESTINATION_IP,
    STREAM_DESTINATION_PORT, FORWARD_ALL_FLAG,        FORWARD_NULLS_FLAG,
};
// The scalar values the write takes from their pending copies.
const int kForwardingScalars[] = {FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG, STREAM_DESTINATION_IP, STREAM_DESTINATION_PORT};

// One program table entry (112 bytes): the program number, seven words of
// the program's PMT, 16 audio PIDs, 16 language codes each with its audio type.
constexpr size_t kProgramTableEntrySize = 112;
constexpr size_t kScrambledFlag = 2;
constexpr size_t kCaSystemId = 4;
constexpr size_t kPmtPid = 6;
constexpr size_t kPmtVersion = 8;
constexpr size_t kStreamType = 10;
constexpr size_t kVideoPid = 12;
constexpr size_t kPcrPid = 14;
constexpr size_t kAudioPids = 16;      // u16 each
constexpr size_t kAudioLanguages = 48; // 4 bytes each: 3 characters, then the type
constexpr size_t kLanguageCharacters = 3;
constexpr size_t kAudioType = 3;

// The service list request names the table it wants where other requests
// carry their type: the service description table of the actual stream.
constexpr uint16_t kServiceDescriptionTable = 0x0042;
// Section numbers have 8 bits; a reply that claims more sections is not
// believed beyond them.
constexpr int kMaxSections = 256;

bool isOn(const ParameterValue* value)
{
    return value != nullptr && value->valid && value->toLong() != 0;
}

} // namespace

bool VideoReceiverBase::forwardingTableComplete()
{
    for (StagedList* list : {&vprogramNumbers, &vprogramDestinationIps, &vprogramDestinationPorts})
        for (const ParameterValue& entry : list->pending)
            if (!entry.valid)
                return false;
    for (int id : kForwardingScalars)
        if (pendingValues[id] == nullptr || !pendingValues[id]->valid)
            return false;
    return true;
}

bool VideoReceiverBase::commitVideoForwarding()
{
    constexpr int count = sizeof kForwardingParameters / sizeof kForwardingParameters[0];
    if (!anyMarked(kForwardingParameters, count))
        return true;
    // The table is written whole: entries never read would overwrite the
    // receiver's with zeros.
    if (!forwardingTableComplete())
        return false;

    uint8_t table[VIDEO_FORWARDING_LENGTH] = {};
    ByteWriter writer(table, sizeof table);
    writer.putU16(kTypeWrite);
    uint16_t mode = kModePrograms;
    uint8_t streamAddress[4] = {};
    uint16_t streamPort = 0;
    // The pending values themselves: one that is not valid counts as off.
    if (isParameterSupported(FORWARD_ALL_FLAG) && isOn(pendingValues[FORWARD_ALL_FLAG])) {
        mode = isOn(pendingValues[FORWARD_NULLS_FLAG]) ? kModeAllWithNulls : kModeAllWithoutNulls;
        if (pendingValues[STREAM_DESTINATION_IP]->valid) {
            if (!addressIn(pendingValues[STREAM_DESTINATION_IP]->text, streamAddress))
                return false;
            streamPort = numberIn(*pendingValues[STREAM_DESTINATION_PORT]);
        }
    }
    writer.putU16(mode);
    writer.putBytes(streamAddress, sizeof streamAddress);
    writer.putU16(streamPort);
    for (size_t i = 0; i < VPROGRAM_ENTRIES; ++i) {
        uint8_t address[4];
        // A destination that is not an address would send the program elsewhere.
        if (!addressIn(vprogramDestinationIps.pending[i].text, address))
            return false;
        writer.putU16(numberIn(vprogramNumbers.pending[i]));
        writer.putBytes(address, sizeof address);
        writer.putU16(numberIn(vprogramDestinationPorts.pending[i]));
    }
    signMessage(table, VIDEO_FORWARDING_LENGTH);
    if (!sendCommand(SOCKET_VIDEO_FORWARDING, table, VIDEO_FORWARDING_LENGTH))
        return false;

    for (StagedList* list : {&vprogramNumbers, &vprogramDestinationIps, &vprogramDestinationPorts})
        for (size_t i = 0; i < list->pending.size(); ++i)
            list->current[i].set(list->pending[i].text);
    completeGroupWrite(kForwardingParameters, count);
    return true;
}

bool VideoReceiverBase::requestTable(int socketIndex, int requestLength, uint8_t* reply, int replyLength)
{
    std::vector<uint8_t> request(static_cast<size_t>(requestLength), 0);
    ByteWriter writer(request.data(), request.size());
    writer.putU16(kTypeRead);
    signMessage(request.data(), requestLength);
    return sendRequest(socketIndex, request.data(), reply, requestLength, replyLength);
}

bool VideoReceiverBase::readVideoForwarding()
{
    uint8_t reply[VIDEO_FORWARDING_LENGTH] = {};
    if (!requestTable(SOCKET_VIDEO_FORWARDING, VIDEO_FORWARDING_LENGTH, reply, VIDEO_FORWARDING_LENGTH))
        return false;

    ByteReader in(reply, sizeof reply);
    const uint16_t mode = in.u16At(kForwardingMode);
    const bool forwardAll = mode == kModeAllWithNulls || mode == kModeAllWithoutNulls;
    uint8_t address[4];
    in.bytesAt(kStreamDestinationIp, address, sizeof address);
    const std::pair<int, std::string> scalars[] = {
        {FORWARD_ALL_FLAG, forwardAll ? "1" : "0"},
        {FORWARD_NULLS_FLAG, mode == kModeAllWithNulls ? "1" : "0"},
        {STREAM_DESTINATION_IP, addressOut(address)},
        {STREAM_DESTINATION_PORT, numberOut(in.u16At(kStreamDestinationPort))},
    };
    // Marks stay: what the operator staged before a refresh is still to be sent.
    for (const auto& scalar : scalars) {
        setCurrentValue(scalar.first, scalar.second, 0);
        if (pendingValues[scalar.first] != nullptr)
            pendingValues[scalar.first]->set(scalar.second);
    }
    for (size_t i = 0; i < VPROGRAM_ENTRIES; ++i) {
        const size_t entry = kProgramEntries + kProgramEntrySize * i;
        in.bytesAt(entry + kEntryAddress, address, sizeof address);
        const std::pair<StagedList*, std::string> fields[] = {
            {&vprogramNumbers, numberOut(in.u16At(entry))},
            {&vprogramDestinationIps, addressOut(address)},
            {&vprogramDestinationPorts, numberOut(in.u16At(entry + kEntryPort))},
        };
        for (const auto& field : fields) {
            field.first->current[i].set(field.second);
            field.first->pending[i].set(field.second);
        }
    }
    readServiceList();
    return true;
}

int VideoReceiverBase::slotOfProgram(uint16_t program)
{
    for (size_t j = 0; j < VPROGRAM_ENTRIES; ++j)
        if (numberIn(vprogramNumbers.current[j]) == program)
            return static_cast<int>(j);
    return -1;
}

void VideoReceiverBase::storeProgramEntry(const uint8_t* entry, int slot)
{
    ByteReader in(entry, kProgramTableEntrySize);
    const size_t j = static_cast<size_t>(slot);
    caScrambledFlags[j].set(numberOut(in.u16At(kScrambledFlag)));
    caSystemIds[j].set(numberOut(in.u16At(kCaSystemId)));
    pmtPids[j].set(numberOut(in.u16At(kPmtPid)));
    pmtVersions[j].set(numberOut(in.u16At(kPmtVersion)));
    streamTypes[j].set(numberOut(in.u16At(kStreamType)));
    videoPids[j].set(numberOut(in.u16At(kVideoPid)));
    pcrPids[j].set(numberOut(in.u16At(kPcrPid)));
    for (size_t a = 0; a < AUDIO_STREAMS; ++a) {
        audioPids.programs[j][a].set(numberOut(in.u16At(kAudioPids + 2 * a)));
        const size_t language = kAudioLanguages + 4 * a;
        std::string code;
        for (size_t c = 0; c < kLanguageCharacters && in.u8At(language + c) != 0; ++c)
            code.push_back(static_cast<char>(in.u8At(language + c)));
        audioLanguages.programs[j][a].set(code);
        audioTypes.programs[j][a].set(numberOut(in.u8At(language + kAudioType)));
    }
}

bool VideoReceiverBase::readProgramGuide()
{
    uint8_t reply[PROGRAM_TABLE_REPLY_LENGTH] = {};
    if (!requestTable(SOCKET_PROGRAM_TABLE, PROGRAM_TABLE_REQUEST_LENGTH, reply, PROGRAM_TABLE_REPLY_LENGTH))
        return false;

    for (size_t k = 0; k < PROGRAM_TABLE_ENTRIES; ++k) {
        const uint8_t* entry = reply + kProgramTableEntrySize * k;
        const uint16_t program = ByteReader(entry, kProgramTableEntrySize).u16At(0);
        const int slot = slotOfProgram(program);
        if (slot >= 0)
            storeProgramEntry(entry, slot);
    }
    readServiceList();
    return true;
}

bool VideoReceiverBase::readServiceList()
{
    size_t guideCount = 0;
    uint8_t reply[STATUS_PACKET_SIZE];
    for (int section = 0; section < kMaxSections; ++section) {
        uint8_t request[SERVICE_LIST_REQUEST_LENGTH] = {};
        ByteWriter writer(request, sizeof request);
        writer.putU16(kServiceDescriptionTable);
        writer.putU16(static_cast<uint16_t>(section));
        signMessage(request, SERVICE_LIST_REQUEST_LENGTH);
        std::memset(reply, 0, sizeof reply);
        int received = 0;
        if (!sendRequest(SOCKET_SERVICE_LIST, request, reply, SERVICE_LIST_REQUEST_LENGTH, 0, &received))
            break;

        const ServiceListReply list = readServiceListReply(reply, static_cast<size_t>(received));
        for (const ServiceListEntry& service : list.services) {
            // Every forwarding slot of the program takes its name, also
            // beyond the guide's last entry.
            for (size_t j = 0; j < VPROGRAM_ENTRIES; ++j)
                if (numberIn(vprogramNumbers.current[j]) == service.serviceId)
                    setListValue(PROGRAM_NAME, static_cast<int>(j), service.text);
            if (guideCount < GUIDE_ENTRIES) {
                guideProgramNumbers[guideCount].set(numberOut(service.serviceId));
                guideProgramNames[guideCount].set(service.text);
                ++guideCount;
            }
        }
        if (list.sectionCount <= section + 1)
            break;
    }
    for (size_t n = guideCount; n < GUIDE_ENTRIES; ++n) {
        guideProgramNumbers[n].set("0");
        guideProgramNames[n].set("");
    }
    return true;
}
