// Receiver::loadConfiguration: a configuration file into the pending values.
// A load replaces the whole pending configuration the file can carry; what
// the file cannot carry (fixed keys, the Cipher Saber key file, the password)
// keeps its current value, unmarked, so the next commit never sends it. A
// load that fails leaves nothing staged.
#include <tinyxml.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "receiver/ConfigurationFormat.h"
#include "receiver/Receiver.h"
#include "receiver/TextUtil.h"
#include "receiver/families/GroupMessage.h"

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

// The parameters a configuration file carries; the network ones only when
// the caller asks for the network settings.
struct CarriedParameter {
    int id;
    bool network;
};

const CarriedParameter kCarriedParameters[] = {
    {RECEIVER_IP, true},
    {SUBNET_MASK, true},
    {DEFAULT_GATEWAY_IP, true},
    {UNICAST_STATUS_IP, true},
    {UNICAST_STATUS_PORT, true},
    {BROADCAST_STATUS_PORT, true},
    {IGMP_ENABLE, true},
    {LBAND_FREQUENCY, false},
    {SYMBOL_RATE, false},
    {AUTO_SYMBOL_RATE, false},
    {GOLD_CODE, false},
    {TARGET_MODCOD, false},
    {ISI_ENABLE, false},
    {INPUT_STREAM_IDENTIFIER, false},
    {INPUT_STREAM_IDENTIFIER_MASK, false},
    {DVB_SIGNAL_TYPE_CONTROL, false},
    {LO_FREQUENCY, false},
    {LNB_POWER, false},
    {BAND, false},
    {POLARITY, false},
    {HI_VOLTAGE_SWITCH, false},
    {LONG_LINE_COMPENSATION_SWITCH, false},
    {POLARITY_SWITCHING_VOLTAGE, false},
    {BAND_SWITCHING_TONE_FREQUENCY, false},
    {CAM_WATCHDOG_INTERVAL, false},
    {FORWARD_ALL_FLAG, false},
    {FORWARD_NULLS_FLAG, false},
    {STREAM_DESTINATION_IP, false},
    {STREAM_DESTINATION_PORT, false},
    {IP_REMAP_ENABLE, false},
    {CIPHER_SABER_ITERATIONS, false},
    {PID, false},
    {RAW_FORWARD_FLAG, false},
    {DESTINATION_MASK, false},
    {PID_DESTINATION_IP, false},
    {PID_DESTINATION_PORT, false},
    {PROGRAM_NUMBER, false},
    {PMT_PID, false},
    {CA_PROGRAM_NUMBER, false},
    {VPROGRAM_NUMBER, false},
    {VPROGRAM_DESTINATION_IP, false},
    {VPROGRAM_DESTINATION_PORT, false},
    {ORIGINAL_IP, false},
    {NEW_IP, false},
    {IP_REMAP_MASK, false},
    {IP_REMAP_TTL, false},
    {IP_REMAP_ACTION, false},
};

bool isCarried(int id, bool applyNetwork)
{
    for (const CarriedParameter& parameter : kCarriedParameters)
        if (parameter.id == id)
            return applyNetwork || !parameter.network;
    return false;
}

bool isRegularFile(const std::string& fileName)
{
    struct stat info {};
    return stat(fileName.c_str(), &info) == 0 && S_ISREG(info.st_mode);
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

// Stages the file's values over the cleared pending values. A text the
// receiver could not take (a number or address that does not read as one,
// a name that names no value) marks the load failed; staging goes on, and
// the caller discards it all.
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

    void stage(int id, const std::string& text) { receiver_.setPendingValue(id, text); }
    void stageChecked(int id, const std::string& text, bool (*readable)(const std::string&))
    {
        if (receiver_.isWritable(id) && !text.empty() && !readable(text))
            failed_ = true;
        stage(id, text);
    }
    void stageNumber(int id, const std::string& text) { stageChecked(id, text, isNumberText); }
    void stageAddress(int id, const std::string& text) { stageChecked(id, text, isAddress); }
    void stageName(int id, const std::string& text)
    {
        const int code = receiver_.valueFromText(id, text);
        if (code < 0)
            failed_ = true;
        char digits[12];
        stage(id, intToText(code, digits, 10));
    }
    void stageSwitch(int id, const char* word) { stage(id, switchText(id, word)); }

    void stageEntry(int id, int index, const std::string& text) { receiver_.setListValue(id, index, text); }
    void stageEntryChecked(int id, int index, const std::string& text, bool (*readable)(const std::string&))
    {
        if (has(id) && !text.empty() && !readable(text))
            failed_ = true;
        stageEntry(id, index, text);
    }
    void stageEntryNumber(int id, int index, const std::string& text) { stageEntryChecked(id, index, text, isNumberText); }
    void stageEntryAddress(int id, int index, const std::string& text) { stageEntryChecked(id, index, text, isAddress); }

    void placeDestination(int position, const TiXmlElement* destination, bool nullPid);

    static bool isAddress(const std::string& text)
    {
        uint8_t bytes[4];
        return addressIn(text, bytes);
    }

    Receiver& receiver_;
    const RequiredElements& elements_;
    bool failed_ = false;
};

void ConfigurationReader::stageNetwork(const std::string& broadcastStatusPort)
{
    const TiXmlElement* network = elements_.network;
    stageAddress(RECEIVER_IP, attributeText(network, kReceiverIp));
    stageAddress(SUBNET_MASK, attributeText(network, kSubnetMask));
    stageAddress(DEFAULT_GATEWAY_IP, attributeText(network, kDefaultGateway));
    stageAddress(UNICAST_STATUS_IP, attributeText(network, kStatusDestinationIp));
    stageNumber(UNICAST_STATUS_PORT, attributeText(network, kStatusDestinationPort));
    stageSwitch(IGMP_ENABLE, attribute(network, kIgmpFilter));
    // The file has no broadcast port: the receiver keeps its own.
    stage(BROADCAST_STATUS_PORT, broadcastStatusPort);
}

void ConfigurationReader::stageSignal()
{
    const TiXmlElement* signal = elements_.signal;
    stageNumber(LBAND_FREQUENCY, attributeText(signal, kRf));
    if (receiver_.isWritable(SYMBOL_RATE))
        stageNumber(SYMBOL_RATE, attributeText(signal, kSymbolRate));
    if (has(AUTO_SYMBOL_RATE))
        stageSwitch(AUTO_SYMBOL_RATE, attribute(signal, kAutoSymbolRate));
    if (has(GOLD_CODE))
        stageNumber(GOLD_CODE, attributeText(signal, kGoldCode));
    if (has(TARGET_MODCOD)) {
        if (const char* modcod = attribute(signal, kModcod))
            stageName(TARGET_MODCOD, modcod);
        else
            stage(TARGET_MODCOD, kZero);
    }
    if (has(ISI_ENABLE)) {
        if (const char* isi = attribute(signal, kIsi)) {
            stage(ISI_ENABLE, kOne);
            stageNumber(INPUT_STREAM_IDENTIFIER, isi);
            stage(INPUT_STREAM_IDENTIFIER_MASK, kIsiMaskOn);
        } else {
            stage(ISI_ENABLE, kZero);
            stage(INPUT_STREAM_IDENTIFIER, kZero);
            stage(INPUT_STREAM_IDENTIFIER_MASK, kZero);
        }
    }
    if (has(DVB_SIGNAL_TYPE_CONTROL)) {
        if (const char* searchType = attribute(signal, kSearchType)) {
            // A word that names no search type stages nothing.
            const int code = searchTypeFromWord(searchType);
            if (code >= 0) {
                char digits[12];
                stage(DVB_SIGNAL_TYPE_CONTROL, intToText(code, digits, 10));
            }
        } else {
            stage(DVB_SIGNAL_TYPE_CONTROL, kZero);
        }
    }
}

void ConfigurationReader::stageLnb()
{
    const TiXmlElement* spec = elements_.lnbSpec;
    const TiXmlElement* control = elements_.lnbControl;
    if (has(LO_FREQUENCY))
        stageNumber(LO_FREQUENCY, attributeText(spec, kLoFrequency));
    stageSwitch(LNB_POWER, attribute(control, kPower));
    stageSwitch(BAND, attribute(control, kBand));
    stageSwitch(POLARITY, attribute(control, kPolarization));
    if (has(LONG_LINE_COMPENSATION_SWITCH))
        stageSwitch(LONG_LINE_COMPENSATION_SWITCH, attribute(control, kLongLineCompensation));
    if (has(BAND_SWITCHING_TONE_FREQUENCY)) {
        const char* tone = attribute(spec, kHiLowBandTone);
        stage(BAND_SWITCHING_TONE_FREQUENCY, tone != nullptr ? switchText(BAND_SWITCHING_TONE_FREQUENCY, tone) : kZero);
    }
    const char* hiVoltageMode = attribute(control, kHiVoltageMode);
    if (hiVoltageMode != nullptr && *hiVoltageMode != '\0') {
        if (has(HI_VOLTAGE_SWITCH))
            stageSwitch(HI_VOLTAGE_SWITCH, hiVoltageMode);
        return;
    }
    bool hiVoltage = false;
    bool polarityVoltage = false;
    if (!voltagePairFromWord(attribute(spec, kPolaritySwitchingVoltages), &hiVoltage, &polarityVoltage))
        return;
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
    stageNumber(CAM_WATCHDOG_INTERVAL, attributeText(cam, kWatchdogTimeout));
    int position = 0;
    for (const TiXmlElement* program = cam->FirstChildElement(kCamProgram); program != nullptr;
         program = program->NextSiblingElement(kCamProgram), ++position)
        stageEntryNumber(CA_PROGRAM_NUMBER, position, attributeText(program, kNumber));
}

void ConfigurationReader::stageMiniPat()
{
    const TiXmlElement* pats = elements_.content->FirstChildElement(kPats);
    if (!has(SIZE_MINI_PAT_LIST) || pats == nullptr)
        return;
    int position = 0;
    for (const TiXmlElement* pat = pats->FirstChildElement(kPat); pat != nullptr;
         pat = pat->NextSiblingElement(kPat), ++position) {
        stageEntryNumber(PROGRAM_NUMBER, position, attributeText(pat, kProgramNumber));
        stageEntryNumber(PMT_PID, position, attributeText(pat, kPmtPid));
    }
}

void ConfigurationReader::stageStreamMode()
{
    const TiXmlElement* stream = elements_.transportStream;
    const char* pids = attribute(stream, kPids);
    if (pids != nullptr && std::strncmp(pids, kAllPrefix, std::strlen(kAllPrefix)) == 0) {
        if (has(FORWARD_ALL_FLAG))
            stage(FORWARD_ALL_FLAG, kOne);
        stage(FORWARD_NULLS_FLAG, sameText(pids, kAllPidsButNull) ? kZero : kOne);
        if (const TiXmlElement* destination = stream->FirstChildElement(kDestination)) {
            stageAddress(STREAM_DESTINATION_IP, attributeText(destination, kIpAddress));
            stageNumber(STREAM_DESTINATION_PORT, attributeText(destination, kPort));
        }
        return;
    }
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
    const std::string address = attributeText(destination, kIpAddress);
    const std::string portText = attributeText(destination, kPort);
    uint8_t bytes[4];
    if ((!address.empty() && !addressIn(address, bytes)) || (!portText.empty() && !isNumberText(portText))) {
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
        const std::string number = attributeText(pid, kNumber);
        if (!sameText(attribute(pid, kProcessing), kRaw)) {
            stageEntryNumber(PID, position, number);
            stageEntry(RAW_FORWARD_FLAG, position, kZero);
            continue;
        }
        if (!has(RAW_FORWARD_FLAG))
            continue;
        const bool nullPid = number == kNullPid;
        if (!nullPid) {
            stageEntryNumber(PID, position, number);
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
        const std::string address = attributeText(program, kIpAddress);
        const std::string port = attributeText(program, kPort);
        stageEntryNumber(VPROGRAM_NUMBER, position, attributeText(program, kNumber));
        stageEntryAddress(VPROGRAM_DESTINATION_IP, position, address.empty() ? kFreeAddress : address);
        stageEntryNumber(VPROGRAM_DESTINATION_PORT, position, port.empty() ? kZero : port);
    }
}

void ConfigurationReader::stageIpRemap()
{
    const TiXmlElement* table = elements_.content->FirstChildElement(kIpRemapTable);
    if (!has(SIZE_IP_REMAP_LIST) || table == nullptr)
        return;
    stageSwitch(IP_REMAP_ENABLE, attribute(table, kEnabled));
    int position = 0;
    for (const TiXmlElement* rule = table->FirstChildElement(kIpRemapRule); rule != nullptr;
         rule = rule->NextSiblingElement(kIpRemapRule), ++position) {
        stageEntryAddress(ORIGINAL_IP, position, attributeText(rule, kOriginalIp));
        stageEntryAddress(NEW_IP, position, attributeText(rule, kNewIp));
        stageEntryAddress(IP_REMAP_MASK, position, attributeText(rule, kMask));
        stageEntryNumber(IP_REMAP_TTL, position, attributeText(rule, kTtl));
        const int action = receiver_.valueFromText(IP_REMAP_ACTION, attributeText(rule, kAction));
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
    stageNumber(CIPHER_SABER_ITERATIONS, attributeText(cipherSaber, kIterations));
}

} // namespace

int Receiver::loadConfiguration(const std::string& fileName, bool applyNetwork)
{
    int result = LOAD_OK;
    TiXmlDocument document;
    RequiredElements elements;
    // Only a regular file goes to the parser; a directory or a device is
    // unreadable as a configuration.
    if (!isRegularFile(fileName) || !document.LoadFile(fileName.c_str()))
        result = LOAD_UNREADABLE;
    else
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
