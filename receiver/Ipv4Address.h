#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <string>

// IPv4 addresses as the operator and the receivers write them, apart from the
// socket calls so that a stand-in for the sockets can share them.

// Reads a dotted IPv4 address ("192.168.1.20"); false for anything else.
bool parseIPv4Address(const std::string& text, in_addr* address);

// The dotted text of an address.
std::string ipv4AddressText(const in_addr& address);

// A socket address for a dotted address and port; false when the text is no address.
bool makeSocketAddress(const std::string& address, uint16_t port, sockaddr_in* out);
