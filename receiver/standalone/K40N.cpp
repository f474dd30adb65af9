/*
 * Drives a K40N receiver: its parameter table, status polling and decoding, a PID list, and the
 * PID, tuner, network and password messages sent over the family's command sockets. The
 * constructor builds the table, reads the identity from a status packet and clears the list. The
 * list keeps a current copy, as read or last committed, and a pending copy that setListValue
 * edits. Requests and writes are sealed with the shared authentication context, so they use
 * whatever MAC and password that context last received from checkPassword or setPassword. commit
 * sends the PID list, tuner and network settings in that order and stops at the first failure.
 */
#include "receiver/standalone/K40N.h"

#include <cstring>

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/MessageAuth.h"
#include "receiver/families/DeviceOperations.h"
#include "receiver/families/GroupMessage.h"
#include "receiver/families/K60FlagTables.h"
#include "receiver/standalone/K40NStatusDecoder.h"

namespace {

const ParameterFlagEntry kFlagRows[] = {
    {DEVICE_TYPE, 0x1a13},
    {DSP_VERSION, 0x1013},
    {DSP_REVISION, 0x1013},
    {RF_FIRMWARE_VERSION, 0x1013},
    {SIZE_PID_LIST, 0x1013},
    {RECEIVER_MAC, 0x080b},
    {MPE, 0x1083},
    {STATUS_TIMESTAMP, 0x200b},
    {FRONT_END_LOCK_LOSS, 0x2013},
    {DATA_SYNC_LOSS, 0x2013},
    {SIGNAL_STRENGTH_AS_PERCENTAGE, 0x2013},
    {UNCORRECTABLES, 0x2013},
    {DEMODULATOR_GAIN, 0x2013},
    {AGCA, 0x2013},
    {AGCN, 0x2013},
    {PID_COUNT, 0x2013},
    {DVB_ACCEPTED, 0x2013},
    {VITERBI_RATE, 0x220b},
    {SIGNAL_LOCK, 0x2283},
    {DATA_LOCK, 0x2283},
    {LNB_FAULT, 0x2283},
    {VBER, 0x2043},
    {CARRIER_TO_NOISE, 0x2043},
    {TOTAL_DVB_PACKETS_ACCEPTED, 0x2103},
    {TOTAL_DVB_PACKETS_RX_IN_ERROR, 0x2103},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, 0x2103},
    {TOTAL_ETHERNET_PACKETS_OUT, 0x2103},
    {ETHERNET_TRANSMIT, 0x2023},
    {ETHERNET_RECEIVE, 0x2023},
    {ETHERNET_TRANSMIT_ERROR, 0x2023},
    {ETHERNET_PACKET_DROPPED, 0x2023},
    {ETHERNET_RECEIVE_ERROR, 0x2023},
    {RECEIVER_IP, 0x480f},
    {SUBNET_MASK, 0x400f},
    {DEFAULT_GATEWAY_IP, 0x400f},
    {UNICAST_STATUS_IP, 0x400f},
    {UNICAST_STATUS_PORT, 0x4017},
    {BROADCAST_STATUS_PORT, 0x4017},
    {IGMP_ENABLE, 0x4287},
    {LNB_POWER, 0x4287},
    {BAND, 0x4287},
    {POLARITY, 0x4287},
    {HI_VOLTAGE_SWITCH, 0x4287},
    {LONG_LINE_COMPENSATION_SWITCH, 0x4287},
    {LBAND_FREQUENCY, 0x4047},
    {LO_FREQUENCY, 0x4047},
    {SYMBOL_RATE, 0x6047},
    {PID, 0x4417},
    {PASSWORD, 0x000d},
};

// The 18 command ports of the receiver family, by command-socket index. The
// K40N uses six of them.
const uint16_t kCommandPorts[K40N::COMMAND_PORT_COUNT] = {
    6482, 6488, 6517, 6519, 6531, 6532, 8197, 8208, 8209, 8226, 39316, 39317, 39318, 39319, 39321, 39314, 39315, 39065,
};
// These are indexes into kCommandPorts: 2 is 6517, 3 is 6519, 7 is 8208 and 8 is 8209.
constexpr int kNetworkSocket = 2;
constexpr int kPidListSocket = 3;
constexpr int kPasswordSocket = 7;
constexpr int kStatusRequestSocket = 8;

constexpr uint16_t kTypeRead = 1;
constexpr uint16_t kTypeWrite = 2;
// A free entry is written as 0x1FFF with the used bit clear. A used entry is its PID with 0x2000
// added, so a PID must stay within 13 bits.
constexpr uint16_t kFreePidWord = 0x1FFF;
constexpr uint16_t kUsedPidBit = 0x2000;
constexpr uint16_t kPidMask = 0x1FFF;
// List words start after the 2-byte type word, both in the reply that is read and in the write
// that is built.
constexpr size_t kPidWordsAt = 2;
constexpr int kFreePid = 8191;
constexpr int kMaxPid = 8191;
constexpr uint16_t kIgmpFlag = 0x0004;

const int kPidGroup[] = {PID};
const int kTunerParameters[] = {
    LBAND_FREQUENCY, SYMBOL_RATE, LNB_POWER, BAND, POLARITY, HI_VOLTAGE_SWITCH, LONG_LINE_COMPENSATION_SWITCH,
    LO_FREQUENCY,
};

template <size_t N>
constexpr int countOf(const int (&)[N])
{
    return static_cast<int>(N);
}

// The length and MAC offset of a valid status reply, used by DeviceOperations::pollStatus.
const DeviceOperations::StatusReplyShape kStatusReply = {static_cast<int>(K40NStatus::kLength),
                                                         static_cast<int>(K40NStatus::kMac)};
// The K40N's tuner message is the families' 30-byte one with the constant 8
// in byte 5; it has no DVB-S2 mode and none of the two upper LNB switches, so
// their bits stay 0.
const DeviceOperations::TunerGroup kTunerGroup = {kTunerParameters, countOf(kTunerParameters), {false, 8}};

} // namespace

K40N::K40N(const uint8_t* packet)
{
    // The order matters: the table allocates the value objects that the identity step sets, and
    // list storage clears both PID copies last. Qualified calls run the K40N versions. A rejected
    // packet is ignored here.
    K40N::initParameterTable();
    K40N::initFromStatusReply(packet);
    K40N::allocateListStorage();
}

K40N::~K40N() = default;

void K40N::initParameterTable()
{
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        parameterFlags[id] = 0;
    storeFlagRun(parameterFlags, flagRun(kFlagRows));
    allocateParameterValues();
}

bool K40N::initFromStatusReply(const uint8_t* packet)
{
    if (ByteReader(packet, STATUS_PACKET_SIZE).u8At(K40NStatus::kDeviceTypeCode) != MODEL_BYTE)
        return false;
    currentValues[DEVICE_TYPE]->set(std::to_string(DEVICE_TYPE_CODE));
    for (int id : {RECEIVER_MAC, DSP_VERSION, DSP_REVISION, RF_FIRMWARE_VERSION})
        currentValues[id]->set(decodeIdentityValue(id, packet));
    currentValues[SIZE_PID_LIST]->set(std::to_string(PID_ENTRIES));
    return true;
}

void K40N::allocateListStorage()
{
    for (int i = 0; i < PID_ENTRIES; ++i) {
        currentPidList[i].clear();
        pendingPidList[i].clear();
    }
}

int K40N::commandPortCount()
{
    return COMMAND_PORT_COUNT;
}

uint16_t K40N::commandPort(int i)
{
    // An out-of-range index gives port 0 instead of reading past the table.
    return (i >= 0 && i < COMMAND_PORT_COUNT) ? kCommandPorts[i] : 0;
}

ParameterValue* K40N::getListValue(int id, int index, int which)
{
    if (id != PID || index < 0 || index >= PID_ENTRIES)
        return &emptyValue;
    // A `which` of 0 returns the current list. Any other value asks for the pending entry but
    // falls back to the current one when nothing is staged. Example: after setListValue(PID, 3,
    // "100"), the pending read of entry 3 gives 100, while the current entry keeps the old PID
    // until commit.
    if (which != 0 && pendingPidList[index].valid)
        return &pendingPidList[index];
    return &currentPidList[index];
}

bool K40N::setListValue(int id, int index, const std::string& text)
{
    if (id != PID || index < 0 || index >= PID_ENTRIES)
        return false;
    // A larger number would reach the entry word's used bit on the wire.
    ParameterValue staged;
    staged.set(text);
    // The text is parsed through a scratch value, so a rejected text leaves the pending entry
    // untouched. Example: "8192" fails, while "8191" passes and later goes out as a free entry.
    const int32_t pid = staged.toLong();
    if (pid < 0 || pid > kMaxPid)
        return false;
    pendingPidList[index].set(text);
    setPendingChanged(PID, true);
    return true;
}

void K40N::clearPendingLists()
{
    for (ParameterValue& entry : pendingPidList)
        entry.set(std::to_string(kFreePid));
}

void K40N::discardPendingListChanges()
{
    for (int i = 0; i < PID_ENTRIES; ++i) {
        // Restores staged entries from the current list; entries never read are marked invalid
        // instead.
        if (currentPidList[i].valid)
            pendingPidList[i].set(currentPidList[i].text);
        else
            pendingPidList[i].valid = false;
    }
}

// --- status ---

bool K40N::isResponding(int timeoutMs)
{
    uint8_t scratch[STATUS_PACKET_SIZE];
    // The reply only serves the yes/no answer and is discarded.
    return pollStatus(scratch, timeoutMs);
}

bool K40N::pollStatus(uint8_t* buffer, int timeoutMs)
{
    return DeviceOperations::pollStatus(*this, commandSocketAt(kStatusRequestSocket), buffer, timeoutMs, kStatusReply,
                                        MODEL_BYTE);
}

bool K40N::isOwnStatusPacket(const std::string& fromIp, const uint8_t* packet)
{
    return DeviceOperations::isOwnStatusPacket(*this, fromIp, packet, MODEL_BYTE);
}

std::string K40N::decodeIdentityValue(int id, const uint8_t* packet)
{
    return decodeK40NIdentityValue(id, packet);
}

std::string K40N::decodeParameter(int id, const uint8_t* packet, int)
{
    return decodeK40NStatusValue(id, packet);
}

// --- messages ---

void K40N::encodeReadRequest(uint8_t* message)
{
    // Zeroed first, so every byte after the type word is 0 before sealing.
    std::memset(message, 0, READ_REQUEST_LENGTH);
    ByteWriter writer(message, READ_REQUEST_LENGTH);
    writer.putU16(kTypeRead);
    sealMessage(sharedAuthContext(), message, READ_REQUEST_LENGTH);
}

void K40N::encodePidListWrite(uint8_t* message)
{
    std::memset(message, 0, PID_LIST_LENGTH);
    ByteWriter writer(message, PID_LIST_LENGTH);
    writer.putU16(kTypeWrite);
    for (const ParameterValue& entry : pendingPidList) {
        // An entry never read or staged goes out as PID 0.
        const int16_t pid = entry.toShort();
        // Example: PID 100 becomes 0x2064, and 8191 becomes 0x1FFF.
        writer.putU16(pid == kFreePid ? kFreePidWord : static_cast<uint16_t>(static_cast<uint16_t>(pid) | kUsedPidBit));
    }
    sealMessage(sharedAuthContext(), message, PID_LIST_LENGTH);
}

bool K40N::encodeNetworkMessage(uint8_t* message)
{
    // The layout is 22 bytes: receiver IP, mask and gateway at 4 bytes each, the unicast status
    // port, the unicast status IP, the broadcast status port and the IGMP word. The rest stays 0.
    // All values are the pending ones (`which` 1).
    std::memset(message, 0, NETWORK_LENGTH);
    ByteWriter writer(message, NETWORK_LENGTH);
    uint8_t address[4];
    for (int id : {RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP}) {
        // An address that cannot be parsed returns false before sealing and leaves the message
        // partly written.
        if (!addressIn(getValue(id, 1)->toString(), address))
            return false;
        writer.putBytes(address, sizeof address);
    }
    writer.putU16(numberIn(*getValue(UNICAST_STATUS_PORT, 1)));
    if (!addressIn(getValue(UNICAST_STATUS_IP, 1)->toString(), address))
        return false;
    writer.putBytes(address, sizeof address);
    writer.putU16(numberIn(*getValue(BROADCAST_STATUS_PORT, 1)));
    writer.putU16(getValue(IGMP_ENABLE, 1)->toShort() != 0 ? kIgmpFlag : 0);
    sealMessage(sharedAuthContext(), message, NETWORK_LENGTH);
    return true;
}

// --- login, lists, commit ---

bool K40N::checkPassword(const std::string& password)
{
    AuthContext* context = sharedAuthContext();
    // The whole context is cleared, so nothing from an earlier password stays in it.
    std::memset(context, 0, sizeof *context);
    macIn(getValue(RECEIVER_MAC, 0)->toString(), context->mac);
    setAuthPassword(context, password.c_str());
    uint8_t request[READ_REQUEST_LENGTH];
    encodeReadRequest(request);
    // Passes the port number (6519, not socket index 3) and expects a reply the length of the PID
    // list.
    return DeviceOperations::loginExchange(*this, commandPort(kPidListSocket), request, READ_REQUEST_LENGTH,
                                           PID_LIST_LENGTH);
}

bool K40N::readLists()
{
    return readPidList();
}

bool K40N::readPidList()
{
    uint8_t request[READ_REQUEST_LENGTH];
    encodeReadRequest(request);
    // The buffer is a full status packet wide, though only PID_LIST_LENGTH bytes are read from it.
    uint8_t reply[STATUS_PACKET_SIZE] = {};
    if (!sendRequest(kPidListSocket, request, reply, READ_REQUEST_LENGTH, PID_LIST_LENGTH))
        return false;
    ByteReader reader(reply, PID_LIST_LENGTH);
    for (int i = 0; i < PID_ENTRIES; ++i) {
        // The top three bits are the receiver's own flags.
        const std::string pid = std::to_string(reader.u16At(kPidWordsAt + 2 * static_cast<size_t>(i)) & kPidMask);
        currentPidList[i].set(pid);
        // Both copies get the list that was read, so any staged edits are dropped.
        pendingPidList[i].set(pid);
    }
    return true;
}

bool K40N::commit(int id)
{
    if (id != ALL_PARAMETERS)
        return false;
    // && stops at the first failing group, so the network settings go out only after the PID list
    // and the tuner succeeded.
    return commitPidList() && commitTunerSettings() && commitNetworkSettings();
}

bool K40N::commitPidList()
{
    return commitGroup(kPidGroup, countOf(kPidGroup), [this] {
        uint8_t message[PID_LIST_LENGTH];
        encodePidListWrite(message);
        if (!sendCommand(kPidListSocket, message, PID_LIST_LENGTH))
            return false;
        // The current list follows the pending one only after the send succeeds.
        for (int i = 0; i < PID_ENTRIES; ++i)
            currentPidList[i].set(pendingPidList[i].text);
        return true;
    });
}

bool K40N::commitTunerSettings()
{
    return commitGroup(kTunerGroup.parameters, kTunerGroup.count,
                       [this] { return DeviceOperations::sendTunerSettings(*this, kTunerGroup.message); });
}

bool K40N::commitNetworkSettings()
{
    // The K40N's own 48-byte message, then the families' liveness check.
    return commitGroup(DeviceOperations::NETWORK_PARAMETERS, DeviceOperations::NETWORK_PARAMETER_COUNT, [this] {
        uint8_t message[NETWORK_LENGTH];
        if (!encodeNetworkMessage(message) || !sendCommand(kNetworkSocket, message, NETWORK_LENGTH))
            return false;
        return DeviceOperations::confirmAfterNetworkChange(*this);
    });
}

bool K40N::setPassword(const char* newPassword, const uint8_t* key)
{
    if (newPassword == nullptr || key == nullptr)
        return false;
    AuthContext* context = sharedAuthContext();
    // Unlike checkPassword, this does not clear the context; MAC and password are overwritten. The
    // new password stays in the shared context even if the send fails.
    macIn(getValue(RECEIVER_MAC, 0)->toString(), context->mac);
    setAuthPassword(context, newPassword);

    uint8_t message[PASSWORD_LENGTH] = {};
    ByteWriter writer(message, sizeof message);
    // The layout is the MAC, two zero bytes and the password, followed by the digest over those
    // bytes.
    writer.putBytes(context->mac, sizeof context->mac);
    writer.putZeros(2);
    writer.putBytes(context->password, sizeof context->password);
    // No nonce: the digest follows the password directly.
    authDigest(context, message, static_cast<int>(writer.position()));
    writer.putBytes(context->digest, AUTH_DIGEST_SIZE);
    // The digest stays in clear; only MAC and password travel enciphered.
    teaEncryptBlock(key, message);
    teaEncryptBlock(key, message + 8);
    return sendCommand(kPasswordSocket, message, PASSWORD_LENGTH);
}

bool K40N::reboot()
{
    return DeviceOperations::reboot(*this);
}
