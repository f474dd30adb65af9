#include "receiver/families/K60Base.h"

#include "receiver/ReceiverParameter.h"
#include "receiver/families/DeviceOperations.h"
#include "receiver/families/K60StatusDecoder.h"

namespace {

const DeviceOperations::StatusReplyShape kStatusReply = {static_cast<int>(K60Status::kLength),
                                                         static_cast<int>(K60Status::kMac)};
// Bit 7 of byte 4 carries DVB-S2; byte 5 is unused by the K60.
const DeviceOperations::TunerMessageShape kTunerMessage = {true, 0};

} // namespace

const int K60Base::TUNER_PARAMETERS[11] = {
    LBAND_FREQUENCY, SYMBOL_RATE, DVB_SIGNAL_TYPE_CONTROL, LNB_POWER, BAND, POLARITY, HI_VOLTAGE_SWITCH,
    LONG_LINE_COMPENSATION_SWITCH, POLARITY_SWITCHING_VOLTAGE, BAND_SWITCHING_TONE_FREQUENCY, LO_FREQUENCY,
};

K60Base::K60Base(const K60ModelDefinition& model)
    : definition(model)
{
    K60Base::initParameterTable();
}

K60Base::K60Base(const K60ModelDefinition& model, const uint8_t* packet)
    : K60Base(model)
{
    KZBase::initFromStatusReply(packet);
    KZBase::allocateListStorage();
}

K60Base::~K60Base() = default;

bool K60Base::reboot()
{
    return DeviceOperations::reboot(*this);
}

bool K60Base::pollStatus(uint8_t* buffer, int timeoutMs)
{
    return DeviceOperations::pollStatus(*this, commandSocketAt(SOCKET_STATUS_REQUEST), buffer, timeoutMs,
                                        kStatusReply, deviceTypeCode());
}

std::string K60Base::decodeIdentityValue(int id, const uint8_t* packet)
{
    return decodeK60IdentityValue(id, packet);
}

std::string K60Base::decodeParameter(int id, const uint8_t* packet, int index)
{
    return decodeK60StatusValue(id, packet, index);
}

int K60Base::deviceTypeCode()
{
    return definition.modelByte;
}

int K60Base::deviceTypeValue()
{
    return definition.deviceType;
}

bool K60Base::commitNetworkSettings()
{
    return commitNetworkGroup();
}

bool K60Base::commitTunerSettings()
{
    constexpr int count = sizeof TUNER_PARAMETERS / sizeof TUNER_PARAMETERS[0];
    if (!anyMarked(TUNER_PARAMETERS, count))
        return true;
    if (!DeviceOperations::sendTunerSettings(*this, kTunerMessage))
        return false;
    completeGroupWrite(TUNER_PARAMETERS, count);
    return true;
}

void K60Base::initParameterTable()
{
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        parameterFlags[id] = 0;
    for (size_t r = 0; r < definition.flagRunCount; ++r) {
        const ParameterFlagRun& run = *definition.flagRuns[r];
        for (size_t i = 0; i < run.count; ++i)
            parameterFlags[run.entries[i].id] = run.entries[i].word;
    }
    allocateParameterValues();
}
