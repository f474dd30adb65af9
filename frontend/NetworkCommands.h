#pragma once

// The receiver's LAN interface and the destinations of its status packets.
// Each prints its own texts and answers 0 for success, -1 for failure
// (exceptions noted).

// Moves the receiver to a new address and mask. An accepted change ends the
// login, since the receiver then answers only at its new address. Answers 0
// once the change was sent, whether the receiver took it or not.
int setReceiverIpAddress(const char* address, const char* mask);
int setDefaultGateway(const char* address);
// "on" or "off" by the keyword rule.
int setIgmp(const char* word);
// Address, mask, gateway, status destinations, IGMP and packets sent.
int showLanSettings();
// The ports must be among the status ports the receivers accept.
int setBroadcastStatusPort(int port);
int setUnicastStatusPort(int port);
int setUnicastStatusAddress(const char* address);
