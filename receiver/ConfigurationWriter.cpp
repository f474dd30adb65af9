// Receiver::saveConfiguration: the configuration file from the current
// values and the lists as last read. Nothing is sent and nothing changes in
// the receiver object.
#include <tinyxml.h>

#include <cstdint>
#include <cstdio>

#include "receiver/ConfigurationFormat.h"
#include "receiver/FileReplacement.h"
#include "receiver/Receiver.h"

using namespace ConfigurationFormat;

namespace {

// PID list slots that hold this value are unused and produce no element.
constexpr int16_t kFreePid = 8191;
// Remap slots whose original address reads as this text are unused and skipped; the match is on
// the text.
constexpr char kFreeAddress[] = "0.0.0.0";
// When the raw PIDs' masks together set all of these 16 bits, no destination is left over, so
// writePids writes no null-PID element.
constexpr uint16_t kAllDestinations = 0xFFFF;

// Only reads from the receiver: it turns current values and list entries into a TinyXML tree. It
// holds a reference, so the receiver must outlive it.
class ConfigurationWriter {
public:
    explicit ConfigurationWriter(Receiver& receiver) : receiver_(receiver) {}

    void build(TiXmlDocument* document);

private:
    bool has(int id) { return receiver_.isParameterSupported(id); }
    // Every scalar read goes through here, asking getValue with 0 as its second argument.
    const ParameterValue* current(int id) { return receiver_.getValue(id, 0); }
    std::string text(int id) { return current(id)->toString(); }
    bool on(int id) { return current(id)->toBool(); }
    int16_t code(int id) { return current(id)->toShort(); }
    // The index runs up to the count in the matching SIZE_ list parameter, which the callers read
    // first.
    const ParameterValue* entry(int id, int index) { return receiver_.getListValue(id, index, 0); }
    std::string entryText(int id, int index) { return entry(id, index)->toString(); }

    void setText(TiXmlElement* element, const char* attribute, int id)
    {
        element->SetAttribute(attribute, text(id).c_str());
    }
    // The written word comes from switchWord, given both the id and its boolean value.
    void setSwitch(TiXmlElement* element, const char* attribute, int id)
    {
        element->SetAttribute(attribute, switchWord(id, on(id)));
    }

    void writeNetwork(TiXmlElement* network);
    void writeLnb(TiXmlElement* spec, TiXmlElement* control);
    void writeSignal(TiXmlElement* signal);
    void writeStreamMode(TiXmlElement* stream);
    void writePids(TiXmlElement* stream);
    void appendDestination(TiXmlElement* pid, int j);
    void writeVideoPrograms(TiXmlElement* stream);
    void writeMiniPat(TiXmlElement* pats);
    void writeCam(TiXmlElement* cam);
    void writeIpRemap(TiXmlElement* table);

    Receiver& receiver_;
};

void ConfigurationWriter::writeNetwork(TiXmlElement* network)
{
    setText(network, kReceiverIp, RECEIVER_IP);
    setText(network, kSubnetMask, SUBNET_MASK);
    setText(network, kDefaultGateway, DEFAULT_GATEWAY_IP);
    setText(network, kStatusDestinationIp, UNICAST_STATUS_IP);
    setText(network, kStatusDestinationPort, UNICAST_STATUS_PORT);
    setSwitch(network, kIgmpFilter, IGMP_ENABLE);
}

// Attributes are split between the LNB spec and the LNB control elements. A model that has both
// voltage parameters gets one combined spec attribute. A model that has only the hi-voltage switch
// gets it as a control switch instead.
void ConfigurationWriter::writeLnb(TiXmlElement* spec, TiXmlElement* control)
{
    if (has(LO_FREQUENCY))
        setText(spec, kLoFrequency, LO_FREQUENCY);
    if (has(HI_VOLTAGE_SWITCH)) {
        if (has(POLARITY_SWITCHING_VOLTAGE)) {
            // When voltagePairWord gives no word for this pair of settings, the attribute is left
            // out.
            if (const char* word = voltagePairWord(on(HI_VOLTAGE_SWITCH), on(POLARITY_SWITCHING_VOLTAGE)))
                spec->SetAttribute(kPolaritySwitchingVoltages, word);
        } else {
            setSwitch(control, kHiVoltageMode, HI_VOLTAGE_SWITCH);
        }
    }
    if (has(BAND_SWITCHING_TONE_FREQUENCY))
        setSwitch(spec, kHiLowBandTone, BAND_SWITCHING_TONE_FREQUENCY);
    // Written whatever the model: one without the parameter writes it off.
    setSwitch(control, kPower, LNB_POWER);
    setSwitch(control, kPolarization, POLARITY);
    setSwitch(control, kBand, BAND);
    setSwitch(control, kLongLineCompensation, LONG_LINE_COMPENSATION_SWITCH);
}

// The search type is always written, from the code of the signal type parameter.
void ConfigurationWriter::writeSignal(TiXmlElement* signal)
{
    setText(signal, kRf, LBAND_FREQUENCY);
    setText(signal, kSymbolRate, SYMBOL_RATE);
    if (has(AUTO_SYMBOL_RATE))
        setSwitch(signal, kAutoSymbolRate, AUTO_SYMBOL_RATE);
    if (has(GOLD_CODE))
        setText(signal, kGoldCode, GOLD_CODE);
    signal->SetAttribute(kSearchType, searchTypeWord(code(DVB_SIGNAL_TYPE_CONTROL)));
    if (has(TARGET_MODCOD))
        setText(signal, kModcod, TARGET_MODCOD);
    // The stream identifier is written only when ISI is supported and on, so a disabled ISI leaves
    // no attribute behind.
    if (has(ISI_ENABLE) && on(ISI_ENABLE))
        setText(signal, kIsi, INPUT_STREAM_IDENTIFIER);
}

// With forward-all on, the stream gets an all-PIDs word (nulls included or not) and one
// destination child. Otherwise the word depends on whether the model keeps a PID list at all.
void ConfigurationWriter::writeStreamMode(TiXmlElement* stream)
{
    if (has(FORWARD_ALL_FLAG) && on(FORWARD_ALL_FLAG)) {
        const bool nulls = has(FORWARD_NULLS_FLAG) && on(FORWARD_NULLS_FLAG);
        stream->SetAttribute(kPids, nulls ? kAllPids : kAllPidsButNull);
        TiXmlElement destination(kDestination);
        setText(&destination, kIpAddress, STREAM_DESTINATION_IP);
        setText(&destination, kPort, STREAM_DESTINATION_PORT);
        stream->InsertEndChild(destination);
    } else {
        stream->SetAttribute(kPids, has(SIZE_PID_LIST) ? kSelectedPids : kPidsByProgram);
    }
}

// Uses the j-th entry of the destination table (address and port) for both raw PIDs and the null
// PID.
void ConfigurationWriter::appendDestination(TiXmlElement* pid, int j)
{
    TiXmlElement destination(kDestination);
    destination.SetAttribute(kIpAddress, entryText(PID_DESTINATION_IP, j).c_str());
    destination.SetAttribute(kPort, entryText(PID_DESTINATION_PORT, j).c_str());
    pid->InsertEndChild(destination);
}

// Raw PIDs name their destinations by address and port; the destinations
// no PID selects travel under the null PID, so the table survives whole.
void ConfigurationWriter::writePids(TiXmlElement* stream)
{
    const int pidEntries = code(SIZE_PID_LIST);
    // Without a destination table, raw PIDs get no destination children and the null-PID element
    // gets none either.
    const int destinations = has(SIZE_DESTINATION_LIST) ? code(SIZE_DESTINATION_LIST) : 0;
    // Collects the bit of every destination named by at least one raw PID.
    uint16_t used = 0;
    for (int i = 0; i < pidEntries; ++i) {
        const ParameterValue* pid = entry(PID, i);
        if (pid->toShort() == kFreePid)
            continue;
        TiXmlElement element(kPid);
        element.SetAttribute(kNumber, pid->toString().c_str());
        // Where the raw flag is unsupported, every PID is written as MPE.
        if (has(RAW_FORWARD_FLAG) && entry(RAW_FORWARD_FLAG, i)->toBool()) {
            element.SetAttribute(kProcessing, kRaw);
            // The 16-bit cast makes a short of -1 into a mask with all 16 bits set.
            const uint16_t mask = static_cast<uint16_t>(entry(DESTINATION_MASK, i)->toShort());
            // Example: a mask that holds the bits of destinations 0 and 2 adds two destination
            // children and marks both bits as used.
            for (int j = 0; mask != 0 && j < destinations; ++j) {
                if ((mask & destinationBit(j)) == 0)
                    continue;
                used = static_cast<uint16_t>(used | destinationBit(j));
                appendDestination(&element, j);
            }
        } else {
            element.SetAttribute(kProcessing, kMpe);
        }
        stream->InsertEndChild(element);
    }
    if (used == kAllDestinations)
        return;
    // Collects destinations that no raw PID named and whose port is nonzero; a zero port counts as
    // an empty slot. The element is written even when it gets no children.
    TiXmlElement nullPid(kPid);
    nullPid.SetAttribute(kNumber, kNullPid);
    nullPid.SetAttribute(kProcessing, kRaw);
    for (int j = 0; j < destinations; ++j) {
        if ((used & destinationBit(j)) == 0 && entry(PID_DESTINATION_PORT, j)->toShort() != 0)
            appendDestination(&nullPid, j);
    }
    stream->InsertEndChild(nullPid);
}

void ConfigurationWriter::writeVideoPrograms(TiXmlElement* stream)
{
    // The list size is read again on each pass; entries numbered 0 are empty slots.
    for (int i = 0; i < code(SIZE_VPROGRAM_LIST); ++i) {
        if (entry(VPROGRAM_NUMBER, i)->toShort() == 0)
            continue;
        TiXmlElement program(kVideoProgram);
        program.SetAttribute(kNumber, entryText(VPROGRAM_NUMBER, i).c_str());
        // A program whose port is 0 is written with its number only, without address or port.
        if (entry(VPROGRAM_DESTINATION_PORT, i)->toShort() != 0) {
            program.SetAttribute(kIpAddress, entryText(VPROGRAM_DESTINATION_IP, i).c_str());
            program.SetAttribute(kPort, entryText(VPROGRAM_DESTINATION_PORT, i).c_str());
        }
        stream->InsertEndChild(program);
    }
}

void ConfigurationWriter::writeMiniPat(TiXmlElement* pats)
{
    for (int i = 0; i < code(SIZE_MINI_PAT_LIST); ++i) {
        // Program number 0 marks an empty slot.
        if (entry(PROGRAM_NUMBER, i)->toShort() == 0)
            continue;
        TiXmlElement pat(kPat);
        pat.SetAttribute(kProgramNumber, entryText(PROGRAM_NUMBER, i).c_str());
        pat.SetAttribute(kPmtPid, entryText(PMT_PID, i).c_str());
        pats->InsertEndChild(pat);
    }
}

// The watchdog interval is optional. The program list is read here whatever the model, but build
// inserts the element only when the CA list is supported.
void ConfigurationWriter::writeCam(TiXmlElement* cam)
{
    if (has(CAM_WATCHDOG_INTERVAL))
        setText(cam, kWatchdogTimeout, CAM_WATCHDOG_INTERVAL);
    for (int i = 0; i < code(SIZE_CA_PROGRAM_LIST); ++i) {
        if (entry(CA_PROGRAM_NUMBER, i)->toShort() == 0)
            continue;
        TiXmlElement program(kCamProgram);
        program.SetAttribute(kNumber, entryText(CA_PROGRAM_NUMBER, i).c_str());
        cam->InsertEndChild(program);
    }
}

// The enabled switch is always written. Each used slot becomes one rule with all five of its
// attributes.
void ConfigurationWriter::writeIpRemap(TiXmlElement* table)
{
    setSwitch(table, kEnabled, IP_REMAP_ENABLE);
    for (int i = 0; i < code(SIZE_IP_REMAP_LIST); ++i) {
        if (entryText(ORIGINAL_IP, i) == kFreeAddress)
            continue;
        TiXmlElement rule(kIpRemapRule);
        rule.SetAttribute(kOriginalIp, entryText(ORIGINAL_IP, i).c_str());
        rule.SetAttribute(kNewIp, entryText(NEW_IP, i).c_str());
        rule.SetAttribute(kMask, entryText(IP_REMAP_MASK, i).c_str());
        rule.SetAttribute(kTtl, entryText(IP_REMAP_TTL, i).c_str());
        rule.SetAttribute(kAction, entryText(IP_REMAP_ACTION, i).c_str());
        table->InsertEndChild(rule);
    }
}

// InsertEndChild copies the child into the parent, so each element is filled before it is
// inserted. A change made after insertion would not reach the tree, which is why every write call
// comes before its insert.
void ConfigurationWriter::build(TiXmlDocument* document)
{
    TiXmlElement root(kRoot);
    TiXmlElement network(kNetwork);
    TiXmlElement satellite(kSatellite);
    TiXmlElement signal(kSignal);
    TiXmlElement lnb(kLnb);
    TiXmlElement lnbSpec(kLnbSpec);
    TiXmlElement lnbControl(kLnbControl);
    TiXmlElement content(kContent);
    TiXmlElement stream(kTransportStream);
    TiXmlElement pats(kPats);
    TiXmlElement cam(kCam);
    TiXmlElement ipRemap(kIpRemapTable);
    TiXmlElement cipherSaber(kCipherSaber);

    writeNetwork(&network);
    writeLnb(&lnbSpec, &lnbControl);
    writeSignal(&signal);
    satellite.InsertEndChild(signal);
    lnb.InsertEndChild(lnbSpec);
    lnb.InsertEndChild(lnbControl);
    satellite.InsertEndChild(lnb);

    // The mode goes first, so that any all-PIDs destination precedes the PID elements. The
    // null-PID element follows the listed PIDs, and the video programs follow both.
    writeStreamMode(&stream);
    writePids(&stream);
    writeVideoPrograms(&stream);
    // Optional sections are filled only when supported and inserted under the same tests; the CAM
    // element alone is filled always and inserted only when its list is supported.
    if (has(SIZE_MINI_PAT_LIST))
        writeMiniPat(&pats);
    writeCam(&cam);
    if (has(SIZE_IP_REMAP_LIST))
        writeIpRemap(&ipRemap);
    if (has(CIPHER_SABER_ITERATIONS))
        setText(&cipherSaber, kIterations, CIPHER_SABER_ITERATIONS);

    content.InsertEndChild(stream);
    if (has(SIZE_MINI_PAT_LIST))
        content.InsertEndChild(pats);
    if (has(SIZE_CA_PROGRAM_LIST))
        content.InsertEndChild(cam);
    if (has(SIZE_IP_REMAP_LIST))
        content.InsertEndChild(ipRemap);
    if (has(CIPHER_SABER_ITERATIONS))
        content.InsertEndChild(cipherSaber);

    // The root holds its three sections in a fixed order: network, satellite, content.
    root.InsertEndChild(network);
    root.InsertEndChild(satellite);
    root.InsertEndChild(content);
    document->InsertEndChild(root);
}

} // namespace

// Returns 0 when replaceFile succeeds and -1 otherwise. The whole tree is built in memory first.
// replaceFile may call the lambda more than once (after a failed rename it renders again to write
// in place), and each call saves the same finished document.
int Receiver::saveConfiguration(const std::string& fileName)
{
    TiXmlDocument document;
    ConfigurationWriter(*this).build(&document);
    // A save that fails on the way must not cost the operator the file
    // saved before.
    const bool saved = replaceFile(fileName, [&document](FILE* file) { return document.SaveFile(file); });
    return saved ? 0 : -1;
}
