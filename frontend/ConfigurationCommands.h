#pragma once

// Whole-configuration commands: the receiver's settings to and from a
// configuration file, and its status as an XML document. Each prints its own
// texts and answers 0 for success, -1 for failure.

// Writes the current settings and freshly read tables to `fileName` (null:
// none given).
int saveReceiverConfiguration(const char* fileName);

// Loads `fileName` (null: none given) and sends it, keeping the receiver's
// own address, netmask and gateway.
int loadReceiverConfiguration(const char* fileName);

// Prints the RECEIVER_STATUS document of the values as last decoded.
int showXmlStatus();
