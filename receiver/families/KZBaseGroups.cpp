// The list groups of KZBase: each group is read and written whole with one
// message on its own command port.

#include <cstdio>

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/MessageAuth.h"
#include "receiver/RegularFile.h"
#include "receiver/ValueTexts.h"
#include "receiver/families/GroupMessage.h"
#include "receiver/families/KZBase.h"
#include "receiver/sha1.h"

namespace {

// Ids whose change marks select a group, in the order the completion step walks them.
const int kStreamTableIds[] = {PID,
                               STREAM_DESTINATION_IP,
                               STREAM_DESTINATION_PORT,
                               RAW_FORWARD_FLAG,
                               DESTINATION_MASK,
                               PID_DESTINATION_IP,
                               PID_DESTINATION_PORT,
                               FORWARD_ALL_FLAG,
                               FORWARD_NULLS_FLAG};
// Each of these arrays lists the ids whose change marks make the matching writer send its group;
// anyMarked and completeGroupWrite take the array together with countOf of it.
const int kMiniPatIds[] = {PROGRAM_NUMBER, PMT_PID};
const int kFixedKeyIds[] = {FIXED_KEY_PID, FIXED_KEY, FIXED_KEY_SIGN};
const int kIpRemapIds[] = {IP_REMAP_ENABLE, ORIGINAL_IP, NEW_IP, IP_REMAP_MASK, IP_REMAP_TTL, IP_REMAP_ACTION};

// Gives an array's length as an int from its type alone, so an id table and its count cannot drift
// apart; kStreamTableIds yields 9.
template <size_t N>
constexpr int countOf(const int (&)[N])
{
    return static_cast<int>(N);
}

// Stream table: 32 entries of PID word and destination mask, then 16
// destinations of address and port.
constexpr int kStreamEntries = 32;
constexpr int kStreamDestinations = 16;
// Entry i's PID word sits at 2 + 4i, so entry 31 ends at 2 + 124 + 4 = 130, exactly where
// destination 0 starts; destination 15 ends at 130 + 90 + 6 = 226, leaving the last 22 of the 248
// bytes unwritten by the encoder, as in every group here.
constexpr size_t kStreamEntryAt = 2;         // + 4i: PID word, + 4i + 2: mask
constexpr size_t kStreamDestinationAt = 130; // + 6i: address, + 6i + 4: port
// The low 13 bits hold the PID, up to MAX_PID; encodeStreamTable treats a PID equal to all these
// bits as a free entry and adds no flag bit to it.
constexpr uint16_t kPidBits = 0x1FFF;
constexpr uint16_t kMpeBit = 0x2000;        // clear: the PID is forwarded raw
constexpr uint16_t kForwardAllBit = 0x8000; // entry 0 only
// Both bits must be set together: 0x6000 on entry 0 reads as forward-all with nulls, while the MPE
// bit 0x2000 alone, as on any ordinary entry, turns on neither flag.
constexpr uint16_t kForwardNullsBits = 0x6000;
// Written as entry 0's destination mask when forward-all has a valid stream destination, which
// goes into destination 0.
constexpr uint16_t kStreamDestinationMask = 0x8000;

// Mini PAT: 16 pairs of program number and PMT PID.
constexpr int kMiniPatPairs = 16;
// Pair 15 ends at 2 + 60 + 4 = 66 of the 88-byte message.
constexpr size_t kMiniPatAt = 2; // + 4i: program, + 4i + 2: PMT PID

// CA program list: 16 numbers; the read reply adds 16 status words.
constexpr int kCaPrograms = 16;
// The write sends only the numbers (bytes 2 to 33); the 66-byte read reply adds status i at 34 +
// 2i, so status 15 takes bytes 64 and 65, the reply's last two.
constexpr size_t kCaProgramAt = 2;  // + 2i
constexpr size_t kCaStatusAt = 34;  // + 2i, read reply only

constexpr size_t kCamWatchdogAt = 2; // seconds

// Fixed keys: 64 entries of PID word and 8 key bytes, scrambled on write.
constexpr int kFixedKeys = 64;
// Entry 63 starts at 2 + 630 = 632 and ends at 642, inside the 664-byte message.
constexpr size_t kFixedKeyAt = 2; // + 10i: PID word, + 10i + 2: key
constexpr size_t kFixedKeyStride = 10;
constexpr int kFixedKeyBytes = 8;
constexpr uint16_t kKeySignBit = 0x2000; // set: odd key

// IP remap: enable word, then 16 rules of 16 bytes.
constexpr size_t kRemapEnableAt = 2;
constexpr int kRemapRules = 16;
// Rule 15 starts at 4 + 240 = 244 and ends at 260; inside a rule the action and TTL words come
// first, then three 4-byte addresses.
constexpr size_t kRemapRuleAt = 4; // + 16i
constexpr size_t kRemapRuleStride = 16;
// Offsets inside one rule.
constexpr size_t kRuleAction = 0;
constexpr size_t kRuleTtl = 2;
constexpr size_t kRuleOriginal = 4;
constexpr size_t kRuleNew = 8;
constexpr size_t kRuleMask = 12;
// Parallel to kRuleAddressAt: address id a goes at rule offset kRuleAddressAt[a], and both the
// reader and the writer loop a over 0 to 2, so the two arrays must keep the same order and length.
const int kRuleAddressIds[] = {ORIGINAL_IP, NEW_IP, IP_REMAP_MASK};
const size_t kRuleAddressAt[] = {kRuleOriginal, kRuleNew, kRuleMask};

// Cipher Saber: 64 key bytes and the iteration count.
constexpr size_t kCipherKeyAt = 2;
constexpr int kCipherKeyBytes = 64;
// The key fills bytes 2 to 65, so the iteration word follows at 66.
constexpr size_t kCipherIterationsAt = 66;
// writeCipherSaber replaces a count of 0 or above this with 1.
constexpr uint16_t kMaxCipherIterations = 5;
// Length of the SHA-1 digest that follows the key in a key file.
constexpr int kKeyFileDigestBytes = 20;

// The values loadCipherSaberKey returns, as its declaration documents them.
enum KeyFileResult { KEY_FILE_GOOD = 0, KEY_FILE_MISSING = 1, KEY_FILE_BAD = 2 };

// Fields are read by absolute offset, not in sequence; the group readers report the reader's
// overall state through reader.ok() once all reads are done.
std::string addressAt(ByteReader& reader, size_t offset)
{
    uint8_t bytes[4];
    reader.bytesAt(offset, bytes, sizeof bytes);
    return addressOut(bytes);
}

// Seeks first because the encoders write fields by offset and out of order; addressIn turns the
// text into the 4 bytes written.
void putAddress(ByteWriter& writer, size_t offset, const std::string& text)
{
    uint8_t bytes[4];
    addressIn(text, bytes);
    writer.seek(offset);
    writer.putBytes(bytes, sizeof bytes);
}

// Seek-then-write keeps each field at its fixed offset whatever was written before; a later
// putBytes continues right after these two bytes.
void putU16At(ByteWriter& writer, size_t offset, uint16_t value)
{
    writer.seek(offset);
    writer.putU16(value);
}

} // namespace

// --- stream table ---

bool KZBase::streamTableMarked() const
{
    // Any of the nine ids marked, including the forward flags and the single stream destination,
    // makes writeStreamTable send the whole table.
    return anyMarked(kStreamTableIds, countOf(kStreamTableIds));
}

void KZBase::completeStreamTableWrite()
{
    // Only these five lists get their pending entries copied; the forward flags and the stream
    // destination are not handled here, and completeGroupWrite then runs over all nine ids in
    // kStreamTableIds order.
    for (int id : {PID, RAW_FORWARD_FLAG, DESTINATION_MASK, PID_DESTINATION_IP, PID_DESTINATION_PORT})
        commitPendingList(id);
    completeGroupWrite(kStreamTableIds, countOf(kStreamTableIds));
}

// Decodes each entry word, for example 0x2064 into PID 100 with raw flag "0", and 0x0064 into PID
// 100 with raw flag "1", since a clear MPE bit means raw forwarding.
bool KZBase::storeStreamTable(const uint8_t* reply, int length)
{
    if (length < STREAM_TABLE_LENGTH)
        return false;
    ByteReader reader(reply, static_cast<size_t>(length));
    // Both forward flags start at "0", so a reply whose entry 0 lacks the bits turns them off
    // rather than leaving an older value.
    setCurrentValue(FORWARD_ALL_FLAG, "0", 0);
    setCurrentValue(FORWARD_NULLS_FLAG, "0", 0);
    // The destination mask is stored only under the RAW_FORWARD_FLAG check, not one of its own,
    // unlike encodeStreamTable, which checks DESTINATION_MASK separately.
    const bool rawFlags = has(RAW_FORWARD_FLAG);
    for (int i = 0; i < kStreamEntries; ++i) {
        const uint16_t word = reader.u16At(kStreamEntryAt + 4 * i);
        const uint16_t mask = reader.u16At(kStreamEntryAt + 4 * i + 2);
        storeReadEntry(PID, i, numberOut(word & kPidBits));
        if (rawFlags) {
            storeReadEntry(RAW_FORWARD_FLAG, i, (word & kMpeBit) ? "0" : "1");
            storeReadEntry(DESTINATION_MASK, i, numberOut(mask));
        }
    }
    // Destination 0 is kept because, with forward-all on, it is also the stream destination.
    std::string firstAddress;
    std::string firstPort;
    for (int i = 0; i < kStreamDestinations; ++i) {
        const std::string address = addressAt(reader, kStreamDestinationAt + 6 * i);
        const std::string port = numberOut(reader.u16At(kStreamDestinationAt + 6 * i + 4));
        storeReadEntry(PID_DESTINATION_IP, i, address);
        storeReadEntry(PID_DESTINATION_PORT, i, port);
        if (i == 0) {
            firstAddress = address;
            firstPort = port;
        }
    }
    // Entry 0's word decides the flags: 0x6064 sets both, 0x8064 only forward-all, and 0x2064
    // neither.
    if (has(FORWARD_ALL_FLAG)) {
        const uint16_t word = reader.u16At(kStreamEntryAt);
        if ((word & kForwardNullsBits) == kForwardNullsBits) {
            setCurrentValue(FORWARD_ALL_FLAG, "1", 0);
            setCurrentValue(FORWARD_NULLS_FLAG, "1", 0);
        }
        if (word & kForwardAllBit)
            setCurrentValue(FORWARD_ALL_FLAG, "1", 0);
        // With forward-all on, destination 0 is the stream destination.
        if (getValue(FORWARD_ALL_FLAG, 1)->toBool()) {
            setCurrentValue(STREAM_DESTINATION_IP, firstAddress, 0);
            setCurrentValue(STREAM_DESTINATION_PORT, firstPort, 0);
        }
    }
    return true;
}

void KZBase::encodeStreamTable(uint8_t* message)
{
    // The writer covers exactly STREAM_TABLE_LENGTH bytes of `message`, which the caller has
    // zeroed, so fields not written stay 0.
    ByteWriter writer(message, STREAM_TABLE_LENGTH);
    writer.putU16(TYPE_WRITE);
    const bool rawFlags = has(RAW_FORWARD_FLAG);
    const bool masks = has(DESTINATION_MASK);
    for (int i = 0; i < kStreamEntries; ++i) {
        // pendingEntryNumber gives 0 for an absent or invalid PID, which is not the free value, so
        // such an entry goes out as 0x2000.
        const uint16_t pid = pendingEntryNumber(PID, i);
        uint16_t word = pid;
        // A free entry carries no flag bits.
        if (pid != kPidBits && !(rawFlags && pendingEntryOn(RAW_FORWARD_FLAG, i)))
            word |= kMpeBit;
        putU16At(writer, kStreamEntryAt + 4 * i, word);
        // A model without DESTINATION_MASK sends mask 0 for every entry.
        putU16At(writer, kStreamEntryAt + 4 * i + 2, masks ? pendingEntryNumber(DESTINATION_MASK, i) : 0);
    }
    for (int i = 0; i < kStreamDestinations; ++i) {
        putAddress(writer, kStreamDestinationAt + 6 * i, pendingEntryText(PID_DESTINATION_IP, i));
        putU16At(writer, kStreamDestinationAt + 6 * i + 4, pendingEntryNumber(PID_DESTINATION_PORT, i));
    }
    // Forward-all lives in entry 0's flag bits and destination 0. Unstaged
    // flags count as they were read, so a PID change keeps forward-all.
    if (has(FORWARD_ALL_FLAG) && getValue(FORWARD_ALL_FLAG, 1)->toBool()) {
        // Entry 0 is rebuilt from its PID with the forward bits only, replacing the word the loop
        // wrote: PID 100 with nulls gives 0x6064 and without them 0x8064, which storeStreamTable
        // decodes back to the same two flags.
        const uint16_t flags = getValue(FORWARD_NULLS_FLAG, 1)->toBool() ? kForwardNullsBits : kForwardAllBit;
        putU16At(writer, kStreamEntryAt, static_cast<uint16_t>(pendingEntryNumber(PID, 0) | flags));
        const ParameterValue* destination = getValue(STREAM_DESTINATION_IP, 1);
        // Without a valid stream destination, destination 0 and entry 0's mask keep the list
        // values written above.
        if (destination->valid) {
            putAddress(writer, kStreamDestinationAt, destination->text);
            putU16At(writer, kStreamDestinationAt + 4, numberIn(*getValue(STREAM_DESTINATION_PORT, 1)));
            putU16At(writer, kStreamEntryAt + 2, kStreamDestinationMask);
        }
    }
}

// requestGroup succeeds only with a reply of exactly STREAM_TABLE_LENGTH bytes, so
// storeStreamTable's length check passes on this path.
bool KZBase::readStreamTable()
{
    std::vector<uint8_t> reply;
    if (!requestGroup(SOCKET_STREAM_TABLE, TYPE_READ, STREAM_TABLE_LENGTH, &reply, STREAM_TABLE_LENGTH))
        return false;
    return storeStreamTable(reply.data(), static_cast<int>(reply.size()));
}

bool KZBase::writeStreamTable()
{
    // An unmarked table sends nothing and reports success, so a commit can call each writer in
    // turn without checking first.
    if (!streamTableMarked())
        return true;
    uint8_t message[STREAM_TABLE_LENGTH] = {};
    encodeStreamTable(message);
    // Sealing comes after encoding and nothing changes the bytes afterwards, so the digest covers
    // the final message.
    sealGroupMessage(message, STREAM_TABLE_LENGTH);
    if (!sendCommand(SOCKET_STREAM_TABLE, message, STREAM_TABLE_LENGTH))
        return false;
    // Pending values become current and marks are cleared only after the send succeeds; after a
    // failed send both stay, and the next commit sends the table again.
    completeStreamTableWrite();
    return true;
}

// --- mini PAT ---

bool KZBase::readMiniPat()
{
    std::vector<uint8_t> reply;
    if (!requestGroup(SOCKET_MINI_PAT, TYPE_READ, MINI_PAT_LENGTH, &reply, MINI_PAT_LENGTH))
        return false;
    ByteReader reader(reply.data(), reply.size());
    for (int i = 0; i < kMiniPatPairs; ++i) {
        storeReadEntry(PROGRAM_NUMBER, i, numberOut(reader.u16At(kMiniPatAt + 4 * i)));
        storeReadEntry(PMT_PID, i, numberOut(reader.u16At(kMiniPatAt + 4 * i + 2)));
    }
    // All 16 pairs are stored before the result is checked, so a false return can come after
    // entries have already been written.
    return reader.ok();
}

bool KZBase::writeMiniPat()
{
    // Either id marked sends all 16 pairs from the pending copies.
    if (!anyMarked(kMiniPatIds, countOf(kMiniPatIds)))
        return true;
    uint8_t message[MINI_PAT_LENGTH] = {};
    ByteWriter writer(message, sizeof message);
    writer.putU16(TYPE_WRITE);
    for (int i = 0; i < kMiniPatPairs; ++i) {
        putU16At(writer, kMiniPatAt + 4 * i, pendingEntryNumber(PROGRAM_NUMBER, i));
        putU16At(writer, kMiniPatAt + 4 * i + 2, pendingEntryNumber(PMT_PID, i));
    }
    sealGroupMessage(message, MINI_PAT_LENGTH);
    if (!sendCommand(SOCKET_MINI_PAT, message, MINI_PAT_LENGTH))
        return false;
    commitPendingList(PROGRAM_NUMBER);
    commitPendingList(PMT_PID);
    completeGroupWrite(kMiniPatIds, countOf(kMiniPatIds));
    return true;
}

// --- CA program list ---

bool KZBase::readCaProgramList()
{
    std::vector<uint8_t> reply;
    if (!requestGroup(SOCKET_CA_PROGRAM_LIST, TYPE_READ, CA_PROGRAM_LIST_LENGTH, &reply,
                      CA_PROGRAM_LIST_REPLY_LENGTH))
        return false;
    // Status words are stored from the reply only; the write below never sends them.
    ByteReader reader(reply.data(), reply.size());
    for (int i = 0; i < kCaPrograms; ++i) {
        storeReadEntry(CA_PROGRAM_NUMBER, i, numberOut(reader.u16At(kCaProgramAt + 2 * i)));
        storeReadEntry(CA_PROGRAM_STATUS, i, numberOut(reader.u16At(kCaStatusAt + 2 * i)));
    }
    return reader.ok();
}

bool KZBase::writeCaProgramList()
{
    // Only CA_PROGRAM_NUMBER's mark decides, and only that mark is cleared afterwards, through
    // setPendingChanged instead of completeGroupWrite.
    if (!isPendingChanged(CA_PROGRAM_NUMBER))
        return true;
    uint8_t message[CA_PROGRAM_LIST_LENGTH] = {};
    ByteWriter writer(message, sizeof message);
    writer.putU16(TYPE_WRITE);
    for (int i = 0; i < kCaPrograms; ++i)
        putU16At(writer, kCaProgramAt + 2 * i, pendingEntryNumber(CA_PROGRAM_NUMBER, i));
    sealGroupMessage(message, CA_PROGRAM_LIST_LENGTH);
    if (!sendCommand(SOCKET_CA_PROGRAM_LIST, message, CA_PROGRAM_LIST_LENGTH))
        return false;
    commitPendingList(CA_PROGRAM_NUMBER);
    setPendingChanged(CA_PROGRAM_NUMBER, false);
    return true;
}

// --- CAM watchdog ---

bool KZBase::readCamWatchdog()
{
    std::vector<uint8_t> reply;
    if (!requestGroup(SOCKET_CAM_WATCHDOG, TYPE_READ, CAM_WATCHDOG_LENGTH, &reply, CAM_WATCHDOG_LENGTH))
        return false;
    ByteReader reader(reply.data(), reply.size());
    setCurrentValue(CAM_WATCHDOG_INTERVAL, numberOut(reader.u16At(kCamWatchdogAt)), 0);
    return reader.ok();
}

bool KZBase::writeCamWatchdog()
{
    if (!isPendingChanged(CAM_WATCHDOG_INTERVAL))
        return true;
    // The pending value is kept so that after a successful send its text becomes the current
    // value.
    const ParameterValue* interval = getValue(CAM_WATCHDOG_INTERVAL, 1);
    uint8_t message[CAM_WATCHDOG_LENGTH] = {};
    ByteWriter writer(message, sizeof message);
    writer.putU16(TYPE_WRITE);
    writer.putU16(numberIn(*interval));
    sealGroupMessage(message, CAM_WATCHDOG_LENGTH);
    if (!sendCommand(SOCKET_CAM_WATCHDOG, message, CAM_WATCHDOG_LENGTH))
        return false;
    setCurrentValue(CAM_WATCHDOG_INTERVAL, interval->text, 0);
    setPendingChanged(CAM_WATCHDOG_INTERVAL, false);
    return true;
}

// --- fixed keys ---

bool KZBase::readFixedKeys()
{
    std::vector<uint8_t> reply;
    if (!requestGroup(SOCKET_FIXED_KEYS, TYPE_READ, FIXED_KEYS_LENGTH, &reply, FIXED_KEYS_LENGTH))
        return false;
    ByteReader reader(reply.data(), reply.size());
    for (int i = 0; i < kFixedKeys; ++i) {
        const size_t at = kFixedKeyAt + kFixedKeyStride * i;
        // For example, word 0x2100 gives PID 256 with sign "1", and 0x0100 gives the same PID with
        // sign "0".
        const uint16_t word = reader.u16At(at);
        uint8_t key[kFixedKeyBytes];
        reader.bytesAt(at + 2, key, sizeof key);
        storeReadEntry(FIXED_KEY_PID, i, numberOut(word & kPidBits));
        storeReadEntry(FIXED_KEY_SIGN, i, (word & kKeySignBit) ? "1" : "0");
        storeReadEntry(FIXED_KEY, i, keyOut(key));
    }
    return reader.ok();
}

bool KZBase::writeFixedKeys()
{
    if (!anyMarked(kFixedKeyIds, countOf(kFixedKeyIds)))
        return true;
    uint8_t message[FIXED_KEYS_LENGTH] = {};
    ByteWriter writer(message, sizeof message);
    writer.putU16(TYPE_WRITE);
    for (int i = 0; i < kFixedKeys; ++i) {
        const size_t at = kFixedKeyAt + kFixedKeyStride * i;
        uint16_t word = pendingEntryNumber(FIXED_KEY_PID, i);
        if (pendingEntryOn(FIXED_KEY_SIGN, i))
            word |= kKeySignBit;
        uint8_t key[kFixedKeyBytes];
        keyIn(pendingEntryText(FIXED_KEY, i), key);
        putU16At(writer, at, word);
        // putU16At left the writer at at + 2, so the 8 key bytes follow the PID word and fill the
        // entry's 10 bytes.
        writer.putBytes(key, sizeof key);
    }
    // The keys never travel in clear; the digest covers the scrambled bytes.
    teaEncryptRollingKey(message + kFixedKeyAt, kFixedKeys);
    // Must follow the scrambling, because a seal made first would not match the bytes that are
    // sent.
    sealGroupMessage(message, FIXED_KEYS_LENGTH);
    if (!sendCommand(SOCKET_FIXED_KEYS, message, FIXED_KEYS_LENGTH))
        return false;
    for (int id : kFixedKeyIds)
        commitPendingList(id);
    completeGroupWrite(kFixedKeyIds, countOf(kFixedKeyIds));
    return true;
}

// --- IP remap ---

bool KZBase::readIpRemapTable()
{
    std::vector<uint8_t> reply;
    if (!requestGroup(SOCKET_IP_REMAP, TYPE_READ, IP_REMAP_LENGTH, &reply, IP_REMAP_LENGTH))
        return false;
    ByteReader reader(reply.data(), reply.size());
    // The enable word is a single value, stored only as current, not per rule.
    setCurrentValue(IP_REMAP_ENABLE, numberOut(reader.u16At(kRemapEnableAt)), 0);
    for (int i = 0; i < kRemapRules; ++i) {
        const size_t rule = kRemapRuleAt + kRemapRuleStride * i;
        for (size_t a = 0; a < 3; ++a)
            storeReadEntry(kRuleAddressIds[a], i, addressAt(reader, rule + kRuleAddressAt[a]));
        storeReadEntry(IP_REMAP_TTL, i, numberOut(reader.u16At(rule + kRuleTtl)));
        storeReadEntry(IP_REMAP_ACTION, i, numberOut(reader.u16At(rule + kRuleAction)));
    }
    return reader.ok();
}

bool KZBase::writeIpRemapTable()
{
    if (!anyMarked(kIpRemapIds, countOf(kIpRemapIds)))
        return true;
    uint8_t message[IP_REMAP_LENGTH] = {};
    ByteWriter writer(message, sizeof message);
    writer.putU16(TYPE_WRITE);
    writer.putU16(numberIn(*getValue(IP_REMAP_ENABLE, 1)));
    for (int i = 0; i < kRemapRules; ++i) {
        const size_t rule = kRemapRuleAt + kRemapRuleStride * i;
        // The action goes by its display name: "Normal", "Forward",
        // "Discard"; anything else is no action.
        const ParameterValue* action = listEntry(IP_REMAP_ACTION, i, 1);
        // A missing pending entry, or a name that gives a code not above 0, is sent as action 0.
        const int code = action ? parameterValueFromText(IP_REMAP_ACTION, action->toString()) : 0;
        putU16At(writer, rule + kRuleAction, static_cast<uint16_t>(code > 0 ? code : 0));
        putU16At(writer, rule + kRuleTtl, pendingEntryNumber(IP_REMAP_TTL, i));
        for (size_t a = 0; a < 3; ++a)
            putAddress(writer, rule + kRuleAddressAt[a], pendingEntryText(kRuleAddressIds[a], i));
    }
    sealGroupMessage(message, IP_REMAP_LENGTH);
    if (!sendCommand(SOCKET_IP_REMAP, message, IP_REMAP_LENGTH))
        return false;
    // IP_REMAP_ENABLE is not a list and gets no copy here; completeGroupWrite then runs over all
    // six ids.
    for (int id : {ORIGINAL_IP, NEW_IP, IP_REMAP_MASK, IP_REMAP_TTL, IP_REMAP_ACTION})
        commitPendingList(id);
    completeGroupWrite(kIpRemapIds, countOf(kIpRemapIds));
    return true;
}

// --- Cipher Saber ---

int KZBase::loadCipherSaberKey(const std::string& path, uint8_t* key)
{
    RegularFile file;
    if (file.open(path) != RegularFile::Opened::Yes)
        return KEY_FILE_MISSING;
    uint8_t stored[kKeyFileDigestBytes];
    const size_t keyBytes = kCipherKeyBytes;
    const size_t digestBytes = kKeyFileDigestBytes;
    // The key is read straight into the caller's buffer, so after KEY_FILE_BAD it may hold part of
    // a key and must not be used.
    const bool keyRead = std::fread(key, 1, keyBytes, file.stream()) == keyBytes;
    // Short-circuit: the digest is read only after a full key, so a file shorter than 64 bytes
    // never reaches the second read.
    const bool digestRead = keyRead && std::fread(stored, 1, digestBytes, file.stream()) == digestBytes;
    if (!digestRead)
        return KEY_FILE_BAD;
    // The digest is recomputed over the 64 key bytes and compared byte by byte with the stored
    // one; the first mismatch gives KEY_FILE_BAD.
    sha1 hasher;
    hasher.digest(key, kCipherKeyBytes);
    for (int i = 0; i < kKeyFileDigestBytes; ++i)
        if (hasher.hashValue[i] != stored[i])
            return KEY_FILE_BAD;
    return KEY_FILE_GOOD;
}

bool KZBase::readCipherSaber()
{
    std::vector<uint8_t> reply;
    if (!requestGroup(SOCKET_CIPHER_SABER, TYPE_CIPHER_SABER_READ, CIPHER_SABER_LENGTH, &reply,
                      CIPHER_SABER_LENGTH))
        return false;
    ByteReader reader(reply.data(), reply.size());
    // Only the iteration count comes back, from offset 66.
    setCurrentValue(CIPHER_SABER_ITERATIONS, numberOut(reader.u16At(kCipherIterationsAt)), 0);
    // The receiver never gives its key back.
    setCurrentValue(CIPHER_SABER_KEY_FILE, "", 0);
    return reader.ok();
}

bool KZBase::writeCipherSaber()
{
    // A marked key makes this a key write, otherwise an iterations write; both carry an iteration
    // count.
    const bool keyMarked = isPendingChanged(CIPHER_SABER_KEY_FILE);
    const bool iterationsMarked = isPendingChanged(CIPHER_SABER_ITERATIONS);
    if (!keyMarked && !iterationsMarked)
        return true;
    uint8_t message[CIPHER_SABER_LENGTH] = {};
    ByteWriter writer(message, sizeof message);
    writer.putU16(keyMarked ? TYPE_CIPHER_SABER_KEY_WRITE : TYPE_CIPHER_SABER_ITERATIONS_WRITE);

    // A non-empty pending path adds the key bytes whatever the type; an empty one leaves bytes 2
    // to 65 zero.
    const std::string path = getValue(CIPHER_SABER_KEY_FILE, 1)->toString();
    if (!path.empty()) {
        uint8_t key[kCipherKeyBytes];
        if (loadCipherSaberKey(path, key) != KEY_FILE_GOOD) {
            // A file that cannot be opened, or is short or bad, stays so:
            // forget it, or every later commit would stop at this step and
            // never send what comes after it.
            if (ParameterValue* pending = pendingValues[CIPHER_SABER_KEY_FILE])
                pending->set("");
            // The iterations mark stays, so a later commit still sends a changed count.
            setPendingChanged(CIPHER_SABER_KEY_FILE, false);
            return false;
        }
        writer.seek(kCipherKeyAt);
        writer.putBytes(key, sizeof key);
    }

    // An unmarked count resends the current value, so a key write leaves the iterations as they
    // are; for example, a pending "7" goes out as 1 and the pending value becomes "1".
    const ParameterValue* iterations =
        iterationsMarked ? getValue(CIPHER_SABER_ITERATIONS, 1) : getValue(CIPHER_SABER_ITERATIONS, 0);
    uint16_t count = numberIn(*iterations);
    if (count == 0 || count > kMaxCipherIterations) {
        count = 1;
        setPendingValue(CIPHER_SABER_ITERATIONS, "1");
    }
    putU16At(writer, kCipherIterationsAt, count);
    sealGroupMessage(message, CIPHER_SABER_LENGTH);
    if (!sendCommand(SOCKET_CIPHER_SABER, message, CIPHER_SABER_LENGTH))
        return false;

    // Current takes the pending count only if it was marked; an unmarked count already equals the
    // current value that was sent.
    if (isPendingChanged(CIPHER_SABER_ITERATIONS))
        setCurrentValue(CIPHER_SABER_ITERATIONS, getValue(CIPHER_SABER_ITERATIONS, 1)->text, 0);
    // The key path is not kept once the key is on the receiver.
    setPendingValue(CIPHER_SABER_KEY_FILE, "");
    setCurrentValue(CIPHER_SABER_KEY_FILE, "", 0);
    setPendingChanged(CIPHER_SABER_ITERATIONS, false);
    setPendingChanged(CIPHER_SABER_KEY_FILE, false);
    return true;
}

// --- all groups ---

namespace {

// One step of readLists: the model must have requiredId, and a cipherSaber step also needs the
// group shape to enable the group.
struct ListRead {
    int requiredId; // read only when the model has this id; 0 always
    bool cipherSaber;
    bool (KZBase::*read)();
};

// The stream table is always read first; the CAM watchdog is read under the same id as the CA
// program list, and Cipher Saber also depends on the shape.
const ListRead kListReads[] = {
    {0, false, &KZBase::readStreamTable},
    {SIZE_MINI_PAT_LIST, false, &KZBase::readMiniPat},
    {SIZE_CA_PROGRAM_LIST, false, &KZBase::readCaProgramList},
    {SIZE_CA_PROGRAM_LIST, false, &KZBase::readCamWatchdog},
    {SIZE_FIXED_KEY_LIST, false, &KZBase::readFixedKeys},
    {SIZE_IP_REMAP_LIST, false, &KZBase::readIpRemapTable},
    {CIPHER_SABER_ITERATIONS, true, &KZBase::readCipherSaber},
};

} // namespace

bool KZBase::readLists()
{
    // Every read is tried even after one failed.
    bool allRead = true;
    for (const ListRead& step : kListReads) {
        if (step.requiredId != 0 && !has(step.requiredId))
            continue;
        if (step.cipherSaber && !groupShape().cipherSaberGroup)
            continue;
        // Calling through a pointer to a virtual member still dispatches virtually, so a family's
        // own readStreamTable override is the one used.
        if (!(this->*step.read)())
            allRead = false;
    }
    // False if any read failed, while values stored by the steps that succeeded are kept.
    return allRead;
}
