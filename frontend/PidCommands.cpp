/*
 * Runs the MPE PID table commands against the current receiver. Each command first goes through
 * pidTableReceiver, which makes the receiver and PID-support tests, decodes the last status and
 * reads the tables; entries are then looked up with findPidEntry and changed with stagePidEntry.
 * Deleting stages a free for every listed PID and sends them all in one commit. Adding stages and
 * commits each PID on its own, so the next lookup sees the entry just filled. Showing splits the
 * used entries into an MPE group and a raw-forwarded group.
 */
#include "frontend/PidCommands.h"

#include <vector>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "frontend/LoginState.h"
#include "frontend/TableSupport.h"
#include "receiver/Receiver.h"

namespace {

// The tests, the status decode and the table read every PID command starts
// with; the current receiver, or null once a failure is printed. A new status
// is not waited for: the PID tables come from the table read.
Receiver* pidTableReceiver()
{
    // Stops at the first failed test, so the table read happens only for a receiver that has the
    // PID parameter.
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr || !requireParameter(receiver, PID)) {
        return nullptr;
    }
    receiver->decodeStatus();
    return readTables(receiver) ? receiver : nullptr;
}

// Current PIDs of the used entries that are forwarded raw (or not).
std::vector<uint16_t> usedPids(Receiver* receiver, bool rawForwarded)
{
    std::vector<uint16_t> pids;
    const int entries = tableSize(receiver, SIZE_PID_LIST);
    // Entries holding FREE_PID are unused slots and are left out of both groups.
    for (int i = 0; i < entries; ++i) {
        const uint16_t pid = entryNumber(receiver, PID, i, 0);
        if (pid != FREE_PID && isRawForwarded(receiver, i) == rawForwarded) {
            pids.push_back(pid);
        }
    }
    return pids;
}

void printPidGroup(Receiver* receiver, const char* heading, bool rawForwarded)
{
    commandPrintf("%s", heading);
    printSortedInLines(usedPids(receiver, rawForwarded), "\t%d", 5, "\n\t\t\t\t");
    commandPrintf("\n");
}

} // namespace

int findPidEntry(int pid)
{
    Receiver* receiver = searchingReceiver();
    if (receiver == nullptr) {
        return SEARCH_FAILED;
    }
    const int entries = tableSize(receiver, SIZE_PID_LIST);
    for (int i = 0; i < entries; ++i) {
        if (entryNumber(receiver, PID, i, 1) == pid) {
            return i;
        }
    }
    return -1;
}

int deleteMpePids(const int* pids, int count)
{
    Receiver* receiver = pidTableReceiver();
    if (receiver == nullptr) {
        return -1;
    }
    for (int n = 0; n < count; ++n) {
        const int pid = pids[n];
        // findPidEntry makes its own liveness test for every PID, so the receiver can stop
        // answering partway through the list.
        const int index = findPidEntry(pid);
        if (index == SEARCH_FAILED) {
            // The frees staged so far must not go out with a later commit.
            receiver->discardPendingChanges();
            return -1;
        }
        // A PID that is not in the table, or one that is forwarded raw, is reported and skipped,
        // and the loop goes on with the rest.
        if (index < 0) {
            commandPrintf("\nCould not remove pid %d\n", pid);
        } else if (isRawForwarded(receiver, index)) {
            commandPrintf("\nPID %d not deleted as it is not an MPE PID.\n", pid);
        } else if (!stagePidEntry(receiver, index, freePidText, oneText, zeroText)) {
            commandPrintf("\nCould not remove pid %d\n", pid);
            return -1;
        } else {
            commandPrintf("\nRemoved pid %d\n", pid);
        }
    }
    // This single commit covers every free staged above, so either all of them go out together or
    // none of them do.
    return commitOrDiscard(receiver, 0) ? 0 : -1;
}

int addMpePids(const int* pids, int count)
{
    Receiver* receiver = pidTableReceiver();
    if (receiver == nullptr) {
        return -1;
    }
    int result = -1;
    for (int n = 0; n < count; ++n) {
        const int pid = pids[n];
        const int existing = findPidEntry(pid);
        if (existing == SEARCH_FAILED) {
            return -1;
        }
        if (existing >= 0) {
            commandPrintf("\nPID %d already in list.\n", pid);
            continue;
        }
        // A free slot is searched for again for each PID, because the previous PID was already
        // committed and the slot it took no longer reads as free.
        const int free = findPidEntry(FREE_PID);
        if (free == SEARCH_FAILED) {
            return -1;
        }
        if (free < 0) {
            commandPrintf("\nPID list is full.  %d not added.\n", pid);
            break;
        }
        bool staged = false;
        // A PID outside 0..MAX_TABLE_PID is reported and counts as a failed save; nothing is
        // staged for it.
        if (pid < 0 || pid > MAX_TABLE_PID) {
            commandPrintf("\nPID %d is an invalid identifier.  It must be between 0 and %d.\n", pid, MAX_TABLE_PID);
        } else {
            staged = stagePidEntry(receiver, free, decimalText(pid), zeroText, zeroText);
        }
        if (staged && commitOrDiscard(receiver, 0)) {
            commandPrintf("PID list saved successfully.\n");
            // One saved PID is enough for a 0 result, even when later PIDs fail.
            result = 0;
        } else {
            commandPrintf("\nError saving PID list.\n");
        }
    }
    return result;
}

int showPids()
{
    Receiver* receiver = pidTableReceiver();
    if (receiver == nullptr) {
        return -1;
    }
    // An empty table prints the empty-list text instead of two empty groups.
    if (receiver->getValue(PID_COUNT, 0)->toShort() <= 0) {
        commandPrintf("\n\tPacket Stream Identifier (PID) list is empty.\n");
        return 0;
    }
    printPidGroup(receiver, "\n\tMPE PIDs being processed:", false);
    printPidGroup(receiver, "\n\tPIDs being forwarded raw:", true);
    return 0;
}
