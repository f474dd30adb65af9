#include "receiver/families/KY80.h"

#include "receiver/ReceiverParameter.h"
#include "receiver/families/K60FlagTables.h"

namespace {

// The K80 is a K60 with stream forwarding and network code download, plus
// the DVB-S2 multi-stream settings; it reports its level in dBm only, and the
// symbol rate it reports is the setting, not a status value.
const ParameterFlagEntry kK80Rows[] = {
    {AUTO_SYMBOL_RATE, 0x4087},
    {AUTO_DVBS_TYPE, 0x1083},
    {LOCKED_SYMBOL_RATE, 0x2043},
    {SYMBOL_RATE, 0x4047},
    {GOLD_CODE, 0x4027},
    {ISI_ENABLE, 0x4287},
    {INPUT_STREAM_IDENTIFIER, 0x4017},
    {INPUT_STREAM_IDENTIFIER_MASK, 0x4017},
    {TARGET_MODCOD, 0x4217},
    {SIGNAL_STRENGTH_AS_PERCENTAGE, 0},
};
const ParameterFlagRun kK80 = flagRun(kK80Rows);

const ParameterFlagRun* const kFlagRuns[] = {
    &K60Flags::kBase,
    &K60Flags::kStreamForwarding,
    &K60Flags::kNetworkCodeDownload,
    &kK80,
};

} // namespace

KY80::KY80()
{
    KY80::initParameterTable();
}

KY80::KY80(const uint8_t* packet)
    : KY80Base(packet)
{
    KY80::initParameterTable();
    KYBase::initFromStatusReply(packet);
    KYBase::allocateListStorage();
}

KY80::~KY80() = default;

void KY80::initParameterTable()
{
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id)
        parameterFlags[id] = 0;
    for (const ParameterFlagRun* run : kFlagRuns)
        storeFlagRun(parameterFlags, *run);
    allocateParameterValues();
}

int KY80::deviceTypeCode()
{
    return MODEL_BYTE;
}

int KY80::deviceTypeValue()
{
    return DEVICE_TYPE_VALUE;
}
