/*
 * Gathers what the eight K60 models share: each model passes its K60ModelDefinition, and the base
 * gives KZFamilyBase the reply shape, the tuner group, the model byte and the device type, and
 * sends decoding to the K60 status decoder functions.
 */
#include "receiver/families/K60Base.h"

#include <iterator>

#include "receiver/ReceiverParameter.h"
#include "receiver/families/K60StatusDecoder.h"

const int K60Base::TUNER_PARAMETERS[11] = {
    LBAND_FREQUENCY, SYMBOL_RATE, DVB_SIGNAL_TYPE_CONTROL, LNB_POWER, BAND, POLARITY, HI_VOLTAGE_SWITCH,
    LONG_LINE_COMPENSATION_SWITCH, POLARITY_SWITCHING_VOLTAGE, BAND_SWITCHING_TONE_FREQUENCY, LO_FREQUENCY,
};

const DeviceOperations::TunerGroup K60Base::TUNER_GROUP = {
    TUNER_PARAMETERS, std::size(TUNER_PARAMETERS), {true, 0}};

namespace {

const DeviceOperations::StatusReplyShape kStatusReply = {static_cast<int>(K60Status::kLength),
                                                         static_cast<int>(K60Status::kMac)};

} // namespace

// definition is held by reference; each model passes its namespace-scope kDefinition, so the
// reference stays valid while the program runs.
K60Base::K60Base(const K60ModelDefinition& model)
    : KZFamilyBase(kStatusReply, TUNER_GROUP, model.modelByte, model.deviceType), definition(model)
{
    KZFamilyBase::initParameterTable();
}

K60Base::K60Base(const K60ModelDefinition& model, const uint8_t* packet)
    : K60Base(model)
{
    // Runs after the delegated constructor has built the flag table; list storage is allocated
    // last.
    KZBase::initFromStatusReply(packet);
    KZBase::allocateListStorage();
}

K60Base::~K60Base() = default;

std::string K60Base::decodeIdentityValue(int id, const uint8_t* packet)
{
    return decodeK60IdentityValue(id, packet);
}

std::string K60Base::decodeParameter(int id, const uint8_t* packet, int index)
{
    return decodeK60StatusValue(id, packet, index);
}

void K60Base::storeModelFlags()
{
    // Runs are stored in definition order, so a later run overrides an earlier row, or removes it
    // with word 0.
    for (size_t r = 0; r < definition.flagRunCount; ++r)
        storeFlagRun(parameterFlags, *definition.flagRuns[r]);
}
