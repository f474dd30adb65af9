#include "frontend/DestinationMapCommands.h"

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "frontend/LoginState.h"
#include "frontend/PidCommands.h"
#include "frontend/TableSupport.h"
#include "receiver/Receiver.h"

namespace {

int destinationCount(Receiver* receiver)
{
    return tableSize(receiver, SIZE_DESTINATION_LIST, MASK_DESTINATIONS);
}

uint16_t pidMask(Receiver* receiver, int index, int which)
{
    return entryNumber(receiver, DESTINATION_MASK, index, which);
}

// Whether any PID entry's staged mask still sends to destination `index`.
bool destinationInUse(Receiver* receiver, int index)
{
    // Reads the staged masks (selector 1), so a bit cleared earlier in the same uncommitted change
    // no longer counts as a use.
    const int entries = tableSize(receiver, SIZE_PID_LIST);
    for (int i = 0; i < entries; ++i) {
        if (pidMask(receiver, i, 1) & destinationBit(index)) {
            return true;
        }
    }
    return false;
}

const char* textOrEmpty(const char* text)
{
    // Building a std::string from a null pointer is undefined behaviour, so null becomes the empty
    // text.
    return text != nullptr ? text : "";
}

} // namespace

int findDestinationEntry(const char* ip, int port)
{
    // Reads currentReceiver with no login or liveness test of its own; the commands run those
    // tests before calling.
    Receiver* receiver = currentReceiver;
    const std::string address = textOrEmpty(ip);
    const int entries = destinationCount(receiver);
    for (int i = 0; i < entries; ++i) {
        const uint16_t entryPort = entryNumber(receiver, PID_DESTINATION_PORT, i, 1);
        // Port 0 ends the search at the first entry whose staged port is 0, whatever its address.
        // Otherwise the address text and the port must both be equal, and the address is compared
        // as text.
        if (port == 0 && entryPort == 0) {
            return i;
        }
        if (entryText(receiver, PID_DESTINATION_IP, i, 1) == address && entryPort == port) {
            return i;
        }
    }
    return -1;
}

int countUsedDestinations()
{
    Receiver* receiver = currentReceiver;
    int used = 0;
    const int entries = destinationCount(receiver);
    for (int i = 0; i < entries; ++i) {
        if (entryNumber(receiver, PID_DESTINATION_PORT, i, 1) > 0) {
            ++used;
        }
    }
    return used;
}

int showPidMap()
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr || !requireParameter(receiver, PID_DESTINATION_IP)) {
        return -1;
    }
    refreshStatus(receiver);

    commandPrintf("\n\t   Destination\t\t\t\tPIDs\n\n");
    const int destinations = destinationCount(receiver);
    const int entries = tableSize(receiver, SIZE_PID_LIST);
    for (int d = 0; d < destinations; ++d) {
        const uint16_t port = entryNumber(receiver, PID_DESTINATION_PORT, d, 0);
        // A port of 0 marks a free destination entry, which is not listed.
        if (port == 0) {
            continue;
        }
        commandPrintf("\t%-22s", destinationText(receiver, d).c_str());
        std::vector<uint16_t> pids;
        for (int i = 0; i < entries; ++i) {
            if (pidMask(receiver, i, 0) & destinationBit(d)) {
                pids.push_back(entryNumber(receiver, PID, i, 0));
            }
        }
        printSortedInLines(pids, "%4d\t", 7, "\n\t\t\t");
        commandPrintf("\n");
    }
    return 0;
}

int mapPid(int pid, const char* ip, int port, bool commit)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr || !requireParameter(receiver, PID_DESTINATION_IP)) {
        return -1;
    }
    refreshStatus(receiver);
    if (pid < 0 || pid > MAX_TABLE_PID) {
        commandPrintf("\nInvalid PID value specified for map pid command.\n");
        return -1;
    }
    if (!isValidHostAddress(ip)) {
        commandPrintf("\nInvalid IP address destination specified for map pid command.\n");
        return -1;
    }
    // Port 0 is refused because findDestinationEntry would take it as a request for a free entry.
    if (port < 1 || port > MAX_DESTINATION_PORT) {
        commandPrintf("\nInvalid port destination specified for map pid command.\n");
        return -1;
    }
    if (!requireTablesRead(receiver)) {
        return -1;
    }

    int destination = findDestinationEntry(ip, port);
    const int destinations = destinationCount(receiver);
    // Only a new destination needs a free entry; a destination already present reuses its bit.
    if (destination < 0 && countUsedDestinations() >= destinations) {
        commandPrintf("\nDestination IP map table is full (max %d entries).\nCan't create map to new destination.\n",
                      destinations);
        return -1;
    }
    int entry = findPidEntry(pid);
    // SEARCH_FAILED is told apart from the plain negative result that means no such entry.
    if (entry == SEARCH_FAILED) {
        return -1;
    }
    // An existing entry without raw forwarding is an MPE PID. An existing raw entry only gains a
    // destination bit below.
    if (entry >= 0 && !isRawForwarded(receiver, entry)) {
        commandPrintf("\nPID %d is already specified as an MPE PID and cannot be mapped.\n\a", pid);
        return -1;
    }

    bool staged = true;
    if (entry < 0) {
        entry = findPidEntry(FREE_PID);
        if (entry == SEARCH_FAILED) {
            return -1;
        }
        if (entry < 0) {
            commandPrintf("\nCannot map another PID.  Maximum number PIDs already in use.\n");
            return -1;
        }
        staged = stageEntries(receiver, {{PID, entry, decimalText(pid)}, {RAW_FORWARD_FLAG, entry, oneText}});
    }
    if (staged && destination < 0) {
        destination = findDestinationEntry(noAddressText, 0);
        if (destination < 0) {
            // Counted free a moment ago; nothing half-staged may stay behind.
            receiver->discardPendingChanges();
            staged = false;
        } else {
            staged = stageEntries(receiver, {{PID_DESTINATION_IP, destination, ip},
                                             {PID_DESTINATION_PORT, destination, decimalText(port)}});
        }
    }
    if (staged) {
        // Built from the staged mask, so bits added by earlier uncommitted maps are kept. A second
        // destination is therefore added to the first rather than replacing it.
        const uint16_t mask = static_cast<uint16_t>(pidMask(receiver, entry, 1) | destinationBit(destination));
        staged = stageEntries(receiver, {{DESTINATION_MASK, entry, decimalText(mask)}});
    }
    // With commit false, the staged changes stay pending so the caller can commit them together
    // with others.
    if (staged && (!commit || commitOrDiscard(receiver, 0))) {
        commandPrintf("PID mapped successfully.\n");
        return 0;
    }
    commandPrintf("\nError mapping PID.\n");
    return -1;
}

int unmapPid(int pid, const char* ip, int port, bool commit)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    // Here the status is refreshed before the model is asked.
    refreshStatus(receiver);
    if (!requireParameter(receiver, PID_DESTINATION_IP)) {
        return -1;
    }
    if (pid < 0 || pid > MAX_TABLE_PID) {
        commandPrintf("\nInvalid PID value specified for unmap pid command.\n");
        return -1;
    }
    if (!isValidHostAddress(ip)) {
        commandPrintf("\nInvalid IP address destination specified for unmap pid command: %s.\n", textOrEmpty(ip));
        return -1;
    }
    if (port < 0 || port > MAX_DESTINATION_PORT) {
        commandPrintf("\nInvalid port destination specified for unmap pid command.\n");
        return -1;
    }
    if (!requireTablesRead(receiver)) {
        return -1;
    }

    // Unmapping needs the destination entry to exist already; it is never created here.
    const int destination = findDestinationEntry(ip, port);
    if (destination < 0) {
        commandPrintf("\nNo destination for the given IP address and port exists.\n");
        return -1;
    }
    const int entry = findPidEntry(pid);
    if (entry == SEARCH_FAILED) {
        return -1;
    }
    const uint16_t bit = destinationBit(destination);
    // The current mask (selector 0) must hold the destination's bit. A missing entry, an MPE entry
    // or a clear bit all end the command here.
    if (entry < 0 || !isRawForwarded(receiver, entry) || !(pidMask(receiver, entry, 0) & bit)) {
        commandPrintf("\nPID not currently mapped to given destination.\n");
        return -1;
    }

    const uint16_t mask = static_cast<uint16_t>(pidMask(receiver, entry, 0) & ~bit);
    // When the last destination bit goes, the whole PID entry is staged back to the free PID 8191
    // instead of keeping an empty mask.
    bool staged = mask == 0 ? stagePidEntry(receiver, entry, freePidText, oneText, zeroText)
                            : stageEntries(receiver, {{DESTINATION_MASK, entry, decimalText(mask)}});
    // destinationInUse sees the mask just staged, so the destination entry is reset only when no
    // other PID still sends to it.
    if (staged && !destinationInUse(receiver, destination)) {
        staged = stageEntries(receiver, {{PID_DESTINATION_IP, destination, noAddressText},
                                         {PID_DESTINATION_PORT, destination, zeroText}});
    }
    if (staged && (!commit || commitOrDiscard(receiver, 0))) {
        commandPrintf("Map entry successfully removed.\n");
        return 0;
    }
    commandPrintf("\nError: Map entry not removed successfully.\n");
    return -1;
}
