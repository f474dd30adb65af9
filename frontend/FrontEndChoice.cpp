#include "frontend/FrontEndChoice.h"

#include <cstdint>
#include <cstring>
#include <strings.h>

#include "frontend/CommandSupport.h"

namespace {

// Each of these counts as a switch with one value: any text may follow the
// prefix, so "-ipaddress" and "-IP" count too.
const char* const shellSwitchPrefixes[] = {"-ip", "-pw", "-timeout"};

bool beginsWithShellSwitch(const char* argument)
{
    for (const char* prefix : shellSwitchPrefixes) {
        if (strncasecmp(argument, prefix, strlen(prefix)) == 0) {
            return true;
        }
    }
    return false;
}

} // namespace

bool wantsInteractiveShell(int argc, char** argv)
{
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr && beginsWithShellSwitch(argv[i])) {
            count += 2;
        }
    }
    int32_t fields[4];
    // Only whether all four fields read counts here, not their values.
    if (count == 0 && argc == 2 && scanDottedQuad(argv[1], fields) == 4) {
        count = 1;
    }
    return count + 1 == argc;
}
