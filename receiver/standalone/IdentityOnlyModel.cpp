/*
 * A Receiver for models identified only from their status packet, parameterised by an
 * IdentityOnlyConstants. The constructor builds the ten-row flag table, then fills DEVICE_TYPE,
 * the MAC, the versions and SIZE_PID_LIST from the packet. Every command, list and commit method
 * returns false, an empty value or nothing. `model` is a reference, so the constants passed in
 * must outlive the object.
 */
#include "receiver/standalone/IdentityOnlyModel.h"

#include "receiver/ByteReader.h"
#include "receiver/ReceiverFactory.h"
#include "receiver/families/K60FlagTables.h"

namespace {

constexpr size_t kModelByte = 32;
constexpr size_t kMacAddress = 48; // 6 bytes, transmission order

// The same ten parameters for every identity-only model.
const ParameterFlagEntry kFlagRows[] = {
    { DEVICE_TYPE, 0x1a13 },
    { DSP_VERSION, 0x1013 },
    { DSP_REVISION, 0x1013 },
    { RF_FIRMWARE_VERSION, 0x1013 },
    { SIZE_PID_LIST, 0x1013 },
    { RECEIVER_MAC, 0x080b },
    { RECEIVER_IP, 0x480f },
    { SUBNET_MASK, 0x400f },
    { DEFAULT_GATEWAY_IP, 0x400f },
    { BROADCAST_STATUS_PORT, 0x4017 },
};

uint8_t modelByteOf(const uint8_t* packet)
{
    return ByteReader(packet, STATUS_PACKET_SIZE).u8At(kModelByte);
}

} // namespace

IdentityOnlyModel::IdentityOnlyModel(const uint8_t* packet, const IdentityOnlyConstants& constants)
    : model(constants)
{
    // The table must come first because it allocates the value objects that initFromStatusReply
    // sets. Qualified calls run this class's versions. A model byte mismatch is ignored here and
    // leaves the values unset.
    IdentityOnlyModel::initParameterTable();
    IdentityOnlyModel::initFromStatusReply(packet);
}

IdentityOnlyModel::~IdentityOnlyModel() = default;

bool IdentityOnlyModel::isResponding(int)
{
    return false;
}

bool IdentityOnlyModel::setListValue(int, int, const std::string&)
{
    return false;
}

ParameterValue* IdentityOnlyModel::getListValue(int, int, int)
{
    return &emptyValue;
}

bool IdentityOnlyModel::commit(int)
{
    return false;
}

bool IdentityOnlyModel::reboot()
{
    return false;
}

bool IdentityOnlyModel::readLists()
{
    return false;
}

bool IdentityOnlyModel::setPassword(const char*, const uint8_t*)
{
    return false;
}

void IdentityOnlyModel::initParameterTable()
{
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        parameterFlags[id] = 0;
    storeFlagRun(parameterFlags, flagRun(kFlagRows));
    allocateParameterValues();
}

bool IdentityOnlyModel::initFromStatusReply(const uint8_t* packet)
{
    if (modelByteOf(packet) != model.modelByte)
        return false;
    // Only the MAC decodes to text; the three version ids are set to "".
    currentValues[DEVICE_TYPE]->set(std::to_string(model.deviceType));
    for (int id : { RECEIVER_MAC, DSP_VERSION, DSP_REVISION, RF_FIRMWARE_VERSION })
        currentValues[id]->set(decodeIdentityValue(id, packet));
    currentValues[SIZE_PID_LIST]->set(model.sizePidList);
    return true;
}

void IdentityOnlyModel::allocateListStorage() { }

void IdentityOnlyModel::discardPendingListChanges() { }

void IdentityOnlyModel::clearPendingLists() { }

bool IdentityOnlyModel::isOwnStatusPacket(const std::string& fromIp, const uint8_t* packet)
{
    // All three must match: the sender's address against the stored receiver IP, the model byte,
    // and the packet's MAC against the stored one.
    return fromIp == getValue(RECEIVER_IP, 0)->toString() && modelByteOf(packet) == model.modelByte
        && decodeIdentityValue(RECEIVER_MAC, packet) == getValue(RECEIVER_MAC, 0)->toString();
}

std::string IdentityOnlyModel::decodeIdentityValue(int id, const uint8_t* packet)
{
    // These receivers report no versions that can be read.
    if (id != RECEIVER_MAC)
        return "";
    return ReceiverFactory::macAddressText(packet, kMacAddress);
}

std::string IdentityOnlyModel::decodeParameter(int, const uint8_t*, int)
{
    return "";
}

int IdentityOnlyModel::commandPortCount()
{
    // With no ports, commandPort has no valid index and returns 0 for every one.
    return 0;
}

uint16_t IdentityOnlyModel::commandPort(int)
{
    return 0;
}
