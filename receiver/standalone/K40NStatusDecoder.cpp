#include "receiver/standalone/K40NStatusDecoder.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "receiver/ByteReader.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/TextUtil.h"
#include "receiver/families/GroupMessage.h"

namespace {

using namespace K40NStatus;

struct Field {
    int id;
    size_t offset;
};

// Plain unsigned 16-bit fields, written in decimal.
const Field kWordFields[] = {
    {UNICAST_STATUS_PORT, kUnicastStatusPort},
    {SYMBOL_RATE, kSymbolRate},
    {ETHERNET_TRANSMIT, kEthernetTransmit},
    {ETHERNET_PACKET_DROPPED, kEthernetDropped},
    {ETHERNET_RECEIVE, kEthernetReceive},
    {ETHERNET_RECEIVE_ERROR, kEthernetReceiveError},
    {ETHERNET_TRANSMIT_ERROR, kEthernetTransmitError},
    {DVB_ACCEPTED, kDvbAccepted},
    {FRONT_END_LOCK_LOSS, kFrontEndLockLoss},
    {DATA_SYNC_LOSS, kDataSyncLoss},
    {BROADCAST_STATUS_PORT, kBroadcastStatusPort},
    {LO_FREQUENCY, kLoFrequency},
};

// Single bytes, written in decimal. The gain mode is reported twice.
const Field kByteFields[] = {
    {AGCA, kSignalLevel},
    {UNCORRECTABLES, kUncorrectables},
    {DEMODULATOR_GAIN, kGainMode},
    {AGCN, kGainMode},
};

const Field kCounterFields[] = {
    {TOTAL_DVB_PACKETS_ACCEPTED, kTotalDvbAccepted},
    {TOTAL_DVB_PACKETS_RX_IN_ERROR, kTotalDvbInError},
    {TOTAL_ETHERNET_PACKETS_OUT, kTotalEthernetOut},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, kTotalUncorrectableTs},
};

const Field kAddressFields[] = {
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
    {LNB_POWER, kLnbSwitches, 0x01},
    {POLARITY, kLnbSwitches, 0x02},
    {BAND, kLnbSwitches, 0x04},
    {HI_VOLTAGE_SWITCH, kLnbSwitches, 0x08},
    {LONG_LINE_COMPENSATION_SWITCH, kLnbSwitches, 0x10},
    {SIGNAL_LOCK, kLockBits, 0x01},
    {DATA_LOCK, kLockBits, 0x02},
    {LNB_FAULT, kLockBits, 0x04},
    {IGMP_ENABLE, kNetworkFlags, 0x04},
};
constexpr uint8_t kDataLockBit = 0x02;

// Byte 67 to the VITERBI_RATE code; every other byte means "0".
const uint8_t kCodeRates[][2] = {{0, 1}, {1, 2}, {2, 3}, {4, 5}, {6, 7}};
// The code rate whose error rate the C/N estimate is calibrated for.
constexpr uint8_t kCarrierToNoiseCodeRate = 2;

// The raw level at the curve's break points (lower is stronger) and the
// percentage there.
const double kCurveLevel[] = {250, 220, 140, 120, 105, 80, 65};
const double kCurvePercent[] = {4, 35, 40, 60, 75, 95, 100};
constexpr int kCurveSegments = 6;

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

std::string decimal(unsigned long long value)
{
    char text[24];
    std::snprintf(text, sizeof text, "%llu", value);
    return text;
}

std::string realText(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

uint64_t counterAt(ByteReader& reader, size_t offset)
{
    return (uint64_t{reader.u32At(offset)} << 32) | reader.u32At(offset + 4);
}

// The error rate as the receiver reports it: a 24-bit mantissa over a power
// of ten, held in single precision like the receiver's own arithmetic.
float errorRate(ByteReader& reader)
{
    const uint32_t mantissa = reader.u32At(kErrorRateMantissa) >> 8;
    return static_cast<float>(mantissa / std::pow(10.0, reader.u8At(kErrorRateExponent)));
}

std::string errorRateText(ByteReader& reader)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2e", static_cast<double>(errorRate(reader)));
    return text;
}

std::string carrierToNoiseText(ByteReader& reader)
{
    if (reader.u8At(kCodeRate) != kCarrierToNoiseCodeRate)
        return "100.0";
    const float rate = errorRate(reader);
    if (rate < 1e-8)
        return "50.0";
    if (rate <= 0.01) {
        // The logarithm in double precision; only the estimate is single.
        const float estimate = static_cast<float>(4.0 - 0.625 * std::log10(static_cast<double>(rate)));
        return realText(estimate);
    }
    return "0.0";
}

const GainCorrection* gainCorrection(uint8_t mode)
{
    for (const GainCorrection& row : kGainCorrections)
        if (row.mode == mode)
            return &row;
    return nullptr;
}

double curvePercent(double level)
{
    for (int i = 0; i < kCurveSegments; ++i)
        if (kCurveLevel[i] >= level && level >= kCurveLevel[i + 1])
            return kCurvePercent[i]
                + (level - kCurveLevel[i]) * (kCurvePercent[i + 1] - kCurvePercent[i])
                / (kCurveLevel[i + 1] - kCurveLevel[i]);
    return 0;
}

std::string signalPercentText(ByteReader& reader)
{
    const double level = reader.u8At(kSignalLevel);
    const bool dataLock = (reader.u8At(kLockBits) & kDataLockBit) != 0;
    const GainCorrection* gain = gainCorrection(reader.u8At(kGainMode));
    double value;
    if (level >= 250) {
        value = dataLock ? 3 : 0;
        if (gain != nullptr)
            value += gain->unlockedBase;
    } else if (level < 65) {
        value = 100;
    } else {
        value = curvePercent(level);
        if (gain != nullptr)
            value = gain->mode == 8 ? gain->factor * value : std::fmax(gain->factor * value + gain->offset, gain->floor);
    }
    int percent = static_cast<int>(value);
    if (percent > 100)
        percent = 100;
    if (percent < 10 && dataLock)
        percent = 10;
    return realText(percent);
}

std::string viterbiRateText(ByteReader& reader)
{
    const uint8_t code = reader.u8At(kCodeRate);
    for (const auto& row : kCodeRates)
        if (row[0] == code)
            return decimal(row[1]);
    return "0";
}

} // namespace

std::string decodeK40NIdentityValue(int id, const uint8_t* packet)
{
    ByteReader reader(packet, kLength);
    switch (id) {
    case DSP_VERSION:
        return decimal(reader.u8At(kVersion) >> 4);
    case DSP_REVISION:
        return decimal(reader.u8At(kVersion) & 0x0F);
    case RF_FIRMWARE_VERSION:
        return decimal(reader.u16At(kRfFirmwareVersion));
    case RECEIVER_MAC: {
        uint8_t mac[6];
        reader.bytesAt(kMac, mac, sizeof mac);
        return macOut(mac);
    }
    default:
        return "";
    }
}

std::string decodeK40NStatusValue(int id, const uint8_t* packet)
{
    ByteReader reader(packet, kLength);
    for (const Field& field : kWordFields)
        if (field.id == id)
            return decimal(reader.u16At(field.offset));
    for (const Field& field : kByteFields)
        if (field.id == id)
            return decimal(reader.u8At(field.offset));
    for (const Field& field : kCounterFields)
        if (field.id == id)
            return decimal(counterAt(reader, field.offset));
    for (const Field& field : kAddressFields)
        if (field.id == id) {
            uint8_t address[4];
            reader.bytesAt(field.offset, address, sizeof address);
            return addressOut(address);
        }
    for (const BitField& field : kBitFields)
        if (field.id == id)
            return (reader.u8At(field.offset) & field.mask) ? "1" : "0";
    switch (id) {
    case DSP_VERSION:
    case DSP_REVISION:
        return decodeK40NIdentityValue(id, packet);
    case LBAND_FREQUENCY:
        // Whole MHz; the receiver reports 100 kHz units.
        return decimal(reader.u16At(kLbandFrequency) / 10);
    case VITERBI_RATE:
        return viterbiRateText(reader);
    case VBER:
        return errorRateText(reader);
    case CARRIER_TO_NOISE:
        return carrierToNoiseText(reader);
    case SIGNAL_STRENGTH_AS_PERCENTAGE:
        return signalPercentText(reader);
    case STATUS_TIMESTAMP:
        return timeStampText();
    default:
        return "";
    }
}
