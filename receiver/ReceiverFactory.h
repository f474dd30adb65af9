#pragma once

#include <cstdint>
#include <string>

class Receiver;

// Makes the receiver object of the model a status packet names.
class ReceiverFactory {
public:
    // `packet` has at least 1500 readable bytes. Null for an unknown model.
    // statusPort 0 means the receiver was asked directly: it is polled.
    Receiver* createReceiver(const uint8_t* packet, const std::string& ip, int statusPort);

    // The maker's MAC address in the packet as "02-14-37-xx-xx-xx", else "".
    std::string macAddressFromReply(const uint8_t* packet);

    // The six bytes at `offset` as "xx-xx-xx-xx-xx-xx" (lower-case hex),
    // whoever made them. `packet` has at least 1500 readable bytes.
    static std::string macAddressText(const uint8_t* packet, int offset);

    static const uint16_t allowedStatusPorts[10];
};
