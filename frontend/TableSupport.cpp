/*
 * Helpers the table commands share for reading and writing the receiver's list tables.
 * tablesUnread walks the tableLists pairs to find whether any entry of a supported table lacks a
 * valid value. requireTablesRead uses that to decide whether readTables must run before a command
 * works on the tables. Entries are staged field by field through stageListOrDiscard, stopping at
 * the first refusal. Numbers are read back as unsigned 16 bits.
 */
#include "frontend/TableSupport.h"

#include <algorithm>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "frontend/LoginState.h"
#include "receiver/Receiver.h"

namespace {

// The list tables the commands write, with the parameter that sizes each.
struct TableList {
    int id;
    int sizeId;
};

const TableList tableLists[] = {
    {PID, SIZE_PID_LIST},
    {RAW_FORWARD_FLAG, SIZE_PID_LIST},
    {DESTINATION_MASK, SIZE_PID_LIST},
    {PID_DESTINATION_IP, SIZE_DESTINATION_LIST},
    {PID_DESTINATION_PORT, SIZE_DESTINATION_LIST},
    {PROGRAM_NUMBER, SIZE_MINI_PAT_LIST},
    {PMT_PID, SIZE_MINI_PAT_LIST},
    {CA_PROGRAM_NUMBER, SIZE_CA_PROGRAM_LIST},
};

constexpr uint16_t MAX_PROGRAM_NUMBER = SettingRanges::kProgramNumber.high;

// True at the first entry of a supported table whose field 0 is not valid. Tables the model lacks
// are skipped, and a table whose size reads as 0 or less adds nothing.
bool tablesUnread(Receiver* receiver)
{
    for (const TableList& list : tableLists) {
        if (!receiver->isParameterSupported(list.id)) {
            continue;
        }
        const int entries = tableSize(receiver, list.sizeId);
        for (int i = 0; i < entries; ++i) {
            if (!receiver->getListValue(list.id, i, 0)->valid) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

// Prints the not-logged-in text itself only when no receiver is current; a receiver that does not
// answer is left to requireResponding.
Receiver* searchingReceiver()
{
    Receiver* receiver = currentReceiver;
    if (receiver == nullptr) {
        commandPrintf("%s", notLoggedInText);
    }
    if (receiver == nullptr || !requireResponding(receiver)) {
        return nullptr;
    }
    return receiver;
}

int tableSize(Receiver* receiver, int sizeId, int limit)
{
    const int size = receiver->getValue(sizeId, 0)->toShort();
    // Clamps into 0..limit: a size parameter reading 40 with limit 32 gives 32, and a negative
    // reading gives 0.
    return std::max(0, std::min(size, limit));
}

uint16_t destinationBit(int index)
{
    // Entry 0 gives 0x8000 and entry 15 gives 0x0001, one bit per destination from the highest
    // down.
    return static_cast<uint16_t>(FIRST_DESTINATION_BIT >> index);
}

uint16_t entryNumber(Receiver* receiver, int id, int index, int which)
{
    // The cast turns a negative short such as -25536 back into 40000, so large program numbers and
    // ports keep their order.
    return static_cast<uint16_t>(receiver->getListValue(id, index, which)->toShort());
}

std::string entryText(Receiver* receiver, int id, int index, int which)
{
    return receiver->getListValue(id, index, which)->toString();
}

std::string decimalText(long value)
{
    return std::to_string(value);
}

bool isRawForwarded(Receiver* receiver, int index)
{
    return receiver->getListValue(RAW_FORWARD_FLAG, index, 0)->toBool();
}

std::string destinationText(Receiver* receiver, int index)
{
    return entryText(receiver, PID_DESTINATION_IP, index, 0) + ":" +
           decimalText(entryNumber(receiver, PID_DESTINATION_PORT, index, 0));
}

bool readTables(Receiver* receiver)
{
    if (receiver->readLists()) {
        return true;
    }
    commandPrintf("%s", notRespondingText);
    return false;
}

bool requireTablesRead(Receiver* receiver)
{
    // Short-circuits: readTables runs only when some entry is still unread, so tables already read
    // at login are not fetched again.
    return !tablesUnread(receiver) || readTables(receiver);
}

bool stageEntries(Receiver* receiver, std::initializer_list<EntryChange> changes)
{
    for (const EntryChange& change : changes) {
        // The first refusal ends the loop, so changes after it in the list are never staged.
        if (!stageListOrDiscard(receiver, change.id, change.index, change.text)) {
            return false;
        }
    }
    return true;
}

bool stagePidEntry(Receiver* receiver, int index, const std::string& pid, const char* rawForward,
                   const std::string& mask)
{
    // The PID goes first, so a model that refuses it leaves no flag or mask staged for this entry.
    if (!stageListOrDiscard(receiver, PID, index, pid)) {
        return false;
    }
    // Older models keep only the PID; their entries are always MPE.
    if (receiver->isParameterSupported(RAW_FORWARD_FLAG) &&
        !stageListOrDiscard(receiver, RAW_FORWARD_FLAG, index, rawForward)) {
        return false;
    }
    return !receiver->isParameterSupported(DESTINATION_MASK) ||
           stageListOrDiscard(receiver, DESTINATION_MASK, index, mask);
}

bool requireProgramNumber(int program)
{
    if (program >= SettingRanges::kProgramNumber.low && program <= MAX_PROGRAM_NUMBER) {
        return true;
    }
    commandPrintf("\nProgram number %d is invalid.  It must be between 1 and %u.\n", program,
                  static_cast<unsigned>(MAX_PROGRAM_NUMBER));
    return false;
}

void printSortedInLines(std::vector<uint16_t> values, const char* format, int perLine, const char* lineBreak)
{
    // Sorts the caller's copy, since the vector is taken by value. With perLine 4 and 9 values,
    // lineBreak comes before the 5th and the 9th.
    std::stable_sort(values.begin(), values.end());
    for (size_t i = 0; i < values.size(); ++i) {
        if (i > 0 && i % static_cast<size_t>(perLine) == 0) {
            commandPrintf("%s", lineBreak);
        }
        commandPrintf(format, values[i]);
    }
}
