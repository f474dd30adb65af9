/*
 * Turns the fields of a K40N status datagram into parameter text. decodeK40NStatusValue first
 * looks the id up in a table of fixed-form fields (words, bytes, addresses, flag bits, 64-bit
 * counters read high word first). Ids not in that table fall through to a switch for derived
 * values: code rate, error rate, the C/N estimate, the signal percentage and the timestamp. The
 * identity table serves decodeK40NIdentityValue and also supplies the DSP version and revision to
 * the status decode. The signal percentage interpolates a piecewise-linear curve over the raw
 * level and then bends the result by the reported gain mode.
 */
#include "receiver/standalone/K40NStatusDecoder.h"

#include <cmath>

#include "receiver/ByteReader.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/TextUtil.h"
#include "receiver/families/GroupMessage.h"
#include "receiver/families/StatusFieldText.h"

namespace {

using namespace K40NStatus;
using namespace StatusFieldText;

// Every field read as it stands. The gain mode is reported twice.
const StatusField kFields[] = {
    {UNICAST_STATUS_PORT, FieldForm::kWord, kUnicastStatusPort},
    {SYMBOL_RATE, FieldForm::kWord, kSymbolRate},
    {ETHERNET_TRANSMIT, FieldForm::kWord, kEthernetTransmit},
    {ETHERNET_PACKET_DROPPED, FieldForm::kWord, kEthernetDropped},
    {ETHERNET_RECEIVE, FieldForm::kWord, kEthernetReceive},
    {ETHERNET_RECEIVE_ERROR, FieldForm::kWord, kEthernetReceiveError},
    {ETHERNET_TRANSMIT_ERROR, FieldForm::kWord, kEthernetTransmitError},
    {DVB_ACCEPTED, FieldForm::kWord, kDvbAccepted},
    {FRONT_END_LOCK_LOSS, FieldForm::kWord, kFrontEndLockLoss},
    {DATA_SYNC_LOSS, FieldForm::kWord, kDataSyncLoss},
    {BROADCAST_STATUS_PORT, FieldForm::kWord, kBroadcastStatusPort},
    {LO_FREQUENCY, FieldForm::kWord, kLoFrequency},
    {LBAND_FREQUENCY, FieldForm::kWholeMegahertz, kLbandFrequency},
    {AGCA, FieldForm::kByte, kSignalLevel},
    {UNCORRECTABLES, FieldForm::kByte, kUncorrectables},
    {DEMODULATOR_GAIN, FieldForm::kByte, kGainMode},
    {AGCN, FieldForm::kByte, kGainMode},
    {TOTAL_DVB_PACKETS_ACCEPTED, FieldForm::kCounter, kTotalDvbAccepted},
    {TOTAL_DVB_PACKETS_RX_IN_ERROR, FieldForm::kCounter, kTotalDvbInError},
    {TOTAL_ETHERNET_PACKETS_OUT, FieldForm::kCounter, kTotalEthernetOut},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, FieldForm::kCounter, kTotalUncorrectableTs},
    {SUBNET_MASK, FieldForm::kAddress, kSubnetMask},
    {DEFAULT_GATEWAY_IP, FieldForm::kAddress, kDefaultGateway},
    {UNICAST_STATUS_IP, FieldForm::kAddress, kUnicastStatusIp},
    {LNB_POWER, FieldForm::kBit, kLnbSwitches, 0x01},
    {POLARITY, FieldForm::kBit, kLnbSwitches, 0x02},
    {BAND, FieldForm::kBit, kLnbSwitches, 0x04},
    {HI_VOLTAGE_SWITCH, FieldForm::kBit, kLnbSwitches, 0x08},
    {LONG_LINE_COMPENSATION_SWITCH, FieldForm::kBit, kLnbSwitches, 0x10},
    {SIGNAL_LOCK, FieldForm::kBit, kLockBits, 0x01},
    {DATA_LOCK, FieldForm::kBit, kLockBits, 0x02},
    {LNB_FAULT, FieldForm::kBit, kLockBits, 0x04},
    {IGMP_ENABLE, FieldForm::kBit, kNetworkFlags, 0x04},
};
// The same bit that DATA_LOCK reads. signalPercentText uses it to add 3 at the weakest levels and
// to keep a locked signal at 10 percent or more.
constexpr uint8_t kDataLockBit = 0x02;

// The version byte is split into two fields: its high nibble is the DSP version and its low nibble
// is the revision.
const StatusField kIdentityFields[] = {
    {DSP_VERSION, FieldForm::kHighNibble, kVersion},
    {DSP_REVISION, FieldForm::kLowNibble, kVersion},
    {RF_FIRMWARE_VERSION, FieldForm::kWord, kRfFirmwareVersion},
    {RECEIVER_MAC, FieldForm::kMac, kMac},
};

// The code rate whose error rate the C/N estimate is calibrated for.
constexpr uint8_t kCarrierToNoiseCodeRate = 2;

// The raw level at the curve's break points (lower is stronger) and the
// percentage there.
const double kCurveLevel[] = {250, 220, 140, 120, 105, 80, 65};
const double kCurvePercent[] = {4, 35, 40, 60, 75, 95, 100};
// There are seven break points, which make six segments. curvePercent reads index i + 1, so this
// count must stay one less than the length of the arrays.
constexpr int kCurveSegments = 6;

// One row per gain mode. In the middle range of levels the curve value becomes max(factor * curve
// + offset, floor); mode 8 takes only factor * curve.
struct GainCorrection {
    uint8_t mode;
    double unlockedBase; // the value at and above raw level 250
    double factor;
    double offset;
    double floor;
};

// How the front end's gain mode bends the curve. The odd constants are the
// receiver firmware's own.
const GainCorrection kGainCorrections[] = {
    {1, 55.00000000000001, 1.2, 25, 58.00000000000001},
    {2, 32, 1.1, 16, 35},
    {4, 26, 0.8, 8, 29},
    {8, 0, 0.7, 0, 0},
};

// One big-endian 64-bit number.
uint64_t counterHighWordFirst(ByteReader& reader, size_t offset)
{
    // Words 0x00000001 and 0x00000002 give 4294967296 + 2 = 4294967298.
    return (uint64_t{reader.u32At(offset)} << 32) | reader.u32At(offset + 4);
}

// Only code rate 2 gets an estimate from the error rate read at the mantissa offset. Every other
// rate reports "100.0".
std::string carrierToNoiseText(ByteReader& reader)
{
    if (reader.u8At(kCodeRate) != kCarrierToNoiseCodeRate)
        return "100.0";
    return carrierToNoiseFromErrorRate(decimalErrorRateAt(reader, kErrorRateMantissa));
}

// Linear search over the table. Modes not in it, such as 0 or 3, give nullptr, and the curve is
// then used uncorrected.
const GainCorrection* gainCorrection(uint8_t mode)
{
    for (const GainCorrection& row : kGainCorrections)
        if (row.mode == mode)
            return &row;
    return nullptr;
}

// Levels fall along the array, so segment i runs from kCurveLevel[i] down to kCurveLevel[i + 1].
// For example, level 130 lands in segment 140..120, giving 40 + (130 - 140) * 20 / (120 - 140) =
// 50. A shared break point such as 220 matches the earlier segment first.
double curvePercent(double level)
{
    for (int i = 0; i < kCurveSegments; ++i)
        if (kCurveLevel[i] >= level && level >= kCurveLevel[i + 1])
            return kCurvePercent[i]
                + (level - kCurveLevel[i]) * (kCurvePercent[i + 1] - kCurvePercent[i])
                / (kCurveLevel[i + 1] - kCurveLevel[i]);
    // Reached only for levels outside 65..250, which signalPercentText handles before calling.
    return 0;
}

std::string signalPercentText(ByteReader& reader)
{
    const double level = reader.u8At(kSignalLevel);
    const bool dataLock = (reader.u8At(kLockBits) & kDataLockBit) != 0;
    const GainCorrection* gain = gainCorrection(reader.u8At(kGainMode));
    double value;
    // Level 250 and above is the weakest signal. In gain mode 2 with data lock, the value is 3 +
    // 32 = 35.
    if (level >= 250) {
        value = dataLock ? 3 : 0;
        if (gain != nullptr)
            value += gain->unlockedBase;
    } else if (level < 65) {
        value = 100;
    } else {
        // Level 130 gives 50. In mode 1 that becomes max(1.2 * 50 + 25, 58) = 85; in mode 8 it
        // becomes 0.7 * 50 = 35.
        value = curvePercent(level);
        if (gain != nullptr)
            value = gain->mode == 8 ? gain->factor * value : std::fmax(gain->factor * value + gain->offset, gain->floor);
    }
    // Truncates toward zero. Mode 1 at level 65 gives 1.2 * 100 + 25 = 145, which is clamped to
    // 100.
    int percent = static_cast<int>(value);
    if (percent > 100)
        percent = 100;
    // A locked signal never reads below 10 percent.
    if (percent < 10 && dataLock)
        percent = 10;
    return real(percent);
}

} // namespace

std::string decodeK40NIdentityValue(int id, const uint8_t* packet)
{
    // The reader is bounded at the 180-byte datagram length.
    ByteReader reader(packet, kLength);
    return fieldText(reader, kIdentityFields, id).value_or("");
}

std::string decodeK40NStatusValue(int id, const uint8_t* packet)
{
    ByteReader reader(packet, kLength);
    // The table is tried first. Counter fields are read through counterHighWordFirst.
    if (std::optional<std::string> text = fieldText(reader, kFields, id, counterHighWordFirst))
        return *text;
    switch (id) {
    // These ids are in the identity table rather than kFields, so they are decoded there.
    case DSP_VERSION:
    case DSP_REVISION:
        return decodeK40NIdentityValue(id, packet);
    case VITERBI_RATE:
        return decimal(viterbiRate(reader.u8At(kCodeRate)));
    case VBER:
        return errorRate(decimalErrorRateAt(reader, kErrorRateMantissa));
    case CARRIER_TO_NOISE:
        return carrierToNoiseText(reader);
    case SIGNAL_STRENGTH_AS_PERCENTAGE:
        return signalPercentText(reader);
    // Not read from the datagram.
    case STATUS_TIMESTAMP:
        return timeStampText();
    // This includes the MAC and the RF firmware version, which only the identity decode gives.
    default:
        return "";
    }
}
