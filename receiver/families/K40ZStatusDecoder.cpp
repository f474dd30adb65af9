/*
 * Turns a K40Z status reply into the text of each parameter. decodeK40ZStatusValue first looks the
 * id up in kFields through fieldText, with counters read through counterInFirmwareOrder; ids not
 * in the table fall to a switch of computed values, and any other id gives an empty string.
 * decodeK40ZIdentityValue uses its own table, where one module-version field is read under the
 * CAM, FPGA or RF firmware names. Every read is bounded to kLength bytes of the packet.
 */
#include "receiver/families/K40ZStatusDecoder.h"


#include "receiver/ByteReader.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/TextUtil.h"
#include "receiver/families/GroupMessage.h"
#include "receiver/families/StatusFieldText.h"

namespace {

using namespace K40ZStatus;
using namespace StatusFieldText;

// Every field read as it stands.
const StatusField kFields[] = {
    {DATA_SYNC_LOSS, FieldForm::kWord, kDataSyncLoss},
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
    {UNCORRECTABLES, FieldForm::kByte, kUncorrectables},
    {DEMODULATOR_GAIN, FieldForm::kByte, kDemodulatorGain},
    {AGCA, FieldForm::kByte, kSignalLevel},
    {AGCN, FieldForm::kByte, kDemodulatorGain},
    {NEST, FieldForm::kByte, kNoiseEstimate},
    {CLOCK_OFFSET, FieldForm::kByte, kClockOffset},
    {ADC_MID, FieldForm::kByte, kAdcMid},
    {ADC_CLIP, FieldForm::kByte, kAdcClip},
    {DIGITAL_GAIN, FieldForm::kByte, kDigitalGain},
    {GFARA, FieldForm::kLowNibble, kDigitalGain},
    {AA_CLAMP, FieldForm::kByte, kAaClamp},
    {CAM_STATUS, FieldForm::kByte, kCamStatus},
    {TOTAL_DVB_PACKETS_ACCEPTED, FieldForm::kCounter, kTotalDvbAccepted},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, FieldForm::kCounter, kTotalUncorrectableTs},
    {TOTAL_ETHERNET_PACKETS_OUT, FieldForm::kCounter, kTotalEthernetOut},
    {SUBNET_MASK, FieldForm::kAddress, kSubnetMask},
    {DEFAULT_GATEWAY_IP, FieldForm::kAddress, kDefaultGateway},
    {UNICAST_STATUS_IP, FieldForm::kAddress, kUnicastStatusIp},
    // Byte 64: the LNB switches as the tuner message sets them, and the fault.
    {LNB_POWER, FieldForm::kBit, kTunerBits, 0x01},
    {POLARITY, FieldForm::kBit, kTunerBits, 0x02},
    {BAND, FieldForm::kBit, kTunerBits, 0x04},
    {HI_VOLTAGE_SWITCH, FieldForm::kBit, kTunerBits, 0x08},
    {LONG_LINE_COMPENSATION_SWITCH, FieldForm::kBit, kTunerBits, 0x10},
    {POLARITY_SWITCHING_VOLTAGE, FieldForm::kBit, kTunerBits, 0x20},
    {BAND_SWITCHING_TONE_FREQUENCY, FieldForm::kBit, kTunerBits, 0x40},
    {LNB_FAULT, FieldForm::kBit, kTunerBits, kLnbFaultBit},
    {SIGNAL_LOCK, FieldForm::kBit, kLockBits, 0x01},
    {DATA_LOCK, FieldForm::kBit, kLockBits, 0x10},
    {IGMP_ENABLE, FieldForm::kBit, kNetworkFlags, kIgmpBit},
};

// Bytes 58-59 hold one version field that each model reads under the names
// of the module it carries: one byte of version and a nibble of revision.
const StatusField kIdentityFields[] = {
    {DSP_VERSION, FieldForm::kHighNibble, kVersion},
    {DSP_REVISION, FieldForm::kLowNibble, kVersion},
    {RF_FIRMWARE_VERSION, FieldForm::kWord, kModuleVersion},
    {CAM_VERSION, FieldForm::kByte, kModuleVersion},
    {FPGA_VERSION, FieldForm::kByte, kModuleVersion},
    {CAM_REVISION, FieldForm::kHighNibble, kModuleVersion + 1},
    {FPGA_REVISION, FieldForm::kHighNibble, kModuleVersion + 1},
    {RECEIVER_MAC, FieldForm::kMac, kMac},
};

// These equal the SIGNAL_LOCK and DATA_LOCK masks in kFields, so the strength rule agrees with the
// lock values shown.
constexpr uint8_t kSignalLockBit = 0x01;
constexpr uint8_t kDataLockBit = 0x10;
constexpr uint8_t kNoSignalLevel = 0xFF;

// The K40NZ reports a level on its own scale (DEVICE_TYPE 10).
constexpr int kRescaledDeviceType = 10;

// C/N is estimated from the bit error rate only at rate 3/4 (index 2); at
// any other rate it reads 100, which is shown as above range.
constexpr uint8_t kCarrierToNoiseCodeRate = 2;

// Hertz per step of the demodulator's frequency offset.
constexpr double kHzPerFrequencyStep = 1.46484;

// Example: level 60 gives 140 - 30 = 110; for type 10 it is scaled to 137.5 and capped at 100.
// Level 200 gives 40, which type 10 raises to 50.
std::string signalStrengthText(ByteReader& reader, int deviceType)
{
    const uint8_t level = reader.u8At(kSignalLevel);
    const uint8_t lockBits = reader.u8At(kLockBits);
    double strength = 0;
    // 0xFF means no level unless signal lock is set; with lock, 0xFF still gives 140 - 127.5 =
    // 12.5.
    if (level != kNoSignalLevel || (lockBits & kSignalLockBit))
        strength = 140 - 0.5 * level;
    if (deviceType == kRescaledDeviceType) {
        if (strength > 30)
            strength *= 1.25;
        if (strength > 100)
            strength = 100;
        // For type 10, a reading below 8 while data is locked is shown as 12.
        if (strength < 8 && (lockBits & kDataLockBit))
            strength = 12;
    }
    return real(strength);
}

std::string carrierToNoiseText(ByteReader& reader)
{
    // At any other code rate the fixed text "100.0" is returned without reading the error rate.
    if (reader.u8At(kCodeRate) != kCarrierToNoiseCodeRate)
        return "100.0";
    return carrierToNoiseFromErrorRate(decimalErrorRateAt(reader, kErrorRateMantissa));
}

std::string frequencyErrorText(ByteReader& reader)
{
    // The offset is signed: 100 steps give 146.484 Hz, shown as 146; the cast truncates toward
    // zero, so 0xFFFF (-1) gives -1.46 Hz, shown as 0.
    const int16_t steps = static_cast<int16_t>(reader.u16At(kFrequencyOffset));
    return decimal(static_cast<long long>(steps * kHzPerFrequencyStep));
}

uint64_t counterInFirmwareOrder(ByteReader& reader, size_t offset)
{
    // Firmware at or above kWordOrderVersion uses counterAt; for older firmware, words 1 and 2 at
    // offset and offset+4 give 0x0000000200000001.
    if (reader.u8At(kVersion) >= kWordOrderVersion)
        return counterAt(reader, offset);
    // Two big-endian 32-bit halves, the low half first.
    return (uint64_t{reader.u32At(offset + 4)} << 32) | reader.u32At(offset);
}

} // namespace

std::string decodeK40ZIdentityValue(int id, const uint8_t* packet)
{
    // value_or turns an id missing from the identity table into an empty string.
    ByteReader reader(packet, kLength);
    return fieldText(reader, kIdentityFields, id).value_or("");
}

std::string decodeK40ZStatusValue(int id, const uint8_t* packet, int index, int deviceType)
{
    ByteReader reader(packet, kLength);
    // Table entries are tried first, so an id listed in kFields never reaches the switch.
    if (std::optional<std::string> text = fieldText(reader, kFields, id, counterInFirmwareOrder))
        return *text;

    switch (id) {
    // The DSP version and revision are in the identity table only, so the status path reads them
    // from there.
    case DSP_VERSION:
    case DSP_REVISION:
        return decodeK40ZIdentityValue(id, packet);
    case STATUS_TIMESTAMP:
        return timeStampText();
    case VITERBI_RATE:
        return decimal(viterbiRate(reader.u8At(kCodeRate)));
    case SIGNAL_STRENGTH_AS_PERCENTAGE:
        return signalStrengthText(reader, deviceType);
    case VBER:
        return errorRate(decimalErrorRateAt(reader, kErrorRateMantissa));
    case CARRIER_TO_NOISE:
        return carrierToNoiseText(reader);
    case GNYQA:
        // GNYQA is bits 4-5 of the digital gain byte, 0 to 3; GFARA is the low nibble of the same
        // byte.
        return decimal((reader.u8At(kDigitalGain) & 0x30) >> 4);
    case FREQUENCY_ERROR:
        return frequencyErrorText(reader);
    case CA_PROGRAM_STATUS:
        // index picks the entry of the CA program status list.
        return wordEntryAt(reader, kCaProgramStatus, kCaProgramStatusCount, index);
    default:
        return "";
    }
}
