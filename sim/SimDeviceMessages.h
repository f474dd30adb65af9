#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/SimModel.h"
#include "sim/SimState.h"

// What the family receivers (K60, K80) do alike: their 18 command ports, the
// reboot and the network message. Each message must have its length and the
// digest of its bytes under the receiver's MAC and password, or it gets no
// answer.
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
// The request sent back as its acknowledgement.
SimResponse echo(const SimRequest& request);

// The 46-byte network message: addresses, status ports and IGMP taken over;
// acknowledged from the old address, then every port moves to a new
// loopback address.
SimResponse handleNetwork(const SimRequest& request, SimState& state);
// The 26-byte reboot message: acknowledged when it starts with the reboot guard.
SimResponse handleReboot(const SimRequest& request, SimState& state);

} // namespace SimDeviceMessages
