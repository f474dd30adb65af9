#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/SimGroupProtocol.h"
#include "sim/SimModel.h"
#include "sim/SimState.h"
#include "sim/SimStatusFields.h"

// What the family receivers (K60, K40Z, K80) do alike: their 18 command
// ports, the reboot and the network message, the head of the tuner message
// and the routing of their messages by port; the K40N shares some of it.
// Each message must have its length and the digest of its bytes under the
// receiver's MAC and password, or it gets no answer.
namespace SimDeviceMessages {

constexpr uint16_t NETWORK_PORT = 6517;
constexpr uint16_t TUNER_PORT = 6531;
constexpr uint16_t STREAM_TABLE_PORT = 6519;
constexpr uint16_t IP_REMAP_PORT = 39316;
constexpr uint16_t REBOOT_PORT = 39321;

// The 18 command ports, in the order of the receivers' port table.
std::vector<uint16_t> commandPorts();

// The digest under the receiver's own MAC and password, as a logged-in
// client computes it.
bool isAuthentic(const SimStateData& state, const uint8_t* data, size_t length);
// The request has exactly `length` bytes and the digest holds.
bool isAuthentic(const SimStateData& state, const SimRequest& request, size_t length);
// The request sent back as its acknowledgement.
SimResponse echo(const SimRequest& request);
// The acknowledgement of a network message that gave the receiver
// `newAddress` (4 bytes): sent from the old address, then every port moves.
SimResponse acknowledgeMove(const SimRequest& request, const SimStateData& state, const uint8_t* newAddress);

// The 46-byte network message: addresses, status ports and IGMP taken over;
// acknowledged from the old address, then every port moves to a new
// loopback address.
SimResponse handleNetwork(const SimRequest& request, SimState& state);
// The 26-byte reboot message: acknowledged when it starts with the reboot guard.
SimResponse handleReboot(const SimRequest& request, SimState& state);

// What the network and tuner messages set, as every family stand-in starts:
// on loopback (mask 255.0.0.0, gateway 127.0.0.1), no unicast status, IGMP
// off; 27500 ksym/s at 1234 MHz, LO 10750 MHz, the LNB powered.
void storeStartingSettings(SimStateData& state);

// The settings every tuner message starts with, taken over: the symbol rate
// at 0, the L-band frequency at 2 (100 kHz units), the LNB byte at 4 (its
// first `lnbSwitches` bits) and the LO frequency at 6.
void storeTunerSettings(SimStateData& state, const SimRequest& request,
                        size_t lnbSwitches = SimStatusFields::LNB_SWITCH_COUNT);

// The network and reboot messages, the model's own tuner message, and a
// table group the model has (one of `groupPorts`); a datagram on any other
// port goes unanswered, as on the receivers.
using TunerHandler = SimResponse (*)(const SimRequest& request, SimState& state);
SimResponse handleFamilyMessage(const SimRequest& request, SimState& state, TunerHandler tuner,
                                SimGroupProtocol& groups, const std::vector<uint16_t>& groupPorts);

} // namespace SimDeviceMessages
