// qvts-sim: a stand-in receiver on a loopback address, for end-to-end tests
// and demonstrations without hardware.
#include <signal.h>

#include <array>
#include <memory>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "receiver/ProtocolSettings.h"
#include "sim/SimFirmwareDownload.h"
#include "sim/SimModelRegistry.h"
#include "sim/SimReceiver.h"

namespace {

// The parsed command line; the sentinel defaults let main tell a value that was given from one
// left to the model.
struct SimOptions {
    std::string address = "127.0.0.2";
    std::string model = "test";
    std::string password;
    std::string mac;
    std::string logFile;
    long statusPort = -1; // -1: the model's default
    bool noStatus = false;
    SimFaults faults;
    // Scripted firmware-download replies: block sequence number and code.
    std::vector<std::pair<int, int>> blockReplies;
    long startCheckReply = -2; // -2: the model's default
    bool help = false;
};

// errno is cleared because strtol sets it only on overflow. end == text rejects empty or
// non-numeric text, and *end != '\0' rejects trailing text, so "12x" fails. Out-of-range values
// also fail, and *out is left untouched on any failure.
bool readNumber(const char* text, long low, long high, long* out)
{
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || value < low || value > high)
        return false;
    *out = value;
    return true;
}

// Callers pass ranges within int, so the cast keeps the value.
bool readCount(const char* text, long low, long high, int* out)
{
    long value;
    if (!readNumber(text, low, high, &value))
        return false;
    *out = static_cast<int>(value);
    return true;
}

bool setAddress(SimOptions& o, const char* v) { o.address = v; return true; }
bool setModel(SimOptions& o, const char* v) { o.model = v; return true; }
bool setPassword(SimOptions& o, const char* v) { o.password = v; return true; }
bool setMac(SimOptions& o, const char* v) { o.mac = v; return true; }
bool setLogFile(SimOptions& o, const char* v) { o.logFile = v; return true; }
// Accepts 0 to 65535; the help text gives 0 the meaning of no status.
bool setStatusPort(SimOptions& o, const char* v) { return readNumber(v, 0, 65535, &o.statusPort); }
bool setNoStatus(SimOptions& o, const char*) { o.noStatus = true; return true; }
bool setSilent(SimOptions& o, const char*) { o.faults.silent = true; return true; }
// --short and --long set the same field, so whichever comes last wins.
bool setShort(SimOptions& o, const char*) { o.faults.replyLengthDelta = -1; return true; }
bool setLong(SimOptions& o, const char*) { o.faults.replyLengthDelta = 1; return true; }
bool setWrongMac(SimOptions& o, const char*) { o.faults.wrongMac = true; return true; }
bool setWrongModel(SimOptions& o, const char*) { o.faults.wrongModel = true; return true; }
bool setHelp(SimOptions& o, const char*) { o.help = true; return true; }

// A drop count may be 0, --silent-after needs at least 1, and the delay stops at 600000 ms.
bool setDrop(SimOptions& o, const char* v) { return readCount(v, 0, INT_MAX, &o.faults.dropFirst); }
bool setSilentAfter(SimOptions& o, const char* v) { return readCount(v, 1, INT_MAX, &o.faults.silentAfter); }
bool setDelay(SimOptions& o, const char* v) { return readCount(v, 0, 600000, &o.faults.delayMs); }

// Each --download-reply adds a pair, so several blocks can be scripted; a later reply for the same
// sequence is still passed on in order.
bool setBlockReply(SimOptions& o, const char* v)
{
    int sequence = 0;
    int code = 0;
    if (!parseSimBlockReply(v, &sequence, &code))
        return false;
    o.blockReplies.emplace_back(sequence, code);
    return true;
}

// "none" maps to the download's no-reply value; otherwise a code from 0 to 65535 is accepted.
bool setStartCheckReply(SimOptions& o, const char* v)
{
    if (std::strcmp(v, "none") == 0) {
        o.startCheckReply = SimFirmwareDownload::NO_REPLY;
        return true;
    }
    return readNumber(v, 0, 65535, &o.startCheckReply);
}

struct OptionRow {
    const char* name;
    const char* argument; // null: a flag
    const char* help;
    bool (*apply)(SimOptions&, const char*);
};

// One table drives both parsing and the help text, so a new option needs only a row and its
// setter.
const OptionRow kOptions[] = {
    {"--address", "A", "loopback address to serve on (default 127.0.0.2)", setAddress},
    {"--model", "NAME", "receiver model to play (default test; see below)", setModel},
    {"--password", "P", "the receiver's password", setPassword},
    {"--mac", "M", "MAC address, 02-14-37-xx-xx-xx", setMac},
    {"--status-port", "N", "port the status goes to on 127.0.0.1 (0: none)", setStatusPort},
    {"--no-status", nullptr, "send no periodic status", setNoStatus},
    {"--silent", nullptr, "keep the ports but answer nothing", setSilent},
    {"--drop", "N", "ignore the first N datagrams", setDrop},
    {"--silent-after", "N", "answer N datagrams, then fall silent as --silent", setSilentAfter},
    {"--delay", "MS", "send every reply MS milliseconds late", setDelay},
    {"--short", nullptr, "every reply one byte short", setShort},
    {"--long", nullptr, "every reply one byte long", setLong},
    {"--wrong-mac", nullptr, "status packets carry another MAC address", setWrongMac},
    {"--wrong-model", nullptr, "status packets carry another model byte", setWrongModel},
    {"--download-reply", "SEQ:CODE", "answer firmware block SEQ with CODE (none: no answer)", setBlockReply},
    {"--download-start", "CODE", "answer the firmware start check with CODE (none: no answer)", setStartCheckReply},
    {"--log", "FILE", "on stopping, write every datagram received to FILE", setLogFile},
    {"--help", nullptr, "show this text", setHelp},
};

void printHelp()
{
    std::printf("Usage: qvts-sim [options]\n\nA stand-in receiver on a loopback address. Stops on SIGINT or SIGTERM.\n\n");
    for (const OptionRow& row : kOptions) {
        std::string left = std::string(row.name) + (row.argument ? std::string(" ") + row.argument : std::string());
        std::printf("  %-20s %s\n", left.c_str(), row.help);
    }
    size_t count = 0;
    // The model list comes from the registry, so the help text lists every model that
    // createSimModel accepts.
    const SimModelEntry* models = simModelTable(&count);
    std::printf("\nModels:\n");
    for (size_t i = 0; i < count; ++i)
        std::printf("  %-20s %s\n", models[i].name, models[i].description);
}

// Arguments are read in order, and a later repeat overwrites an earlier one. A row with an
// argument takes the next word as its value whatever it looks like, so "--password --drop" sets
// the password to "--drop". The first bad argument stops parsing with a message.
bool parseOptions(int argc, char** argv, SimOptions* options)
{
    for (int i = 1; i < argc; ++i) {
        const OptionRow* row = nullptr;
        // There is no break, so the last matching row wins; the option names are distinct.
        for (const OptionRow& candidate : kOptions)
            if (std::strcmp(candidate.name, argv[i]) == 0)
                row = &candidate;
        if (row == nullptr) {
            std::fprintf(stderr, "qvts-sim: unknown option %s (try --help)\n", argv[i]);
            return false;
        }
        const char* value = nullptr;
        if (row->argument != nullptr) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "qvts-sim: %s needs a value\n", row->name);
                return false;
            }
            value = argv[++i];
        }
        if (!row->apply(*options, value)) {
            std::fprintf(stderr, "qvts-sim: bad value for %s: %s\n", row->name, value ? value : "");
            return false;
        }
    }
    return true;
}

// One line per datagram: the port it came in on, the sender, the bytes in hex.
bool writeLog(std::ofstream& out, const std::vector<SimDatagram>& datagrams)
{
    for (const SimDatagram& d : datagrams) {
        out << d.port << ' ' << d.fromAddress << ':' << d.fromPort << ' ';
        char hex[3];
        for (uint8_t byte : d.bytes) {
            // Two hex digits and the terminating NUL fill hex exactly.
            std::snprintf(hex, sizeof hex, "%02x", byte);
            out << hex;
        }
        out << '\n';
    }
    out.flush();
    // After the flush, the stream state reports any write that failed.
    return static_cast<bool>(out);
}

// Points at the live receiver only between binding and the end of serve, for the signal handler.
SimReceiver* gReceiver = nullptr;

// Does nothing but ask the receiver to stop; serve then returns in main.
void onStopSignal(int)
{
    if (gReceiver != nullptr)
        gReceiver->requestStop();
}

} // namespace

int main(int argc, char** argv)
{
    SimOptions options;
    // Usage and setup errors exit with 2; failures to bind or to write the log exit with 1.
    if (!parseOptions(argc, argv, &options))
        return 2;
    // Help is looked at only after every argument parsed, so a bad option still fails even with
    // --help.
    if (options.help) {
        printHelp();
        return 0;
    }
    // The stand-in speaks the same protocol values as qvts run in the same environment.
    std::string settingsError;
    // Loaded before any model exists, because models read these values; the video model, for
    // instance, reads its factory-reset guard bytes here.
    if (!loadProtocolSettings(&settingsError)) {
        std::fprintf(stderr, "qvts-sim: %s\n", settingsError.c_str());
        return 2;
    }
    std::unique_ptr<SimModel> model = createSimModel(options.model);
    if (!model) {
        std::fprintf(stderr, "qvts-sim: unknown model %s (try --help)\n", options.model.c_str());
        return 2;
    }
    SimFirmwareDownload* download = model->firmwareDownload();
    // A model without a download refuses download options here, so download is non-null whenever
    // the loops below use it.
    if (download == nullptr && (!options.blockReplies.empty() || options.startCheckReply != -2)) {
        std::fprintf(stderr, "qvts-sim: the %s model takes no firmware download\n", options.model.c_str());
        return 2;
    }
    for (const auto& reply : options.blockReplies)
        download->setBlockReply(reply.first, reply.second);
    if (options.startCheckReply != -2)
        download->setStartCheckReply(static_cast<int>(options.startCheckReply));
    std::array<uint8_t, 6> mac;
    // mac stays unset without --mac; it is read only under the same condition below.
    if (!options.mac.empty() && !parseSimMac(options.mac, &mac)) {
        std::fprintf(stderr, "qvts-sim: bad MAC address %s\n", options.mac.c_str());
        return 2;
    }

    // Opened now, so a bad path is found before the receiver starts.
    std::ofstream logOut;
    // The file is truncated as soon as it opens, even if the simulator later stops with an error.
    if (!options.logFile.empty()) {
        logOut.open(options.logFile, std::ios::out | std::ios::trunc);
        if (!logOut) {
            std::fprintf(stderr, "qvts-sim: cannot write %s\n", options.logFile.c_str());
            return 2;
        }
    }

    // The receiver takes ownership of the model.
    SimReceiver receiver(std::move(model), options.address);
    {
        // The lock lasts only for this block, so it is released before the receiver is configured
        // further and served.
        SimState::Access state = receiver.state().lock();
        if (!options.password.empty())
            state->password = options.password;
        if (!options.mac.empty())
            state->mac = mac;
        // The default of -1 keeps the status port the model's state already has.
        if (options.statusPort >= 0)
            state->statusPort = static_cast<uint16_t>(options.statusPort);
    }
    receiver.setFaults(options.faults);
    receiver.setPeriodicStatus(!options.noStatus);

    std::string error;
    // Ports are bound before the signal handlers are installed, so a signal before this point ends
    // the process by default.
    if (!receiver.bindPorts(&error)) {
        std::fprintf(stderr, "qvts-sim: %s\n", error.c_str());
        return 1;
    }
    gReceiver = &receiver;
    // Zeroed flags leave out SA_RESTART.
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    std::printf("qvts-sim: %s receiver ready on %s\n", options.model.c_str(), options.address.c_str());
    // Flushed so that a process reading stdout through a pipe sees the ready line before serving
    // begins.
    std::fflush(stdout);
    receiver.serve();
    // Cleared once serve returns, so a later signal no longer reaches the receiver.
    gReceiver = nullptr;
    // The log is written only after serving stops, from what the receiver collected.
    if (logOut.is_open() && !writeLog(logOut, receiver.log())) {
        std::fprintf(stderr, "qvts-sim: cannot write %s\n", options.logFile.c_str());
        return 1;
    }
    std::printf("qvts-sim: stopped\n");
    return 0;
}
