#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "receiver/SettingRanges.h"

class Receiver;

// What the table commands share: reading the receiver's list tables, staging
// whole entries so that a refused one leaves nothing behind, and the numbers
// of their entries as the receivers store them.

// A table search that could not look (the receiver stopped answering): it
// has printed why, and the command must stop instead of taking the entry as
// absent, or it would stage a second copy of it. Never a command's result.
constexpr int SEARCH_FAILED = -2;

// PIDs a table entry may name; 8191 (freePidText) marks a free entry.
constexpr int MAX_TABLE_PID = SettingRanges::kTablePid.high;
constexpr int FREE_PID = 8191;
// Destination ports are unsigned 16 bits.
constexpr int MAX_DESTINATION_PORT = SettingRanges::kPort.high;
// A destination mask has one bit per destination entry, entry 0 the highest.
constexpr int MASK_DESTINATIONS = 16;
constexpr uint16_t FIRST_DESTINATION_BIT = 0x8000;

// The liveness test a table search repeats (its caller made the others): the
// current receiver, or null after the text when it does not answer.
Receiver* searchingReceiver();

// Entry count of a table: the current value of its size parameter, no more
// than `limit` when one is given.
int tableSize(Receiver* receiver, int sizeId, int limit = 0x7FFF);

// The bit of destination entry `index` in a destination mask.
uint16_t destinationBit(int index);

// A number in a list entry as the receivers keep it: unsigned 16 bits, so a
// program number or port above 32767 compares and sorts as itself.
uint16_t entryNumber(Receiver* receiver, int id, int index, int which);
std::string entryText(Receiver* receiver, int id, int index, int which);

std::string decimalText(long value);

// Whether PID table entry `index` (current copy) is forwarded raw rather than
// processed as MPE.
bool isRawForwarded(Receiver* receiver, int index);
// "address:port" of destination entry `index`, current copy.
std::string destinationText(Receiver* receiver, int index);

// The table read of a command: false, after the not-responding text, when any
// table could not be read; the entries of a failed read must not be written.
bool readTables(Receiver* receiver);
// For the commands that work on the tables as the login read them: when an
// entry of a table the model has was never read, the tables are read now;
// false, after the not-responding text, when that fails.
bool requireTablesRead(Receiver* receiver);

// One list entry to stage.
struct EntryChange {
    int id;
    int index;
    std::string text;
};
// Stages the entries in order. When the model refuses one, every change still
// pending is dropped (a half-written entry must not ride along with a later
// commit) and the answer is false.
bool stageEntries(Receiver* receiver, std::initializer_list<EntryChange> changes);
// Stages a whole PID table entry: PID, then RAW_FORWARD_FLAG and
// DESTINATION_MASK where the model has them. As stageEntries.
bool stagePidEntry(Receiver* receiver, int index, const std::string& pid, const char* rawForward,
                   const std::string& mask);

// Program numbers are unsigned 16 bits on the wire and 0 marks a free entry:
// false, after the invalid-number text, for anything outside 1..65535.
bool requireProgramNumber(int program);

// Prints `values` ascending, each with `format`, `perLine` to a line with
// `lineBreak` before the first value of every further line.
void printSortedInLines(std::vector<uint16_t> values, const char* format, int perLine, const char* lineBreak);
