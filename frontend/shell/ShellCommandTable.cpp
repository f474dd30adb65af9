/*
 * The shell's command vocabulary as a constant table, plus a pass that turns its rows into a tree
 * inside CommandShell. Each row gives a space-separated path of words, a callback, a help line and
 * whether its arguments are secret. registerShellCommands walks the rows once, top to bottom, and
 * attaches each last word under the node already registered for the words before it, so a grouping
 * row must come before every row that extends it. Several paths share a callback, such as "login"
 * and "li", or "show satellite" and "show tuner". shellCommandRows exposes the same array and its
 * length for tests.
 */
#include "frontend/shell/ShellCommandTable.h"

#include "frontend/shell/ShellCallbacks.h"
#include "frontend/shell/ShellSettingCallbacks.h"
#include "frontend/shell/ShellTableCallbacks.h"

namespace {

// The shell's vocabulary besides the built-ins "help", "quit" and "history".
//
// Rows are registered top to bottom, and that order is what the operator
// sees: siblings are matched and listed in it, and how short an abbreviation
// may be follows from the siblings present. A new command adds its row at its
// place in the full order of the vocabulary (the grouping word above it, such
// as "lnb" or "add pid", gets its own row first if it is not here yet), with
// a callback declared in ShellCallbacks.h (or a header of its family, such
// as ShellTableCallbacks.h). The help listing, the "?" listings and the
// notes under "help" grow from these rows by themselves.
const ShellCommandRow shellCommandRows_[] = {
    {"show", nullptr, nullptr, false},
    {"add", nullptr, nullptr, false},
    {"delete", nullptr, nullptr, false},
    {"set", nullptr, nullptr, false},
    {"update", nullptr, nullptr, false},
    {"login", loginCommand, "Connect and log in to a Dunmox Receiver.", false},
    {"li", loginCommand, "Connect and log in to a Dunmox Receiver.", false},
    {"set password", setPasswordCommand, "Change receiver password.", true},
    {"exit", exitCommand, "Exit QVTS command line shell.", false},
    {"logout", logoutCommand, "Disconnect from a Dunmox Receiver.", false},
    {"show version", showVersionCommand, "Display QVTS version information.", false},
    {"show device", showDeviceCommand, "Display device model and firmware information.", false},
    {"reboot", rebootCommand, "Reboot the receiver.", false},
    {"list", listCommand, "List all receivers on the local subnet.", false},
    {"save", saveCommand, "Save receiver configuration to a file.  save <file-name>", false},
    {"load", loadCommand, "Load receiver configuration from a file. load <file-name>", false},
    {"ip", nullptr, nullptr, false},
    {"ip address", ipAddressCommand, "Set the IP address of the receiver's LAN interface.", false},
    {"show lan", showLanCommand, "Display LAN interface settings.", false},
    {"gateway", gatewayCommand, "Specify receiver default route/gateway.", false},
    {"unicast", nullptr, nullptr, false},
    {"unicast status", nullptr, nullptr, false},
    {"unicast status address", unicastStatusAddressCommand, "Set IP address for unicast status packets.", false},
    {"unicast status port", unicastStatusPortCommand, "Set port for unicast status packets.", false},
    {"broadcast", nullptr, nullptr, false},
    {"broadcast status", nullptr, nullptr, false},
    {"broadcast status port", broadcastStatusPortCommand, "Set port for broadcast status packets.", false},
    {"igmp", igmpCommand, "Turn on/off IGMP on the receiver LAN interface.", false},
    {"symbolrate", symbolRateCommand, "Set receiver tuner's symbol rate in MSPS.", false},
    {"frequency", frequencyCommand, "Set receive frequency in MHz.", false},
    {"show satellite", showSatelliteCommand, "Display satellite interface settings.", false},
    {"show tuner", showSatelliteCommand, "Display satellite interface settings.", false},
    {"show traffic", showTrafficCommand, "Display traffic statistics for all interfaces.", false},
    {"show lnb", showLnbCommand, "Display LNB control settings and status.", false},
    {"mode", receiverModeCommand, "Set mode of receiver to be either DVB-S or DVB-S2.", false},
    {"lnb", nullptr, nullptr, false},
    {"lnb power", lnbPowerCommand, "Turn on or off receiver power to LNB.", false},
    {"lnb voltage", lnbVoltageCommand, "Specify voltage range used for LNB control.", false},
    {"lnb line", nullptr, nullptr, false},
    {"lnb line compensation", lnbLineCompensationCommand, "Turn on or off line compensation.", false},
    {"lnb polarization", lnbPolarizationCommand, "Specify LNB polarization.", false},
    {"lnb tone", lnbToneCommand, "Turn on or off tone for LNB band selection.", false},
    {"lnb frequency", lnbFrequencyCommand, "Specify frequency of tone used for LNB band selection.", false},
    {"add pid", nullptr, nullptr, false},
    {"add pid mpe", addPidMpeCommand, "Specify PIDs for MPE processing.", false},
    {"delete pid", nullptr, nullptr, false},
    {"delete pid mpe", deletePidMpeCommand, "Remove PIDs from the MPE processing list.", false},
    {"map", nullptr, nullptr, false},
    {"map pid", mapPidCommand,
     "Map PIDs to destinations specified with IP addresses and ports. *Only available on K40ZB/K40D/K60F/K60D "
     "receivers. *See Note 1 below.", false},
    {"unmap", nullptr, nullptr, false},
    {"unmap pid", unmapPidCommand, "Delete mappings of PIDs to destinations. *See Note 1 below.", false},
    {"show pids", showPidsCommand, "Display PIDs being processed and mapped. *See Note 1 below.", false},
    {"show map", showMapCommand, "Display destinations and PIDs mapped to them. *See Note 1 below.", false},
    {"add pat", addPatCommand, "Add a program number to program association table (PAT). *See Note 1 below.", false},
    {"delete pat", deletePatCommand, "Delete a program number from program association table (PAT). *See Note 1 below.",
     false},
    {"show pat", showPatCommand, "Display contents of program association table (PAT). *See Note 1 below.", false},
    {"add cam", addCamCommand, "Add a program number to CAM processing list. *See Note 2 below.", false},
    {"delete cam", deleteCamCommand, "Delete a program number from CAM processing list. *See Note 2 below.", false},
    {"show cam", showCamCommand, "Display contents of CAM processing list. *See Note 2 below.", false},
    {"cam", nullptr, nullptr, false},
    {"cam watchdog", camWatchdogCommand, "Set the CAM watchdog interval in seconds. *See Note 2 below.", false},
    {"add video", addVideoCommand,
     "Configures forwarding of video stream components to a destination. *See Note 1 below.", false},
    {"delete video", deleteVideoCommand,
     "Deletes configured forwarding of video stream components to a destination. *See Note 1 below.", false},
    {"show video", showVideoCommand, "Displays information about video programs being forwarded. *See Note 1 below.",
     false},
    {"sleep", sleepCommand, "Sleeps given number of seconds.", false},
    {"show guide", showGuideCommand, "Displays video program guide contents. *See Note 3 below.", false},
    {"show programs", showProgramsCommand,
     "Displays information about video programs being forwarded. *See Note 3 below.", false},
    {"add vprogram", addVideoProgramCommand,
     "Configures forwarding of a video program to a destination. *See Note 3 below.", false},
    {"delete vprogram", deleteVideoProgramCommand,
     "Deletes configured forwarding of a video program to a destination. *See Note 3 below.", false},
    {"add dprogram", addDataProgramCommand, "Configures receiver to process a data program. *See Note 3 below.", false},
    {"delete dprogram", deleteDataProgramCommand,
     "Configures receiver to stop processing a data program. *See Note 3 below.", false},
    {"gold", nullptr, nullptr, false},
    {"gold code", goldCodeCommand, "Set modulator gold code in use for signal being received. *See Note 4 below.",
     false},
    {"isi", isiCommand, "Enable or disable Input Stream Identifier (ISI) operation.  *See Note 4 below.", false},
    {"set isi", setIsiCommand, "Set Input Stream Identifier (ISI) value.  *See Note 4 below.", false},
    {"modcod", modcodCommand, "Set modulator MODCOD in use for signal being received. *See Note 4 below.", false},
    {"cipher", nullptr, nullptr, false},
    {"cipher key", cipherKeyCommand,
     "Load key from given file for Cipher Saber encryption of output.  *See Note 5 below.", false},
    {"cipher iterations", cipherIterationsCommand,
     "Set key for Cipher Saber encryption of output.  *See Note 5 below.", false},
    {"show cipher", showCipherCommand, "Display information about Cipher Saber configuration.  *See Note 5 below.",
     false},
    {"update firmware", updateFirmwareCommand, "Update receiver firmware from code file.  *Only available on K80.",
     false},
};

} // namespace

// The count is derived from the array itself with sizeof, so adding or removing a row changes it
// without further edits; count must not be null.
const ShellCommandRow* shellCommandRows(int* count)
{
    *count = static_cast<int>(sizeof shellCommandRows_ / sizeof shellCommandRows_[0]);
    // The rows have static storage, so the returned pointer stays valid for the whole program.
    return shellCommandRows_;
}

void registerShellCommands(CommandShell& shell)
{
    // Rows are handled strictly in array order, so each parent lookup sees only the rows
    // registered above it; a parent row placed below its children would not yet be found.
    for (const ShellCommandRow& row : shellCommandRows_) {
        // Copied into a std::string so that rfind and substr can split the path.
        const std::string path = row.path;
        // The last space splits the path into parent path and new word: "lnb line compensation"
        // gives "lnb line" and "compensation", while a one-word path such as "login" has no space
        // and yields npos.
        const std::size_t lastSpace = path.rfind(' ');
        // One-word rows hang directly under the top level with a null parent. Longer rows look up
        // their parent by its full path, such as "unicast status" for "unicast status port", which
        // is why "unicast" and "unicast status" have rows of their own.
        ShellCommand* parent = lastSpace == std::string::npos ? nullptr : shell.findRegistered(path.substr(0, lastSpace));
        const std::string word = lastSpace == std::string::npos ? path : path.substr(lastSpace + 1);
        // Grouping rows pass a null callback and null help, the two zeros are the same for every
        // row, and only the "set password" row sets the secret flag.
        shell.registerCommand(parent, word.c_str(), row.callback, 0, 0, row.help, row.secretArguments);
    }
}
