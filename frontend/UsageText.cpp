/*
 * Writes the command-line help: a synopsis line, then one entry per switch from a fixed table,
 * then the version. Each entry is a right-aligned switch name, its description, and up to two
 * indented value lines. The help stops at "-- More --" after the description of each row whose
 * pause flag is set, before that row's value lines, and goes on once one character is read.
 */
#include "frontend/UsageText.h"

namespace {

// One switch of the help, in the option parser's order. `pauseAfterDescription`
// stops before the value lines.
struct UsageRow {
    // Printed right-aligned in a 19-column field by printUsage, so no name may pass 19 characters;
    // the longest here, "-updatefirmware", has 15 and gets four leading spaces.
    const char* name;
    // Printed as is after ": ", so it carries its own newline; a tab-indented second line, as in
    // -setip, is also written in the text itself.
    const char* description;
    // Unused slots are null, and printUsage skips them: `{}` leaves both null, a single string
    // leaves the second null.
    const char* valueLines[2];
    // Set on four rows (-xmlstatus, -lnbv, -addvid, -deldprog), which splits the help into five
    // screens.
    bool pauseAfterDescription;
};

// Row order is print order; a new switch goes where the parser lists it, with its value lines
// ending in a newline.
const UsageRow usageRows[] = {
    {"-ip", "IP Address of receiver to communicate with\n", {"1 char* value\n"}, false},
    {"-pw", "Configuration password of Dunmox receiver\n", {"1 char* value\n"}, false},
    {"-timeout", "Number of milliseconds to wait for login response from Dunmox receiver\n",
     {"1 int value between 1 and 60\n", "default: `5000'\n"}, false},
    {"-setpassword", "Change the login password for the K40 to a new value\n",
     {"1 char* value\n"}, false},
    {"-help", "Display help on available switches\n", {}, false},
    {"-reboot", "Tell the receiver to reboot\n", {}, false},
    {"-list", "Display list of receivers on the local subnet.\n", {}, false},
    {"-save", "Save current receiver configuration to the given file name.\n",
     {"1 char* value\n"}, false},
    {"-load", "Load receiver configuration from the given file name.\n",
     {"1 char* value\n"}, false},
    {"-shdev", "Displays information about the receiver.\n", {}, false},
    {"-xmlstatus", "Displays receiver status in XML stream.\n", {}, true},
    {"-setip",
     "Set receiver's IP address and netmask  \n\t\t  eg. -setip 192.168.0.1 255.255.255.0 \n",
     {"2 char* values\n"}, false},
    {"-shlan", "Display current network settings including default gateway\n", {}, false},
    {"-gway", "Set the default route (gateway) of receiver\n", {"1 char* value\n"}, false},
    {"-usa", "Set destination address for unicast status packets\n", {"1 char* value\n"}, false},
    {"-usp", "Set destination port for unicast status packets\n", {"1 int value\n"}, false},
    {"-bsp", "Set destination port for broadcast status packets\n", {"1 int value\n"}, false},
    {"-igmp", "Control IGMP mode of operation on LAN interface by specifying 'on' or 'off'\n",
     {"1 char* value\n"}, false},
    {"-sym", "Set symbol rate in mega symbols per second (MSPS)\n", {"1 float value\n"}, false},
    {"-rfreq", "Sets the receive frequency in megahertz (MHz)\n", {"1 float value\n"}, false},
    {"-shsat", "Display satellite interface settings and signal quality\n", {}, false},
    {"-shtun", "Display satellite interface settings and signal quality\n", {}, false},
    {"-shtraf", "Display traffic statistics for the satellite and Ethernet interfaces.\n", {},
     false},
    {"-lnbpwr", "Controls whether receiver provides power to LNB by specifying 'on' or 'off'.\n",
     {"1 char* value\n"}, false},
    {"-lnbv",
     "Used to specify voltage range used to control LNB by specifying '11-15v' or '13-18v'.\n",
     {"1 char* value\n"}, true},
    {"-lnbpol", "Select polarization of LNB as 'horizontal', 'left', 'vertical' or 'right'.\n",
     {"1 char* value\n"}, false},
    {"-lnblc",
     "Configure receiver to enable long line compensation mode by specifying 'on' or 'off'.\n",
     {"1 char* value\n"}, false},
    {"-lnbt", "Turns on or off the receiver's LNB control tone by specifying 'on' or 'off'.\n",
     {"1 char* value\n"}, false},
    {"-lnbtf", "Sets the frequency of the LNB control tone by specifying '22KHz' or '44KHz'.\n",
     {"1 char* value\n"}, false},
    {"-shlnb", "Display LNB settings and status\n", {}, false},
    {"-recm", "Sets operating mode of receiver as either 'DVB-S' or 'DVB-S2'.\n",
     {"1 char* value\n"}, false},
    {"-add",
     "Specifies DVB packet identifiers containing MPE data to be processed by the receiver.\n",
     {"1...16 int values between 0 and 8191\n"}, false},
    {"-del",
     "Deletes packet identifiers containing MPE data from list processed by the receiver.\n",
     {"1...16 int values between 0 and 8191\n"}, false},
    {"-shpid", "Display list of packet identifiers to be processed by the receiver\n", {},
     false},
    {"-mpid", "Maps packets with given identifier to the provided IP address and port.\n",
     {"3...64 char* values\n"}, false},
    {"-umpid", "Deletes the mapping identified by the specified PID, IP address and port.\n",
     {"3...64 char* values\n"}, false},
    {"-shmap", "Shows mapped destinations with their PIDs.\n", {}, false},
    {"-addvid",
     "Configure forwarding components of a video stream to an IP/port destination.\n",
     {"8...9 char* values\n"}, true},
    {"-delvid",
     "Delete configuration forwarding video stream components to an IP/port destination.\n",
     {"3 char* values\n"}, false},
    {"-shvid", "Displays list of video programs being forwarded.\n", {}, false},
    {"-addpat",
     "Adds a program association table entry for the provided program number and PID.\n",
     {"2 int values\n"}, false},
    {"-delpat", "Deletes the PAT entries for the given program numbers.\n",
     {"1...64 int values\n"}, false},
    {"-shpat", "Displays the program association table.\n", {}, false},
    {"-addcam",
     "Identifies programs to be processed by the CAM by specifying one or more program "
     "numbers.\n",
     {"1...32 int values\n"}, false},
    {"-delcam",
     "Deletes programs being processed by the CAM by specifying one or more program "
     "numbers.\n",
     {"1...32 int values\n"}, false},
    {"-shcam", "Displays list of program numbers being processed by the CAM.\n", {}, false},
    {"-camwatchdog", "CAM watchdog interval in seconds.\n",
     {"1 int value between 0 and 254\n"}, false},
    {"-addvprog",
     "Forwards video programs with given identifier to the provided IP address and port.\n",
     {"3...64 char* values\n"}, false},
    {"-delvprog",
     "Stops the forwarding of a video program with given identifier and destination "
     "specified by an IP address and port.\n",
     {"3...64 char* values\n"}, false},
    {"-adddprog", "Configures processing of data in the given program.\n",
     {"1 int value\n"}, false},
    {"-deldprog", "Stops the processing of data in the given program.\n",
     {"1 int value\n"}, true},
    {"-shvprog", "Displays video programs being forwarded.\n", {}, false},
    {"-shguide", "Displays received program guide.\n", {}, false},
    {"-goldcode", "Modulator gold code in use for signal being received.\n",
     {"1 int value between 0 and 262141\n"}, false},
    {"-isi",
     "Controls whether Input Stream Identifier (ISI) filtering is done.  Specify 'on' or "
     "'off'.\n",
     {"1 char* value\n"}, false},
    {"-setisi", "Specifies Input Stream Identifier (ISI) value to use for filtering.\n",
     {"1 int value between 0 and 255\n"}, false},
    {"-modcod", "MODCOD in use for received DVB-S2 signal.\n", {"1...2 char* values\n"},
     false},
    {"-setcipherkey",
     "Loads the key used for Cipher Saber encryption of output from the given file.\n",
     {"1 char* value\n"}, false},
    {"-setcipheriter",
     "Sets the number of iterations to use Cipher Saber encryption processing.\n",
     {"1 int value between 1 and 5\n"}, false},
    {"-shcipher", "Displays information about the Cipher Saber settings.\n", {}, false},
    {"-updatefirmware", "Loads new firmware from given file into receiver.\n",
     {"1 char* value\n"}, false},
};

// Standard input is line-buffered here, so the user ends a pause with Enter;
// only one character is taken, the rest passes the following pauses.
void pauseForMore(FILE* out, FILE* in)
{
    // Printed on its own line, after the description just written and before that row's value
    // lines.
    fputs("-- More --\n", out);
    // Flushed so the prompt shows before fgetc blocks, even when `out` is buffered.
    fflush(out);
    (void)fgetc(in);
}

} // namespace

// Output goes only to `out` and input is read only from `in`, so the pauses only wait when `in` is
// a terminal or other stream still holding input; at end of input fgetc returns at once.
void printUsage(FILE* out, FILE* in)
{
    // Synopsis first, naming the two switches the other commands need.
    fputs("      qvts -ip <ip-address> -pw <password> [ optional switches ]\n", out);
    // One pass over the table; each row prints completely, apart from the pause, before the next
    // one starts.
    for (const UsageRow& row : usageRows) {
        // Names right-aligned so the colons line up under the longest switch.
        fprintf(out, "%19s: %s", row.name, row.description);
        // The pause comes between description and value lines, so a row like -lnbv shows its value
        // line on the next screen.
        if (row.pauseAfterDescription) {
            pauseForMore(out, in);
        }
        // Both slots are checked, so a row may have zero, one or two value lines.
        for (const char* line : row.valueLines) {
            if (line != nullptr) {
                // 21 blank columns, the 19-wide name plus ": ", put each value line under the
                // start of the description.
                fprintf(out, "%21s%s", "", line);
            }
        }
    }
    // The trailing "\n  " leaves the cursor indented after the last line.
    fprintf(out, "  version: %s\n  ", QVTS_VERSION);
    // Flushed so the whole help is shown before the caller goes on or exits.
    fflush(out);
}
