// Receiver::loadConfiguration: a configuration file into the pending values.
// A load replaces the whole pending configuration the file can carry; what
// the file cannot carry (fixed keys, the Cipher Saber key file, the password)
// keeps its current value, unmarked, so the next commit never sends it. A
// load that fails leaves nothing staged.
//
// The file comes from outside: its size, the depth of its elements and
// their attributes are bounded before the parser sees it, and every value it
// gives is held to what the receiver takes before anything is staged for
// sending.
#include <tinyxml.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "receiver/ConfigurationFormat.h"
#include "receiver/DottedQuad.h"
#include "receiver/Receiver.h"
#include "receiver/RegularFile.h"
#include "receiver/SettingRanges.h"
#include "receiver/TextUtil.h"
#include "receiver/XmlNesting.h"

using namespace ConfigurationFormat;

namespace {

constexpr char kFreeAddress[] = "0.0.0.0";
constexpr char kZero[] = "0";
constexpr char kOne[] = "1";
// INPUT_STREAM_IDENTIFIER_MASK of an active stream filter; the file does
// not carry the mask.
constexpr char kIsiMaskOn[] = "255";
// Entries an uncarried list is restored over at most.
constexpr int kMaxListEntries = 4096;

// What a file's text for a parameter must be. Words are the texts the
// reader builds itself from the file's words and names.
enum class TextKind { Word, Address, Number };

// Whether 0.0.0.0 stands for "none" besides the addresses the setting's
// command takes: a receiver without a gateway or a unicast status
// destination reports it, and the file saved from it must load back.
enum class NoAddress { Refused, Taken };

// The parameters a configuration file carries; the network ones only when
// the caller asks for the network settings. Each address is held to what
// the command that sets it takes; ports are any 16-bit number, since a
// receiver without a unicast status destination reports port 0.
struct CarriedParameter {
    int id;
    bool network;
    TextKind kind;
    const SettingRanges::Range* range;    // numbers only
    const SettingRanges::QuadRange* quad; // addresses only
    NoAddress noAddress;                  // addresses only
};

constexpr CarriedParameter word(int id, bool network = false)
{
    return {id, network, TextKind::Word, nullptr, nullptr, NoAddress::Refused};
}

constexpr CarriedParameter address(int id, const SettingRanges::QuadRange& quad,
                                   NoAddress noAddress = NoAddress::Refused, bool network = false)
{
    return {id, network, TextKind::Address, nullptr, &quad, noAddress};
}

constexpr CarriedParameter number(int id, const SettingRanges::Range& range, bool network = false)
{
    return {id, network, TextKind::Number, &range, nullptr, NoAddress::Refused};
}

constexpr SettingRanges::QuadRange kNoAddress = {{0, 0, 0, 0}, {0, 0, 0, 0}};

// Destinations (stream, PID and video program) are checked with their port,
// by destinationFits: host addresses here, but for the stream destination.
const CarriedParameter kCarriedParameters[] = {
    address(RECEIVER_IP, SettingRanges::kHostAddress, NoAddress::Refused, true),
    address(SUBNET_MASK, SettingRanges::kNetmask, NoAddress::Refused, true),
    address(DEFAULT_GATEWAY_IP, SettingRanges::kHostAddress, NoAddress::Taken, true),
    address(UNICAST_STATUS_IP, SettingRanges::kHostAddress, NoAddress::Taken, true),
    number(UNICAST_STATUS_PORT, SettingRanges::kPort, true),
    word(BROADCAST_STATUS_PORT, true), // the receiver's own, not the file's
    word(IGMP_ENABLE, true),
    number(LBAND_FREQUENCY, SettingRanges::kReceiveFrequency),
    number(SYMBOL_RATE, SettingRanges::kSymbolRate),
    word(AUTO_SYMBOL_RATE),
    number(GOLD_CODE, SettingRanges::kGoldCode),
    word(TARGET_MODCOD),
    word(ISI_ENABLE),
    number(INPUT_STREAM_IDENTIFIER, SettingRanges::kInputStreamId),
    word(INPUT_STREAM_IDENTIFIER_MASK),
    word(DVB_SIGNAL_TYPE_CONTROL),
    number(LO_FREQUENCY, SettingRanges::kLocalOscillator),
    word(LNB_POWER),
    word(BAND),
    word(POLARITY),
    word(HI_VOLTAGE_SWITCH),
    word(LONG_LINE_COMPENSATION_SWITCH),
    word(POLARITY_SWITCHING_VOLTAGE),
    word(BAND_SWITCHING_TONE_FREQUENCY),
    number(CAM_WATCHDOG_INTERVAL, SettingRanges::kCamWatchdog),
    word(FORWARD_ALL_FLAG),
    word(FORWARD_NULLS_FLAG),
    // No command sets the stream destination, so only its form is held: the
    // receiver may forward the whole stream to an address that ends in 0 (a
    // host in a network wider than /24), and its saved file must load back.
    address(STREAM_DESTINATION_IP, SettingRanges::kAnyAddress),
    number(STREAM_DESTINATION_PORT, SettingRanges::kPort),
    word(IP_REMAP_ENABLE),
    number(CIPHER_SABER_ITERATIONS, SettingRanges::kCipherIterations),
    number(PID, SettingRanges::kTablePid),
    word(RAW_FORWARD_FLAG),
    word(DESTINATION_MASK),
    address(PID_DESTINATION_IP, SettingRanges::kHostAddress),
    number(PID_DESTINATION_PORT, SettingRanges::kPort),
    number(PROGRAM_NUMBER, SettingRanges::kProgramNumber),
    number(PMT_PID, SettingRanges::kTablePid),
    number(CA_PROGRAM_NUMBER, SettingRanges::kProgramNumber),
    number(VPROGRAM_NUMBER, SettingRanges::kProgramNumber),
    address(VPROGRAM_DESTINATION_IP, SettingRanges::kHostAddress),
    number(VPROGRAM_DESTINATION_PORT, SettingRanges::kPort),
    // No command sets the remap rules: the form alone is held.
    address(ORIGINAL_IP, SettingRanges::kAnyAddress),
    address(NEW_IP, SettingRanges::kAnyAddress),
    address(IP_REMAP_MASK, SettingRanges::kAnyAddress),
    number(IP_REMAP_TTL, SettingRanges::kTimeToLive),
    word(IP_REMAP_ACTION),
};

const CarriedParameter* carried(int id)
{
    for (const CarriedParameter& parameter : kCarriedParameters)
        if (parameter.id == id)
            return &parameter;
    return nullptr;
}

bool isCarried(int id, bool applyNetwork)
{
    const CarriedParameter* parameter = carried(id);
    return parameter != nullptr && (applyNetwork || !parameter->network);
}

// Whether the receiver can take `text` for a parameter the file carries.
bool fits(int id, const std::string& text)
{
    const CarriedParameter* parameter = carried(id);
    if (parameter == nullptr)
        return false;
    switch (parameter->kind) {
    case TextKind::Address:
        return isDottedQuadWithin(text.c_str(), *parameter->quad) ||
               (parameter->noAddress == NoAddress::Taken && isDottedQuadWithin(text.c_str(), kNoAddress));
    case TextKind::Number:
        return isNumberWithin(text, *parameter->range);
    case TextKind::Word:
        break;
    }
    return true;
}

bool isZeroText(const std::string& text)
{
    return isNumberText(text) && std::strtod(text.c_str(), nullptr) == 0.0;
}

// A destination as the commands that set one take it: a host address and a
// port from 1 on. Port 0 names no destination (a free table entry reads
// 0.0.0.0 and 0): then the address is held to its form alone.
bool destinationFits(int addressId, const std::string& address, int portId, const std::string& port)
{
    if (!fits(portId, port))
        return false;
    return isZeroText(port) ? isDottedQuadWithin(address.c_str(), SettingRanges::kAnyAddress) : fits(addressId, address);
}

// The file's bytes, read once: what is checked is what gets parsed. Only a
// regular file is read at all, since opening a FIFO or a device may block or
// act on it.
int readConfigurationText(const std::string& fileName, std::string* text)
{
    RegularFile file;
    if (file.open(fileName) != RegularFile::Opened::Yes)
        return LOAD_UNREADABLE;
    struct stat info {};
    if (fstat(fileno(file.stream()), &info) != 0)
        return LOAD_UNREADABLE;
    if (info.st_size > kMaxFileBytes)
        return LOAD_TOO_LARGE;
    char chunk[16384];
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file.stream());
        // A file that grew since it was looked at.
        if (text->size() + got > static_cast<size_t>(kMaxFileBytes))
            return LOAD_TOO_LARGE;
        text->append(chunk, got);
        if (got < sizeof chunk)
            return std::ferror(file.stream()) ? LOAD_UNREADABLE : LOAD_OK;
    }
}

// The library's own file loading (line ends, encoding) over the bytes read.
bool parseConfigurationText(std::string& text, TiXmlDocument* document)
{
    if (text.empty())
        return false;
    FILE* memory = fmemopen(&text[0], text.size(), "r");
    if (memory == nullptr)
        return false;
    const bool parsed = document->LoadFile(memory);
    std::fclose(memory);
    return parsed;
}

const char* attribute(const TiXmlElement* element, const char* name)
{
    return element != nullptr ? element->Attribute(name) : nullptr;
}

// An absent attribute reads as the empty text.
std::string attributeText(const TiXmlElement* element, const char* name)
{
    const char* text = attribute(element, name);
    return text != nullptr ? text : "";
}

bool sameText(const char* a, const char* b)
{
    return a != nullptr && std::strcmp(a, b) == 0;
}

// The elements every file must have, found before anything is staged.
struct RequiredElements {
    const TiXmlElement* root = nullptr;
    const TiXmlElement* network = nullptr; // null unless the network settings are asked for
    const TiXmlElement* content = nullptr;
    const TiXmlElement* signal = nullptr;
    const TiXmlElement* lnbSpec = nullptr;
    const TiXmlElement* lnbControl = nullptr;
    const TiXmlElement* transportStream = nullptr;
};

int findRequiredElements(const TiXmlDocument& document, bool applyNetwork, RequiredElements* found)
{
    found->root = document.FirstChildElement(kRoot);
    if (found->root == nullptr)
        return LOAD_NO_ROOT;
    found->content = found->root->FirstChildElement(kContent);
    if (found->content == nullptr)
        return LOAD_NO_CONTENT;
    const TiXmlElement* satellite = found->root->FirstChildElement(kSatellite);
    if (satellite == nullptr)
        return LOAD_NO_SATELLITE;
    const TiXmlElement* lnb = satellite->FirstChildElement(kLnb);
    if (lnb == nullptr)
        return LOAD_NO_LNB;
    found->lnbSpec = lnb->FirstChildElement(kLnbSpec);
    if (found->lnbSpec == nullptr)
        return LOAD_NO_LNB_SPEC;
    found->lnbControl = lnb->FirstChildElement(kLnbControl);
    if (found->lnbControl == nullptr)
        return LOAD_NO_LNB_CONTROL;
    found->signal = satellite->FirstChildElement(kSignal);
    if (found->signal == nullptr)
        return LOAD_NO_SIGNAL;
    if (applyNetwork) {
        found->network = found->root->FirstChildElement(kNetwork);
        if (found->network == nullptr)
            return LOAD_NO_NETWORK;
    }
    found->transportStream = found->content->FirstChildElement(kTransportStream);
    if (found->transportStream == nullptr)
        return LOAD_NO_TRANSPORT_STREAM;
    return LOAD_OK;
}

// Stages the file's values over the cleared pending values. A value the
// receiver could not take (a text that does not read as the number or
// address it stands for, a number or address the setting's command would
// refuse, a word or name other than those the writer writes, letter case
// included) and an attribute that the writer always writes for the model but
// the file lacks mark the load failed; staging goes on, and the caller
// discards it all. A value or word written as the empty text keeps the
// receiver's current value. The switches and words that the format gives a
// value of their own when absent (automatic rate, MODCOD, ISI, search type,
// line compensation, tone, stream mode) take that value, so that files
// written before a model had them still load.
class ConfigurationReader {
public:
    ConfigurationReader(Receiver& receiver, const RequiredElements& elements)
        : receiver_(receiver), elements_(elements)
    {
    }

    void stageNetwork(const std::string& broadcastStatusPort);
    void stageSignal();
    void stageLnb();
    void stageCam();
    void stageMiniPat();
    void stageStreamMode();
    void stagePids();
    void stageVideoPrograms();
    void stageIpRemap();
    void stageCipherSaber();

    bool failed() const { return failed_; }

private:
    bool has(int id) { return receiver_.isParameterSupported(id); }
    int16_t currentCode(int id) { return receiver_.getValue(id, 0)->toShort(); }

    // An attribute the writer always writes for this model; the empty text
    // when it is missing, which fails the load.
    const char* required(const TiXmlElement* element, const char* name)
    {
        const char* text = attribute(element, name);
        if (text != nullptr)
            return text;
        failed_ = true;
        return "";
    }

    void stage(int id, const std::string& text) { receiver_.setPendingValue(id, text); }
    // A value as the file gives it. The writer writes the empty text for a
    // value it never read: the receiver keeps its own, if it has one.
    void stageValue(int id, const std::string& text) { stageChecked(id, text, fits(id, text)); }
    // The same, where the caller has held the text to what the receiver takes.
    void stageChecked(int id, const std::string& text, bool fitting)
    {
        if (!receiver_.isWritable(id))
            return;
        if (text.empty()) {
            if (!receiver_.getValue(id, 0)->valid)
                failed_ = true;
            receiver_.discardPendingValue(id);
            return;
        }
        if (!fitting)
            failed_ = true;
        stage(id, text);
    }
    // A code as the text that names it.
    void stageName(int id, const std::string& text)
    {
        if (text.empty())
            return stageValue(id, text);
        const int code = receiver_.valueFromText(id, text);
        if (code < 0)
            failed_ = true;
        stageCode(id, code);
    }
    void stageCode(int id, int code)
    {
        char digits[12];
        stage(id, intToText(code, digits, 10));
    }
    void stageSwitch(int id, const char* word)
    {
        if (*word == '\0')
            return stageValue(id, word);
        const char* text = switchText(id, word);
        if (text == nullptr)
            failed_ = true;
        stage(id, text != nullptr ? text : kZero);
    }
    // Switches that files from before the model had them lack: off.
    void stageSwitchOrOff(int id, const char* word)
    {
        if (word != nullptr)
            stageSwitch(id, word);
        else
            stage(id, kZero);
    }

    void stageEntry(int id, int index, const std::string& text) { receiver_.setListValue(id, index, text); }
    // A table entry has no value of the receiver's own to keep: an empty text
    // fails the load.
    void stageEntryValue(int id, int index, const std::string& text)
    {
        if (has(id) && (text.empty() || !fits(id, text)))
            failed_ = true;
        stageEntry(id, index, text);
    }

    void stageStreamDestination(const TiXmlElement* destination);
    void placeDestination(int position, const TiXmlElement* destination, bool nullPid);

    Receiver& receiver_;
    const RequiredElements& elements_;
    bool failed_ = false;
};

void ConfigurationReader::stageNetwork(const std::string& broadcastStatusPort)
{
    const TiXmlElement* network = elements_.network;
    stageValue(RECEIVER_IP, required(network, kReceiverIp));
    stageValue(SUBNET_MASK, required(network, kSubnetMask));
    stageValue(DEFAULT_GATEWAY_IP, required(network, kDefaultGateway));
    stageValue(UNICAST_STATUS_IP, required(network, kStatusDestinationIp));
    stageValue(UNICAST_STATUS_PORT, required(network, kStatusDestinationPort));
    stageSwitch(IGMP_ENABLE, required(network, kIgmpFilter));
    // The file has no broadcast port: the receiver keeps its own.
    stage(BROADCAST_STATUS_PORT, broadcastStatusPort);
}

void ConfigurationReader::stageSignal()
{
    const TiXmlElement* signal = elements_.signal;
    stageValue(LBAND_FREQUENCY, required(signal, kRf));
    const std::string symbolRate = required(signal, kSymbolRate);
    const char* autoSymbolRate = has(AUTO_SYMBOL_RATE) ? attribute(signal, kAutoSymbolRate) : nullptr;
    // A rate of 0 asks for the automatic rate, as the symbol rate command
    // takes it, where the model has one and the file turns it on.
    if (autoSymbolRate != nullptr && isZeroText(symbolRate) &&
        sameText(switchText(AUTO_SYMBOL_RATE, autoSymbolRate), kOne))
        stage(SYMBOL_RATE, symbolRate);
    else
        stageValue(SYMBOL_RATE, symbolRate);
    if (has(AUTO_SYMBOL_RATE))
        stageSwitchOrOff(AUTO_SYMBOL_RATE, autoSymbolRate);
    if (has(GOLD_CODE))
        stageValue(GOLD_CODE, required(signal, kGoldCode));
    if (has(TARGET_MODCOD)) {
        // No MODCOD in the file: no target, as the format has it.
        if (const char* modcod = attribute(signal, kModcod))
            stageName(TARGET_MODCOD, modcod);
        else
            stage(TARGET_MODCOD, kZero);
    }
    if (has(ISI_ENABLE)) {
        // Written only while the filter is on.
        if (const char* isi = attribute(signal, kIsi)) {
            stage(ISI_ENABLE, kOne);
            stageValue(INPUT_STREAM_IDENTIFIER, isi);
            stage(INPUT_STREAM_IDENTIFIER_MASK, kIsiMaskOn);
        } else {
            stage(ISI_ENABLE, kZero);
            stage(INPUT_STREAM_IDENTIFIER, kZero);
            stage(INPUT_STREAM_IDENTIFIER_MASK, kZero);
        }
    }
    if (has(DVB_SIGNAL_TYPE_CONTROL)) {
        // No word at all is the automatic search.
        const char* searchType = attribute(signal, kSearchType);
        if (searchType != nullptr && *searchType == '\0') {
            stageValue(DVB_SIGNAL_TYPE_CONTROL, searchType);
        } else {
            const int code = searchType != nullptr ? searchTypeFromWord(searchType) : 0;
            if (code < 0)
                failed_ = true;
            stageCode(DVB_SIGNAL_TYPE_CONTROL, code < 0 ? 0 : code);
        }
    }
}

void ConfigurationReader::stageLnb()
{
    const TiXmlElement* spec = elements_.lnbSpec;
    const TiXmlElement* control = elements_.lnbControl;
    if (has(LO_FREQUENCY))
        stageValue(LO_FREQUENCY, required(spec, kLoFrequency));
    stageSwitch(LNB_POWER, required(control, kPower));
    stageSwitch(BAND, required(control, kBand));
    stageSwitch(POLARITY, required(control, kPolarization));
    if (has(LONG_LINE_COMPENSATION_SWITCH))
        stageSwitchOrOff(LONG_LINE_COMPENSATION_SWITCH, attribute(control, kLongLineCompensation));
    if (has(BAND_SWITCHING_TONE_FREQUENCY))
        stageSwitchOrOff(BAND_SWITCHING_TONE_FREQUENCY, attribute(spec, kHiLowBandTone));
    // A model with both voltage switches has its pair written in
    // "PolaritySwitchingVoltages", and nothing for both on.
    const bool pairWritten = has(HI_VOLTAGE_SWITCH) && has(POLARITY_SWITCHING_VOLTAGE);
    const char* hiVoltageMode = attribute(control, kHiVoltageMode);
    if (hiVoltageMode != nullptr && *hiVoltageMode != '\0') {
        if (switchText(HI_VOLTAGE_SWITCH, hiVoltageMode) == nullptr)
            failed_ = true;
        else if (has(HI_VOLTAGE_SWITCH))
            stageSwitch(HI_VOLTAGE_SWITCH, hiVoltageMode);
        return;
    }
    const char* pair = attribute(spec, kPolaritySwitchingVoltages);
    if (pair == nullptr) {
        // A model with the one switch has it written as "HiVoltageMode":
        // without either word the cleared value would go out unasked. An
        // empty "HiVoltageMode" keeps the receiver's own.
        if (has(HI_VOLTAGE_SWITCH) && !pairWritten) {
            if (hiVoltageMode != nullptr)
                stageValue(HI_VOLTAGE_SWITCH, hiVoltageMode);
            else
                failed_ = true;
        }
        return;
    }
    if (*pair == '\0') {
        if (has(HI_VOLTAGE_SWITCH))
            stageValue(HI_VOLTAGE_SWITCH, pair);
        if (has(POLARITY_SWITCHING_VOLTAGE))
            stageValue(POLARITY_SWITCHING_VOLTAGE, pair);
        return;
    }
    bool hiVoltage = false;
    bool polarityVoltage = false;
    if (!voltagePairFromWord(pair, &hiVoltage, &polarityVoltage)) {
        failed_ = true;
        return;
    }
    if (has(HI_VOLTAGE_SWITCH))
        stage(HI_VOLTAGE_SWITCH, hiVoltage ? kOne : kZero);
    if (has(POLARITY_SWITCHING_VOLTAGE))
        stage(POLARITY_SWITCHING_VOLTAGE, polarityVoltage ? kOne : kZero);
}

void ConfigurationReader::stageCam()
{
    const TiXmlElement* cam = elements_.content->FirstChildElement(kCam);
    if (!has(SIZE_CA_PROGRAM_LIST) || cam == nullptr)
        return;
    if (has(CAM_WATCHDOG_INTERVAL))
        stageValue(CAM_WATCHDOG_INTERVAL, required(cam, kWatchdogTimeout));
    int position = 0;
    for (const TiXmlElement* program = cam->FirstChildElement(kCamProgram); program != nullptr;
         program = program->NextSiblingElement(kCamProgram), ++position)
        stageEntryValue(CA_PROGRAM_NUMBER, position, required(program, kNumber));
}

void ConfigurationReader::stageMiniPat()
{
    const TiXmlElement* pats = elements_.content->FirstChildElement(kPats);
    if (!has(SIZE_MINI_PAT_LIST) || pats == nullptr)
        return;
    int position = 0;
    for (const TiXmlElement* pat = pats->FirstChildElement(kPat); pat != nullptr;
         pat = pat->NextSiblingElement(kPat), ++position) {
        stageEntryValue(PROGRAM_NUMBER, position, required(pat, kProgramNumber));
        stageEntryValue(PMT_PID, position, required(pat, kPmtPid));
    }
}

void ConfigurationReader::stageStreamDestination(const TiXmlElement* destination)
{
    const std::string address = required(destination, kIpAddress);
    const std::string port = required(destination, kPort);
    // Where one of the two keeps the receiver's own, the other stands alone.
    if (address.empty() || port.empty()) {
        stageValue(STREAM_DESTINATION_IP, address);
        stageValue(STREAM_DESTINATION_PORT, port);
        return;
    }
    const bool fitting = destinationFits(STREAM_DESTINATION_IP, address, STREAM_DESTINATION_PORT, port);
    stageChecked(STREAM_DESTINATION_IP, address, fitting);
    stageChecked(STREAM_DESTINATION_PORT, port, fitting);
}

void ConfigurationReader::stageStreamMode()
{
    const TiXmlElement* stream = elements_.transportStream;
    const TiXmlElement* destination = stream->FirstChildElement(kDestination);
    // No "PIDS" is no stream of all PIDs.
    const char* pids = attribute(stream, kPids);
    if (pids != nullptr && *pids == '\0') {
        // The receiver keeps its mode, and its stream destination unless the
        // file names one.
        stageValue(FORWARD_ALL_FLAG, pids);
        stageValue(FORWARD_NULLS_FLAG, pids);
        if (destination != nullptr) {
            stageStreamDestination(destination);
        } else {
            receiver_.discardPendingValue(STREAM_DESTINATION_IP);
            receiver_.discardPendingValue(STREAM_DESTINATION_PORT);
        }
        return;
    }
    if (sameText(pids, kAllPids) || sameText(pids, kAllPidsButNull)) {
        if (has(FORWARD_ALL_FLAG))
            stage(FORWARD_ALL_FLAG, kOne);
        stage(FORWARD_NULLS_FLAG, sameText(pids, kAllPidsButNull) ? kZero : kOne);
        if (destination != nullptr)
            stageStreamDestination(destination);
        else if (has(FORWARD_ALL_FLAG))
            // Written with every stream that forwards all PIDs: without it
            // the stream would go to address 0.
            failed_ = true;
        return;
    }
    if (pids != nullptr && !sameText(pids, kSelectedPids) && !sameText(pids, kPidsByProgram))
        failed_ = true;
    if (has(FORWARD_ALL_FLAG))
        stage(FORWARD_ALL_FLAG, kZero);
    if (has(FORWARD_NULLS_FLAG))
        stage(FORWARD_NULLS_FLAG, kZero);
}

// Identical destinations share one table entry; a new one takes the lowest
// free entry. Port 0 is how a free entry reads: such a destination names
// nothing to forward to and is skipped.
void ConfigurationReader::placeDestination(int position, const TiXmlElement* destination, bool nullPid)
{
    const std::string address = required(destination, kIpAddress);
    const std::string portText = required(destination, kPort);
    if (!destinationFits(PID_DESTINATION_IP, address, PID_DESTINATION_PORT, portText)) {
        failed_ = true;
        return;
    }
    ParameterValue port;
    port.set(portText);
    const int16_t portCode = port.toShort();
    if (portCode == 0)
        return;
    const int entries = currentCode(SIZE_DESTINATION_LIST);
    int chosen = -1;
    for (int j = 0; j < entries && chosen < 0; ++j) {
        if (receiver_.getListValue(PID_DESTINATION_IP, j, 1)->toString() == address &&
            receiver_.getListValue(PID_DESTINATION_PORT, j, 1)->toShort() == portCode)
            chosen = j;
    }
    for (int j = 0; j < entries && chosen < 0; ++j) {
        if (receiver_.getListValue(PID_DESTINATION_IP, j, 1)->toString() == kFreeAddress &&
            receiver_.getListValue(PID_DESTINATION_PORT, j, 1)->toShort() == 0) {
            chosen = j;
            stageEntry(PID_DESTINATION_IP, j, address);
            stageEntry(PID_DESTINATION_PORT, j, portText);
        }
    }
    // A full table drops the destination.
    if (chosen < 0 || nullPid)
        return;
    const uint16_t mask = static_cast<uint16_t>(receiver_.getListValue(DESTINATION_MASK, position, 1)->toShort()) |
                          destinationBit(chosen);
    char digits[12];
    stageEntry(DESTINATION_MASK, position, intToText(mask, digits, 10));
}

void ConfigurationReader::stagePids()
{
    if (!has(SIZE_PID_LIST))
        return;
    int position = 0;
    for (const TiXmlElement* pid = elements_.transportStream->FirstChildElement(kPid); pid != nullptr;
         pid = pid->NextSiblingElement(kPid), ++position) {
        const std::string number = required(pid, kNumber);
        const char* processing = required(pid, kProcessing);
        if (!sameText(processing, kRaw) && !sameText(processing, kMpe))
            failed_ = true;
        if (!sameText(processing, kRaw)) {
            stageEntryValue(PID, position, number);
            stageEntry(RAW_FORWARD_FLAG, position, kZero);
            continue;
        }
        if (!has(RAW_FORWARD_FLAG))
            continue;
        const bool nullPid = number == kNullPid;
        if (!nullPid) {
            stageEntryValue(PID, position, number);
            stageEntry(RAW_FORWARD_FLAG, position, kOne);
        }
        for (const TiXmlElement* destination = pid->FirstChildElement(kDestination); destination != nullptr;
             destination = destination->NextSiblingElement(kDestination))
            placeDestination(position, destination, nullPid);
    }
}

void ConfigurationReader::stageVideoPrograms()
{
    if (!has(SIZE_VPROGRAM_LIST))
        return;
    int position = 0;
    for (const TiXmlElement* program = elements_.transportStream->FirstChildElement(kVideoProgram);
         program != nullptr && position < currentCode(SIZE_VPROGRAM_LIST);
         program = program->NextSiblingElement(kVideoProgram), ++position) {
        // A program without a destination has neither address nor port.
        std::string address = attributeText(program, kIpAddress);
        std::string port = attributeText(program, kPort);
        if (address.empty())
            address = kFreeAddress;
        if (port.empty())
            port = kZero;
        if (!destinationFits(VPROGRAM_DESTINATION_IP, address, VPROGRAM_DESTINATION_PORT, port))
            failed_ = true;
        stageEntryValue(VPROGRAM_NUMBER, position, required(program, kNumber));
        stageEntry(VPROGRAM_DESTINATION_IP, position, address);
        stageEntry(VPROGRAM_DESTINATION_PORT, position, port);
    }
}

void ConfigurationReader::stageIpRemap()
{
    const TiXmlElement* table = elements_.content->FirstChildElement(kIpRemapTable);
    if (!has(SIZE_IP_REMAP_LIST) || table == nullptr)
        return;
    stageSwitch(IP_REMAP_ENABLE, required(table, kEnabled));
    int position = 0;
    for (const TiXmlElement* rule = table->FirstChildElement(kIpRemapRule); rule != nullptr;
         rule = rule->NextSiblingElement(kIpRemapRule), ++position) {
        stageEntryValue(ORIGINAL_IP, position, required(rule, kOriginalIp));
        stageEntryValue(NEW_IP, position, required(rule, kNewIp));
        stageEntryValue(IP_REMAP_MASK, position, required(rule, kMask));
        stageEntryValue(IP_REMAP_TTL, position, required(rule, kTtl));
        const int action = receiver_.valueFromText(IP_REMAP_ACTION, required(rule, kAction));
        if (action < 0)
            failed_ = true;
        char digits[12];
        stageEntry(IP_REMAP_ACTION, position, intToText(action, digits, 10));
    }
}

void ConfigurationReader::stageCipherSaber()
{
    const TiXmlElement* cipherSaber = elements_.content->FirstChildElement(kCipherSaber);
    if (!has(CIPHER_SABER_ITERATIONS) || cipherSaber == nullptr)
        return;
    const std::string iterations = required(cipherSaber, kIterations);
    // 0 is the count of a receiver that was never given one (its commit
    // sends 0 as 1): the file saved from it must load back.
    if (isZeroText(iterations))
        stage(CIPHER_SABER_ITERATIONS, iterations);
    else
        stageValue(CIPHER_SABER_ITERATIONS, iterations);
}

} // namespace

int Receiver::loadConfiguration(const std::string& fileName, bool applyNetwork)
{
    std::string text;
    TiXmlDocument document;
    RequiredElements elements;
    int result = readConfigurationText(fileName, &text);
    // The parser descends into nested elements by recursion, so a deep file
    // would overflow the stack; and it takes time that grows with the square
    // of an element's attributes.
    if (result == LOAD_OK) {
        switch (scanXmlShape(text, kMaxNesting, kMaxAttributes)) {
        case XmlShape::Within:
            break;
        case XmlShape::TooDeep:
            result = LOAD_TOO_DEEP;
            break;
        case XmlShape::TooManyAttributes:
            result = LOAD_TOO_MANY_ATTRIBUTES;
            break;
        }
    }
    if (result == LOAD_OK && !parseConfigurationText(text, &document))
        result = LOAD_UNREADABLE;
    if (result == LOAD_OK)
        result = findRequiredElements(document, applyNetwork, &elements);
    if (result != LOAD_OK) {
        discardPendingChanges();
        return result;
    }

    const std::string broadcastStatusPort = getValue(BROADCAST_STATUS_PORT, 0)->toString();
    clearPendingValues();
    // What the file cannot carry goes back to its current value, unmarked:
    // clearing would otherwise send free fixed keys, a key file named "0"
    // or, without the network settings, address 0.
    for (int id = 1; id < MAX_RECEIVER_PARAM; ++id) {
        if (!isWritable(id) || isCarried(id, applyNetwork))
            continue;
        if (isListParameter(id)) {
            for (int i = 0; i < kMaxListEntries; ++i) {
                const ParameterValue* entry = getListValue(id, i, 0);
                if (entry == &emptyValue)
                    break;
                setListValue(id, i, entry->text);
            }
            setPendingChanged(id, false);
        } else {
            discardPendingValue(id);
        }
    }

    ConfigurationReader reader(*this, elements);
    if (applyNetwork)
        reader.stageNetwork(broadcastStatusPort);
    reader.stageSignal();
    reader.stageLnb();
    reader.stageCam();
    reader.stageMiniPat();
    reader.stageStreamMode();
    reader.stagePids();
    reader.stageVideoPrograms();
    reader.stageIpRemap();
    reader.stageCipherSaber();
    if (reader.failed()) {
        discardPendingChanges();
        return LOAD_BAD_VALUE;
    }
    return LOAD_OK;
}
