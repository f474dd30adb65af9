#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimState.h"

class SimFirmwareDownload;

// Every receiver takes the status request "GGHHII" on this port; for the
// families it is also a command port.
constexpr uint16_t SIM_STATUS_REQUEST_PORT = 8209;

// One datagram that reached a simulated receiver.
struct SimRequest {
    uint16_t port;          // the receiver's port it arrived on
    const uint8_t* data;
    size_t length;
    sockaddr_in from;       // the sender; replies go back here
};

// What the receiver does about it.
struct SimResponse {
    // Datagrams sent back to the sender, in order, from the socket the
    // request arrived on. None: the receiver stays silent.
    std::vector<std::vector<uint8_t>> replies;
    // Not empty: after the replies the receiver moves every port to this
    // address (a network write that changed the receiver's address).
    std::string moveTo;
};

// The behaviour of one receiver model: which ports it serves, what its status
// packet looks like and how it answers its messages. A family implements it;
// SimReceiver does the sockets, the status request and the fault knobs.
class SimModel {
public:
    virtual ~SimModel() = default;

    virtual const char* name() const = 0;
    // The command ports the model takes datagrams on, besides the status
    // request port (listing that one too is harmless).
    virtual std::vector<uint16_t> commandPorts() const = 0;
    // Sets up a new receiver's identity and defaults (model byte, version, values).
    virtual void initState(SimStateData& state) const = 0;
    // The status packet as the receiver would send it now. Called on the
    // serving thread with a copy of the state.
    virtual std::vector<uint8_t> statusPacket(const SimStateData& state) = 0;
    // Any datagram other than the status request. Runs on the serving thread;
    // lock `state` to read or change it.
    virtual SimResponse handleDatagram(const SimRequest& request, SimState& state) = 0;
    // The firmware download of a model that takes one, else null.
    virtual SimFirmwareDownload* firmwareDownload() { return nullptr; }
};
