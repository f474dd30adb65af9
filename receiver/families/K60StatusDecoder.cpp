/*
 * Turns a K60 status datagram into the text of one parameter. decodeK60StatusValue reads the
 * packet through a 424-byte ByteReader. It answers ids in kFields straight from their offsets and
 * switches on the rest, which need the byte-67 layout, the code-rate table or signed words. The
 * layout is picked per packet from the marker at bytes 80-81.
 */
#include "receiver/families/K60StatusDecoder.h"

#include <cstdio>

#include "receiver/ByteReader.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/TextUtil.h"
#include "receiver/families/GroupMessage.h"
#include "receiver/families/StatusFieldText.h"

namespace {

using namespace K60Status;
using namespace StatusFieldText;

// Every field read as it stands; the ones that need the layout of byte 67 or
// the code table come below.
const StatusField kFields[] = {
    {DATA_SYNC_LOSS, FieldForm::kWord, kDataSyncLoss},
    {UNCORRECTABLES, FieldForm::kWord, kUncorrectables},
    {DVB_ACCEPTED, FieldForm::kWord, kDvbAccepted},
    {ETHERNET_TRANSMIT, FieldForm::kWord, kEthernetTransmit},
    {ETHERNET_RECEIVE, FieldForm::kWord, kEthernetReceive},
    {ETHERNET_PACKET_DROPPED, FieldForm::kWord, kEthernetDropped},
    {ETHERNET_RECEIVE_ERROR, FieldForm::kWord, kEthernetReceiveError},
    {DVB_SCRAMBLED, FieldForm::kWord, kDvbScrambled},
    {DVB_CLEAR, FieldForm::kWord, kDvbClear},
    {UNICAST_STATUS_PORT, FieldForm::kWord, kUnicastStatusPort},
    {BROADCAST_STATUS_PORT, FieldForm::kWord, kBroadcastStatusPort},
    {LO_FREQUENCY, FieldForm::kWord, kLoFrequency},
    {SYMBOL_RATE, FieldForm::kWord, kSymbolRate},
    {LBAND_FREQUENCY, FieldForm::kWholeMegahertz, kLbandFrequency},
    {CAM_STATUS, FieldForm::kByte, kCamStatus},
    {TOTAL_DVB_PACKETS_ACCEPTED, FieldForm::kCounter, kTotalDvbAccepted},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, FieldForm::kCounter, kTotalUncorrectableTs},
    {TOTAL_ETHERNET_PACKETS_OUT, FieldForm::kCounter, kTotalEthernetOut},
    {SUBNET_MASK, FieldForm::kAddress, kSubnetMask},
    {DEFAULT_GATEWAY_IP, FieldForm::kAddress, kDefaultGateway},
    {UNICAST_STATUS_IP, FieldForm::kAddress, kUnicastStatusIp},
    // Byte 64: the LNB switches and the signal type, as the tuner message sets them.
    {LNB_POWER, FieldForm::kBit, kTunerBits, 0x01},
    {POLARITY, FieldForm::kBit, kTunerBits, 0x02},
    {BAND, FieldForm::kBit, kTunerBits, 0x04},
    {HI_VOLTAGE_SWITCH, FieldForm::kBit, kTunerBits, 0x08},
    {LONG_LINE_COMPENSATION_SWITCH, FieldForm::kBit, kTunerBits, 0x10},
    {POLARITY_SWITCHING_VOLTAGE, FieldForm::kBit, kTunerBits, 0x20},
    {BAND_SWITCHING_TONE_FREQUENCY, FieldForm::kBit, kTunerBits, 0x40},
    {DVB_SIGNAL_TYPE, FieldForm::kBit, kTunerBits, kDvbS2Bit},
    {IGMP_ENABLE, FieldForm::kBit, kNetworkFlags, kIgmpBit},
};

// Byte 67 moved between firmware generations; the newer ones say so with
// 0x5555 at bytes 80-81.
struct DemodLayout {
    uint8_t lockMask;       // every bit set means signal and data lock
    uint8_t inversionMask;
    uint8_t lnbFaultMask;
    // A raw carrier-to-noise word of 1234 reads 12.34 dB in the normal layout and 123.4 in the
    // alternative one.
    double carrierToNoiseDivisor;
};
// Normal layout: lock is bits 0 and 1, inversion bit 4, LNB fault bit 5; alternative layout: lock
// is bit 0, inversion bit 1, fault bit 2.
const DemodLayout kNormalLayout = {0x03, 0x10, 0x20, 100.0};
const DemodLayout kAlternativeLayoutFlags = {0x01, 0x02, 0x04, 10.0};
// The pilot and frame-length masks do not depend on the layout.
constexpr uint8_t kPilotMask = 0x04;
constexpr uint8_t kFrameLengthMask = 0x08;

struct CodeRateRow {
    uint8_t code;
    K60CodeRate meaning;
};

// Byte 66: codes 1-17 name a DVB-S2 MODCOD, a few others a DVB-S rate;
// every code not listed means "Unknown" for both.
const CodeRateRow kCodeRates[] = {
    {1, {0, 1}},   {2, {0, 2}},   {3, {0, 3}},   {4, {0, 4}},   {5, {0, 5}},   {6, {0, 6}},
    {7, {0, 7}},   {8, {0, 8}},   {9, {0, 9}},   {10, {0, 10}}, {11, {0, 11}}, {12, {0, 12}},
    {13, {1, 13}}, {14, {0, 14}}, {15, {0, 15}}, {16, {0, 16}}, {17, {0, 17}}, {18, {2, 0}},
    {21, {3, 0}},  {24, {5, 0}},  {25, {6, 0}},  {26, {7, 0}},  {30, {0, 29}}, {31, {0, 30}},
};

// Any marker other than exactly 0x5555 gives the normal layout.
const DemodLayout& demodLayout(ByteReader& reader)
{
    return reader.u16At(kLayoutMarker) == kAlternativeLayout ? kAlternativeLayoutFlags : kNormalLayout;
}

// All mask bits must be set: in the normal layout, flags of 0x02 count as unlocked and 0x03 as
// locked.
bool isLocked(ByteReader& reader)
{
    const uint8_t mask = demodLayout(reader).lockMask;
    return (reader.u8At(kDemodFlags) & mask) == mask;
}

// A word in 100 kHz units divided by 10 gives whole MHz, truncated, so 12345 becomes 1234; the
// offset word is taken as signed.
std::string carrierFrequencyText(ByteReader& reader)
{
    return carrierFrequency(reader.u16At(kLbandFrequency) / 10, static_cast<int16_t>(reader.u16At(kFrequencyOffset)));
}

// Signed 16-bit, so 0xFFB5 gives -75.
int signalLevel(ByteReader& reader)
{
    return static_cast<int16_t>(reader.u16At(kSignalLevel));
}

std::string errorRateText(ByteReader& reader, double divisor)
{
    return errorRate(reader.u16At(kErrorRate) / divisor);
}

} // namespace

// Linear search; unlisted codes such as 0 or 19 give {0, 0}. Code 13 gives Viterbi 1 and MODCOD
// 13, while code 18 gives Viterbi 2 only.
K60CodeRate k60CodeRate(uint8_t code)
{
    for (const CodeRateRow& row : kCodeRates)
        if (row.code == code)
            return row.meaning;
    return {0, 0};
}

// Built on the first call, then reused for every packet.
std::string decodeK60IdentityValue(int id, const uint8_t* packet)
{
    static const IdentityLayout layout = {kLength,       kCamVersion, kCamRevision, kFpgaVersion,
                                          kFpgaRevision, kVersion,    kMac};
    return identityValue(id, packet, layout);
}

std::string decodeK60StatusValue(int id, const uint8_t* packet, int index)
{
    ByteReader reader(packet, kLength);
    // Ids absent from kFields fall through to the switch.
    if (std::optional<std::string> text = fieldText(reader, kFields, id))
        return *text;

    const DemodLayout& layout = demodLayout(reader);
    const uint8_t demodFlags = reader.u8At(kDemodFlags);
    switch (id) {
    case DSP_VERSION:
    case DSP_REVISION:
        return decodeK60IdentityValue(id, packet);
    case STATUS_TIMESTAMP:
        // The time stamp is not read from the packet.
        return timeStampText();
    case CARRIER_FREQUENCY:
        return carrierFrequencyText(reader);
    case VITERBI_RATE:
        return decimal(k60CodeRate(reader.u8At(kCodeRate)).viterbiRate);
    case MODCOD:
        return decimal(k60CodeRate(reader.u8At(kCodeRate)).modcod);
    case SIGNAL_STRENGTH_AS_DBM:
        // Both strength forms share the lock test and the signed level.
        return signalDbm(isLocked(reader), signalLevel(reader));
    case SIGNAL_STRENGTH_AS_PERCENTAGE:
        return signalPercent(isLocked(reader), signalLevel(reader));
    case SIGNAL_LOCK:
    case DATA_LOCK:
        // One test serves both ids, so they always agree.
        return isLocked(reader) ? "1" : "0";
    case LNB_FAULT:
        // The LNB fault and inversion masks follow the layout; pilot and frame length do not.
        return bit(demodFlags, layout.lnbFaultMask);
    case SPECTRAL_INVERSION_FLAG:
        return bit(demodFlags, layout.inversionMask);
    case PILOT_SYMBOL_FLAG:
        return bit(demodFlags, kPilotMask);
    case FRAME_LENGTH:
        return bit(demodFlags, kFrameLengthMask);
    case VBER:
        // Same word, different divisor: a raw 500 gives a VBER of 0.00005 and a PER of 0.0005.
        return errorRateText(reader, 10000000.0);
    case PER:
        return errorRateText(reader, 1000000.0);
    case CARRIER_TO_NOISE:
        return real(reader.u16At(kCarrierToNoise) / layout.carrierToNoiseDivisor);
    case FREQUENCY_OFFSET:
        // The raw signed kHz word, not folded into the carrier frequency.
        return decimal(static_cast<int16_t>(reader.u16At(kFrequencyOffset)));
    case CA_PROGRAM_STATUS:
        // index is not checked here; wordEntryAt gets it along with the count of 16.
        return wordEntryAt(reader, kCaProgramStatus, kCaProgramStatusCount, index);
    case DVB_SIGNAL_TYPE_CONTROL:
        // 2 when bit 7 of byte 64 is set, otherwise 1.
        return (reader.u8At(kTunerBits) & kDvbS2Bit) ? "2" : "1";
    default:
        // Ids the datagram does not carry, such as PASSWORD, give an empty string.
        return "";
    }
}
