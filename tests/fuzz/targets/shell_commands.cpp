// The shell's own command table over any line an operator could type, logged
// in to a real model object: every command's argument reading, its checks and
// the staging of what it asks for run as they would. The receiver answers
// every liveness test and keeps its tables as made; whatever a command sends
// goes into the scripted socket of FakeUdpSocket.h, which never answers, so
// commits fail and are discarded. The commands that sleep or open the files a
// line names only read their words.
//
// Input: a model byte, then lines separated by newlines.
#include <fcntl.h>

#include <array>
#include <type_traits>
#include <utility>

#include "FakeUdpSocket.h"
#include "FuzzInput.h"
#include "frontend/CommandConsole.h"
#include "frontend/LoginState.h"
#include "frontend/shell/CommandShell.h"
#include "frontend/shell/ShellCommandTable.h"
#include "frontend/shell/ShellInput.h"
#include "receiver/families/K40ZB.h"
#include "receiver/families/K60D.h"
#include "receiver/families/K60E.h"
#include "receiver/families/K60G.h"
#include "receiver/families/K60H.h"
#include "receiver/families/KY80.h"
#include "receiver/standalone/K40N.h"
#include "receiver/standalone/K60T.h"

namespace {

const uint8_t kMac[6] = {0x02, 0x14, 0x37, 0x00, 0x00, 0x63};

// A status reply with the model byte and the MAC where each family keeps it.
std::array<uint8_t, STATUS_PACKET_SIZE> statusOf(uint8_t model)
{
    std::array<uint8_t, STATUS_PACKET_SIZE> packet{};
    packet[32] = model;
    for (size_t at : {4, 34})
        std::copy(kMac, kMac + sizeof kMac, packet.begin() + static_cast<long>(at));
    return packet;
}

// A model that is always there: it answers, takes any password and keeps its
// tables and status as made. The group-protocol families' tables start as a
// receiver with nothing configured reports them: free PIDs, no destinations,
// no programs.
template <class Model>
class AnsweringModel : public Model {
public:
    explicit AnsweringModel(const uint8_t* packet) : Model(packet)
    {
        this->setCurrentValue(RECEIVER_IP, SCRIPTED_RECEIVER_ADDRESS, 0);
        this->storeAcceptedStatus(packet);
        if constexpr (std::is_base_of_v<KZBase, Model>)
            fillFreeTables();
    }
    bool isResponding(int) override { return true; }
    bool checkPassword(const std::string&) override { return true; }
    bool waitForStatus() override { return true; }
    bool readLists() override { return true; }

private:
    void fillFreeTables()
    {
        const std::pair<int, const char*> freeEntries[] = {
            {PID, "8191"}, {RAW_FORWARD_FLAG, "1"}, {DESTINATION_MASK, "0"},
            {PID_DESTINATION_IP, "0.0.0.0"}, {PID_DESTINATION_PORT, "0"}, {PROGRAM_NUMBER, "0"},
            {PMT_PID, "0"}, {CA_PROGRAM_NUMBER, "0"}, {ORIGINAL_IP, "0.0.0.0"}, {NEW_IP, "0.0.0.0"},
            {IP_REMAP_MASK, "0.0.0.0"}, {IP_REMAP_TTL, "0"}, {IP_REMAP_ACTION, "0"},
        };
        for (const auto& [id, text] : freeEntries)
            for (int index = 0; index < this->listSize(id); ++index)
                this->storeReadEntry(id, index, text);
    }
};

template <class Model>
Receiver* make(uint8_t modelByte)
{
    return new AnsweringModel<Model>(statusOf(modelByte).data());
}

struct ModelRow {
    uint8_t modelByte;
    Receiver* (*create)(uint8_t);
};

const ModelRow kModels[] = {
    {'s', make<K60E>}, {'r', make<K60D>}, {'t', make<K60H>}, {'x', make<K60G>},
    {0x90, make<KY80>}, {'h', make<K40ZB>}, {'U', make<K40N>}, {0x80, make<K60T>},
};

const ModelRow* chosenModel = &kModels[0];

Receiver* queryChosenModel(const std::string&, int, int)
{
    return chosenModel->create(chosenModel->modelByte);
}

int readWordsOnly(CommandShell&, const std::string&, const ShellWords& words)
{
    for (int i = 0; i < words.count; ++i)
        (void)words.at(i);
    return 0;
}

void discardOutput(const char*, std::size_t) {}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setCommandOutputSink(discardOutput);
    // Password prompts, help paging and the list answer find no more input.
    ShellInput::reset(::open("/dev/null", O_RDONLY));
    setReceiverLookup({queryChosenModel, nullptr});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    chosenModel = &kModels[input.u8() % (sizeof kModels / sizeof kModels[0])];
    setNetworkScript({});

    CommandShell shell;
    registerShellCommands(shell);
    for (const char* path : {"sleep", "save", "load", "update firmware"})
        shell.findRegistered(path)->callback = readWordsOnly;
    shell.setOutput(discardedOutput());

    currentReceiver = queryChosenModel(SCRIPTED_RECEIVER_ADDRESS, 0, 0);
    loggedIn = true;
    setCurrentReceiverIp(SCRIPTED_RECEIVER_ADDRESS);

    const std::vector<uint8_t> rest = input.rest();
    forEachLine(std::string(rest.begin(), rest.end()), [&shell](const std::string& line) {
        shell.addHistory(line);
        (void)shell.runCommandLine(line.c_str());
    });
    endCurrentLogin();
    currentReceiverIp[0] = '\0';
    return 0;
}
