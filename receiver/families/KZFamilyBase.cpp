/*
 * Concrete base for the group-protocol families, built from a status-reply shape, a tuner group, a
 * model byte and a device type. It hands reboot, status polling and the tuner commit to
 * DeviceOperations using those stored values. The network commit goes to KZBase's shared network
 * group.
 */
#include "receiver/families/KZFamilyBase.h"

#include "receiver/ReceiverParameter.h"

KZFamilyBase::KZFamilyBase(const DeviceOperations::StatusReplyShape& reply, const DeviceOperations::TunerGroup& group,
                           uint8_t code, int type)
    : statusReply(reply), tuner(group), modelByte(code), deviceType(type)
{
}

KZFamilyBase::~KZFamilyBase() = default;

bool KZFamilyBase::reboot()
{
    return DeviceOperations::reboot(*this);
}

bool KZFamilyBase::pollStatus(uint8_t* buffer, int timeoutMs)
{
    return DeviceOperations::pollStatus(*this, commandSocketAt(SOCKET_STATUS_REQUEST), buffer, timeoutMs,
                                        statusReply, deviceTypeCode());
}

void KZFamilyBase::initParameterTable()
{
    // Every flag is cleared first so that ids the model does not set stay unsupported, and values
    // are allocated only once the model's flags are in place.
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        parameterFlags[id] = 0;
    storeModelFlags();
    allocateParameterValues();
}

int KZFamilyBase::deviceTypeCode()
{
    return modelByte;
}

int KZFamilyBase::deviceTypeValue()
{
    return deviceType;
}

bool KZFamilyBase::commitNetworkSettings()
{
    return commitNetworkGroup();
}

bool KZFamilyBase::commitTunerSettings()
{
    // commitGroup gets the tuner parameter ids and a callback that sends the tuner message on this
    // receiver.
    return commitGroup(tuner.parameters, tuner.count,
                       [this] { return DeviceOperations::sendTunerSettings(*this, tuner.message); });
}
