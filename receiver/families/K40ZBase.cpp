#include "receiver/families/K40ZBase.h"

#include "receiver/ReceiverParameter.h"
#include "receiver/families/DeviceOperations.h"
#include "receiver/families/K40ZStatusDecoder.h"

namespace {

const DeviceOperations::StatusReplyShape kStatusReply = {static_cast<int>(K40ZStatus::kLength),
                                                         static_cast<int>(K40ZStatus::kMac)};
// No DVB-S2 bit; byte 5 is the constant 8 these receivers expect.
const DeviceOperations::TunerMessageShape kTunerMessage = {false, 8};

} // namespace

const int K40ZBase::TUNER_PARAMETERS[10] = {
    LBAND_FREQUENCY, SYMBOL_RATE, LNB_POWER, BAND, POLARITY, HI_VOLTAGE_SWITCH, LONG_LINE_COMPENSATION_SWITCH,
    POLARITY_SWITCHING_VOLTAGE, BAND_SWITCHING_TONE_FREQUENCY, LO_FREQUENCY,
};

K40ZBase::K40ZBase(const K40ZModelDefinition& model)
    : definition(model)
{
    commandPorts[SOCKET_IP_REMAP] = IP_REMAP_PORT;
    K40ZBase::initParameterTable();
}

K40ZBase::K40ZBase(const K40ZModelDefinition& model, const uint8_t* packet)
    : K40ZBase(model)
{
    KZBase::initFromStatusReply(packet);
    KZBase::allocateListStorage();
}

K40ZBase::~K40ZBase() = default;

bool K40ZBase::reboot()
{
    return DeviceOperations::reboot(*this);
}

bool K40ZBase::pollStatus(uint8_t* buffer, int timeoutMs)
{
    return DeviceOperations::pollStatus(*this, commandSocketAt(SOCKET_STATUS_REQUEST), buffer, timeoutMs,
                                        kStatusReply, deviceTypeCode());
}

std::string K40ZBase::decodeIdentityValue(int id, const uint8_t* packet)
{
    return decodeK40ZIdentityValue(id, packet);
}

std::string K40ZBase::decodeParameter(int id, const uint8_t* packet, int index)
{
    return decodeK40ZStatusValue(id, packet, index, getValue(DEVICE_TYPE, 0)->toShort());
}

int K40ZBase::deviceTypeCode()
{
    return definition.modelByte;
}

int K40ZBase::deviceTypeValue()
{
    return definition.deviceType;
}

bool K40ZBase::commitNetworkSettings()
{
    return commitNetworkGroup();
}

bool K40ZBase::commitTunerSettings()
{
    constexpr int count = sizeof TUNER_PARAMETERS / sizeof TUNER_PARAMETERS[0];
    if (!anyMarked(TUNER_PARAMETERS, count))
        return true;
    if (!DeviceOperations::sendTunerSettings(*this, kTunerMessage))
        return false;
    completeGroupWrite(TUNER_PARAMETERS, count);
    return true;
}

void K40ZBase::initParameterTable()
{
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        parameterFlags[id] = 0;
    size_t count = 0;
    const K40ZFlagRow* rows = k40zFlagRows(&count);
    for (size_t i = 0; i < count; ++i)
        if (rows[i].feature == K40ZFeature::kCore || (rows[i].feature & definition.features) != 0)
            parameterFlags[rows[i].id] = rows[i].word;
    allocateParameterValues();
}
