/*
 * Converts between dotted IPv4 text and in_addr through inet_pton and inet_ntop, and builds a
 * zeroed sockaddr_in from text and a host-order port.
 */
#include "receiver/Ipv4Address.h"

#include <arpa/inet.h>

#include <cstring>

bool parseIPv4Address(const std::string& text, in_addr* address)
{
    return ::inet_pton(AF_INET, text.c_str(), address) == 1;
}

std::string ipv4AddressText(const in_addr& address)
{
    char text[INET_ADDRSTRLEN] = {};
    // When inet_ntop fails the empty string is returned, not whatever the buffer holds.
    if (::inet_ntop(AF_INET, &address, text, sizeof text) == nullptr)
        return std::string();
    return text;
}

bool makeSocketAddress(const std::string& address, uint16_t port, sockaddr_in* out)
{
    in_addr parsed;
    if (!parseIPv4Address(address, &parsed))
        return false;
    std::memset(out, 0, sizeof *out);
    out->sin_family = AF_INET;
    out->sin_addr = parsed;
    out->sin_port = htons(port);
    return true;
}
