#pragma once

// The network of the transport target: instead of the wire, UdpSocket takes
// its datagrams from a script, in order, whatever socket asks. Sends go
// nowhere. A wait with datagrams left is ready at once; with none left a
// single wait fails (the script is over, nothing will come) and a wait on
// several times out, so no wait ever sleeps.

#include <netinet/in.h>

#include <cstdint>
#include <vector>

struct ScriptedDatagram {
    in_addr from;
    uint16_t fromPort;
    std::vector<uint8_t> bytes;
};

void setNetworkScript(std::vector<ScriptedDatagram> script);
// Datagrams sent since the script was set.
int sentDatagramCount();
