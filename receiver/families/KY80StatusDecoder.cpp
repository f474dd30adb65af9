#include "receiver/families/KY80StatusDecoder.h"

#include "receiver/ByteReader.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/TextUtil.h"
#include "receiver/families/GroupMessage.h"
#include "receiver/families/StatusFieldText.h"

namespace {

using namespace KY80Status;
using namespace StatusFieldText;

struct Field {
    int id;
    size_t offset;
};

// Plain unsigned 16-bit fields, written in decimal.
const Field kWordFields[] = {
    {UNICAST_STATUS_PORT, kUnicastStatusPort},
    {BROADCAST_STATUS_PORT, kBroadcastStatusPort},
    {LO_FREQUENCY, kLoFrequency},
    {SYMBOL_RATE, kSymbolRate},
    {TARGET_MODCOD, kTargetModcod},
    {LOCKED_SYMBOL_RATE, kLockedSymbolRate},
    {DVB_SIGNAL_TYPE, kSignalType},
    {ETHERNET_TRANSMIT, kEthernetTransmit},
    {ETHERNET_PACKET_DROPPED, kEthernetDropped},
    {ETHERNET_RECEIVE, kEthernetReceive},
    {ETHERNET_RECEIVE_ERROR, kEthernetReceiveError},
    {DVB_ACCEPTED, kDvbAccepted},
    {DATA_SYNC_LOSS, kDataSyncLoss},
    {UNCORRECTABLES, kUncorrectables},
    {DVB_CLEAR, kDvbClear},
    {DVB_SCRAMBLED, kDvbScrambled},
};

// 16-bit fields that only say whether they are zero.
const Field kFlagWords[] = {
    {SIGNAL_LOCK, kLock},
    {DATA_LOCK, kLock},
    {PILOT_SYMBOL_FLAG, kPilotSymbols},
    {FRAME_LENGTH, kFrameLength},
    {SPECTRAL_INVERSION_FLAG, kSpectralInversion},
};

// Single bytes, written in decimal.
const Field kByteFields[] = {
    {INPUT_STREAM_IDENTIFIER, kInputStreamId},
    {INPUT_STREAM_IDENTIFIER_MASK, kInputStreamIdMask},
    {CAM_STATUS, kCamStatus},
};

const Field kAddressFields[] = {
    {SUBNET_MASK, kSubnetMask},
    {DEFAULT_GATEWAY_IP, kDefaultGateway},
    {UNICAST_STATUS_IP, kUnicastStatusIp},
};

const Field kCounterFields[] = {
    {TOTAL_DVB_PACKETS_ACCEPTED, kTotalDvbAccepted},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, kTotalUncorrectableTs},
};

struct BitField {
    int id;
    size_t offset;
    uint8_t mask;
};

// The LNB control byte and the mode byte, in the codings of the tuner message.
const BitField kBitFields[] = {
    {LNB_POWER, kLnbControl, 0x01},
    {POLARITY, kLnbControl, 0x02},
    {BAND, kLnbControl, 0x04},
    {HI_VOLTAGE_SWITCH, kLnbControl, 0x08},
    {LONG_LINE_COMPENSATION_SWITCH, kLnbControl, 0x10},
    {POLARITY_SWITCHING_VOLTAGE, kLnbControl, 0x20},
    {BAND_SWITCHING_TONE_FREQUENCY, kLnbControl, 0x40},
    {AUTO_SYMBOL_RATE, kMode, kAutoSymbolRateBit},
    {ISI_ENABLE, kMode, kIsiEnableBit},
    {IGMP_ENABLE, kNetworkFlags, kIgmpBit},
};

struct SearchType {
    int control;
    uint8_t bits;
};
const SearchType kSearchTypes[] = {
    {0, 0x06}, // automatic
    {1, 0x02}, // DVB-S
    {2, 0x04}, // DVB-S2
};

// Neither search bit means the automatic search too.
int signalTypeControl(uint8_t mode)
{
    for (const SearchType& type : kSearchTypes)
        if (type.bits == (mode & kSearchBits))
            return type.control;
    return 0;
}

// The demodulator's rate codes to VITERBI_RATE; the codes without a rate
// (3, 5, above 6) are "Unknown".
int viterbiRate(uint16_t code)
{
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 4:
    case 6:
        return code + 1;
    default:
        return 0;
    }
}

int modcod(uint16_t code)
{
    return code <= 28 ? code : 0;
}

uint32_t goldCode(ByteReader& reader)
{
    return (uint32_t{reader.u8At(kGoldCodeHigh) & 0x03u} << 16) | reader.u16At(kGoldCodeLow);
}

bool isLocked(ByteReader& reader)
{
    return reader.u16At(kLock) != 0;
}

int signalLevel(ByteReader& reader)
{
    return static_cast<int16_t>(reader.u16At(kSignalLevel));
}

int frequencyOffsetKhz(ByteReader& reader)
{
    return static_cast<int16_t>(reader.u16At(kFrequencyOffset));
}

std::string errorRateText(ByteReader& reader)
{
    return errorRate(static_cast<int32_t>(reader.u32At(kErrorRate)) / 1000000.0);
}

template <typename Row, size_t N>
const Row* findRow(const Row (&rows)[N], int id)
{
    for (const Row& row : rows)
        if (row.id == id)
            return &row;
    return nullptr;
}

} // namespace

uint8_t ky80SearchBits(int control)
{
    for (const SearchType& type : kSearchTypes)
        if (type.control == control)
            return type.bits;
    return 0;
}

std::string decodeKY80IdentityValue(int id, const uint8_t* packet)
{
    static const IdentityLayout layout = {kLength,       kCamVersion, kCamRevision, kFpgaVersion,
                                          kFpgaRevision, kVersion,    kMac};
    return identityValue(id, packet, layout);
}

std::string decodeKY80StatusValue(int id, const uint8_t* packet)
{
    ByteReader reader(packet, kLength);
    if (const Field* field = findRow(kWordFields, id))
        return decimal(reader.u16At(field->offset));
    if (const Field* field = findRow(kFlagWords, id))
        return reader.u16At(field->offset) != 0 ? "1" : "0";
    if (const Field* field = findRow(kByteFields, id))
        return decimal(reader.u8At(field->offset));
    if (const Field* field = findRow(kAddressFields, id))
        return addressAt(reader, field->offset);
    if (const Field* field = findRow(kCounterFields, id))
        return counter(counterAt(reader, field->offset));
    if (const BitField* field = findRow(kBitFields, id))
        return bit(reader.u8At(field->offset), field->mask);

    switch (id) {
    case DSP_VERSION:
    case DSP_REVISION:
        return decodeKY80IdentityValue(id, packet);
    case STATUS_TIMESTAMP:
        return timeStampText();
    case LBAND_FREQUENCY:
        return decimal(reader.u16At(kLbandFrequency) / 10); // 100 kHz units to whole MHz
    case CARRIER_FREQUENCY:
        return carrierFrequency(reader.u16At(kLbandFrequency) / 10, frequencyOffsetKhz(reader));
    case FREQUENCY_OFFSET:
        return decimal(frequencyOffsetKhz(reader) * 1000LL); // Hz
    case DVB_SIGNAL_TYPE_CONTROL:
        return decimal(signalTypeControl(reader.u8At(kMode)));
    case GOLD_CODE:
        return decimal(goldCode(reader));
    case VITERBI_RATE:
        return decimal(viterbiRate(reader.u16At(kViterbiRate)));
    case MODCOD:
        return decimal(modcod(reader.u16At(kModcod)));
    case SIGNAL_STRENGTH_AS_DBM:
        return signalDbm(isLocked(reader), signalLevel(reader));
    case SIGNAL_STRENGTH_AS_PERCENTAGE:
        return signalPercent(isLocked(reader), signalLevel(reader));
    case LNB_FAULT:
        return bit(reader.u16At(kLnbFault), kLnbFaultBit);
    case CARRIER_TO_NOISE:
        return real(reader.u16At(kCarrierToNoise) / 10.0);
    case VBER:
    case PER:
        return errorRateText(reader);
    default:
        return "";
    }
}
