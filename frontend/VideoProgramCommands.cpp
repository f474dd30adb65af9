#include "frontend/VideoProgramCommands.h"

#include <cctype>
#include <cstdio>
#include <cstdint>
#include <string>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "frontend/TableSupport.h"
#include "receiver/Receiver.h"

namespace {

// What a search answers when the entry is not there; SEARCH_FAILED when it
// could not look (its text is printed and the command ends).
constexpr int NOT_FOUND = -1;

// The port of a data program: the receiver processes it and forwards nothing.
constexpr int DATA_PROGRAM_PORT = 0;

const char invalidPortText[] = "\nInvalid port destination specified.\n";
const char invalidAddressText[] = "\nInvalid IP address destination specified.\n";

int findGuideEntry(Receiver* receiver, int program)
{
    if (!requireResponding(receiver)) {
        return SEARCH_FAILED;
    }
    for (int i = 0; i < tableSize(receiver, SIZE_PROGRAM_GUIDE); ++i) {
        if (entryNumber(receiver, PROGRAM_GUIDE_PROGRAM_NUMBER, i, 1) == program) {
            return i;
        }
    }
    return NOT_FOUND;
}

// Program 0 finds the first free entry.
int findVProgramByNumber(Receiver* receiver, int program)
{
    if (!requireResponding(receiver)) {
        return SEARCH_FAILED;
    }
    for (int i = 0; i < tableSize(receiver, SIZE_VPROGRAM_LIST); ++i) {
        if (entryNumber(receiver, VPROGRAM_NUMBER, i, 1) == program) {
            return i;
        }
    }
    return NOT_FOUND;
}

// Port 0 finds the first entry with port 0, whatever its address.
int findVProgramEntry(Receiver* receiver, const char* ip, int port)
{
    if (!requireParameter(receiver, VPROGRAM_DESTINATION_IP)) {
        return SEARCH_FAILED;
    }
    for (int i = 0; i < tableSize(receiver, SIZE_VPROGRAM_LIST); ++i) {
        if (receiver->getListValue(VPROGRAM_DESTINATION_IP, i, 1)->toString() == ip &&
            entryNumber(receiver, VPROGRAM_DESTINATION_PORT, i, 1) == port) {
            return i;
        }
    }
    return NOT_FOUND;
}

// The steps add and delete begin with: the receiver with its program list
// freshly read, or null after the text of what failed.
Receiver* receiverWithProgramList(int program)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr || !requireParameter(receiver, SIZE_VPROGRAM_LIST)) {
        return nullptr;
    }
    // A number the 16-bit field cannot carry would be cut to another program.
    if (!requireProgramNumber(program)) {
        return nullptr;
    }
    receiver->decodeStatus();
    // Entries never read must not be written back over the receiver's.
    if (!receiver->readLists()) {
        commandPrintf("%s", notRespondingText);
        return nullptr;
    }
    return receiver;
}

bool isValidDestination(const char* ip, int port)
{
    if (port < 0 || port > MAX_DESTINATION_PORT) {
        commandPrintf("%s", invalidPortText);
        return false;
    }
    if (port > DATA_PROGRAM_PORT && !isValidHostAddress(ip)) {
        commandPrintf("%s", invalidAddressText);
        return false;
    }
    return true;
}

// Stages one entry's three fields, stopping at the first the model refuses.
bool stageEntry(Receiver* receiver, int index, const std::string& ip, const std::string& port,
                const std::string& program)
{
    return stageEntries(receiver, {{VPROGRAM_DESTINATION_IP, index, ip},
                                   {VPROGRAM_DESTINATION_PORT, index, port},
                                   {VPROGRAM_NUMBER, index, program}});
}

// Names come from the broadcast: control bytes are shown, not sent to the terminal.
std::string printableName(const std::string& name)
{
    std::string shown;
    for (unsigned char c : name) {
        if (std::isprint(c)) {
            shown.push_back(static_cast<char>(c));
        } else {
            char escaped[5];
            snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        }
    }
    return shown;
}

} // namespace

int addVProgram(int program, const char* ip, int port)
{
    if (ip == nullptr) {
        ip = "";
    }
    Receiver* receiver = receiverWithProgramList(program);
    if (receiver == nullptr) {
        return -1;
    }
    const int guideEntry = findGuideEntry(receiver, program);
    if (guideEntry == SEARCH_FAILED) {
        return -1;
    }
    if (guideEntry == NOT_FOUND) {
        commandPrintf("\nWARNING: Program number %d is not in program guide.\n", program);
    }
    if (!isValidDestination(ip, port)) {
        return -1;
    }
    if (port == DATA_PROGRAM_PORT) {
        const int entry = findVProgramByNumber(receiver, program);
        if (entry == SEARCH_FAILED) {
            return -1;
        }
        if (entry != NOT_FOUND) {
            commandPrintf("\nData program %d already being processed.\n", program);
            return -1;
        }
    } else {
        const int entry = findVProgramEntry(receiver, ip, port);
        if (entry == SEARCH_FAILED) {
            return -1;
        }
        if (entry != NOT_FOUND) {
            const int forwarded = entryNumber(receiver, VPROGRAM_NUMBER, entry, 0);
            if (forwarded == program) {
                commandPrintf("\nProgram is already being forwarded to the given destination.\n");
                return 0;
            }
            commandPrintf("\nDestination is already being used for program %d.\n", forwarded);
            return -1;
        }
    }
    const int freeEntry = findVProgramByNumber(receiver, 0);
    if (freeEntry == SEARCH_FAILED) {
        return -1;
    }
    if (freeEntry == NOT_FOUND) {
        commandPrintf("\nVideo Program destination list is full.  %d not added.\n", program);
        commandPrintf("\nError adding program.\n");
        return -1;
    }
    // A data program has no destination, whatever address text came with it.
    const std::string address = port == DATA_PROGRAM_PORT ? noAddressText : ip;
    if (stageEntry(receiver, freeEntry, address, std::to_string(port), std::to_string(program)) &&
        commitOrDiscard(receiver, ALL_PARAMETERS)) {
        commandPrintf("Program added successfully.\n");
        return 0;
    }
    commandPrintf("\nError adding program.\n");
    return -1;
}

int deleteVProgram(int program, const char* ip, int port)
{
    if (ip == nullptr) {
        ip = "";
    }
    Receiver* receiver = receiverWithProgramList(program);
    if (receiver == nullptr || !isValidDestination(ip, port)) {
        return -1;
    }
    const int entry = port == DATA_PROGRAM_PORT ? findVProgramByNumber(receiver, program)
                                                : findVProgramEntry(receiver, ip, port);
    if (entry < 0) {
        return -1;
    }
    if (entryNumber(receiver, VPROGRAM_NUMBER, entry, 0) != program) {
        commandPrintf("\nProgram %d not being forwarded to %s:%d.\n", program, ip, port);
        return -1;
    }
    if (stageEntry(receiver, entry, noAddressText, zeroText, zeroText) && commitOrDiscard(receiver, ALL_PARAMETERS)) {
        if (port == DATA_PROGRAM_PORT) {
            commandPrintf("\nData program %d removed.\n", program);
        } else {
            commandPrintf("\nProgram %d removed from given destination.\n", program);
        }
        return 0;
    }
    commandPrintf("\nError removing program %d.\n", program);
    return -1;
}

int showVPrograms()
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr || !requireParameter(receiver, SIZE_VPROGRAM_LIST)) {
        return -1;
    }
    refreshStatus(receiver);
    // The CA status comes from the program table, which nothing else reads
    // before this listing: without it every program would show as clear.
    if (!receiver->readProgramGuide()) {
        commandPrintf("%s", notRespondingText);
        return -1;
    }
    commandPrintf("\n\tDestination\t\tProgram\t\tCA Status\n\n");
    for (int i = 0; i < tableSize(receiver, SIZE_VPROGRAM_LIST); ++i) {
        const uint16_t program = entryNumber(receiver, VPROGRAM_NUMBER, i, 0);
        if (program == 0) {
            continue;
        }
        const uint16_t port = entryNumber(receiver, VPROGRAM_DESTINATION_PORT, i, 0);
        std::string destination = "Data";
        if (port != DATA_PROGRAM_PORT) {
            destination = receiver->getListValue(VPROGRAM_DESTINATION_IP, i, 0)->toString() + ":" +
                          std::to_string(port);
        }
        commandPrintf("\t%-22s\t%5d\t\t%s\n", destination.c_str(), program,
                      receiver->getListValue(CA_PROGRAM_SCRAMBLED_FLAG, i, 0)->toString().c_str());
    }
    commandPrintf("\n");
    return 0;
}

int showProgramGuide()
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr || !requireParameter(receiver, SIZE_PROGRAM_GUIDE)) {
        return -1;
    }
    // An old guide must not pass for the receiver's answer.
    if (!receiver->readProgramGuide()) {
        commandPrintf("%s", notRespondingText);
        return -1;
    }
    commandPrintf("\n\t\tProgram Guide Contents\n\n");
    for (int i = 0; i < tableSize(receiver, SIZE_PROGRAM_GUIDE); ++i) {
        const uint16_t program = entryNumber(receiver, PROGRAM_GUIDE_PROGRAM_NUMBER, i, 1);
        if (program == 0) {
            continue;
        }
        const std::string name = receiver->getListValue(PROGRAM_GUIDE_PROGRAM_NAME, i, 1)->toString();
        commandPrintf("%d\t%-40s\t\n", program, printableName(name).c_str());
    }
    commandPrintf("\n");
    return 0;
}
