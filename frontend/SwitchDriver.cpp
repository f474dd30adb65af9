/*
 * Runs the command-line switch mode. It logs in from the switches, then walks a fixed table of
 * rows; each row tests whether its switch was given and calls one entry of a SwitchCommands table
 * with that switch's values. The program's table binds every entry to the real command functions,
 * and the two-argument runSwitchCommands accepts any table, so the same walk can drive other
 * bindings. The helpers here convert number text, split list values into command arguments and
 * turn on/off words into a flag. unavailableSwitch checks the given switch names against the same
 * rows, so a switch with no row is reported by its name.
 */
#include "frontend/SwitchDriver.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "frontend/ConfigurationCommands.h"
#include "frontend/DestinationMapCommands.h"
#include "frontend/FirmwareUpdateCommand.h"
#include "frontend/DvbS2Commands.h"
#include "frontend/LoginCommands.h"
#include "frontend/LoginState.h"
#include "frontend/NetworkCommands.h"
#include "frontend/PatCamCommands.h"
#include "frontend/PidCommands.h"
#include "frontend/ShowCommands.h"
#include "frontend/TunerCommands.h"
#include "frontend/UsageText.h"
#include "frontend/VideoForwardingCommands.h"
#include "frontend/VideoProgramCommands.h"

namespace {

void printUsageOnStandardError()
{
    printUsage();
}

// Entries are matched to SwitchCommands members by position. Reordering either the declaration or
// this list binds commands to the wrong members, or fails to compile where the signatures differ.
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
    deleteMpePids,
    addMpePids,
    showPids,
    mapPid,
    unmapPid,
    showPidMap,
    addPatEntry,
    deletePatEntry,
    showPat,
    addCamProgram,
    deleteCamProgram,
    showCam,
    addVideo,
    deleteVideoDestination,
    showVideoForwarding,
    setCamWatchdogInterval,
    saveReceiverConfiguration,
    loadReceiverConfiguration,
    showXmlStatus,
    setReceiverIpAddress,
    setDefaultGateway,
    setIgmp,
    showLanSettings,
    setBroadcastStatusPort,
    setUnicastStatusPort,
    setUnicastStatusAddress,
    setSymbolRate,
    setReceiveFrequency,
    setLnbPower,
    setLnbVoltage,
    setLongLineCompensation,
    setLnbPolarization,
    setLnbTone,
    setLnbToneFrequency,
    setReceiverMode,
    setGoldCode,
    setIsiFiltering,
    setInputStreamId,
    setModcod,
    setCipherKeyFile,
    setCipherIterations,
    showCipherSettings,
    addVProgram,
    deleteVProgram,
    showVPrograms,
    showProgramGuide,
};

// A switch value read as a number the way the C library reads one
// (`base` 10, or 0 for decimal, "0x" hexadecimal and leading-0 octal):
// leading blanks and a sign, then as many digits as there are. False when
// not one digit converts. Beyond the 32-bit range the value stays at its
// limit, as it does where long has 32 bits, so a huge port or PID cannot
// wrap around into a small valid one.
bool convertSwitchNumber(const std::string& text, int base, int* value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    errno = 0;
    // With base 0, "0x1FFF" gives 8191 and "012" gives 10. "12abc" gives 12, because conversion
    // stops at the first non-digit.
    const long long converted = std::strtoll(start, &end, base);
    // end equal to start means no digit was read, for example an empty value or "abc". An
    // overflowing text yields the long long limit, which the clamp below brings to the 32-bit
    // limit.
    if (end == start) {
        return false;
    }
    // The limits are held as long long so the comparisons below involve no narrowing.
    constexpr long long low = std::numeric_limits<int32_t>::min();
    constexpr long long high = std::numeric_limits<int32_t>::max();
    *value = static_cast<int>(converted < low ? low : (converted > high ? high : converted));
    return true;
}

// The decimal of a value: the digits it begins with, 0 when none.
int decimalValue(const std::string& text)
{
    // Base 10 means a leading 0 is not octal: "08" gives 8. Text with no digits gives 0, with no
    // message.
    int value = 0;
    return convertSwitchNumber(text, 10, &value) ? value : 0;
}

// -mpid and -umpid: address, port, then the PIDs, one command call each.
void forEachMappedPid(const TextListOption& option, const char* switchName,
                      int (*command)(int pid, const char* ip, int port, bool commit))
{
    // At least two values must exist: values[0] is the address and values[1] is the port, read
    // with base 0.
    const std::vector<std::string>& values = option.values;
    int port = 0;
    // A bad port ends the whole switch before any PID is sent, since every PID uses that port.
    if (!convertSwitchNumber(values[1], 0, &port)) {
        commandPrintf("Invalid port value specified for %s switch.\n", switchName);
        return;
    }
    // PIDs start at index 2, so a list with only an address and a port sends nothing.
    for (size_t i = 2; i < values.size(); ++i) {
        int pid = 0;
        // A bad PID is reported and skipped, and the remaining PIDs still go out, each committed
        // on its own.
        if (!convertSwitchNumber(values[i], 0, &pid)) {
            commandPrintf("Invalid PID value specified for %s switch.\n", switchName);
            continue;
        }
        command(pid, values[0].c_str(), port, true);
    }
}

void addVideoFromSwitch(const TextListOption& option, const SwitchCommands& commands)
{
    // Positions: 0 is the address; 1, 2 and 4 to 7 are decimals passed in order; 3 is the
    // scrambled flag; 8 is an optional telex PID. Eight values are read unconditionally.
    const std::vector<std::string>& v = option.values;
    // Only the first character counts: any value starting with S or s means scrambled, and an
    // empty value means not scrambled.
    const bool scrambled = !v[3].empty() && (v[3][0] == 'S' || v[3][0] == 's');
    const int telexPid = v.size() > 8 ? decimalValue(v[8]) : 0;
    // A non-numeric field reaches addVideo as 0 through decimalValue.
    commands.addVideo(v[0].c_str(), decimalValue(v[1]), decimalValue(v[2]), scrambled, decimalValue(v[4]),
                      decimalValue(v[5]), decimalValue(v[6]), decimalValue(v[7]), telexPid);
}

// List switches with one command call per value, each committed on its own.
void forEachValue(const IntListOption& option, int (*command)(int value, bool commit))
{
    // The result of each call is not checked, so a failure for one value does not stop the later
    // ones.
    for (int32_t value : option.values) {
        command(value, true);
    }
}

// Runs an on/off command when the switch's value is one of the two words.
void runOnOff(const TextOption& option, int (*command)(bool on))
{
    // An unrecognized word gets readOnOffSwitch's error text, and the command is not called at
    // all.
    int value = 0;
    if (readOnOffSwitch(option, &value)) {
        command(value != 0);
    }
}

// One action of switch mode. Rows run top to bottom; the order is part of
// the command line's contract, whatever order the switches were typed in.
struct SwitchRow {
    // Matched by unavailableSwitch; running the row does not use it.
    const char* switchName;
    // Tests only the option's found flag; run interprets the values.
    bool (*given)(const CommandLineOptions& options);
    void (*run)(const CommandLineOptions& options, const SwitchCommands& commands);
    // Printed after the row whether its switch was given or not (null: none).
    const char* trailer;
};

// Duplicates are allowed: -shsat and -shtun both show the satellite settings, so giving both
// prints them twice. Rows run in table order, not typed order, so -add typed before -del still
// deletes first.
const SwitchRow switchRows[] = {
    {"-gway", [](const CommandLineOptions& o) { return o.gway.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setDefaultGateway(o.gway.value.c_str()); }, nullptr},
    {"-igmp", [](const CommandLineOptions& o) { return o.igmp.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setIgmp(o.igmp.value.c_str()); }, nullptr},
    {"-shlan", [](const CommandLineOptions& o) { return o.shlan.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showLanSettings(); }, nullptr},
    {"-shsat", [](const CommandLineOptions& o) { return o.shsat.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showSatelliteSettings(); }, nullptr},
    {"-shtun", [](const CommandLineOptions& o) { return o.shtun.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showSatelliteSettings(); }, nullptr},
    {"-shlnb", [](const CommandLineOptions& o) { return o.shlnb.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showLnbSettings(); }, nullptr},
    {"-shdev", [](const CommandLineOptions& o) { return o.shdev.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showDeviceInfo(); }, nullptr},
    {"-bsp", [](const CommandLineOptions& o) { return o.bsp.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setBroadcastStatusPort(o.bsp.value); }, nullptr},
    {"-usp", [](const CommandLineOptions& o) { return o.usp.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setUnicastStatusPort(o.usp.value); }, nullptr},
    {"-usa", [](const CommandLineOptions& o) { return o.usa.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setUnicastStatusAddress(o.usa.value.c_str()); },
     nullptr},
    {"-sym", [](const CommandLineOptions& o) { return o.sym.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setSymbolRate(o.sym.value); }, nullptr},
    {"-rfreq", [](const CommandLineOptions& o) { return o.rfreq.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setReceiveFrequency(o.rfreq.value); }, nullptr},
    {"-lnbpwr", [](const CommandLineOptions& o) { return o.lnbpwr.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { runOnOff(o.lnbpwr, c.setLnbPower); }, nullptr},
    {"-lnbv", [](const CommandLineOptions& o) { return o.lnbv.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setLnbVoltage(o.lnbv.value.c_str()); }, nullptr},
    {"-lnblc", [](const CommandLineOptions& o) { return o.lnblc.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { runOnOff(o.lnblc, c.setLongLineCompensation); },
     nullptr},
    {"-lnbpol", [](const CommandLineOptions& o) { return o.lnbpol.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setLnbPolarization(o.lnbpol.value.c_str()); },
     nullptr},
    {"-lnbt", [](const CommandLineOptions& o) { return o.lnbt.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { runOnOff(o.lnbt, c.setLnbTone); }, nullptr},
    {"-lnbtf", [](const CommandLineOptions& o) { return o.lnbtf.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setLnbToneFrequency(o.lnbtf.value.c_str()); },
     nullptr},
    {"-recm", [](const CommandLineOptions& o) { return o.recm.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setReceiverMode(o.recm.value.c_str()); }, nullptr},
    {"-del", [](const CommandLineOptions& o) { return o.del.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) {
         c.deleteMpePids(o.del.values.data(), static_cast<int>(o.del.values.size()));
     },
     nullptr},
    {"-add", [](const CommandLineOptions& o) { return o.add.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) {
         // addMpePids commits each PID on its own, while the -del row above commits all its frees
         // at once.
         c.addMpePids(o.add.values.data(), static_cast<int>(o.add.values.size()));
     },
     nullptr},
    {"-shpid", [](const CommandLineOptions& o) { return o.shpid.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showPids(); }, nullptr},
    {"-shtraf", [](const CommandLineOptions& o) { return o.shtraf.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showTraffic(); }, nullptr},
    {"-setpassword", [](const CommandLineOptions& o) { return o.setpassword.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.changePassword(o.setpassword.value.c_str()); },
     nullptr},
    {"-mpid", [](const CommandLineOptions& o) { return o.mpid.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { forEachMappedPid(o.mpid, "-mpid", c.mapPid); },
     nullptr},
    {"-umpid", [](const CommandLineOptions& o) { return o.umpid.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { forEachMappedPid(o.umpid, "-umpid", c.unmapPid); },
     nullptr},
    {"-shmap", [](const CommandLineOptions& o) { return o.shmap.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showPidMap(); }, nullptr},
    {"-addpat", [](const CommandLineOptions& o) { return o.addpat.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) {
         // Takes the program and then the PMT PID, committed at once.
         c.addPatEntry(o.addpat.values[0], o.addpat.values[1], true);
     },
     nullptr},
    {"-delpat", [](const CommandLineOptions& o) { return o.delpat.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { forEachValue(o.delpat, c.deletePatEntry); }, nullptr},
    {"-shpat", [](const CommandLineOptions& o) { return o.shpat.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showPat(); }, nullptr},
    {"-addcam", [](const CommandLineOptions& o) { return o.addcam.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { forEachValue(o.addcam, c.addCamProgram); }, nullptr},
    {"-delcam", [](const CommandLineOptions& o) { return o.delcam.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { forEachValue(o.delcam, c.deleteCamProgram); },
     nullptr},
    {"-shcam", [](const CommandLineOptions& o) { return o.shcam.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showCam(); }, nullptr},
    {"-save", [](const CommandLineOptions& o) { return o.save.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.saveReceiverConfiguration(o.save.value.c_str()); },
     nullptr},
    {"-load", [](const CommandLineOptions& o) { return o.load.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.loadReceiverConfiguration(o.load.value.c_str()); },
     nullptr},
    {"-addvid", [](const CommandLineOptions& o) { return o.addvid.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { addVideoFromSwitch(o.addvid, c); }, nullptr},
    {"-delvid", [](const CommandLineOptions& o) { return o.delvid.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) {
         const std::vector<std::string>& v = o.delvid.values;
         // An address, then two decimal fields; non-numeric text becomes 0.
         c.deleteVideoDestination(v[0].c_str(), decimalValue(v[1]), decimalValue(v[2]));
     },
     nullptr},
    {"-shvid", [](const CommandLineOptions& o) { return o.shvid.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showVideoForwarding(); }, nullptr},
    // The reboot goes out before the actions below it; the line break
    // separates their output from what came before, reboot or not.
    {"-reboot", [](const CommandLineOptions& o) { return o.reboot.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.rebootReceiver(); }, "\n"},
    {"-xmlstatus", [](const CommandLineOptions& o) { return o.xmlstatus.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showXmlStatus(); }, nullptr},
    // Program, address, port; values beyond the third are not used.
    {"-addvprog", [](const CommandLineOptions& o) { return o.addvprog.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) {
         // Text values are read as decimals, so an invalid program or port becomes 0 without a
         // message.
         c.addVProgram(decimalValue(o.addvprog.values[0]), o.addvprog.values[1].c_str(),
                       decimalValue(o.addvprog.values[2]));
     },
     nullptr},
    {"-delvprog", [](const CommandLineOptions& o) { return o.delvprog.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) {
         // Same value layout as -addvprog.
         c.deleteVProgram(decimalValue(o.delvprog.values[0]), o.delvprog.values[1].c_str(),
                          decimalValue(o.delvprog.values[2]));
     },
     nullptr},
    {"-adddprog", [](const CommandLineOptions& o) { return o.adddprog.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.addVProgram(o.adddprog.value, noAddressText, 0); },
     nullptr},
    {"-deldprog", [](const CommandLineOptions& o) { return o.deldprog.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.deleteVProgram(o.deldprog.value, noAddressText, 0); },
     nullptr},
    {"-shvprog", [](const CommandLineOptions& o) { return o.shvprog.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showVPrograms(); }, nullptr},
    {"-shguide", [](const CommandLineOptions& o) { return o.shguide.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showProgramGuide(); }, nullptr},
    {"-goldcode", [](const CommandLineOptions& o) { return o.goldcode.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setGoldCode(o.goldcode.value); }, nullptr},
    {"-camwatchdog", [](const CommandLineOptions& o) { return o.camwatchdog.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setCamWatchdogInterval(o.camwatchdog.value); },
     nullptr},
    {"-isi", [](const CommandLineOptions& o) { return o.isi.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { runOnOff(o.isi, c.setIsiFiltering); }, nullptr},
    {"-setisi", [](const CommandLineOptions& o) { return o.setisi.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setInputStreamId(o.setisi.value); }, nullptr},
    {"-modcod", [](const CommandLineOptions& o) { return o.modcod.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setModcod(modcodSwitchText(o.modcod).c_str()); },
     nullptr},
    {"-setcipherkey", [](const CommandLineOptions& o) { return o.setcipherkey.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setCipherKeyFile(o.setcipherkey.value.c_str()); },
     nullptr},
    {"-setcipheriter", [](const CommandLineOptions& o) { return o.setcipheriter.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) { c.setCipherIterations(o.setcipheriter.value); },
     nullptr},
    {"-shcipher", [](const CommandLineOptions& o) { return o.shcipher.found; },
     [](const CommandLineOptions&, const SwitchCommands& c) { c.showCipherSettings(); }, nullptr},
    {"-updatefirmware", [](const CommandLineOptions& o) { return o.updatefirmware.found; },
     [](const CommandLineOptions& o, const SwitchCommands& c) {
         // This is the last row, so a firmware update runs after every other action that was
         // given.
         c.updateFirmwareFromFile(o.updatefirmware.value.c_str());
     },
     nullptr},
};

// Login is tried only when both -ip and -pw were given with a value; a count of 0 means the switch
// came without a value. The outcome is read from the shared loggedIn flag, not from the call's
// return value.
bool loginWithSwitches(const CommandLineOptions& options, const SwitchCommands& commands)
{
    if (options.ip.found && options.ip.count > 0 && options.pw.found && options.pw.count > 0) {
        // The timeout value is passed whether or not the timeout switch was given.
        commands.loginToReceiver(options.ip.value.c_str(), options.timeout.value, false, options.pw.value.c_str());
    } else {
        commandPrintf("\nMissing IP address or password for connection to Dunmox receiver.\n");
    }
    // Returning false stops every later switch, including the show commands.
    if (!loggedIn) {
        commandPrintf("\nLogin unsuccessful.\n\n");
        return false;
    }
    return true;
}

} // namespace

// Exposes the table that binds the switch entries to the program's command functions.
const SwitchCommands& programSwitchCommands()
{
    return programCommands;
}

void runSwitchCommands(const CommandLineOptions& options)
{
    runSwitchCommands(options, programCommands);
}

// Order: help, then list, each ending the run without a login; then the login, whose failure ends
// the run; then -setip, which also ends it; then every row in table order.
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
    // The receiver leaves the login's address; nothing else can follow.
    if (options.setip.found) {
        // A missing address or mask is passed as an empty string rather than being left out.
        const std::string& address = options.setip.values.size() > 0 ? options.setip.values[0] : std::string();
        const std::string& mask = options.setip.values.size() > 1 ? options.setip.values[1] : std::string();
        commands.setReceiverIpAddress(address.c_str(), mask.c_str());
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

// Returns the first given switch name, in the order givenSwitchNames yields them, that is listed
// neither in handledFirst nor in any row. Returns an empty string when every name is known.
std::string unavailableSwitch(const CommandLineOptions& options)
{
    // Handled before the rows: the login, the two stand-alone actions and
    // the address change.
    static const char* const handledFirst[] = {"-ip", "-pw", "-timeout", "-help", "-list", "-setip"};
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

// On a match, *value gets 1 or 0 and true is returned, with on checked before off. Otherwise the
// error text is printed, *value is left as it was, and false is returned.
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
