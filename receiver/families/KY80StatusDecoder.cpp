/*
 * Turns a K80 status datagram into parameter text. decodeKY80StatusValue first looks the id up in
 * kFields, whose rows name a fixed offset and a form that fieldText reads. Only when that gives
 * nothing does it fall to a switch for the fields that need scaling, a sign or bit handling. The
 * search-type table serves both directions: ky80SearchBits for the tuner message and
 * signalTypeControl for the status, so a written control reads back the same.
 */
#include "receiver/families/KY80StatusDecoder.h"

#include "receiver/ByteReader.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/TextUtil.h"
#include "receiver/families/GroupMessage.h"
#include "receiver/families/StatusFieldText.h"

namespace {

using namespace KY80Status;
using namespace StatusFieldText;

// Every field read as it stands.
const StatusField kFields[] = {
    {UNICAST_STATUS_PORT, FieldForm::kWord, kUnicastStatusPort},
    {BROADCAST_STATUS_PORT, FieldForm::kWord, kBroadcastStatusPort},
    {LO_FREQUENCY, FieldForm::kWord, kLoFrequency},
    {SYMBOL_RATE, FieldForm::kWord, kSymbolRate},
    {TARGET_MODCOD, FieldForm::kWord, kTargetModcod},
    {LOCKED_SYMBOL_RATE, FieldForm::kWord, kLockedSymbolRate},
    {DVB_SIGNAL_TYPE, FieldForm::kWord, kSignalType},
    {ETHERNET_TRANSMIT, FieldForm::kWord, kEthernetTransmit},
    {ETHERNET_PACKET_DROPPED, FieldForm::kWord, kEthernetDropped},
    {ETHERNET_RECEIVE, FieldForm::kWord, kEthernetReceive},
    {ETHERNET_RECEIVE_ERROR, FieldForm::kWord, kEthernetReceiveError},
    {DVB_ACCEPTED, FieldForm::kWord, kDvbAccepted},
    {DATA_SYNC_LOSS, FieldForm::kWord, kDataSyncLoss},
    {UNCORRECTABLES, FieldForm::kWord, kUncorrectables},
    {DVB_CLEAR, FieldForm::kWord, kDvbClear},
    {DVB_SCRAMBLED, FieldForm::kWord, kDvbScrambled},
    {LBAND_FREQUENCY, FieldForm::kWholeMegahertz, kLbandFrequency},
    {SIGNAL_LOCK, FieldForm::kWordFlag, kLock},
    {DATA_LOCK, FieldForm::kWordFlag, kLock},
    {PILOT_SYMBOL_FLAG, FieldForm::kWordFlag, kPilotSymbols},
    {FRAME_LENGTH, FieldForm::kWordFlag, kFrameLength},
    {SPECTRAL_INVERSION_FLAG, FieldForm::kWordFlag, kSpectralInversion},
    {INPUT_STREAM_IDENTIFIER, FieldForm::kByte, kInputStreamId},
    {INPUT_STREAM_IDENTIFIER_MASK, FieldForm::kByte, kInputStreamIdMask},
    {CAM_STATUS, FieldForm::kByte, kCamStatus},
    {SUBNET_MASK, FieldForm::kAddress, kSubnetMask},
    {DEFAULT_GATEWAY_IP, FieldForm::kAddress, kDefaultGateway},
    {UNICAST_STATUS_IP, FieldForm::kAddress, kUnicastStatusIp},
    {TOTAL_DVB_PACKETS_ACCEPTED, FieldForm::kCounter, kTotalDvbAccepted},
    {TOTAL_UNCORRECTABLE_TS_PACKETS, FieldForm::kCounter, kTotalUncorrectableTs},
    // The LNB control byte and the mode byte, in the codings of the tuner message.
    {LNB_POWER, FieldForm::kBit, kLnbControl, 0x01},
    {POLARITY, FieldForm::kBit, kLnbControl, 0x02},
    {BAND, FieldForm::kBit, kLnbControl, 0x04},
    {HI_VOLTAGE_SWITCH, FieldForm::kBit, kLnbControl, 0x08},
    {LONG_LINE_COMPENSATION_SWITCH, FieldForm::kBit, kLnbControl, 0x10},
    {POLARITY_SWITCHING_VOLTAGE, FieldForm::kBit, kLnbControl, 0x20},
    {BAND_SWITCHING_TONE_FREQUENCY, FieldForm::kBit, kLnbControl, 0x40},
    {AUTO_SYMBOL_RATE, FieldForm::kBit, kMode, kAutoSymbolRateBit},
    {ISI_ENABLE, FieldForm::kBit, kMode, kIsiEnableBit},
    {IGMP_ENABLE, FieldForm::kBit, kNetworkFlags, kIgmpBit},
};

// One row pairs a DVB_SIGNAL_TYPE_CONTROL code with its bits in the mode byte's search field, mask
// 0x06.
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
    // Only bits 1-2 are compared. Example: mode 0x0D masks to 0x04, which gives 2 (DVB-S2), while
    // mode 0x00 matches no row and falls to 0.
    for (const SearchType& type : kSearchTypes)
        if (type.bits == (mode & kSearchBits))
            return type.control;
    return 0;
}

int modcod(uint16_t code)
{
    // Codes above 28 are reported as 0.
    return code <= 28 ? code : 0;
}

uint32_t goldCode(ByteReader& reader)
{
    // Bits 0-1 of byte 41 become bits 16-17. Example: byte 41 = 0x01 and word = 0x2345 give
    // 0x12345 = 74565.
    return (uint32_t{reader.u8At(kGoldCodeHigh) & 0x03u} << 16) | reader.u16At(kGoldCodeLow);
}

bool isLocked(ByteReader& reader)
{
    // Any non-zero word at byte 54 counts as locked; both signal strength texts take this together
    // with the level.
    return reader.u16At(kLock) != 0;
}

int signalLevel(ByteReader& reader)
{
    // The level is read as signed, so 0xFFB5 gives -75 dBm.
    return static_cast<int16_t>(reader.u16At(kSignalLevel));
}

int frequencyOffsetKhz(ByteReader& reader)
{
    return static_cast<int16_t>(reader.u16At(kFrequencyOffset));
}

std::string errorRateText(ByteReader& reader)
{
    // The word is signed millionths: 2500 gives 0.0025.
    return errorRate(static_cast<int32_t>(reader.u32At(kErrorRate)) / 1000000.0);
}

} // namespace

uint8_t ky80SearchBits(int control)
{
    // This is the reverse of signalTypeControl; a control code in no row gives 0, so no search bit
    // is set.
    for (const SearchType& type : kSearchTypes)
        if (type.control == control)
            return type.bits;
    return 0;
}

std::string decodeKY80IdentityValue(int id, const uint8_t* packet)
{
    // Built once, this names where each identity field sits in this datagram for the shared
    // identityValue.
    static const IdentityLayout layout = {kLength,       kCamVersion, kCamRevision, kFpgaVersion,
                                          kFpgaRevision, kVersion,    kMac};
    return identityValue(id, packet, layout);
}

std::string decodeKY80StatusValue(int id, const uint8_t* packet)
{
    // The reader is bounded to 130 bytes, the length the caller must supply.
    ByteReader reader(packet, kLength);
    if (std::optional<std::string> text = fieldText(reader, kFields, id))
        return *text;

    switch (id) {
    case DSP_VERSION:
    case DSP_REVISION:
        // Both come from byte 33 through the identity decoder: the DSP version in the high nibble,
        // the revision in the low nibble.
        return decodeKY80IdentityValue(id, packet);
    case STATUS_TIMESTAMP:
        return timeStampText();
    case CARRIER_FREQUENCY:
        // The L-band word is in 100 kHz units; dividing by 10 keeps whole MHz, so 12505 gives
        // 1250, which is passed with the signed kHz offset.
        return carrierFrequency(reader.u16At(kLbandFrequency) / 10, frequencyOffsetKhz(reader));
    case FREQUENCY_OFFSET:
        // Example: an offset word of 0xFF83 (-125 kHz) gives -125000.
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
        // The value is in tenths of a dB: 87 gives 8.7.
        return real(reader.u16At(kCarrierToNoise) / 10.0);
    case VBER:
    // VBER and PER read the same error-rate field.
    case PER:
        return errorRateText(reader);
    default:
        return "";
    }
}
