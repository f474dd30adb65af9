#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class Receiver;
struct AuthContext;

// The device operations every group-protocol family performs the same way:
// the status poll, the reboot, the network settings and the 30-byte tuner
// message. The family bases call them with their own layout constants and do
// the write-back of the group values themselves. Every signed message is
// signed with `context`, the model's credentials; null means the context the
// families share.
namespace DeviceOperations {

// The receivers' command sockets, by index into the 18-port table.
constexpr int NETWORK_SOCKET = 2;
constexpr int TUNER_SOCKET = 4;
constexpr int PASSWORD_SOCKET = 7;
constexpr int STATUS_REQUEST_SOCKET = 8;
constexpr int REBOOT_SOCKET = 14;

constexpr int REBOOT_MESSAGE_LENGTH = 26;
constexpr int NETWORK_MESSAGE_LENGTH = 46;
constexpr int TUNER_MESSAGE_LENGTH = 30;
constexpr int PASSWORD_CHANGE_LENGTH = 38;

// The network group, in the order of the message and of the write-back.
extern const int NETWORK_PARAMETERS[7];
constexpr int NETWORK_PARAMETER_COUNT = 7;

// Where a family's status reply keeps what the poll checks.
struct StatusReplyShape {
    int length;     // the only reply length accepted
    int macOffset;  // six bytes
};

// Sends "GGHHII" on the status-request socket `socket` (-1: none) up to four
// times and waits `timeoutMs` each time for a reply of the shape's length
// whose MAC is the receiver's current RECEIVER_MAC and whose byte 32 is
// `deviceTypeCode`. Only an accepted reply is copied into `buffer` (1500
// bytes); a rejected datagram leaves it as it was.
bool pollStatus(Receiver& receiver, int socket, uint8_t* buffer, int timeoutMs, const StatusReplyShape& shape,
                int deviceTypeCode);

// Whether a status datagram from `fromIp` is this receiver's: sent from its
// current or staged address, with the model byte `deviceTypeCode` and the
// receiver's MAC (as the model's decodeIdentityValue reads it).
bool isOwnStatusPacket(Receiver& receiver, const std::string& fromIp, const uint8_t* packet, int deviceTypeCode);

// The 26-byte reboot message with the configured reboot guard; true when the
// receiver echoed it.
bool reboot(Receiver& receiver, AuthContext* context = nullptr);

// Fills the 46-byte network message from getValue(id, 1) of the network
// group, nonce and digest included. False, with nothing usable in `message`,
// when an address text is not four numbers 0-255: a receiver told to take
// 0.0.0.0 could no longer be reached.
bool encodeNetworkMessage(Receiver& receiver, uint8_t* message, AuthContext* context = nullptr);

// After a network message went out: checks that the receiver still
// answers; if not, reopens every socket on the staged address and status
// port and asks again. True when the receiver answers afterwards.
bool confirmAfterNetworkChange(Receiver& receiver);

// The login exchange: `request` goes to the receiver's current address and
// `port` from a socket of its own (the command sockets stay untouched), up
// to four times with a second's wait each; true when a datagram of
// `replyLength` bytes came back. The receivers answer only a request whose
// digest proves the password.
bool loginExchange(Receiver& receiver, uint16_t port, const uint8_t* request, int requestLength, int replyLength);

// Sends the network message, then checks that the receiver still answers; if
// not, reopens every socket on the staged address and status port and asks
// again. True when the receiver answers afterwards. The caller has checked
// that something was changed and writes the group back on success.
bool sendNetworkSettings(Receiver& receiver, AuthContext* context = nullptr);

// What tells the families' 30-byte tuner messages apart.
struct TunerMessageShape {
    bool signalTypeBit; // bit 7 of byte 4 set for DVB_SIGNAL_TYPE_CONTROL 2 (DVB-S2)
    uint8_t byte5;
};

// A family's tuner group: the parameters its tuner message carries, in the
// order of the write-back, and the shape of the message.
struct TunerGroup {
    const int* parameters;
    int count;
    TunerMessageShape message;
};

// The seven LNB switches as bits 0-6 (LNB_POWER bit 0 ... tone bit 6); every
// switch that is not 0 sets its bit, so a value other than 0 or 1 never
// spills into a neighbour.
uint8_t lnbControlBits(Receiver& receiver);

// Fills the 30-byte tuner message from getValue(id, 1), nonce and digest included.
void encodeTunerMessage(Receiver& receiver, const TunerMessageShape& shape, uint8_t* message,
                        AuthContext* context = nullptr);

// Sends the tuner message; true when the receiver echoed it.
bool sendTunerSettings(Receiver& receiver, const TunerMessageShape& shape, AuthContext* context = nullptr);

// The 38-byte password change: the receiver's MAC and the new password (its
// first 8 characters) enciphered with `key` (16 bytes), signed under the new
// password, which `context` keeps from then on, acknowledged or not. True when
// the receiver echoed it.
bool changePassword(Receiver& receiver, const char* newPassword, const uint8_t* key,
                    AuthContext* context = nullptr);

} // namespace DeviceOperations
