#pragma once

#include <cstdint>
#include <string>

// Values of the receivers' protocol that are not part of any message layout
// but must match what the receivers expect. Compiled-in defaults; an operator
// whose receivers use other values names a file in QVTS_PROTOCOL_KEYS.
struct ProtocolSettings {
    uint8_t passwordChangeKey[16];
    uint8_t fixedKeyStart[16];
    uint32_t fixedKeyStep;
    uint8_t rebootGuard[4];
    uint8_t factoryResetGuard[4];
    char downloadTag[10]; // 9 ASCII characters and a terminator
};

// The values in force (defaults until loadProtocolSettings changes them).
const ProtocolSettings& protocolSettings();

// Reads the file named by QVTS_PROTOCOL_KEYS, if set. On an error answers
// false with a message naming the file and line in `error`; nothing changes.
bool loadProtocolSettings(std::string* error);

// Reads one settings file over the defaults. Same failure rules.
bool loadProtocolSettingsFile(const std::string& path, std::string* error);

// Back to the compiled-in defaults (for tests).
void resetProtocolSettings();
