// The protocol-settings reader over any file QVTS_PROTOCOL_KEYS could name.
#include "FuzzInput.h"
#include "receiver/ProtocolSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFile file(data, size);
    std::string error;
    (void)loadProtocolSettingsFile(file.path(), &error);
    resetProtocolSettings();
    return 0;
}
