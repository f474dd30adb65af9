#include "frontend/ConfigurationCommands.h"

#include <cstdio>
#include <cstdlib>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "receiver/Receiver.h"

namespace {

constexpr char kSaveFailedText[] = "\nError saving configuration.\n";
constexpr char kSavedText[] = "\nConfiguration saved to %s.\n";
constexpr char kLoadFailedText[] = "\nError loading configuration from file.\n";
constexpr char kLoadedText[] = "\nConfiguration loaded.\n";

// The receiver's own address settings, put back over a loaded file's so the
// receiver stays where it is.
const int kOwnAddressIds[] = {RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP};

} // namespace

int saveReceiverConfiguration(const char* fileName)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    // Tables that could not be read would be written as empty ones.
    if (fileName == nullptr || !receiver->readLists() || receiver->saveConfiguration(fileName) != 0) {
        commandPrintf("%s", kSaveFailedText);
        return -1;
    }
    commandPrintf(kSavedText, fileName);
    return 0;
}

int loadReceiverConfiguration(const char* fileName)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    if (fileName == nullptr || receiver->loadConfiguration(fileName, true) != 0) {
        commandPrintf("%s", kLoadFailedText);
        return -1;
    }
    for (int id : kOwnAddressIds) {
        receiver->setPendingValue(id, receiver->getValue(id, 0)->toString());
    }
    const bool sent = commitOrDiscard(receiver, ALL_PARAMETERS);
    refreshStatus(receiver);
    if (!sent) {
        commandPrintf("%s", kLoadFailedText);
        return -1;
    }
    commandPrintf("%s", kLoadedText);
    return 0;
}

int showXmlStatus()
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    // The library prints into memory; the text then takes the commands'
    // one way out, unchanged.
    char* text = nullptr;
    size_t length = 0;
    FILE* memory = open_memstream(&text, &length);
    if (memory == nullptr) {
        receiver->printStatusXml(stdout);
        return 0;
    }
    receiver->printStatusXml(memory);
    std::fclose(memory);
    commandPrintf("%s", text);
    std::free(text);
    return 0;
}
