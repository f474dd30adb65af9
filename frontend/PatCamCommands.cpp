/*
 * Carries out the show, add and delete commands for the receiver's program association list and
 * its CA program list, plus the CAM watchdog setting. Each command first gets the logged-in
 * receiver and checks that the model has the list's size parameter through a helper that also
 * refreshes status, then finds entries by comparing program numbers entry by entry. Additions
 * claim the first entry whose number is 0 and deletions write zero text over an entry; both stage
 * their values and commit them only when the caller asks. Listings gather used entries into rows
 * sorted by program number.
 */
#include "frontend/PatCamCommands.h"

#include <algorithm>
#include <string>
#include <vector>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "frontend/LoginState.h"
#include "frontend/TableSupport.h"
#include "receiver/Receiver.h"
#include "receiver/SettingRanges.h"

namespace {

// Upper bound of the watchdog check and the figure printed in its message.
constexpr int MAX_WATCHDOG_SECONDS = SettingRanges::kCamWatchdog.high;

// Index of the first entry of list `id` whose staged number equals `number`.
int findEntry(Receiver* receiver, int id, int sizeId, int number)
{
    // The list length comes from the receiver's size parameter; with 0 entries the answer is -1.
    const int entries = tableSize(receiver, sizeId);
    for (int i = 0; i < entries; ++i) {
        // Compares the staged value, so an entry added but not yet committed is already found, and
        // a search for 0 skips entries claimed by staging.
        if (entryNumber(receiver, id, i, 1) == number) {
            return i;
        }
    }
    return -1;
}

// One listed entry: its program number and the text shown beside it.
struct ProgramRow {
    uint16_t program;
    std::string detail;
};

// The used entries (current program number above 0) in ascending program
// order. A number held twice is listed twice, each time with the detail of
// its first entry: the listing goes by program number, not by entry.
std::vector<ProgramRow> programRows(Receiver* receiver, int id, int sizeId, std::string (*detail)(Receiver*, int))
{
    std::vector<ProgramRow> rows;
    const int entries = tableSize(receiver, sizeId);
    for (int i = 0; i < entries; ++i) {
        const uint16_t program = entryNumber(receiver, id, i, 0);
        if (program == 0) {
            continue;
        }
        // A later duplicate copies the first entry's detail instead of reading its own.
        const auto first = std::find_if(rows.begin(), rows.end(),
                                        [program](const ProgramRow& row) { return row.program == program; });
        rows.push_back({program, first != rows.end() ? first->detail : detail(receiver, i)});
    }
    // stable_sort keeps equal program numbers in entry order: programs 5, 2, 5 list as 2, 5, 5.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ProgramRow& a, const ProgramRow& b) { return a.program < b.program; });
    return rows;
}

std::string pmtPidOf(Receiver* receiver, int index)
{
    // The entry's current PMT PID, in decimal.
    return decimalText(entryNumber(receiver, PMT_PID, index, 0));
}

std::string caStatusOf(Receiver* receiver, int index)
{
    return entryText(receiver, CA_PROGRAM_STATUS, index, 0);
}

// The tests and the status refresh the PAT commands start with.
Receiver* patReceiver()
{
    Receiver* receiver = receiverForCommand();
    // Fails when there is no receiver or the model lacks the list's size parameter.
    if (receiver == nullptr || !requireParameter(receiver, SIZE_MINI_PAT_LIST)) {
        return nullptr;
    }
    refreshStatus(receiver);
    return receiver;
}

// The same for the CAM list commands; `noCamText` when the model has the list
// but no CAM functions.
Receiver* camReceiver(const char* noCamText)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr || !requireParameter(receiver, SIZE_CA_PROGRAM_LIST)) {
        return nullptr;
    }
    refreshStatus(receiver);
    // A model that has the list size but not CA_PROGRAM_NUMBER gets noCamText and no receiver.
    if (!receiver->isParameterSupported(CA_PROGRAM_NUMBER)) {
        commandPrintf("%s", noCamText);
        return nullptr;
    }
    return receiver;
}

// Staged and, when asked, committed.
bool stagedAndCommitted(Receiver* receiver, bool staged, bool commit)
{
    // With commit false, a successful stage counts as success and the change waits for a later
    // commit.
    return staged && (!commit || commitOrDiscard(receiver, 0));
}

} // namespace

int findPatEntry(int program)
{
    // SEARCH_FAILED keeps a missing receiver apart from -1, which means no matching entry.
    Receiver* receiver = searchingReceiver();
    if (receiver == nullptr) {
        return SEARCH_FAILED;
    }
    return findEntry(receiver, PROGRAM_NUMBER, SIZE_MINI_PAT_LIST, program);
}

int showPat()
{
    Receiver* receiver = patReceiver();
    if (receiver == nullptr || !readTables(receiver)) {
        return -1;
    }
    commandPrintf("\nProgram Association Table Contents:\n\n");
    commandPrintf("\tProgram\t\t  PMT PID\n");
    for (const ProgramRow& row : programRows(receiver, PROGRAM_NUMBER, SIZE_MINI_PAT_LIST, pmtPidOf)) {
        commandPrintf("\t   %u\t\t   %s\n", static_cast<unsigned>(row.program), row.detail.c_str());
    }
    return 0;
}

int addPatEntry(int program, int pmtPid, bool commit)
{
    Receiver* receiver = patReceiver();
    // Program number and table state are checked before any search.
    if (receiver == nullptr || !requireProgramNumber(program) || !requireTablesRead(receiver)) {
        return -1;
    }
    // Searching for the program first lets a duplicate add answer 0 without claiming a free entry.
    const int existing = findPatEntry(program);
    if (existing == SEARCH_FAILED) {
        return -1;
    }
    // The PID is checked after the search but before the duplicate test, so an invalid PID is
    // refused even when the program already has an entry.
    if (pmtPid < 0 || pmtPid > MAX_TABLE_PID) {
        commandPrintf("\nPMT PID %d is an invalid identifier.  It must be between 0 and %d.\n", pmtPid,
                      MAX_TABLE_PID);
        return -1;
    }
    if (existing >= 0) {
        commandPrintf("\nProgram Association Table already has an entry for program number %d.\n", program);
        return 0;
    }
    // Program number 0 marks a free entry, so this finds the first one.
    const int free = findPatEntry(0);
    if (free == SEARCH_FAILED) {
        return -1;
    }
    if (free < 0) {
        commandPrintf("\nProgram Association Table is full.  New entry not created.\n");
        return -1;
    }
    // Program number and PMT PID are staged together on the same entry.
    const bool staged = stageEntries(receiver, {{PROGRAM_NUMBER, free, decimalText(program)},
                                                {PMT_PID, free, decimalText(pmtPid)}});
    if (stagedAndCommitted(receiver, staged, commit)) {
        commandPrintf("Program entry added to PAT\n");
        return 0;
    }
    commandPrintf("\nError adding program entry to PAT.\n");
    return -1;
}

int deletePatEntry(int program, bool commit)
{
    Receiver* receiver = patReceiver();
    if (receiver == nullptr || !requireProgramNumber(program) || !requireTablesRead(receiver)) {
        return -1;
    }
    const int entry = findPatEntry(program);
    if (entry == SEARCH_FAILED) {
        return -1;
    }
    if (entry < 0) {
        commandPrintf("\nNo entry in PAT for program number %d.\n", program);
        return -1;
    }
    // Zeroing both fields returns the entry to the free pool that findPatEntry(0) searches.
    const bool staged = stageEntries(receiver, {{PROGRAM_NUMBER, entry, zeroText}, {PMT_PID, entry, zeroText}});
    if (stagedAndCommitted(receiver, staged, commit)) {
        commandPrintf("Program entry deleted from PAT\n");
        return 0;
    }
    commandPrintf("\nError deleting PAT entry.\n");
    return -1;
}

int findCamEntry(int program)
{
    Receiver* receiver = searchingReceiver();
    if (receiver == nullptr) {
        return SEARCH_FAILED;
    }
    // Answers -1, not SEARCH_FAILED, when the list is missing, so callers treat it as no matching
    // entry.
    if (!requireParameter(receiver, SIZE_CA_PROGRAM_LIST)) {
        return -1;
    }
    return findEntry(receiver, CA_PROGRAM_NUMBER, SIZE_CA_PROGRAM_LIST, program);
}

int showCam()
{
    Receiver* receiver = camReceiver("\nDevice does not support CAM functions.\n");
    if (receiver == nullptr) {
        return -1;
    }
    commandPrintf("\nConditional Access Module\n\n");
    // Both settings are read from index 0 after camReceiver's status refresh.
    commandPrintf("    CAM Card Status: %s\n\n", receiver->getValue(CAM_STATUS, 0)->toString().c_str());
    commandPrintf("    Watchdog Interval: %d seconds\n\n", receiver->getValue(CAM_WATCHDOG_INTERVAL, 0)->toShort());
    commandPrintf("    CA Processed\tStatus\n");
    commandPrintf("      Programs\n\n");
    for (const ProgramRow& row : programRows(receiver, CA_PROGRAM_NUMBER, SIZE_CA_PROGRAM_LIST, caStatusOf)) {
        commandPrintf("\t%4u\t\t%s\n", static_cast<unsigned>(row.program), row.detail.c_str());
    }
    commandPrintf("\n");
    return 0;
}

int addCamProgram(int program, bool commit)
{
    Receiver* receiver = camReceiver("\nError adding program number.  Device does not support CAM functions.\n");
    if (receiver == nullptr || !requireProgramNumber(program) || !requireTablesRead(receiver)) {
        return -1;
    }
    const int existing = findCamEntry(program);
    if (existing == SEARCH_FAILED) {
        return -1;
    }
    // Adding a program already in the list answers success without staging anything.
    if (existing >= 0) {
        commandPrintf("\nProgram number %d already in CAM list.\n", program);
        return 0;
    }
    const int free = findCamEntry(0);
    if (free == SEARCH_FAILED) {
        return -1;
    }
    if (free < 0) {
        commandPrintf("\nCAM processing list is full.  Program number %d not added.\n", program);
        return -1;
    }
    const bool staged = stageEntries(receiver, {{CA_PROGRAM_NUMBER, free, decimalText(program)}});
    if (stagedAndCommitted(receiver, staged, commit)) {
        commandPrintf("Program number added to CAM processing list.\n");
        return 0;
    }
    commandPrintf("\nError adding program number to CAM processing list.\n");
    return -1;
}

int deleteCamProgram(int program, bool commit)
{
    Receiver* receiver = camReceiver("\nError deleting program number.  Device does not support CAM functions.\n");
    if (receiver == nullptr || !requireProgramNumber(program) || !requireTablesRead(receiver)) {
        return -1;
    }
    const int entry = findCamEntry(program);
    if (entry == SEARCH_FAILED) {
        return -1;
    }
    if (entry < 0) {
        commandPrintf("\nProgram number %d not in CAM list.\n", program);
        return -1;
    }
    // Only the program number is zeroed; the CA status column is left to the receiver.
    const bool staged = stageEntries(receiver, {{CA_PROGRAM_NUMBER, entry, zeroText}});
    if (stagedAndCommitted(receiver, staged, commit)) {
        commandPrintf("Program number removed from CAM processing list.\n");
        return 0;
    }
    commandPrintf("\nError removing program number from CAM processing list.\n");
    return -1;
}

int setCamWatchdogInterval(int seconds)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr || !requireParameter(receiver, CAM_WATCHDOG_INTERVAL)) {
        return -1;
    }
    // The low bound comes from SettingRanges, the high one from MAX_WATCHDOG_SECONDS.
    if (seconds < SettingRanges::kCamWatchdog.low || seconds > MAX_WATCHDOG_SECONDS) {
        commandPrintf("\nInvalid CAM watchdog interval specified.  Must be between 0 and %d seconds.\n",
                      MAX_WATCHDOG_SECONDS);
        return -1;
    }
    // Unlike the list commands this always commits after a successful stage; a failed stage skips
    // the commit.
    if (stageOrDiscard(receiver, CAM_WATCHDOG_INTERVAL, decimalText(seconds)) && commitOrDiscard(receiver, 0)) {
        commandPrintf("\nCAM watchdog interval changed successfully.\n");
        return 0;
    }
    commandPrintf("\n\aError changing CAM watchdog interval.\n");
    return -1;
}
