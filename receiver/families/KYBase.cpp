#include "receiver/families/KYBase.h"

#include <vector>

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/families/GroupMessage.h"

namespace {

const KZGroupShape kKYShape = {KYBase::PID_ENTRIES, KYBase::STREAM_GROUP_LENGTH, false};

// The 64-byte stream group: forwarding mode, one stream destination, 16 PIDs.
constexpr size_t kModeAt = 2;          // u16, see the modes below
constexpr size_t kDestinationAt = 4;   // 4 bytes, first dotted number first
constexpr size_t kPortAt = 8;          // u16
constexpr size_t kPidAt = 10;          // 16 x u16, entry 0 first
constexpr uint16_t kPidBits = 0x1FFF;  // the top 3 bits of a read PID word mean nothing

// Forwarding modes; below 2 the receiver forwards only the listed PIDs.
constexpr uint16_t kForwardListed = 1;
constexpr uint16_t kForwardAllWithNulls = 2;
constexpr uint16_t kForwardAllWithoutNulls = 3;

} // namespace

KYBase::KYBase() : KZBase(kKYShape) {}

KYBase::~KYBase() = default;

bool KYBase::storeStreamGroup(const uint8_t* reply, int length)
{
    if (length < STREAM_GROUP_LENGTH)
        return false;
    ByteReader reader(reply, static_cast<size_t>(length));
    const uint16_t mode = reader.u16At(kModeAt);
    if (has(FORWARD_ALL_FLAG))
        setCurrentValue(FORWARD_ALL_FLAG, mode >= kForwardAllWithNulls ? "1" : "0", 0);
    if (has(FORWARD_NULLS_FLAG))
        setCurrentValue(FORWARD_NULLS_FLAG, mode == kForwardAllWithNulls ? "1" : "0", 0);
    for (int i = 0; i < PID_ENTRIES; ++i)
        storeReadEntry(PID, i, numberOut(reader.u16At(kPidAt + 2 * static_cast<size_t>(i)) & kPidBits));
    if (has(STREAM_DESTINATION_IP)) {
        uint8_t address[4];
        reader.bytesAt(kDestinationAt, address, sizeof address);
        setCurrentValue(STREAM_DESTINATION_IP, addressOut(address), 0);
    }
    if (has(STREAM_DESTINATION_PORT))
        setCurrentValue(STREAM_DESTINATION_PORT, numberOut(reader.u16At(kPortAt)), 0);
    return true;
}

void KYBase::encodeStreamGroup(uint8_t* message)
{
    ByteWriter writer(message, STREAM_GROUP_LENGTH);
    writer.putU16(TYPE_WRITE);
    uint16_t mode = kForwardListed;
    // Unstaged flags count as they were read, so a PID change keeps forward-all.
    if (has(FORWARD_ALL_FLAG) && getValue(FORWARD_ALL_FLAG, 1)->toBool())
        mode = getValue(FORWARD_NULLS_FLAG, 1)->toBool() ? kForwardAllWithNulls : kForwardAllWithoutNulls;
    writer.putU16(mode);
    // An address that is not four numbers 0-255 goes out as 0.0.0.0: no
    // destination rather than a wrong one.
    uint8_t address[4];
    addressIn(getValue(STREAM_DESTINATION_IP, 1)->toString(), address);
    writer.putBytes(address, sizeof address);
    writer.putU16(numberIn(*getValue(STREAM_DESTINATION_PORT, 1)));
    // Plain PID numbers: a free entry goes out as 0x1FFF, without flag bits.
    for (int i = 0; i < PID_ENTRIES; ++i)
        writer.putU16(pendingEntryNumber(PID, i));
}

bool KYBase::readStreamTable()
{
    std::vector<uint8_t> reply;
    if (!requestGroup(SOCKET_STREAM_TABLE, TYPE_READ, STREAM_GROUP_LENGTH, &reply, STREAM_GROUP_LENGTH))
        return false;
    return storeStreamGroup(reply.data(), static_cast<int>(reply.size()));
}

bool KYBase::writeStreamTable()
{
    if (!streamTableMarked())
        return true;
    uint8_t message[STREAM_GROUP_LENGTH] = {};
    encodeStreamGroup(message);
    sealGroupMessage(message, STREAM_GROUP_LENGTH);
    if (!sendCommand(SOCKET_STREAM_TABLE, message, STREAM_GROUP_LENGTH))
        return false;
    completeStreamTableWrite();
    return true;
}
