// The Cipher Saber key-file check over any file an operator could name.
#include "FuzzInput.h"
#include "support/KZTestReceiver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MemoryFile file(data, size);
    uint8_t key[64];
    (void)KZTestReceiver::loadCipherSaberKey(file.path(), key);
    return 0;
}
