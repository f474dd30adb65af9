/*
 * Turns parsed shell words into calls on the table modules. Each callback prints its usage text
 * when asked or when words are missing, reads whole numbers with the argument readers, and passes
 * the numbers to the PID, PAT, CAM and video functions. Unnamed-namespace helpers hold the shapes
 * that several commands share: a MPE PID list, an address/port/PID map, a CAM program list, and a
 * video or data program. The result is 0 after usage, -1 for an unreadable number, and otherwise
 * what the table function returns. Helpers that loop stop at the first nonzero result. No callback
 * reads the shell or the path.
 */
#include "frontend/shell/ShellTableCallbacks.h"

#include <cstdint>
#include <vector>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "frontend/DestinationMapCommands.h"
#include "frontend/PatCamCommands.h"
#include "frontend/PidCommands.h"
#include "frontend/VideoForwardingCommands.h"
#include "frontend/VideoProgramCommands.h"
#include "frontend/shell/ArgumentReaders.h"
#include "frontend/shell/ShellCallbacks.h"

namespace {

// Numbers a list command takes at once.
constexpr int MAX_LISTED_NUMBERS = 16;

// The whole numbers from the first word on; false when none could be read.
bool readNumberList(const ShellWords& words, std::vector<int32_t>& numbers)
{
    // Only a positive return from the reader counts as success, so both zero numbers read and any
    // negative error code make the list fail.
    return readIntListArgument(words, 0, numbers, 1, MAX_LISTED_NUMBERS) > 0;
}

// The whole list goes to the command in a single call, unlike the map and CAM helpers, which call
// once per item. An unreadable list prints a message and returns -1.
int mpePidCommand(const ShellWords& words, const char* usage, int (*command)(const int* pids, int count))
{
    if (printUsageIfAsked(words, usage)) {
        return 0;
    }
    std::vector<int32_t> pids;
    if (!readNumberList(words, pids)) {
        commandPrintf("\nNo valid packet identifiers specified.\n");
        return -1;
    }
    return command(pids.data(), static_cast<int>(pids.size()));
}

// Address, port, then the PIDs, one call each; the first failure ends it.
int pidMapCommand(const ShellWords& words, const char* usage,
                  int (*command)(int pid, const char* ip, int port, bool commit))
{
    // At least three words are needed: the address, the port and one PID. With fewer, the usage is
    // printed and 0 is returned rather than an error.
    if (asksForUsage(words) || words.count < 3) {
        commandPrintf("%s", usage);
        return 0;
    }
    int32_t port = 0;
    // The port is read once, before the loop, so a bad port stops the command before any PID is
    // touched.
    if (!readWholeNumber(words, 1, port)) {
        return -1;
    }
    for (int index = 2; index < words.count; ++index) {
        int32_t pid = 0;
        if (!readWholeNumber(words, index, pid)) {
            return -1;
        }
        // The address word is passed on as text without being parsed, and commit is true for every
        // single call.
        const int result = command(pid, words.at(0), port, true);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

// Unlike mpePidCommand, an empty or unreadable list prints its message and returns 0, not -1. Each
// program number goes to the command on its own, and the loop stops at the first nonzero result.
int camListCommand(const ShellWords& words, const char* usage, int (*command)(int program, bool commit))
{
    if (printUsageIfAsked(words, usage)) {
        return 0;
    }
    std::vector<int32_t> programs;
    if (!readNumberList(words, programs)) {
        commandPrintf("\nNo valid program numbers specified.\n");
        return 0;
    }
    for (int32_t program : programs) {
        const int result = command(program, true);
        if (result != 0) {
            return result;
        }
    }
    return 0;
}

} // namespace

int addPidMpeCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return mpePidCommand(words, "\nadd pid mpe <value-1> [<value-2> ... <value-n>]\nAdds packet identifiers (PIDs) to the "
                                "MPE processing list.\n", addMpePids);
}

int deletePidMpeCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return mpePidCommand(words, "\ndelete pid mpe <value-1> [<value-2> ... <value-n>]\nRemoves packet identifiers (PIDs) "
                                "from the MPE processing list.\n", deleteMpePids);
}

int mapPidCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return pidMapCommand(words, "\nmap pid <ip-address> <port> <pid1> [<pid2>...]\nConfigure receiver to forward a "
                                "stream identified by <pid> \nto the provided IP address and port.\n", mapPid);
}

int unmapPidCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return pidMapCommand(words, "\nunmap pid <ip-address> <port> <pid1> [<pid2>...]\nConfigure receiver to stop "
                                "forwarding a stream identified by \na PID, IP address and port combination.\n", unmapPid);
}

int showPidsCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return runDisplay(words, "\nshow pids\nLists the PIDs currently specified to be MPE processed or mapped.\n",
                       showPids);
}

int showMapCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return runDisplay(words, "\nshow map\nLists the PIDs and destinations being mapped by the receiver.\n",
                       showPidMap);
}

int addPatCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    // Exactly two words are allowed. Three words print the usage just as one word does.
    if (asksForUsage(words) || words.count != 2) {
        commandPrintf("\nadd pat <program-number> <pmt-pid>\nAdd an entry to receiver's program association table "
                      "(PAT).\n");
        return 0;
    }
    int32_t program = 0;
    int32_t pmtPid = 0;
    // The reads short-circuit, so the PMT PID is not read when the program number fails.
    if (!readWholeNumber(words, 0, program) || !readWholeNumber(words, 1, pmtPid)) {
        return -1;
    }
    return addPatEntry(program, pmtPid, true);
}

int deletePatCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    if (printUsageIfAsked(words, "\ndelete pat <program-number> \nRemove an entry from receiver's program association "
                                 "table (PAT).\n")) {
        return 0;
    }
    int32_t program = 0;
    if (!readWholeNumber(words, 0, program)) {
        return -1;
    }
    // A second number is read only to refuse one too large to represent.
    int32_t ignored = 0;
    if (words.count > 1 && readIntArgument(words, 1, ignored, false) < 0) {
        return -1;
    }
    return deletePatEntry(program, true);
}

int showPatCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return runDisplay(words, "\nshow pat\nDisplays contents of receivers program association table (PAT).\n", showPat);
}

int addCamCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return camListCommand(words, "\nadd cam <value-1> [<value-2> ... <value-n>]\nAdds program numbers to the CAM "
                                 "processing list.\n", addCamProgram);
}

int deleteCamCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return camListCommand(words, "\ndelete cam <value-1> [<value-2> ... <value-n>]\nRemoves program numbers from the "
                                 "CAM processing list.\n", deleteCamProgram);
}

int showCamCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return runDisplay(words, "\nshow cam\nLists the program numbers being processed by the CAM.\n", showCam);
}

int camWatchdogCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    int32_t seconds = 0;
    // No usage check is made here. The seconds are read straight from the first word, and a failed
    // read returns -1.
    if (!readWholeNumber(words, 0, seconds)) {
        return -1;
    }
    return setCamWatchdogInterval(seconds);
}

int addVideoCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    // The words after the address: port, program, indicator, PMT, video,
    // audio, PCR and the optional telex PID.
    constexpr int FIRST_OPTIONAL = 8;
    // Eight words are required, indices 0 through 7. A ninth word is read as the telex PID, and
    // fewer than eight print the usage.
    if (asksForUsage(words) || words.count < FIRST_OPTIONAL) {
        commandPrintf("\nadd video <ip address> <port> <Prog Number> <[S]crambled/[C]lear> \n\t<PMT PID> <Video PID> "
                      "<Audio PID> <PCR PID> [<telex PID>] \nConfigures forwarding of a video program's components to "
                      "a destination.\n");
        return 0;
    }
    // Only the first character is tested, so "Scrambled" or "clear" are also accepted. The test
    // runs before any number is read, so a bad indicator is reported first.
    const char indicator = words.at(3)[0];
    bool scrambled = false;
    if (indicator == 'S' || indicator == 's') {
        scrambled = true;
    } else if (indicator != 'C' && indicator != 'c') {
        commandPrintf("Invalid value for scrambled indicator.  Must be <S> or <C>.\n");
        return -1;
    }
    int32_t port = 0, program = 0, pmtPid = 0, videoPid = 0, audioPid = 0, pcrPid = 0, telexPid = 0;
    // The telex PID is read only when a ninth word exists. With exactly eight words, telexPid
    // reaches addVideo as 0.
    if (!readWholeNumber(words, 1, port) || !readWholeNumber(words, 2, program) || !readWholeNumber(words, 4, pmtPid) ||
        !readWholeNumber(words, 5, videoPid) || !readWholeNumber(words, 6, audioPid) || !readWholeNumber(words, 7, pcrPid) ||
        (words.count > FIRST_OPTIONAL && !readWholeNumber(words, FIRST_OPTIONAL, telexPid))) {
        return -1;
    }
    return addVideo(words.at(0), port, program, scrambled, pmtPid, videoPid, audioPid, pcrPid, telexPid);
}

int deleteVideoCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    if (printUsageIfAskedOrMissing(words, "\ndelete video <ip address> <port> <Prog Number> \nDeletes configuration for "
                                          "forwarding a video program's components\nto a destination.\n")) {
        return 0;
    }
    int32_t port = 0;
    int32_t program = 0;
    // The address in word 0 is never parsed here. Only the port in word 1 and the program in word
    // 2 are read as numbers.
    if (!readWholeNumber(words, 1, port) || !readWholeNumber(words, 2, program)) {
        return -1;
    }
    return deleteVideoDestination(words.at(0), port, program);
}

int showVideoCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return runDisplay(words, "\nshow video\nDisplays list of video programs being forwarded.\n", showVideoForwarding);
}

int showGuideCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return runDisplay(words, "\nshow guide\nDisplays the contents of the program guide.\n", showProgramGuide);
}

int showProgramsCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return runDisplay(words,
                       "\nshow programs\nLists the destinations and program numbers for video\nprograms being "
                       "forwarded.\n",
                       showVPrograms);
}

namespace {

// Program number, address, port.
int videoProgramCommand(const ShellWords& words, const char* usage, int (*command)(int program, const char* ip, int port))
{
    // The word order is program, address, port. This differs from map pid, where the address comes
    // first.
    if (printUsageIfAskedOrMissing(words, usage)) {
        return 0;
    }
    int32_t program = 0;
    int32_t port = 0;
    if (!readWholeNumber(words, 0, program) || !readWholeNumber(words, 2, port)) {
        return -1;
    }
    return command(program, words.at(1), port);
}

// Program number alone: a data program.
int dataProgramCommand(const ShellWords& words, const char* usage, int (*command)(int program, const char* ip, int port))
{
    if (printUsageIfAskedOrMissing(words, usage)) {
        return 0;
    }
    int32_t program = 0;
    if (!readWholeNumber(words, 0, program)) {
        return -1;
    }
    // Calls the same function as the video form, with noAddressText for the address and 0 for the
    // port.
    return command(program, noAddressText, 0);
}

} // namespace

int addVideoProgramCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return videoProgramCommand(words,
                               "\nadd vprogram <Prog Number> <ip address> <port> \nCreates configuration for "
                               "forwarding a video program\nto a destination.\n",
                               addVProgram);
}

int deleteVideoProgramCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return videoProgramCommand(words,
                               "\ndelete program <Prog Number> <ip address> <port> \nDeletes configuration for "
                               "forwarding a video program\nto a destination.\n",
                               deleteVProgram);
}

int addDataProgramCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    // Uses addVProgram, the same function that addVideoProgramCommand uses. Only the arguments
    // from dataProgramCommand differ.
    return dataProgramCommand(words, "\nadd dprogram <Prog Number> \nCreates configuration for processing a data program.\n",
                              addVProgram);
}

int deleteDataProgramCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return dataProgramCommand(words,
                              "\ndelete dprogram <Prog Number> \nDeletes configuration for processing a data program.\n",
                              deleteVProgram);
}
