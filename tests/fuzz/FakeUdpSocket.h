#pragma once

// The network of the transport target: instead of the wire, UdpSocket takes
// its datagrams from a script, in order, whatever socket asks. Sends go
// nowhere. A wait with datagrams left is ready at once; with none left a
// single wait fails (the script is over, nothing will come) and a wait on
// several times out, so no wait ever sleeps.

#include <netinet/in.h>

#include <cstdint>
#include <vector>

#include "FuzzInput.h"

// The receiver the script speaks for, and an address nobody asked.
constexpr char SCRIPTED_RECEIVER_ADDRESS[] = "127.0.0.2";
constexpr char SCRIPTED_STRANGER_ADDRESS[] = "127.0.0.3";

struct ScriptedDatagram {
    in_addr from;
    uint16_t fromPort;
    std::vector<uint8_t> bytes;
};

void setNetworkScript(std::vector<ScriptedDatagram> script);
// Datagrams sent since the script was set.
int sentDatagramCount();

// Reads datagrams off the rest of the input: each a sender byte (bit 0: the
// stranger's address; the rest picks the sending port among the status
// request port, the firmware download's four, a status port and one nobody
// uses), a u16 length and the bytes.
std::vector<ScriptedDatagram> readNetworkScript(FuzzInput& input);
