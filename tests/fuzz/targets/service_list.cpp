// One reply of the video receivers' service list, as many bytes as came: the
// section and descriptor lengths inside are the broadcast's own.
#include "FuzzInput.h"
#include "receiver/standalone/ServiceListReply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the received length, so that reading past it is seen.
    const std::vector<uint8_t> reply(data, data + size);
    const ServiceListReply list = readServiceListReply(reply.data(), reply.size());
    size_t characters = 0;
    for (const ServiceListEntry& service : list.services)
        characters += service.text.size();
    // Two names of at most 127 characters and the fixed parts.
    if (!list.services.empty() && characters > list.services.size() * (2 * 127 + 8))
        __builtin_trap();
    return 0;
}
