#include "frontend/SwitchDriver.h"

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "frontend/FirmwareUpdateCommand.h"
#include "frontend/LoginCommands.h"
#include "frontend/LoginState.h"
#include "frontend/ShowCommands.h"
#include "frontend/UsageText.h"

namespace {

void printUsageOnStandardError()
{
    printUsage();
}

const SwitchCommands programCommands = {
    printUsageOnStandardError,
    listLocalReceivers,
    loginToReceiver,
    showSatelliteSettings,
    showLnbSettings,
    showDeviceInfo,
    showTraffic,
    changePassword,
    rebootReceiver,
    updateFirmwareFromFile,
};

// One action of switch mode. Rows run top to bottom; the order is part of
// the command line's contract, whatever order the switches were typed in.
struct SwitchRow {
    const char* switchName;
    bool (*given)(const CommandLineOptions& options);
    void (*run)(const CommandLineOptions& options, const SwitchCommands& commands);
    // Printed after the row whether its switch was given or not (null: none).
    const char* trailer;
};

const SwitchRow switchRows[] = {
    {"-shsat", [](const CommandLineOptions& o) { return o.shsat.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showSatelliteSettings(); }, nullptr},
    {"-shtun", [](const CommandLineOptions& o) { return o.shtun.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showSatelliteSettings(); }, nullptr},
    {"-shlnb", [](const CommandLineOptions& o) { return o.shlnb.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showLnbSettings(); }, nullptr},
    {"-shdev", [](const CommandLineOptions& o) { return o.shdev.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showDeviceInfo(); }, nullptr},
    {"-shtraf", [](const CommandLineOptions& o) { return o.shtraf.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showTraffic(); }, nullptr},
    {"-setpassword", [](const CommandLineOptions& o) { return o.setpassword.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.changePassword(o.setpassword.value.c_str()); },
     nullptr},
    // The reboot goes out before the actions below it; the line break
    // separates their output from what came before, reboot or not.
    {"-reboot", [](const CommandLineOptions& o) { return o.reboot.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.rebootReceiver(); }, "\n"},
    {"-updatefirmware", [](const CommandLineOptions& o) { return o.updatefirmware.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) {
         c.updateFirmwareFromFile(o.updatefirmware.value.c_str());
     },
     nullptr},
};

bool loginWithSwitches(const CommandLineOptions& options, const SwitchCommands& commands)
{
    if (options.ip.found && options.ip.count > 0 && options.pw.found && options.pw.count > 0) {
        commands.loginToReceiver(options.ip.value.c_str(), options.timeout.value, false, options.pw.value.c_str());
    } else {
        commandPrintf("\nMissing IP address or password for connection to Dunmox receiver.\n");
    }
    if (!loggedIn) {
        commandPrintf("\nLogin unsuccessful.\n\n");
        return false;
    }
    return true;
}

} // namespace

const SwitchCommands& programSwitchCommands()
{
    return programCommands;
}

void runSwitchCommands(const CommandLineOptions& options)
{
    runSwitchCommands(options, programCommands);
}

void runSwitchCommands(const CommandLineOptions& options, const SwitchCommands& commands)
{
    if (options.help.found) {
        commands.printUsage();
        return;
    }
    if (options.list.found) {
        commands.listLocalReceivers();
        return;
    }
    if (!loginWithSwitches(options, commands)) {
        return;
    }
    for (const SwitchRow& row : switchRows) {
        if (row.given(options)) {
            row.run(options, commands);
        }
        if (row.trailer != nullptr) {
            commandPrintf("%s", row.trailer);
        }
    }
}

std::string unavailableSwitch(const CommandLineOptions& options)
{
    // Handled before the rows: the login and the two stand-alone actions.
    static const char* const handledFirst[] = {"-ip", "-pw", "-timeout", "-help", "-list"};
    for (const std::string& name : givenSwitchNames(options)) {
        bool handled = false;
        for (const char* first : handledFirst) {
            handled = handled || name == first;
        }
        for (const SwitchRow& row : switchRows) {
            handled = handled || name == row.switchName;
        }
        if (!handled) {
            return name;
        }
    }
    return "";
}

bool readOnOffSwitch(const TextOption& option, int* value)
{
    const char* text = option.value.c_str();
    if (matchesKeyword(text, "on")) {
        *value = 1;
        return true;
    }
    if (matchesKeyword(text, "off")) {
        *value = 0;
        return true;
    }
    commandPrintf("Error: must specify <on> or <off>\n");
    return false;
}
