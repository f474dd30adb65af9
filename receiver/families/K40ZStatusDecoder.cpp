#include "receiver/families/K40ZStatusDecoder.h"

#include <cmath>

#include "receiver/ByteReader.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/TextUtil.h"
#include "receiver/families/GroupMessage.h"
#include "receiver/families/StatusFieldText.h"

namespace {

using namespace K40ZStatus;
using StatusFieldText::bit;
using StatusFieldText::decimal;

struct ByteField {
    int id;
    size_t offset;
};

// Plain unsigned 16-bit fields, written in decimal.
const ByteField kWordFields[] = {
    {DATA_SYNC_LOSS, kDataSyncLoss},
    {DVB_ACCEPTED, kDvbAccepted},
    {ETHERNET_TRANSMIT, kEthernetTransmit},
    {ETHERNET_RECEIVE, kEthernetReceive},
    {ETHERNET_PACKET_DROPPED, kEthernetDropped},
    {ETHERNET_RECEIVE_ERROR, kEthernetReceiveError},
    {DVB_SCRAMBLED, kDvbScrambled},
    {DVB_CLEAR, kDvbClear},
    {UNICAST_STATUS_PORT, kUnicastStatusPort},
    {BROADCAST_STATUS_PORT, kBroadcastStatusPort},
    {LO_FREQUENCY, kLoFrequency},
    {SYMBOL_RATE, kSymbolRate},
};

// Plain single bytes, written in decimal.
const ByteField kByteFields[] = {
    {UNCORRECTABLES, kUncorrectables},
    {DEMODULATOR_GAIN, kDemodulatorGain},
    {AGCA, kSignalLevel},
    {AGCN, kDemodulatorGain},
    {NEST, kNoiseEstimate},
    {CLOCK_OFFSET, kClockOffset},
    {ADC_MID, kAdcMid},
    {ADC_CLIP, kAdcClip},
    {DIGITAL_GAIN, kDigitalGain},
    {AA_CLAMP, kAaClamp},
    {CAM_STATUS, kCamStatus},
};

const ByteField kCounterFields[] = {
    {TOTAL_DVB_PACKETS_ACCEPTED, kTotalDvbAccepted},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, kTotalUncorrectableTs},
    {TOTAL_ETHERNET_PACKETS_OUT, kTotalEthernetOut},
};

const ByteField kAddressFields[] = {
    {SUBNET_MASK, kSubnetMask},
    {DEFAULT_GATEWAY_IP, kDefaultGateway},
    {UNICAST_STATUS_IP, kUnicastStatusIp},
};

struct BitField {
    int id;
    size_t offset;
    uint8_t mask;
};

const BitField kBitFields[] = {
    // Byte 64: the LNB switches as the tuner message sets them, and the fault.
    {LNB_POWER, kTunerBits, 0x01},
    {POLARITY, kTunerBits, 0x02},
    {BAND, kTunerBits, 0x04},
    {HI_VOLTAGE_SWITCH, kTunerBits, 0x08},
    {LONG_LINE_COMPENSATION_SWITCH, kTunerBits, 0x10},
    {POLARITY_SWITCHING_VOLTAGE, kTunerBits, 0x20},
    {BAND_SWITCHING_TONE_FREQUENCY, kTunerBits, 0x40},
    {LNB_FAULT, kTunerBits, kLnbFaultBit},
    {SIGNAL_LOCK, kLockBits, 0x01},
    {DATA_LOCK, kLockBits, 0x10},
    {IGMP_ENABLE, kNetworkFlags, kIgmpBit},
};

constexpr uint8_t kSignalLockBit = 0x01;
constexpr uint8_t kDataLockBit = 0x10;
constexpr uint8_t kNoSignalLevel = 0xFF;

// The K40NZ reports a level on its own scale (DEVICE_TYPE 10).
constexpr int kRescaledDeviceType = 10;

// Byte 65 to the VITERBI_RATE code (1/2, 2/3, 3/4, 5/6, 7/8); every other
// index is code 0.
struct CodeRateRow {
    uint8_t index;
    int viterbiRate;
};
const CodeRateRow kCodeRates[] = {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {6, 7}};

// C/N is estimated from the bit error rate only at rate 3/4 (index 2); at
// any other rate it reads 100, which is shown as above range.
constexpr uint8_t kCarrierToNoiseCodeRate = 2;

// Hertz per step of the demodulator's frequency offset.
constexpr double kHzPerFrequencyStep = 1.46484;

int viterbiRateCode(uint8_t index)
{
    for (const CodeRateRow& row : kCodeRates)
        if (row.index == index)
            return row.viterbiRate;
    return 0;
}

std::string signalStrengthText(ByteReader& reader, int deviceType)
{
    const uint8_t level = reader.u8At(kSignalLevel);
    const uint8_t lockBits = reader.u8At(kLockBits);
    double strength = 0;
    if (level != kNoSignalLevel || (lockBits & kSignalLockBit))
        strength = 140 - 0.5 * level;
    if (deviceType == kRescaledDeviceType) {
        if (strength > 30)
            strength *= 1.25;
        if (strength > 100)
            strength = 100;
        if (strength < 8 && (lockBits & kDataLockBit))
            strength = 12;
    }
    return StatusFieldText::real(strength);
}

// The receiver computes the rate in single precision; its C/N thresholds
// depend on that (1e-8 itself rounds to just below 1e-8).
float errorRate(ByteReader& reader)
{
    const uint32_t mantissa = (uint32_t{reader.u8At(kErrorRateMantissa)} << 16)
        | (uint32_t{reader.u8At(kErrorRateMantissa + 1)} << 8) | reader.u8At(kErrorRateMantissa + 2);
    const int exponent = reader.u8At(kErrorRateExponent);
    return static_cast<float>(mantissa / std::pow(10.0, exponent));
}

std::string carrierToNoiseText(ByteReader& reader)
{
    if (reader.u8At(kCodeRate) != kCarrierToNoiseCodeRate)
        return "100.0";
    const float rate = errorRate(reader);
    if (static_cast<double>(rate) < 1e-8)
        return "50.0";
    if (static_cast<double>(rate) > 0.01)
        return "0.0";
    const float carrierToNoise = static_cast<float>(4.0 - 0.625 * std::log10(static_cast<double>(rate)));
    return StatusFieldText::real(carrierToNoise);
}

std::string frequencyErrorText(ByteReader& reader)
{
    const int16_t steps = static_cast<int16_t>(reader.u16At(kFrequencyOffset));
    return decimal(static_cast<long long>(steps * kHzPerFrequencyStep));
}

uint64_t counterAt(ByteReader& reader, size_t offset, uint8_t version)
{
    if (version >= kWordOrderVersion)
        return StatusFieldText::counterAt(reader, offset);
    // Two big-endian 32-bit halves, the low half first.
    return (uint64_t{reader.u32At(offset + 4)} << 32) | reader.u32At(offset);
}

std::string caProgramStatusText(ByteReader& reader, int index)
{
    if (index < 0 || index >= kCaProgramStatusCount)
        return "0";
    return decimal(reader.u16At(kCaProgramStatus + 2 * static_cast<size_t>(index)));
}

} // namespace

std::string decodeK40ZIdentityValue(int id, const uint8_t* packet)
{
    ByteReader reader(packet, kLength);
    switch (id) {
    case DSP_VERSION:
        return decimal(reader.u8At(kVersion) >> 4);
    case DSP_REVISION:
        return decimal(reader.u8At(kVersion) & 0x0F);
    case RF_FIRMWARE_VERSION:
        return decimal(reader.u16At(kModuleVersion));
    // The module version field is one byte of version and a nibble of
    // revision, whichever module the model carries.
    case CAM_VERSION:
    case FPGA_VERSION:
        return decimal(reader.u8At(kModuleVersion));
    case CAM_REVISION:
    case FPGA_REVISION:
        return decimal(reader.u8At(kModuleVersion + 1) >> 4);
    case RECEIVER_MAC: {
        uint8_t mac[6];
        reader.bytesAt(kMac, mac, sizeof mac);
        return macOut(mac);
    }
    default:
        return "";
    }
}

std::string decodeK40ZStatusValue(int id, const uint8_t* packet, int index, int deviceType)
{
    ByteReader reader(packet, kLength);
    for (const ByteField& field : kWordFields)
        if (field.id == id)
            return decimal(reader.u16At(field.offset));
    for (const ByteField& field : kByteFields)
        if (field.id == id)
            return decimal(reader.u8At(field.offset));
    for (const ByteField& field : kCounterFields)
        if (field.id == id)
            return StatusFieldText::counter(counterAt(reader, field.offset, reader.u8At(kVersion)));
    for (const ByteField& field : kAddressFields)
        if (field.id == id)
            return StatusFieldText::addressAt(reader, field.offset);
    for (const BitField& field : kBitFields)
        if (field.id == id)
            return bit(reader.u8At(field.offset), field.mask);

    switch (id) {
    case DSP_VERSION:
    case DSP_REVISION:
        return decodeK40ZIdentityValue(id, packet);
    case STATUS_TIMESTAMP:
        return timeStampText();
    case VITERBI_RATE:
        return decimal(viterbiRateCode(reader.u8At(kCodeRate)));
    case SIGNAL_STRENGTH_AS_PERCENTAGE:
        return signalStrengthText(reader, deviceType);
    case VBER:
        return StatusFieldText::errorRate(errorRate(reader));
    case CARRIER_TO_NOISE:
        return carrierToNoiseText(reader);
    case GNYQA:
        return decimal((reader.u8At(kDigitalGain) & 0x30) >> 4);
    case GFARA:
        return decimal(reader.u8At(kDigitalGain) & 0x0F);
    case FREQUENCY_ERROR:
        return frequencyErrorText(reader);
    case CA_PROGRAM_STATUS:
        return caProgramStatusText(reader, index);
    case LBAND_FREQUENCY:
        return decimal(reader.u16At(kLbandFrequency) / 10);
    default:
        return "";
    }
}
