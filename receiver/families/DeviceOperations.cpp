/*
 * Builds, signs and sends the receiver commands shared by a family of models: reboot, network
 * settings, tuner settings and password change, plus the status poll, the status-packet check and
 * the login exchange. Each command is laid out with ByteWriter in a fixed-size buffer, sealed with
 * sealMessage using the caller's AuthContext or the shared one, and sent with
 * Receiver::sendCommand on its own socket. Settings are read from value slot 1 of the Receiver
 * through staged, while identity checks compare against slot 0. A network change ends by
 * confirming that the receiver still answers, reconnecting once if needed.
 */
#include "receiver/families/DeviceOperations.h"

#include <cstring>
#include <vector>

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/MessageAuth.h"
#include "receiver/ProtocolSettings.h"
#include "receiver/Receiver.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/UdpSocket.h"
#include "receiver/families/GroupMessage.h"

namespace DeviceOperations {

// The seven ids, in the order encodeNetworkMessage writes them.
const int NETWORK_PARAMETERS[7] = {
    RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP, UNICAST_STATUS_PORT, BROADCAST_STATUS_PORT,
    IGMP_ENABLE,
};

namespace {

const uint8_t kStatusRequest[6] = {'G', 'G', 'H', 'H', 'I', 'I'};
constexpr size_t kDeviceTypeCodeOffset = 32;
constexpr uint16_t kIgmpFlag = 0x0004; // bit 2 of the network flags word
constexpr int kLivenessTimeoutMs = 2000;
constexpr int kLoginAttempts = 4;
constexpr int kLoginWaitMs = 1000;

// Bit 6 down to bit 0 of the LNB control byte.
const int kLnbSwitches[] = {
    BAND_SWITCHING_TONE_FREQUENCY, POLARITY_SWITCHING_VOLTAGE, LONG_LINE_COMPENSATION_SWITCH, HI_VOLTAGE_SWITCH,
    BAND, POLARITY, LNB_POWER,
};
constexpr int kDvbS2 = 2; // DVB_SIGNAL_TYPE_CONTROL code

// A null context means the process-wide shared one, so every call made without a context signs
// with the same state, and changePassword alters that state.
AuthContext* signingContext(AuthContext* context)
{
    return context != nullptr ? context : sharedAuthContext();
}

// Reads slot 1 of getValue and dereferences it unchecked, so every id passed here must have a
// value in that slot.
const ParameterValue& staged(Receiver& receiver, int id)
{
    return *receiver.getValue(id, 1);
}

bool isSwitchedOn(Receiver& receiver, int id)
{
    return staged(receiver, id).toShort() != 0;
}

// When the text does not parse as an address, returns false and writes nothing.
bool putAddress(ByteWriter& writer, Receiver& receiver, int id)
{
    uint8_t bytes[4];
    if (!addressIn(staged(receiver, id).toString(), bytes))
        return false;
    writer.putBytes(bytes, sizeof bytes);
    return true;
}

// One attempt of the status poll: 0 accepted, else the failed step.
int pollOnce(Receiver& receiver, int socket, uint8_t* scratch, int timeoutMs, const StatusReplyShape& shape,
             int deviceTypeCode)
{
    // A reply that came after an earlier attempt gave up would pass for this
    // one's: a receiver that has moved or gone silent would still answer.
    UdpSocket::drain(socket);
    if (!UdpSocket::send(socket, kStatusRequest, sizeof kStatusRequest))
        return 1;
    switch (UdpSocket::waitReadable(socket, timeoutMs)) {
    case UdpSocket::Wait::Failed:
        return 2;
    case UdpSocket::Wait::TimedOut:
        return 3;
    case UdpSocket::Wait::Ready:
        break;
    }
    const int length = UdpSocket::receive(socket, scratch, STATUS_PACKET_SIZE);
    if (length < 0)
        return 4;
    // The length must match the model's reply exactly. receive reads at most STATUS_PACKET_SIZE
    // bytes, so a shape.length above that can never match.
    if (length != shape.length)
        return 5;
    uint8_t mac[6];
    ByteReader reader(scratch, static_cast<size_t>(length));
    reader.bytesAt(static_cast<size_t>(shape.macOffset), mac, sizeof mac);
    // The MAC at shape.macOffset must equal slot 0's RECEIVER_MAC and byte 32 must hold the
    // model's device type code; otherwise the reply belongs to another device.
    if (!receiver.valueEquals(RECEIVER_MAC, macOut(mac), 0))
        return 6;
    if (reader.u8At(kDeviceTypeCodeOffset) != deviceTypeCode)
        return 7;
    return 0;
}

} // namespace

// Makes up to four attempts, each waiting up to timeoutMs. buffer must hold STATUS_PACKET_SIZE
// bytes and is written only after an attempt succeeds, so a failed poll leaves it untouched. A
// negative socket fails without sending anything.
bool pollStatus(Receiver& receiver, int socket, uint8_t* buffer, int timeoutMs, const StatusReplyShape& shape,
                int deviceTypeCode)
{
    if (socket < 0)
        return false;
    uint8_t scratch[STATUS_PACKET_SIZE];
    for (int attempt = 0; attempt < 4; ++attempt) {
        if (pollOnce(receiver, socket, scratch, timeoutMs, shape, deviceTypeCode) == 0) {
            std::memcpy(buffer, scratch, sizeof scratch);
            return true;
        }
    }
    return false;
}

// The sender must be the IP in slot 0 or slot 1, byte 32 must hold the device type code, and the
// MAC the Receiver decodes from the packet must equal slot 0's. A null packet is rejected.
bool isOwnStatusPacket(Receiver& receiver, const std::string& fromIp, const uint8_t* packet, int deviceTypeCode)
{
    if (packet == nullptr)
        return false;
    if (fromIp != receiver.getValue(RECEIVER_IP, 0)->toString() && fromIp != receiver.getValue(RECEIVER_IP, 1)->toString())
        return false;
    if (packet[kDeviceTypeCodeOffset] != deviceTypeCode)
        return false;
    return receiver.decodeIdentityValue(RECEIVER_MAC, packet) == receiver.getValue(RECEIVER_MAC, 0)->toString();
}

bool reboot(Receiver& receiver, AuthContext* context)
{
    // Zero-initialised so that every byte after the guard is zero before sealing.
    uint8_t message[REBOOT_MESSAGE_LENGTH] = {};
    ByteWriter writer(message, sizeof message);
    writer.putBytes(protocolSettings().rebootGuard, sizeof protocolSettings().rebootGuard);
    sealMessage(signingContext(context), message, REBOOT_MESSAGE_LENGTH);
    return receiver.sendCommand(REBOOT_SOCKET, message, REBOOT_MESSAGE_LENGTH);
}

bool encodeNetworkMessage(Receiver& receiver, uint8_t* message, AuthContext* context)
{
    // Zeroed first so that the bytes after the 22 written ones are defined before sealing.
    std::memset(message, 0, NETWORK_MESSAGE_LENGTH);
    ByteWriter writer(message, NETWORK_MESSAGE_LENGTH);
    // An address that fails to parse returns false, leaving the message partly written and
    // unsealed, so it must not be sent.
    for (int id : {RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP})
        if (!putAddress(writer, receiver, id))
            return false;
    writer.putU16(numberIn(staged(receiver, UNICAST_STATUS_PORT)));
    writer.putU16(numberIn(staged(receiver, BROADCAST_STATUS_PORT)));
    writer.putU16(isSwitchedOn(receiver, IGMP_ENABLE) ? kIgmpFlag : 0);
    sealMessage(signingContext(context), message, NETWORK_MESSAGE_LENGTH);
    return true;
}

// Sends only if every address parses, and then also requires the receiver to answer on its old or
// new address.
bool sendNetworkSettings(Receiver& receiver, AuthContext* context)
{
    uint8_t message[NETWORK_MESSAGE_LENGTH];
    if (!encodeNetworkMessage(receiver, message, context))
        return false;
    if (!receiver.sendCommand(NETWORK_SOCKET, message, NETWORK_MESSAGE_LENGTH))
        return false;
    return confirmAfterNetworkChange(receiver);
}

bool confirmAfterNetworkChange(Receiver& receiver)
{
    // The echo comes from the old address; a receiver that moved answers
    // only on the new one.
    if (receiver.isResponding(kLivenessTimeoutMs))
        return true;
    // The error code from openConnection is not examined; any failure to reopen reports false.
    int error = 0;
    if (!receiver.openConnection(kLivenessTimeoutMs, &error, 1, false))
        return false;
    return receiver.isResponding(kLivenessTimeoutMs);
}

// Sends request to port at slot 0's RECEIVER_IP up to four times, waiting one second for each
// reply. A failed send or a wait that is not Ready just moves on to the next attempt, so a failure
// can take about four seconds. Success needs a receive that returns exactly replyLength bytes.
bool loginExchange(Receiver& receiver, uint16_t port, const uint8_t* request, int requestLength, int replyLength)
{
    UdpSocket socket;
    if (!socket.open() || !socket.connect(receiver.getValue(RECEIVER_IP, 0)->toString(), port))
        return false;
    // Any datagram that fills the read counts; a longer one is cut and counts too.
    std::vector<uint8_t> reply(static_cast<size_t>(replyLength));
    for (int attempt = 0; attempt < kLoginAttempts; ++attempt) {
        if (!socket.send(request, static_cast<size_t>(requestLength)))
            continue;
        if (socket.waitReadable(kLoginWaitMs) != UdpSocket::Wait::Ready)
            continue;
        if (socket.receive(reply.data(), reply.size()) == replyLength)
            return true;
    }
    return false;
}

// Shifts in the seven switches from first to last, so the first lands on bit 6 and LNB_POWER on
// bit 0. With only BAND and LNB_POWER on, bits is 0x05. Bit 7 stays clear for encodeTunerMessage.
uint8_t lnbControlBits(Receiver& receiver)
{
    uint8_t bits = 0;
    for (int id : kLnbSwitches)
        bits = static_cast<uint8_t>((bits << 1) | (isSwitchedOn(receiver, id) ? 1 : 0));
    return bits;
}

void encodeTunerMessage(Receiver& receiver, const TunerMessageShape& shape, uint8_t* message, AuthContext* context)
{
    std::memset(message, 0, TUNER_MESSAGE_LENGTH);
    ByteWriter writer(message, TUNER_MESSAGE_LENGTH);
    writer.putU16(unsignedNumberIn(staged(receiver, SYMBOL_RATE)));                               // ksym/s
    // The cast keeps the low 16 bits, e.g. 1550 becomes 15500.
    writer.putU16(static_cast<uint16_t>(unsignedNumberIn(staged(receiver, LBAND_FREQUENCY)) * 10)); // 100 kHz units
    uint8_t control = lnbControlBits(receiver);
    // Bit 7 marks DVB-S2 only for models whose shape sets signalTypeBit; the Auto and DVBS codes
    // leave it clear.
    if (shape.signalTypeBit && staged(receiver, DVB_SIGNAL_TYPE_CONTROL).toShort() == kDvbS2)
        control |= 0x80;
    writer.putU8(control);
    writer.putU8(shape.byte5);
    writer.putU16(unsignedNumberIn(staged(receiver, LO_FREQUENCY)));
    sealMessage(signingContext(context), message, TUNER_MESSAGE_LENGTH);
}

bool sendTunerSettings(Receiver& receiver, const TunerMessageShape& shape, AuthContext* context)
{
    uint8_t message[TUNER_MESSAGE_LENGTH];
    encodeTunerMessage(receiver, shape, message, context);
    return receiver.sendCommand(TUNER_SOCKET, message, TUNER_MESSAGE_LENGTH);
}

// A null password or key fails before the context is touched. Otherwise the signing context, the
// shared one when context is null, is given slot 0's MAC and the new password, and it keeps them
// after the call whether or not the send succeeds.
bool changePassword(Receiver& receiver, const char* newPassword, const uint8_t* key, AuthContext* context)
{
    if (newPassword == nullptr || key == nullptr)
        return false;
    AuthContext* signer = signingContext(context);
    macIn(receiver.getValue(RECEIVER_MAC, 0)->toString(), signer->mac);
    setAuthPassword(signer, newPassword);

    // Layout: six MAC bytes, two zero bytes, then the context's password field.
    uint8_t message[PASSWORD_CHANGE_LENGTH] = {};
    ByteWriter writer(message, sizeof message);
    writer.putBytes(signer->mac, sizeof signer->mac);
    writer.putZeros(2);
    writer.putBytes(signer->password, sizeof signer->password);
    sealMessage(signer, message, PASSWORD_CHANGE_LENGTH);
    // The digest stays in clear; only MAC and password travel enciphered.
    teaEncryptBlock(key, message);
    teaEncryptBlock(key, message + 8);
    return receiver.sendCommand(PASSWORD_SOCKET, message, PASSWORD_CHANGE_LENGTH);
}

} // namespace DeviceOperations
