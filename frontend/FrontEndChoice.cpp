#include "frontend/FrontEndChoice.h"

#include <cctype>
#include <cstring>
#include <strings.h>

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

// Skips what a "%d" conversion would read (blanks, a sign, digits); false
// when it would read no digit.
bool skipDecimalField(const char*& text)
{
    while (isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    if (*text == '+' || *text == '-') {
        ++text;
    }
    const char* digits = text;
    while (isdigit(static_cast<unsigned char>(*text))) {
        ++text;
    }
    return text != digits;
}

// Four decimal fields separated by dots, as the scan pattern "%d.%d.%d.%d"
// reads them (without its overflow on long digit strings); what follows the
// fourth field is not looked at.
bool isDottedAddress(const char* argument)
{
    const char* text = argument;
    for (int field = 0; field < 4; ++field) {
        if (field > 0) {
            if (*text != '.') {
                return false;
            }
            ++text;
        }
        if (!skipDecimalField(text)) {
            return false;
        }
    }
    return true;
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
    if (count == 0 && argc == 2 && argv[1] != nullptr && isDottedAddress(argv[1])) {
        count = 1;
    }
    return count + 1 == argc;
}
