/*
 * Holds the state shared by the group-protocol receivers: per-object command ports, list
 * parameters kept as a current and a pending copy, identity values filled from a status reply, the
 * login and the ordered commit. A KZGroupShape fixes the PID table size, the stream group length
 * and whether a Cipher Saber group exists. The default constructor uses 32 PIDs with that group,
 * while KYBase passes 16 without it. Setters write the pending copy and encoders read it through
 * the pendingEntry methods. commitPendingList copies pending into current, and reads from the
 * receiver land in both copies through storeReadEntry.
 */
#include "receiver/families/KZBase.h"

#include "receiver/TextUtil.h"

#include <cstring>

#include "receiver/ByteWriter.h"
#include "receiver/EnumeratedReceiverParameter.h"
#include "receiver/MessageAuth.h"
#include "receiver/families/DeviceOperations.h"
#include "receiver/families/GroupMessage.h"

namespace {

const KZGroupShape kKZShape = {32, KZBase::STREAM_TABLE_LENGTH, true};

// The table is indexed by socket index; each object copies it into its own commandPorts at
// construction.
const uint16_t kDefaultCommandPorts[KZBase::COMMAND_PORT_COUNT] = {
    6482,  // 0 mini PAT
    6488,  // 1 CA program list
    6517,  // 2 network settings
    6519,  // 3 stream table, login
    6531,  // 4 tuner settings
    6532,  // 5
    8197,  // 6
    8208,  // 7 password change
    8209,  // 8 status request
    8226,  // 9 fixed keys
    39316, // 10 IP remap
    39317, // 11
    39318, // 12
    39319, // 13 CAM watchdog
    39321, // 14 reboot
    39314, // 15
    39315, // 16
    39065, // 17 Cipher Saber
};

// One list parameter of the group protocol. `entries` 0 means the size of
// the model's PID table.
struct ListSpec {
    int id;
    int entries;
    // Entries become EnumeratedReceiverParameter objects tagged with this list's id.
    bool enumerated;
    bool singleCopy; // CA_PROGRAM_STATUS: filled from the status, never staged
    // This is the text clearPendingLists writes into every pending entry, such as 8191 for a free
    // PID. It is null only for the single-copy list, which has no pending entries, so it is never
    // read.
    const char* freeText;
};

// Each row gives one ListTable in allocateListStorage and the size listSize reports. The first
// three rows follow the model's PID table; the rest have fixed sizes.
const ListSpec kListSpecs[] = {
    {PID, 0, false, false, "8191"},
    {RAW_FORWARD_FLAG, 0, true, false, "0"},
    {DESTINATION_MASK, 0, false, false, "0"},
    {PID_DESTINATION_IP, 16, false, false, "0.0.0.0"},
    {PID_DESTINATION_PORT, 16, false, false, "0"},
    {PROGRAM_NUMBER, 16, false, false, "0"},
    {PMT_PID, 16, false, false, "0"},
    {CA_PROGRAM_NUMBER, 16, false, false, "0"},
    {CA_PROGRAM_STATUS, 16, true, true, nullptr},
    {FIXED_KEY_PID, 64, false, false, "8191"},
    {FIXED_KEY_SIGN, 64, true, false, "0"},
    {FIXED_KEY, 64, false, false, "0000000000000000"},
    {ORIGINAL_IP, 16, false, false, "0.0.0.0"},
    {NEW_IP, 16, false, false, "0.0.0.0"},
    {IP_REMAP_MASK, 16, false, false, "0.0.0.0"},
    {IP_REMAP_TTL, 16, false, false, "0"},
    {IP_REMAP_ACTION, 16, true, false, "No Action"},
};

const ListSpec* findListSpec(int id)
{
    for (const ListSpec& spec : kListSpecs)
        if (spec.id == id)
            return &spec;
    return nullptr;
}

// Example: PID on a 16-entry shape gives 16, and FIXED_KEY always gives 64.
int specEntries(const ListSpec& spec, const KZGroupShape& shape)
{
    return spec.entries == 0 ? shape.pidEntries : spec.entries;
}

std::unique_ptr<ParameterValue> makeEntry(const ListSpec& spec)
{
    if (!spec.enumerated)
        return std::make_unique<ParameterValue>();
    auto entry = std::make_unique<EnumeratedReceiverParameter>();
    entry->setParameterId(spec.id);
    return entry;
}

// Where an identity value of a new model object comes from.
enum class IdentitySource {
    DeviceType, // deviceTypeValue() in decimal
    Packet,     // decodeIdentityValue of the status reply
    ListSize,   // the entry count of the list named in `listId`
    Supported,  // the text "Supported"
};

// Each row is one identity value that initFromStatusReply stores. The FPGA and CAM revisions
// depend on their version ids, so a model stores both or neither.
struct IdentityRow {
    int id;
    int requiredId; // stored only when the model has this id; 0 always
    IdentitySource source;
    int listId;
};

const IdentityRow kIdentityRows[] = {
    {DEVICE_TYPE, 0, IdentitySource::DeviceType, 0},
    {RECEIVER_MAC, 0, IdentitySource::Packet, 0},
    {DSP_VERSION, 0, IdentitySource::Packet, 0},
    {DSP_REVISION, 0, IdentitySource::Packet, 0},
    {RF_FIRMWARE_VERSION, RF_FIRMWARE_VERSION, IdentitySource::Packet, 0},
    {FPGA_VERSION, FPGA_VERSION, IdentitySource::Packet, 0},
    {FPGA_REVISION, FPGA_VERSION, IdentitySource::Packet, 0},
    {CAM_VERSION, CAM_VERSION, IdentitySource::Packet, 0},
    {CAM_REVISION, CAM_VERSION, IdentitySource::Packet, 0},
    {SIZE_PID_LIST, 0, IdentitySource::ListSize, PID},
    {SIZE_CA_PROGRAM_LIST, SIZE_CA_PROGRAM_LIST, IdentitySource::ListSize, CA_PROGRAM_NUMBER},
    {SIZE_DESTINATION_LIST, SIZE_DESTINATION_LIST, IdentitySource::ListSize, PID_DESTINATION_IP},
    {SIZE_MINI_PAT_LIST, SIZE_MINI_PAT_LIST, IdentitySource::ListSize, PROGRAM_NUMBER},
    {SIZE_FIXED_KEY_LIST, SIZE_FIXED_KEY_LIST, IdentitySource::ListSize, FIXED_KEY},
    {SIZE_IP_REMAP_LIST, SIZE_IP_REMAP_LIST, IdentitySource::ListSize, ORIGINAL_IP},
    {MPE, MPE, IdentitySource::Supported, 0},
    {CODE_DOWNLOAD, CODE_DOWNLOAD, IdentitySource::Supported, 0},
    {NETWORK_CODE_DOWNLOAD, NETWORK_CODE_DOWNLOAD, IdentitySource::Supported, 0},
    {FACTORY_RESET, FACTORY_RESET, IdentitySource::Supported, 0},
    {AUTO_SYMBOL_RATE, AUTO_SYMBOL_RATE, IdentitySource::Supported, 0},
    {AUTO_DVBS_TYPE, AUTO_DVBS_TYPE, IdentitySource::Supported, 0},
};

// The groups in the order commit sends them, network settings last: a new
// address must not cut off the groups behind it.
struct CommitStep {
    int requiredId; // sent only when the model has this id; 0 always
    bool cipherSaber;
    bool (KZBase::*send)();
};

// commit stops at the first step that fails, so later groups, the network settings above all, are
// not sent after a failure.
const CommitStep kCommitSteps[] = {
    {0, false, &KZBase::writeStreamTable},
    {SIZE_CA_PROGRAM_LIST, false, &KZBase::writeCaProgramList},
    {SIZE_MINI_PAT_LIST, false, &KZBase::writeMiniPat},
    {0, false, &KZBase::commitTunerSettings},
    {CAM_WATCHDOG_INTERVAL, false, &KZBase::writeCamWatchdog},
    {SIZE_FIXED_KEY_LIST, false, &KZBase::writeFixedKeys},
    {SIZE_IP_REMAP_LIST, false, &KZBase::writeIpRemapTable},
    {CIPHER_SABER_ITERATIONS, true, &KZBase::writeCipherSaber},
    {0, false, &KZBase::commitNetworkSettings},
};

} // namespace

// Holds one list's entries. current and pending are parallel by index, and pending is empty for a
// single-copy list.
struct KZBase::ListTable {
    const ListSpec* spec;
    std::vector<std::unique_ptr<ParameterValue>> current;
    std::vector<std::unique_ptr<ParameterValue>> pending; // empty for a single-copy list
};

KZBase::KZBase() : KZBase(kKZShape) {}

// The ports are copied so each object has its own. List storage is not made here;
// allocateListStorage does that.
KZBase::KZBase(const KZGroupShape& groupShape) : shape(groupShape)
{
    for (int i = 0; i < COMMAND_PORT_COUNT; ++i)
        commandPorts[i] = kDefaultCommandPorts[i];
}

KZBase::~KZBase() = default;

bool KZBase::has(int id) const
{
    return hasFlag(id, ParameterFlag::FLAG_SUPPORTED);
}

// --- list tables ---

void KZBase::allocateListStorage()
{
    // Clearing first makes a second call rebuild the tables rather than add to them. The spec
    // pointers stay valid because kListSpecs is static.
    listTables.clear();
    for (const ListSpec& spec : kListSpecs) {
        auto table = std::make_unique<ListTable>();
        table->spec = &spec;
        const int entries = specEntries(spec, shape);
        for (int i = 0; i < entries; ++i) {
            table->current.push_back(makeEntry(spec));
            if (!spec.singleCopy)
                table->pending.push_back(makeEntry(spec));
        }
        listTables.push_back(std::move(table));
    }
}

KZBase::ListTable* KZBase::findList(int id) const
{
    for (const auto& table : listTables)
        if (table->spec->id == id)
            return table.get();
    return nullptr;
}

// Works from the spec and the shape, not the tables, so it answers before allocateListStorage and
// returns 0 for an id that is not a list.
int KZBase::listSize(int id) const
{
    const ListSpec* spec = findListSpec(id);
    return spec ? specEntries(*spec, shape) : 0;
}

ParameterValue* KZBase::listEntry(int id, int index, int which)
{
    ListTable* table = findList(id);
    if (!table || index < 0)
        return nullptr;
    // which 0 picks current and any other value picks pending. A single-copy list's pending copy
    // is empty, so the size check below returns null.
    const auto& copy = (which == 0) ? table->current : table->pending;
    if (static_cast<size_t>(index) >= copy.size())
        return nullptr;
    return copy[static_cast<size_t>(index)].get();
}

ParameterValue* KZBase::getListValue(int id, int index, int which)
{
    // A missing table or index yields the shared emptyValue, never null. A pending entry is
    // returned only while valid, otherwise the read value, so a list that is not staged reads as
    // the receiver last reported it.
    ParameterValue* current = listEntry(id, index, 0);
    if (!current)
        return &emptyValue;
    if (which != 0) {
        ParameterValue* pending = listEntry(id, index, 1);
        if (pending && pending->valid)
            return pending;
    }
    return current;
}

bool KZBase::setListValue(int id, int index, const std::string& text)
{
    ListTable* table = findList(id);
    if (!table || index < 0 || static_cast<size_t>(index) >= table->current.size())
        return false;
    // PID texts are parsed first, and a value outside 0 to MAX_PID is rejected with nothing
    // stored; for example, -1 returns false.
    if (id == PID || id == FIXED_KEY_PID) {
        ParameterValue staged;
        staged.set(text);
        const int32_t pid = staged.toLong();
        if (pid < 0 || pid > MAX_PID)
            return false;
    }
    // The single-copy list is written straight into current and marks no pending change.
    if (table->spec->singleCopy) {
        table->current[static_cast<size_t>(index)]->set(text);
        return true;
    }
    table->pending[static_cast<size_t>(index)]->set(text);
    setPendingChanged(id, true);
    return true;
}

void KZBase::clearPendingLists()
{
    // Only the pending copies are reset; current keeps the values read from the receiver.
    for (const auto& table : listTables)
        for (const auto& entry : table->pending)
            entry->set(table->spec->freeText);
}

void KZBase::discardPendingListChanges()
{
    for (const auto& table : listTables) {
        // Pending takes back the current text. Where current was never valid, pending is marked
        // invalid, so getListValue falls back to current.
        for (size_t i = 0; i < table->pending.size(); ++i) {
            const ParameterValue& current = *table->current[i];
            if (current.valid)
                table->pending[i]->set(current.text);
            else
                table->pending[i]->valid = false;
        }
    }
}

void KZBase::commitPendingList(int id)
{
    ListTable* table = findList(id);
    if (!table)
        return;
    // The loop runs over pending, so a single-copy list copies nothing.
    for (size_t i = 0; i < table->pending.size(); ++i)
        table->current[i]->set(table->pending[i]->text);
}

void KZBase::storeReadEntry(int id, int index, const std::string& text)
{
    // A value read from the receiver goes into both copies, so the next write repeats it unless it
    // is staged again.
    if (ParameterValue* current = listEntry(id, index, 0))
        current->set(text);
    if (ParameterValue* pending = listEntry(id, index, 1))
        pending->set(text);
}

uint16_t KZBase::pendingEntryNumber(int id, int index)
{
    // A missing entry encodes as 0.
    const ParameterValue* entry = listEntry(id, index, 1);
    return entry ? numberIn(*entry) : 0;
}

std::string KZBase::pendingEntryText(int id, int index)
{
    const ParameterValue* entry = listEntry(id, index, 1);
    return entry ? entry->text : std::string();
}

bool KZBase::pendingEntryOn(int id, int index)
{
    const ParameterValue* entry = listEntry(id, index, 1);
    return entry && entry->toBool();
}

// --- ports and identity ---

int KZBase::commandPortCount()
{
    return COMMAND_PORT_COUNT;
}

uint16_t KZBase::commandPort(int i)
{
    // An index outside 0 to COMMAND_PORT_COUNT - 1 gives port 0.
    return (i >= 0 && i < COMMAND_PORT_COUNT) ? commandPorts[i] : 0;
}

int KZBase::deviceTypeCode()
{
    // These are defaults a model overrides; initFromStatusReply compares status byte 32 with this
    // code.
    return 0;
}

int KZBase::deviceTypeValue()
{
    return 1;
}

bool KZBase::isResponding(int timeoutMs)
{
    // Only whether a status reply arrives matters; the scratch reply is discarded.
    uint8_t scratch[STATUS_PACKET_SIZE] = {};
    return pollStatus(scratch, timeoutMs);
}

bool KZBase::initFromStatusReply(const uint8_t* packet)
{
    // A null packet, or a model byte that is not this model's, stores nothing and returns false.
    if (!packet || packet[32] != deviceTypeCode())
        return false;
    for (const IdentityRow& row : kIdentityRows) {
        // Rows whose required id the model does not support are skipped, leaving those values
        // unset.
        if (row.requiredId != 0 && !has(row.requiredId))
            continue;
        std::string text;
        switch (row.source) {
        case IdentitySource::DeviceType:
            text = std::to_string(deviceTypeValue());
            break;
        case IdentitySource::Packet:
            text = decodeIdentityValue(row.id, packet);
            break;
        case IdentitySource::ListSize:
            // For example, SIZE_PID_LIST becomes "16" on a 16-entry shape.
            text = std::to_string(listSize(row.listId));
            break;
        case IdentitySource::Supported:
            text = "Supported";
            break;
        }
        setCurrentValue(row.id, text, 0);
    }
    return true;
}

bool KZBase::isOwnStatusPacket(const std::string& fromIp, const uint8_t* packet)
{
    return DeviceOperations::isOwnStatusPacket(*this, fromIp, packet, deviceTypeCode());
}

// --- login and password change ---

bool KZBase::checkPassword(const std::string& password)
{
    AuthContext* context = sharedAuthContext();
    // The context is shared, so it is wiped before this login's MAC and password go in. The MAC
    // comes from the current RECEIVER_MAC, so the identity must have been stored first.
    memset(context, 0, sizeof *context);
    macIn(getValue(RECEIVER_MAC, 0)->toString(), context->mac);
    setAuthPassword(context, password.c_str());

    // The login is the stream table read request: the receiver answers it
    // only when the digest proves the password.
    const int length = shape.streamGroupLength;
    // The request is zeroed and has the stream group length, with only the read type set before
    // sealing; the expected reply has the same length.
    std::vector<uint8_t> message(static_cast<size_t>(length), 0);
    ByteWriter writer(message.data(), message.size());
    writer.putU16(TYPE_READ);
    sealGroupMessage(message.data(), length);

    return DeviceOperations::loginExchange(*this, commandPort(SOCKET_STREAM_TABLE), message.data(), length, length);
}

bool KZBase::setPassword(const char* newPassword, const uint8_t* key)
{
    return DeviceOperations::changePassword(*this, newPassword, key);
}

// --- commit ---

bool KZBase::commit(int which)
{
    // The watchdog can be committed alone, and on a model without it that counts as a success with
    // nothing sent. Any other single id is refused.
    if (which == CAM_WATCHDOG_INTERVAL)
        return has(CAM_WATCHDOG_INTERVAL) ? writeCamWatchdog() : true;
    if (which != ALL_PARAMETERS)
        return false;
    for (const CommitStep& step : kCommitSteps) {
        if (step.requiredId != 0 && !has(step.requiredId))
            continue;
        // The Cipher Saber step also needs the shape's group, which KYBase shapes lack.
        if (step.cipherSaber && !shape.cipherSaberGroup)
            continue;
        if (!(this->*step.send)())
            return false;
    }
    return true;
}

// --- shared pieces of the group messages ---

void KZBase::sealGroupMessage(uint8_t* message, int length)
{
    sealMessage(sharedAuthContext(), message, length);
}

bool KZBase::requestGroup(int socketIndex, uint16_t type, int requestLength, std::vector<uint8_t>* reply,
                          int replyLength)
{
    // Only the type word is set and the rest stays zero under the seal. The reply buffer is
    // resized and zeroed to replyLength before the exchange.
    std::vector<uint8_t> request(static_cast<size_t>(requestLength), 0);
    ByteWriter writer(request.data(), request.size());
    writer.putU16(type);
    sealGroupMessage(request.data(), requestLength);
    reply->assign(static_cast<size_t>(replyLength), 0);
    return sendRequest(socketIndex, request.data(), reply->data(), requestLength, replyLength);
}

bool KZBase::commitNetworkGroup()
{
    return commitGroup(DeviceOperations::NETWORK_PARAMETERS, DeviceOperations::NETWORK_PARAMETER_COUNT,
                       [this] { return DeviceOperations::sendNetworkSettings(*this); });
}
