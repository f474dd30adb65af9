/*
 * Simulates the command messages that the receiver families share. Each handler locks the shared
 * SimState, drops a request of the wrong length or with a digest that fails under the receiver's
 * MAC and password, reads fields at fixed offsets, and stores them in the state as text. An
 * accepted request is answered by echoing it back. handleFamilyMessage routes by destination port:
 * network, the model's own tuner handler, and reboot are handled here, and any other port goes to
 * the table groups if it is listed. A rejected request yields an empty SimResponse.
 */
#include "sim/SimDeviceMessages.h"

#include <algorithm>
#include <cstring>

#include "receiver/ByteReader.h"
#include "receiver/MessageAuth.h"
#include "receiver/ProtocolSettings.h"
#include "receiver/ReceiverParameter.h"
#include "receiver/families/GroupMessage.h"

namespace SimDeviceMessages {

namespace {

// Indexes line up with VideoReceiverBase's sockets: 6517 sits at index 2 (SOCKET_NETWORK), 6531 at
// 4 (SOCKET_TUNER), 39321 at 14 (SOCKET_REBOOT) and 39315 at 16 (SOCKET_VIDEO_FORWARDING).
const uint16_t kCommandPorts[18] = {
    6482, 6488, 6517, 6519, 6531, 6532, 8197, 8208, 8209, 8226, 39316, 39317, 39318, 39319, 39321, 39314, 39315, 39065,
};

// The exact lengths isAuthentic demands; any other size is dropped before a digest is computed.
constexpr size_t kRebootLength = 26;
constexpr size_t kNetworkLength = 46;

// The network message: the receiver's own address at 0, then these.
struct NetworkAddress {
    int id;
    size_t offset;
};
// Three 4-byte addresses directly after the new address at 0, ending at 16 where the unicast port
// begins.
const NetworkAddress kNetworkAddresses[] = {
    {SUBNET_MASK, 4},
    {DEFAULT_GATEWAY_IP, 8},
    {UNICAST_STATUS_IP, 12},
};
constexpr size_t kNetworkUnicastPort = 16;
constexpr size_t kNetworkStatusPort = 18;
constexpr size_t kNetworkFlags = 20;
// Only this bit decides IGMP; flags 0x0005 store "1", flags 0x0002 store "0".
constexpr uint16_t kNetworkIgmpBit = 0x0004;

// The head of the tuner message.
constexpr size_t kTunerSymbolRate = 0; // u16, ksym/s
constexpr size_t kTunerLband = 2;      // u16, 100 kHz units
constexpr size_t kTunerLnbBits = 4;
constexpr size_t kTunerLo = 6;         // u16, MHz

// Text values in the same form the handlers write, so a status read before any message matches one
// read after.
const SimValue kStartingSettings[] = {
    {SUBNET_MASK, "255.0.0.0"},
    {DEFAULT_GATEWAY_IP, "127.0.0.1"},
    {UNICAST_STATUS_IP, "0.0.0.0"},
    {UNICAST_STATUS_PORT, "0"},
    {IGMP_ENABLE, "0"},
    {SYMBOL_RATE, "27500"},
    {LBAND_FREQUENCY, "1234"},
    {LO_FREQUENCY, "10750"},
    {LNB_POWER, "1"},
};

} // namespace

std::vector<uint16_t> commandPorts()
{
    // Returned as a copy so callers such as addPortsTo can append to it.
    return std::vector<uint16_t>(std::begin(kCommandPorts), std::end(kCommandPorts));
}

bool isAuthentic(const SimStateData& state, const uint8_t* data, size_t length)
{
    // The context is rebuilt on every call, so a password change in the state applies to the very
    // next request; only a result of 1 counts as verified.
    AuthContext context{};
    std::memcpy(context.mac, state.mac.data(), sizeof context.mac);
    setAuthPassword(&context, state.password.c_str());
    return verifyAuthDigest(&context, data, static_cast<int>(length)) == 1;
}

bool isAuthentic(const SimStateData& state, const SimRequest& request, size_t length)
{
    // The length is compared first, so the digest is only checked on requests of the expected
    // size.
    return request.length == length && isAuthentic(state, request.data, request.length);
}

SimResponse echo(const SimRequest& request)
{
    SimResponse response;
    // The whole request becomes a single reply.
    response.replies.emplace_back(request.data, request.data + request.length);
    return response;
}

SimResponse acknowledgeMove(const SimRequest& request, const SimStateData& state, const uint8_t* newAddress)
{
    SimResponse response = echo(request);
    // Only another loopback address is a place a stand-in can go.
    if (addressOut(newAddress) != state.address && newAddress[0] == 127)
        response.moveTo = addressOut(newAddress);
    return response;
}

SimResponse handleNetwork(const SimRequest& request, SimState& state)
{
    // The lock is held across the check and every write, so other handlers see either none or all
    // of the new network settings.
    SimState::Access data = state.lock();
    if (!isAuthentic(*data, request, kNetworkLength))
        return SimResponse();
    ByteReader in(request.data, request.length);
    uint8_t newAddress[4];
    // The new address is not stored in the values; it only reaches acknowledgeMove.
    in.bytesAt(0, newAddress, sizeof newAddress);
    for (const NetworkAddress& field : kNetworkAddresses) {
        uint8_t address[4];
        in.bytesAt(field.offset, address, sizeof address);
        data->values[field.id] = addressOut(address);
    }
    data->values[UNICAST_STATUS_PORT] = numberOut(in.u16At(kNetworkUnicastPort));
    // Unlike the unicast port, the status port is kept as a number outside the values map.
    data->statusPort = in.u16At(kNetworkStatusPort);
    data->values[IGMP_ENABLE] = (in.u16At(kNetworkFlags) & kNetworkIgmpBit) ? "1" : "0";
    return acknowledgeMove(request, *data, newAddress);
}

SimResponse handleReboot(const SimRequest& request, SimState& state)
{
    SimState::Access data = state.lock();
    if (!isAuthentic(*data, request, kRebootLength))
        return SimResponse();
    // Checked only after authentication; nothing in the state changes, and the echo is the whole
    // reboot.
    const uint8_t* guard = protocolSettings().rebootGuard;
    if (std::memcmp(request.data, guard, sizeof protocolSettings().rebootGuard) != 0)
        return SimResponse();
    return echo(request);
}

void storeStartingSettings(SimStateData& state)
{
    storeValues(state, kStartingSettings);
}

// Length and digest are not checked here; the request is taken as given.
void storeTunerSettings(SimStateData& state, const SimRequest& request, size_t lnbSwitches)
{
    ByteReader in(request.data, request.length);
    state.values[SYMBOL_RATE] = numberOut(in.u16At(kTunerSymbolRate));
    state.values[LBAND_FREQUENCY] = SimStatusFields::lbandText(in.u16At(kTunerLband));
    SimStatusFields::storeLnbBits(state, in.u8At(kTunerLnbBits), lnbSwitches);
    state.values[LO_FREQUENCY] = numberOut(in.u16At(kTunerLo));
}

SimResponse handleFamilyMessage(const SimRequest& request, SimState& state, TunerHandler tuner,
                                SimGroupProtocol& groups, const std::vector<uint16_t>& groupPorts)
{
    switch (request.port) {
    case NETWORK_PORT:
        return handleNetwork(request, state);
    case TUNER_PORT:
        return tuner(request, state);
    case REBOOT_PORT:
        return handleReboot(request, state);
    default:
        break;
    }
    SimResponse response;
    // A port that is neither a family port nor in groupPorts leaves the response without replies.
    if (std::find(groupPorts.begin(), groupPorts.end(), request.port) != groupPorts.end())
        groups.handle(request, state, &response);
    return response;
}

} // namespace SimDeviceMessages
