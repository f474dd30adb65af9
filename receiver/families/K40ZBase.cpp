/*
 * Joins the K40Z-generation models to KZFamilyBase: one status-reply shape and one tuner group
 * serve all of them, and each model's definition only chooses its device codes and flag rows.
 * Construction runs in a fixed order: the family base gets the shapes and codes, the IP remap port
 * is set, then the parameter table is built. The packet constructor delegates to that, then reads
 * the identity values from the reply and allocates list storage. Decoding is handed to the
 * K40ZStatusDecoder functions.
 */
#include "receiver/families/K40ZBase.h"

#include <iterator>

#include "receiver/ReceiverParameter.h"
#include "receiver/families/K40ZStatusDecoder.h"

const int K40ZBase::TUNER_PARAMETERS[10] = {
    LBAND_FREQUENCY, SYMBOL_RATE, LNB_POWER, BAND, POLARITY, HI_VOLTAGE_SWITCH, LONG_LINE_COMPENSATION_SWITCH,
    POLARITY_SWITCHING_VOLTAGE, BAND_SWITCHING_TONE_FREQUENCY, LO_FREQUENCY,
};

namespace {

const DeviceOperations::StatusReplyShape kStatusReply = {static_cast<int>(K40ZStatus::kLength),
                                                         static_cast<int>(K40ZStatus::kMac)};
// No DVB-S2 bit; byte 5 is the constant 8 these receivers expect.
const DeviceOperations::TunerGroup kTunerGroup = {
    K40ZBase::TUNER_PARAMETERS, std::size(K40ZBase::TUNER_PARAMETERS), {false, 8}};

} // namespace

// definition is kept by reference; every model passes a namespace-scope constant, which lives as
// long as the program.
K40ZBase::K40ZBase(const K40ZModelDefinition& model)
    : KZFamilyBase(kStatusReply, kTunerGroup, model.modelByte, model.deviceType), definition(model)
{
    // The port is set before initParameterTable runs, so the table is built with it in place.
    commandPorts[SOCKET_IP_REMAP] = IP_REMAP_PORT;
    KZFamilyBase::initParameterTable();
}

K40ZBase::K40ZBase(const K40ZModelDefinition& model, const uint8_t* packet)
    : K40ZBase(model)
{
    KZBase::initFromStatusReply(packet);
    KZBase::allocateListStorage();
}

K40ZBase::~K40ZBase() = default;

std::string K40ZBase::decodeIdentityValue(int id, const uint8_t* packet)
{
    return decodeK40ZIdentityValue(id, packet);
}

std::string K40ZBase::decodeParameter(int id, const uint8_t* packet, int index)
{
    // The device type comes from the stored DEVICE_TYPE value; the decoder rescales signal
    // strength only for type 10.
    return decodeK40ZStatusValue(id, packet, index, getValue(DEVICE_TYPE, 0)->toShort());
}

void K40ZBase::storeModelFlags()
{
    size_t count = 0;
    const K40ZFlagRow* rows = k40zFlagRows(&count);
    for (size_t i = 0; i < count; ++i)
        if (rows[i].feature == K40ZFeature::kCore || (rows[i].feature & definition.features) != 0)
            parameterFlags[rows[i].id] = rows[i].word;
}
