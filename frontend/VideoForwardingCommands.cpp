/*
 * Adds, removes and lists video streams forwarded to a destination, using the receiver's PID list,
 * destination list, mini PAT and CAM list. addVideo runs a fixed table of steps, each called with
 * a final false, and commits them together only when every step succeeds; on any failure it
 * rereads the receiver's tables and discards what is pending. deleteVideoDestination unmaps every
 * PID sent to the destination, removes the program's CAM and PAT entries only when its PMT PID
 * went to that destination alone, and abandons everything if any step fails. showVideoForwarding
 * builds one row per destination from the first of its PIDs that is a PMT PID in the mini PAT.
 */
#include "frontend/VideoForwardingCommands.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "frontend/DestinationMapCommands.h"
#include "frontend/PatCamCommands.h"
#include "frontend/TableSupport.h"
#include "receiver/Receiver.h"

namespace {

// One step of adding a video program, with the text that names it when it
// fails.
enum class VideoStepKind { CamEntry, PatEntry, MapPid };
struct AddVideoStep {
    // Decides which branch of the switch in addVideo handles the step.
    VideoStepKind kind;
    // False skips the step without error, as for the CAM entry of an unscrambled program.
    bool runs;
    // Unused by the CAM step, which is given only the program number.
    int pid;
    // Printed through commandPrintf when the step returns nonzero or fails the PAT check.
    const char* failureText;
};

// After a failed add: the receiver's tables replace what the steps staged,
// and whatever a failed read leaves pending is dropped too.
void dropStagedVideo(Receiver* receiver)
{
    // Status first, then the lists, so the local tables again show what the receiver holds before
    // the pending changes are dropped.
    refreshStatus(receiver);
    receiver->readLists();
    receiver->discardPendingChanges();
}

// Whether the program's PAT entry names the PMT PID the video goes with; an
// entry with another PMT PID would forward a stream the destination cannot
// decode.
bool patEntryMatches(Receiver* receiver, int program, int pmtPid)
{
    // Negative when the program has no PAT entry, which counts as no match.
    const int entry = findPatEntry(program);
    // The last argument 1 is the one findProgramByPmtPid also uses for the mini PAT.
    return entry >= 0 && entryNumber(receiver, PMT_PID, entry, 1) == pmtPid;
}

// A step of a destination's deletion failed and has said why: a deletion
// sent in part could drop a program's PAT and CAM entries while its PIDs
// stay mapped, so nothing of it is sent.
int abandonDeletion(Receiver* receiver)
{
    // Nothing staged since the command started reaches the receiver; the caller returns -1
    // straight away.
    receiver->discardPendingChanges();
    return -1;
}

// One listed line: the program found for a destination and the index of that destination.
struct VideoRow {
    uint16_t program;
    int destination;
};

// The current PIDs whose mask holds the destination's bit, ascending, six
// characters each.
std::string forwardedPids(Receiver* receiver, int destination)
{
    // Gathered first so they can be printed sorted, not in table order.
    std::vector<uint16_t> pids;
    const int entries = tableSize(receiver, SIZE_PID_LIST);
    for (int i = 0; i < entries; ++i) {
        // destinationBit gives the destination's bit in each PID entry's mask; a PID sent to
        // several destinations shows under each of them.
        if (entryNumber(receiver, DESTINATION_MASK, i, 0) & destinationBit(destination)) {
            pids.push_back(entryNumber(receiver, PID, i, 0));
        }
    }
    std::sort(pids.begin(), pids.end());
    std::string text;
    char field[8];
    for (uint16_t pid : pids) {
        // Six columns for up to five digits plus a space; the 8-byte buffer holds that and the
        // terminator. PIDs 512 and 33 give "    33   512".
        std::snprintf(field, sizeof field, "%6u", static_cast<unsigned>(pid));
        text += field;
    }
    return text;
}

} // namespace

// A linear search of the mini PAT that returns the first match, so a PMT PID listed for two
// programs always gives the earlier one.
int findProgramByPmtPid(int pid)
{
    Receiver* receiver = searchingReceiver();
    if (receiver == nullptr) {
        // Kept apart from -1 so callers can stop the command instead of treating the PID as no
        // PMT.
        return SEARCH_FAILED;
    }
    const int entries = tableSize(receiver, SIZE_MINI_PAT_LIST);
    for (int i = 0; i < entries; ++i) {
        if (entryNumber(receiver, PMT_PID, i, 1) == pid) {
            return entryNumber(receiver, PROGRAM_NUMBER, i, 1);
        }
    }
    return -1;
}

int addVideo(const char* ip, int port, int program, bool scrambled, int pmtPid, int videoPid, int audioPid, int pcrPid,
             int telexPid)
{
    // Nothing is staged until the receiver exists and supports PMT PIDs.
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr || !requireParameter(receiver, PMT_PID)) {
        return -1;
    }
    // The order is the staging order: CAM entry, PAT entry, then the PMT, video, audio, PCR and
    // telex PIDs.
    const AddVideoStep steps[] = {
        {VideoStepKind::CamEntry, scrambled, 0, "Error adding program to CAM processing list.\n"},
        {VideoStepKind::PatEntry, true, pmtPid, "Error creating PAT entry.\n"},
        {VideoStepKind::MapPid, true, pmtPid, "Error mapping PMT PID.\n"},
        {VideoStepKind::MapPid, true, videoPid, "Error mapping video PID.\n"},
        {VideoStepKind::MapPid, true, audioPid, "Error mapping audio PID.\n"},
        {VideoStepKind::MapPid, pcrPid != videoPid, pcrPid, "Error mapping PCR PID.\n"},
        {VideoStepKind::MapPid, telexPid > 0, telexPid, "Error mapping telex PID.\n"},
    };
    for (const AddVideoStep& step : steps) {
        if (!step.runs) {
            continue;
        }
        int result = 0;
        switch (step.kind) {
        case VideoStepKind::CamEntry:
            result = addCamProgram(program, false);
            break;
        case VideoStepKind::PatEntry:
            result = addPatEntry(program, step.pid, false);
            // A staged entry that points the program at another PMT PID would map a stream the
            // destination cannot decode, so the step fails even though the add returned 0.
            if (result == 0 && !patEntryMatches(receiver, program, step.pid)) {
                result = -1;
            }
            break;
        case VideoStepKind::MapPid:
            result = mapPid(step.pid, ip, port, false);
            break;
        }
        // The first failing step stops the loop, and its own result is returned, which may be any
        // nonzero value, not only -1.
        if (result != 0) {
            commandPrintf("%s", step.failureText);
            dropStagedVideo(receiver);
            return result;
        }
    }
    // Everything is sent only here, after all steps have succeeded.
    if (commitOrDiscard(receiver, 0)) {
        commandPrintf("Add Video command processed successfully.\n");
        return 0;
    }
    commandPrintf("\nError processing Add Video command.\n");
    dropStagedVideo(receiver);
    return -1;
}

int deleteVideoDestination(const char* ip, int port, int program)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr || !requireParameter(receiver, PID_DESTINATION_IP)) {
        return -1;
    }
    // Status is refreshed before the argument checks, so it also happens when the command is
    // refused.
    refreshStatus(receiver);
    if (!isValidHostAddress(ip)) {
        commandPrintf("\nInvalid IP address destination specified for delete video commands.\n");
        return -1;
    }
    // Port 0 is refused here, though the video program list accepts it for data programs.
    if (port < 1 || port > MAX_DESTINATION_PORT) {
        commandPrintf("\nInvalid port destination specified for delete video command.\n");
        return -1;
    }
    if (!requireProgramNumber(program) || !requireTablesRead(receiver)) {
        return -1;
    }
    // Only an existing destination entry can be cleared; its index also gives the mask bit.
    const int destination = findDestinationEntry(ip, port);
    if (destination < 0) {
        commandPrintf("\nError deleting video program.  IP destination not currently mapped.\n");
        return -1;
    }

    // The program's own PMT PID decides whether its CAM and PAT entries go:
    // only when that PID went to this destination alone.
    const int patEntry = findPatEntry(program);
    // A negative result other than SEARCH_FAILED means the program has no PAT entry; ownPmtPid is
    // then -1, which no 16-bit PID equals, so its CAM and PAT entries stay.
    if (patEntry == SEARCH_FAILED) {
        return -1;
    }
    const int ownPmtPid = patEntry >= 0 ? entryNumber(receiver, PMT_PID, patEntry, 1) : -1;
    const uint16_t bit = destinationBit(destination);
    bool programHereOnly = false;
    const int entries = tableSize(receiver, SIZE_PID_LIST);
    for (int i = 0; i < entries; ++i) {
        const uint16_t mask = entryNumber(receiver, DESTINATION_MASK, i, 0);
        if (!(mask & bit)) {
            continue;
        }
        const uint16_t pid = entryNumber(receiver, PID, i, 0);
        if (pid == ownPmtPid) {
            // With bit 0x4, a mask of 0x4 means the PMT PID goes only here, while 0x6 means it
            // also goes to another destination, whose stream still needs the CAM and PAT entries.
            programHereOnly = mask == bit;
        }
        // Every PID with this destination's bit is unmapped, including those of other programs
        // sent to the same place.
        if (unmapPid(pid, ip, port, false) != 0) {
            return abandonDeletion(receiver);
        }
    }
    if (programHereOnly) {
        const int camEntry = findCamEntry(program);
        // A program missing from the CAM list is not an error; only a failed search or a failed
        // delete abandons the deletion.
        if (camEntry == SEARCH_FAILED || (camEntry >= 0 && deleteCamProgram(program, false) != 0)) {
            return abandonDeletion(receiver);
        }
        const int programEntry = findPatEntry(program);
        if (programEntry == SEARCH_FAILED || (programEntry >= 0 && deletePatEntry(program, false) != 0)) {
            return abandonDeletion(receiver);
        }
    }
    // Like the steps before it, this prints nothing on failure.
    return commitOrDiscard(receiver, 0) ? 0 : -1;
}

int showVideoForwarding()
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr || !requireParameter(receiver, PID_DESTINATION_IP)) {
        return -1;
    }
    refreshStatus(receiver);
    commandPrintf("\nProgram\t  Destination\t\t\t PIDs\t\t       CA   Status\n\n");

    std::vector<VideoRow> rows;
    // Destination slots with port 0 are empty and are skipped below.
    const int destinations = tableSize(receiver, SIZE_DESTINATION_LIST, MASK_DESTINATIONS);
    const int entries = tableSize(receiver, SIZE_PID_LIST);
    for (int d = 0; d < destinations; ++d) {
        if (entryNumber(receiver, PID_DESTINATION_PORT, d, 0) == 0) {
            continue;
        }
        for (int i = 0; i < entries; ++i) {
            if (!(entryNumber(receiver, DESTINATION_MASK, i, 0) & destinationBit(d))) {
                continue;
            }
            // Each PID of the destination is checked against the mini PAT; the first one that is a
            // PMT PID names the program, and the break limits each destination to one row.
            const int program = findProgramByPmtPid(entryNumber(receiver, PID, i, 0));
            if (program == SEARCH_FAILED) {
                return -1;
            }
            if (program >= 0) {
                rows.push_back({static_cast<uint16_t>(program), d});
                break;
            }
        }
    }
    // A stable sort keeps destinations of the same program in destination-table order.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const VideoRow& a, const VideoRow& b) { return a.program < b.program; });

    for (const VideoRow& row : rows) {
        commandPrintf("  %4u", static_cast<unsigned>(row.program));
        commandPrintf("\t%-22s", destinationText(receiver, row.destination).c_str());
        commandPrintf("%-28s", forwardedPids(receiver, row.destination).c_str());
        // A failed search stops the listing partway, after the rows already printed.
        const int camEntry = findCamEntry(row.program);
        if (camEntry == SEARCH_FAILED) {
            return -1;
        }
        if (camEntry < 0) {
            // Same width as the Y column, so later columns line up.
            commandPrintf("\tN  N/A  ");
        } else {
            commandPrintf("\tY  %s", entryText(receiver, CA_PROGRAM_STATUS, camEntry, 0).c_str());
        }
        commandPrintf("\n");
    }
    return 0;
}
