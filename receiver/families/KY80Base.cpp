/*
 * Builds the K80 family's tuner write and hands status polling, reboot and network settings to
 * shared helpers. encodeTunerMessage reads the staged value (getValue with 1) of each tuner
 * parameter. It packs them into a zeroed 40-byte message, with the LNB byte and mode byte in the
 * codings the status decoder reads back at bytes 38 and 39, and seals it with the shared auth
 * context. commitTunerSettings runs that build inside commitGroup for the 17 ids of
 * TUNER_PARAMETERS.
 */
#include "receiver/families/KY80Base.h"

#include <cstring>

#include "receiver/ByteWriter.h"
#include "receiver/MessageAuth.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/families/DeviceOperations.h"
#include "receiver/families/GroupMessage.h"
#include "receiver/families/KY80StatusDecoder.h"

namespace {

const DeviceOperations::StatusReplyShape kStatusReply = {static_cast<int>(KY80Status::kLength),
                                                         static_cast<int>(KY80Status::kMac)};

constexpr int kTunerParameterCount = sizeof KY80Base::TUNER_PARAMETERS / sizeof KY80Base::TUNER_PARAMETERS[0];

// The gold code goes out in 18 bits, the width the status gives back from bytes 41 and 42; higher
// bits of a staged value are dropped.
constexpr uint32_t kGoldCodeBits = 0x3FFFF; // 18 bits

const ParameterValue& staged(Receiver& receiver, int id)
{
    return *receiver.getValue(id, 1);
}

// A 16-bit field the receiver reads as unsigned: the value rounded to a whole
// number first, then cut to 16 bits, so 45000 ksym/s stays 45000.
uint16_t unsignedField(const ParameterValue& value)
{
    return static_cast<uint16_t>(value.toLong());
}

// Search bits come from the signal type code, then bit 0 and bit 3 are added. Example: control 2
// with automatic symbol rate and ISI on gives 0x04 | 0x01 | 0x08 = 0x0D. An unknown control gives
// no search bits, which the status reads back as automatic.
uint8_t modeByte(Receiver& receiver)
{
    uint8_t mode = ky80SearchBits(staged(receiver, DVB_SIGNAL_TYPE_CONTROL).toShort());
    // A switch that is not 0 sets its bit and nothing else: a stray value
    // must not change the search type.
    if (staged(receiver, AUTO_SYMBOL_RATE).toShort() != 0)
        mode |= KY80Status::kAutoSymbolRateBit;
    if (staged(receiver, ISI_ENABLE).toBool())
        mode |= KY80Status::kIsiEnableBit;
    return mode;
}

} // namespace

const int KY80Base::TUNER_PARAMETERS[17] = {
    DVB_SIGNAL_TYPE_CONTROL,
    LBAND_FREQUENCY,
    SYMBOL_RATE,
    AUTO_SYMBOL_RATE,
    GOLD_CODE,
    ISI_ENABLE,
    INPUT_STREAM_IDENTIFIER,
    INPUT_STREAM_IDENTIFIER_MASK,
    TARGET_MODCOD,
    LNB_POWER,
    BAND,
    POLARITY,
    HI_VOLTAGE_SWITCH,
    LONG_LINE_COMPENSATION_SWITCH,
    POLARITY_SWITCHING_VOLTAGE,
    BAND_SWITCHING_TONE_FREQUENCY,
    LO_FREQUENCY,
};

KY80Base::KY80Base() = default;

KY80Base::KY80Base(const uint8_t*) {}

KY80Base::~KY80Base() = default;

bool KY80Base::reboot()
{
    return DeviceOperations::reboot(*this);
}

bool KY80Base::pollStatus(uint8_t* buffer, int timeoutMs)
{
    return DeviceOperations::pollStatus(*this, commandSocketAt(SOCKET_STATUS_REQUEST), buffer, timeoutMs,
                                        kStatusReply, deviceTypeCode());
}

std::string KY80Base::decodeIdentityValue(int id, const uint8_t* packet)
{
    return decodeKY80IdentityValue(id, packet);
}

std::string KY80Base::decodeParameter(int id, const uint8_t* packet, int)
{
    return decodeKY80StatusValue(id, packet);
}

bool KY80Base::commitNetworkSettings()
{
    return commitNetworkGroup();
}

void KY80Base::encodeTunerMessage(uint8_t* message)
{
    // The fields fill bytes 0-17. Zeroing first keeps the rest of the 40 bytes defined before
    // sealMessage adds the nonce and digest.
    std::memset(message, 0, TUNER_MESSAGE_LENGTH);
    ByteWriter writer(message, TUNER_MESSAGE_LENGTH);
    writer.putU16(unsignedField(staged(*this, SYMBOL_RATE))); // ksym/s
    // Whole MHz in 100 kHz units.
    writer.putU16(static_cast<uint16_t>(int64_t{staged(*this, LBAND_FREQUENCY).toLong()} * 10));
    writer.putU8(DeviceOperations::lnbControlBits(*this));
    writer.putU8(modeByte(*this));
    writer.putU16(unsignedField(staged(*this, LO_FREQUENCY)));
    writer.putU32(static_cast<uint32_t>(staged(*this, GOLD_CODE).toLong()) & kGoldCodeBits);
    writer.putU16(unsignedField(staged(*this, INPUT_STREAM_IDENTIFIER)));
    writer.putU16(unsignedField(staged(*this, INPUT_STREAM_IDENTIFIER_MASK)));
    writer.putU16(unsignedField(staged(*this, TARGET_MODCOD)));
    sealMessage(sharedAuthContext(), message, TUNER_MESSAGE_LENGTH);
}

bool KY80Base::commitTunerSettings()
{
    // The lambda builds a fresh message each time commitGroup calls it, so it reads the values
    // staged at that moment.
    return commitGroup(TUNER_PARAMETERS, kTunerParameterCount, [this] {
        uint8_t message[TUNER_MESSAGE_LENGTH];
        encodeTunerMessage(message);
        return sendCommand(DeviceOperations::TUNER_SOCKET, message, TUNER_MESSAGE_LENGTH);
    });
}
