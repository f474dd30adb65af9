// The configuration file: what the writer puts in it, what the reader stages
// from it, and that a load that fails stages nothing.
#include <gtest/gtest.h>
#include <tinyxml.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "receiver/ConfigurationFormat.h"
#include "receiver/families/K60E.h"
#include "receiver/families/K60G.h"
#include "receiver/families/K60H.h"
#include "receiver/families/KY80.h"
#include "receiver/standalone/K60T.h"
#include "receiver/standalone/K60W.h"
#include "tests/support/FakeReceiver.h"
#include "tests/support/FilledK60.h"
#include "tests/support/StatusPacket.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace ConfigurationFormat;

// Tests the configuration file in both directions, with the receiver models' objects built in
// memory from status packets. configuredK60E() gives a K60E as a login leaves it; the writer saves
// it to XML and the reader loads edited copies back. Each check then reads back what the load
// staged, taking index 1 of getValue and getListValue as the staged value and index 0 as the
// receiver's current one. Failed loads are held to expectNothingStaged, and tableSummary compares
// tables by what they mean rather than by where their entries sit. A TempDirectory fixture owns
// every file a case writes.
constexpr uint8_t kK60E = 0x73;
constexpr uint8_t kK60G = 0x78;
constexpr uint8_t kK60H = 0x74;
constexpr uint8_t kK80 = 0x90;

// Reads a checked-in file from the directory that the build passes in as QVTS_FIXTURES.
std::string fixture(const std::string& name)
{
    return readFile(std::string(QVTS_FIXTURES) + "/" + name);
}

// Every list entry of the free tables as the receiver reads them: free PIDs,
// no destinations.
template <typename Model>
void fillFreeLists(FilledK60<Model>& r)
{
    // The PID-side tables follow the model's own PID list size; every other table is filled for 16
    // entries. PID 8191 is the value tableSummary skips as unused.
    for (int i = 0; i < r.listSize(PID); ++i)
        r.entry(PID, i, "8191").entry(RAW_FORWARD_FLAG, i, "1").entry(DESTINATION_MASK, i, "0");
    for (int i = 0; i < 16; ++i) {
        r.entry(PID_DESTINATION_IP, i, "0.0.0.0").entry(PID_DESTINATION_PORT, i, "0");
        r.entry(PROGRAM_NUMBER, i, "0").entry(PMT_PID, i, "0").entry(CA_PROGRAM_NUMBER, i, "0");
        r.entry(ORIGINAL_IP, i, "0.0.0.0").entry(NEW_IP, i, "0.0.0.0").entry(IP_REMAP_MASK, i, "0.0.0.0");
        r.entry(IP_REMAP_TTL, i, "0").entry(IP_REMAP_ACTION, i, "0");
    }
}

// The settings a K60 reports in its status, as decoded.
template <typename Model>
void fillDecodedValues(FilledK60<Model>& r)
{
    // These are the texts the writer saves for the K60E. For example, POLARITY "1" is written as
    // Polarization="Horizontal/Left", and BAND_SWITCHING_TONE_FREQUENCY "1" as HiLowBandTone="44",
    // which the edit tables below search for.
    r.value(RECEIVER_IP, "10.1.2.3")
        .value(SUBNET_MASK, "255.255.255.0")
        .value(DEFAULT_GATEWAY_IP, "10.1.2.1")
        .value(UNICAST_STATUS_IP, "10.1.2.50")
        .value(UNICAST_STATUS_PORT, "6000")
        .value(BROADCAST_STATUS_PORT, "6516")
        .value(IGMP_ENABLE, "1")
        .value(LBAND_FREQUENCY, "1210")
        .value(SYMBOL_RATE, "27500")
        .value(LO_FREQUENCY, "10750")
        .value(DVB_SIGNAL_TYPE_CONTROL, "2")
        .value(LNB_POWER, "1")
        .value(BAND, "0")
        .value(POLARITY, "1")
        .value(HI_VOLTAGE_SWITCH, "1")
        .value(POLARITY_SWITCHING_VOLTAGE, "0")
        .value(LONG_LINE_COMPENSATION_SWITCH, "0")
        .value(BAND_SWITCHING_TONE_FREQUENCY, "1")
        .value(FORWARD_ALL_FLAG, "0")
        .value(FORWARD_NULLS_FLAG, "0")
        .value(STREAM_DESTINATION_IP, "0.0.0.0")
        .value(STREAM_DESTINATION_PORT, "0")
        .value(CAM_WATCHDOG_INTERVAL, "30")
        .value(IP_REMAP_ENABLE, "1");
}

// A K60E as a login leaves it: settings decoded, tables read.
std::unique_ptr<FilledK60<K60E>> configuredK60E()
{
    // k60ReplyOf builds a status packet for the given model byte; FilledK60 reads it and then
    // takes the values and entries set below.
    const auto packet = k60ReplyOf(kK60E);
    auto r = std::make_unique<FilledK60<K60E>>(packet.data());
    // Free lists are filled first so that the entries set after them override single positions,
    // and every other position reads as free.
    fillFreeLists(*r);
    fillDecodedValues(*r);
    // PID 0x100 raw to destinations 0 and 2 (mask 0xA000), PID 0x200 MPE,
    // PID 0x300 raw to destination 1; destination 3 is spare.
    r->entry(PID, 0, "256").entry(RAW_FORWARD_FLAG, 0, "1").entry(DESTINATION_MASK, 0, "40960");
    // Position 2 stays free, so the written file later renumbers the PIDs: 768 moves to position 2
    // on loading.
    r->entry(PID, 1, "512").entry(RAW_FORWARD_FLAG, 1, "0");
    r->entry(PID, 3, "768").entry(RAW_FORWARD_FLAG, 3, "1").entry(DESTINATION_MASK, 3, "16384");
    r->entry(PID_DESTINATION_IP, 0, "239.1.1.1").entry(PID_DESTINATION_PORT, 0, "5000");
    r->entry(PID_DESTINATION_IP, 1, "239.1.1.2").entry(PID_DESTINATION_PORT, 1, "5001");
    r->entry(PID_DESTINATION_IP, 2, "239.1.1.3").entry(PID_DESTINATION_PORT, 2, "5002");
    r->entry(PID_DESTINATION_IP, 3, "239.1.1.4").entry(PID_DESTINATION_PORT, 3, "5003");
    r->entry(PROGRAM_NUMBER, 1, "7").entry(PMT_PID, 1, "1000");
    r->entry(CA_PROGRAM_NUMBER, 0, "12");
    r->entry(ORIGINAL_IP, 0, "10.9.0.0").entry(NEW_IP, 0, "10.8.0.0").entry(IP_REMAP_MASK, 0, "255.255.0.0");
    r->entry(IP_REMAP_TTL, 0, "16").entry(IP_REMAP_ACTION, 0, "2");
    // A rule without an original address is not in use, whatever else it holds.
    r->entry(NEW_IP, 1, "10.7.0.0").entry(IP_REMAP_ACTION, 1, "1");
    // The caller owns the receiver; each test case builds its own so that staging from one case
    // cannot leak into the next.
    return r;
}

// Fixture that gives each test a fresh temporary directory, which holds every file the test
// writes.
class ConfigurationFileTest : public testing::Test {
protected:
    // Full path of `name` inside the test's temporary directory.
    std::string path(const std::string& name) { return files_.file(name); }
    // What the writer writes for configuredK60E().
    std::string writtenK60E()
    {
        // EXPECT rather than ASSERT, so a failed save still goes on to return whatever text the
        // file holds, and every case after it reports against that text.
        const std::string good = path("good.xml");
        EXPECT_EQ(0, configuredK60E()->saveConfiguration(good));
        return readFile(good);
    }

    // Declared before directory_ so that it is constructed by the time directory_ binds to its
    // path.
    TempDirectory files_;
    // Some tests load or save this path itself, because a directory can be neither read nor
    // written as a configuration file.
    const std::string& directory_ = files_.path();
};

// Nothing is marked changed and every pending value and entry reads as the
// current one: the receiver object stages nothing.
void expectNothingStaged(Receiver& r, const std::vector<std::pair<int, int>>& lists)
{
    // Ids run from 1 up to MAX_RECEIVER_PARAM, not counting that bound. Every id must be left
    // unmarked, whether or not it is writable.
    for (int id = 1; id < MAX_RECEIVER_PARAM; ++id) {
        EXPECT_FALSE(r.isPendingChanged(id)) << parameterName(id);
        // Only writable scalars are compared; tables are compared through `lists`, because a list
        // id has no single value.
        if (r.isWritable(id) && !r.isListParameter(id)) {
            EXPECT_EQ(r.getValue(id, 1)->text, r.getValue(id, 0)->text) << parameterName(id);
        }
    }
    // Each pair is a table id and how many of its entries to compare. An empty vector checks the
    // scalars alone, as the K80 test does.
    for (const auto& list : lists)
        for (int i = 0; i < list.second; ++i)
            EXPECT_EQ(r.getListValue(list.first, i, 1)->text, r.getListValue(list.first, i, 0)->text)
                << parameterName(list.first) << " " << i;
}

// Entry counts compared after a failed K60E load: 32 for the PID, raw flag and mask tables, and 16
// for the rest.
const std::vector<std::pair<int, int>> kK60ELists = {
    {PID, 32},          {RAW_FORWARD_FLAG, 32}, {DESTINATION_MASK, 32}, {PID_DESTINATION_IP, 16},
    {PID_DESTINATION_PORT, 16}, {PROGRAM_NUMBER, 16}, {PMT_PID, 16},   {CA_PROGRAM_NUMBER, 16},
    {ORIGINAL_IP, 16},  {NEW_IP, 16},           {IP_REMAP_MASK, 16},    {IP_REMAP_TTL, 16},
    {IP_REMAP_ACTION, 16},
};

// Compares byte for byte, so any change in the order, spelling or spacing of attributes must come
// with a new configuration-k60e.xml.
TEST_F(ConfigurationFileTest, WriterLayout)
{
    auto r = configuredK60E();
    const std::string file = path("k60e.xml");
    ASSERT_EQ(0, r->saveConfiguration(file));
    EXPECT_EQ(fixture("configuration-k60e.xml"), readFile(file));
}

// What the tables mean, position aside: PIDs in use with their processing
// and destinations, spare destinations, PAT, CA programs and remap rules.
std::string tableSummary(Receiver& r, int which)
{
    // `which` is 0 for the current tables and 1 for the staged ones, while the table sizes are
    // always read from the current values.
    auto text = [&](int id, int i) { return r.getListValue(id, i, which)->toString(); };
    auto code = [&](int id, int i) { return r.getListValue(id, i, which)->toShort(); };
    std::ostringstream out;
    std::set<std::string> used;
    // A multiset keeps two PIDs with the same text as two lines, while the sets order the
    // destinations so that renumbering does not change the text.
    std::multiset<std::string> pids;
    for (int i = 0; i < r.getValue(SIZE_PID_LIST, 0)->toShort(); ++i) {
        if (code(PID, i) == 8191)
            continue;
        std::string line = text(PID, i) + (code(RAW_FORWARD_FLAG, i) ? " raw" : " mpe");
        std::set<std::string> destinations;
        const uint16_t mask = static_cast<uint16_t>(code(DESTINATION_MASK, i));
        // The raw flag is part of the loop condition, so an MPE PID lists no destinations even if
        // its mask has bits set.
        for (int j = 0; code(RAW_FORWARD_FLAG, i) && j < 16; ++j) {
            if (mask & destinationBit(j)) {
                destinations.insert(text(PID_DESTINATION_IP, j) + ":" + text(PID_DESTINATION_PORT, j));
                used.insert(text(PID_DESTINATION_IP, j) + ":" + text(PID_DESTINATION_PORT, j));
            }
        }
        for (const std::string& d : destinations)
            line += " " + d;
        pids.insert(line);
    }
    for (const std::string& line : pids)
        out << "pid " << line << "\n";
    std::set<std::string> spare;
    for (int j = 0; j < r.getValue(SIZE_DESTINATION_LIST, 0)->toShort(); ++j) {
        const std::string d = text(PID_DESTINATION_IP, j) + ":" + text(PID_DESTINATION_PORT, j);
        if (code(PID_DESTINATION_PORT, j) != 0 && used.count(d) == 0)
            spare.insert(d);
    }
    for (const std::string& d : spare)
        out << "spare " << d << "\n";
    std::multiset<std::string> entries;
    for (int i = 0; i < r.getValue(SIZE_MINI_PAT_LIST, 0)->toShort(); ++i)
        if (code(PROGRAM_NUMBER, i) != 0)
            entries.insert("pat " + text(PROGRAM_NUMBER, i) + " " + text(PMT_PID, i));
    for (int i = 0; i < r.getValue(SIZE_CA_PROGRAM_LIST, 0)->toShort(); ++i)
        if (code(CA_PROGRAM_NUMBER, i) != 0)
            entries.insert("cam " + text(CA_PROGRAM_NUMBER, i));
    // A rule is in use only if it has an original address, so rule 1 of configuredK60E, which has
    // only a new address and an action, is left out.
    for (int i = 0; i < r.getValue(SIZE_IP_REMAP_LIST, 0)->toShort(); ++i)
        if (text(ORIGINAL_IP, i) != "0.0.0.0")
            entries.insert("remap " + text(ORIGINAL_IP, i) + " " + text(NEW_IP, i) + " " + text(IP_REMAP_MASK, i) +
                           " " + text(IP_REMAP_TTL, i) + " " + text(IP_REMAP_ACTION, i));
    for (const std::string& e : entries)
        out << e << "\n";
    // Produces one line per item, each ending in a newline, which lets callers search for a whole
    // line.
    return out.str();
}

TEST_F(ConfigurationFileTest, WrittenFileLoadsBackAsTheSameConfiguration)
{
    auto r = configuredK60E();
    const std::string file = path("round.xml");
    ASSERT_EQ(0, r->saveConfiguration(file));
    // Loads into the same object it saved from, so any staged value that differs from the current
    // one shows a loss on the way through the file.
    ASSERT_EQ(LOAD_OK, r->loadConfiguration(file, true));

    for (int id = 1; id < MAX_RECEIVER_PARAM; ++id) {
        // The password is skipped because the file has no place for it;
        // WhatTheFileCannotCarryIsKept covers that.
        if (!r->isWritable(id) || r->isListParameter(id) || id == PASSWORD)
            continue;
        // Only a file that forwards every PID names a stream destination.
        if (id == STREAM_DESTINATION_IP || id == STREAM_DESTINATION_PORT)
            continue;
        EXPECT_EQ(r->getValue(id, 1)->text, r->getValue(id, 0)->text) << parameterName(id);
    }
    const std::string summary = tableSummary(*r, 0);
    // Equal summaries mean the same PIDs, destinations and rules, even though their positions
    // moved.
    EXPECT_EQ(summary, tableSummary(*r, 1));
    EXPECT_NE(summary.find("pid 256 raw 239.1.1.1:5000 239.1.1.3:5002\n"), std::string::npos) << summary;
    EXPECT_NE(summary.find("spare 239.1.1.4:5003\n"), std::string::npos) << summary;

    // The destination table is renumbered in file order; entries follow
    // their elements from position 0.
    const std::pair<int, const char*> pending[] = {
        {PID, "256"}, {DESTINATION_MASK, "49152"}, {PID_DESTINATION_IP, "239.1.1.1"},
    };
    for (const auto& p : pending)
        EXPECT_EQ(r->getListValue(p.first, 0, 1)->text, p.second) << parameterName(p.first);
    EXPECT_EQ(r->getListValue(PID_DESTINATION_IP, 1, 1)->text, "239.1.1.3");
    EXPECT_EQ(r->getListValue(PID_DESTINATION_IP, 2, 1)->text, "239.1.1.2");
    EXPECT_EQ(r->getListValue(DESTINATION_MASK, 2, 1)->text, "8192");
    EXPECT_EQ(r->getListValue(PID_DESTINATION_IP, 3, 1)->text, "239.1.1.4");
    EXPECT_EQ(r->getListValue(PID, 3, 1)->text, "8191") << "the null PID uses up position 3";
    EXPECT_EQ(r->getListValue(PROGRAM_NUMBER, 0, 1)->text, "7");
}

// What the writer always writes for a K60E: a file without one of these
// attributes does not load.
const std::string kSignal = "RF=\"1210\" SymbolRate=\"27500\" SearchType=\"DVBS\"";
// The LNB spec has no voltage pair, so tests that take these defaults never stage the voltage
// switches.
const std::string kLnbSpec = "LOFrequency=\"10750\" HiLowBandTone=\"22\"";
const std::string kLnbControl = "Power=\"ON\" Polarization=\"Vertical/Right\" Band=\"Low\" LongLineCompensation=\"OFF\"";

// A file as an operator might edit it: the attributes a K60E's file always
// has, and what a test names in it.
std::string configurationText(const std::string& transportStream, const std::string& content = "",
                              const std::string& signal = kSignal, const std::string& lnbSpec = kLnbSpec,
                              const std::string& lnbControl = kLnbControl)
{
    // The fixed NETWORK line repeats the addresses of fillDecodedValues, but with
    // IGMPFilter="OFF". `transportStream` goes inside TRANSPORT_STREAM, and `content` follows it
    // inside CONTENT.
    return "<K40_CONFIG>\n"
           "<NETWORK ReceiverIP=\"10.1.2.3\" SubnetMask=\"255.255.255.0\" DefaultGateway=\"10.1.2.1\" "
           "StatusDestinationIP=\"10.1.2.50\" StatusDestinationPort=\"6000\" IGMPFilter=\"OFF\" />\n"
           "<SATELLITE><SIGNAL " + signal + " /><LNB><LNBSpec " + lnbSpec + " /><LNBControl " + lnbControl +
           " /></LNB></SATELLITE>\n"
           "<CONTENT><TRANSPORT_STREAM PIDS=\"Selected\">" + transportStream + "</TRANSPORT_STREAM>" + content +
           "</CONTENT>\n</K40_CONFIG>\n";
}

// Each destination must be given as "address:port"; the text is split at its first colon.
std::string rawPid(const std::string& number, const std::vector<std::string>& destinations)
{
    std::string text = "<PID Number=\"" + number + "\" Processing=\"RAW\">";
    for (const std::string& d : destinations) {
        const size_t colon = d.find(':');
        text += "<DESTINATION IPAddress=\"" + d.substr(0, colon) + "\" Port=\"" + d.substr(colon + 1) + "\" />";
    }
    return text + "</PID>";
}

TEST_F(ConfigurationFileTest, DestinationsShareEntriesAndAFullTableDropsTheRest)
{
    // One more than the 16 destination entries, to show that the reader drops the one that does
    // not fit.
    std::vector<std::string> seventeen;
    for (int i = 1; i <= 17; ++i)
        seventeen.push_back("239.2.0." + std::to_string(i) + ":6000");
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::pair<int, const char*>> pidEntries; // position, mask
        std::vector<std::pair<int, const char*>> destinations; // entry, address
    };
    // Masks are traced with destinationBit. In the first case both PIDs get 32768, which is
    // 0x8000, so both point at entry 0 and entry 1 stays free. In the second, 65535 sets all 16
    // bits and entry 15 holds 239.2.0.16.
    const Case cases[] = {
        {"shared destination",
         rawPid("100", {"10.0.0.5:5000"}) + rawPid("101", {"10.0.0.5:5000"}),
         {{0, "32768"}, {1, "32768"}},
         {{0, "10.0.0.5"}, {1, "0.0.0.0"}}},
        {"seventeenth dropped",
         rawPid("100", seventeen),
         {{0, "65535"}},
         {{15, "239.2.0.16"}}},
        {"port 0 is a free entry",
         rawPid("100", {"0.0.0.0:0", "10.0.0.6:5000"}),
         {{0, "32768"}},
         {{0, "10.0.0.6"}, {1, "0.0.0.0"}}},
        {"null PID destinations are spare",
         rawPid("NULL", {"10.0.0.7:7000", "10.0.0.8:7000"}) + rawPid("100", {"10.0.0.8:7000"}),
         {{0, "0"}, {1, "16384"}},
         {{0, "10.0.0.7"}, {1, "10.0.0.8"}, {2, "0.0.0.0"}}},
    };
    // Each case writes to the same file name, since the file is rewritten before every load.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = configuredK60E();
        const std::string file = path("destinations.xml");
        writeFile(file, configurationText(c.stream));
        ASSERT_EQ(LOAD_OK, r->loadConfiguration(file, true));
        for (const auto& e : c.pidEntries)
            EXPECT_EQ(r->getListValue(DESTINATION_MASK, e.first, 1)->text, e.second) << e.first;
        for (const auto& d : c.destinations)
            EXPECT_EQ(r->getListValue(PID_DESTINATION_IP, d.first, 1)->text, d.second) << d.first;
        // The seventeenth address must appear at no position, not only at one the case names.
        for (int j = 0; j < 16; ++j)
            EXPECT_NE(r->getListValue(PID_DESTINATION_IP, j, 1)->text, "239.2.0.17");
    }
}

TEST_F(ConfigurationFileTest, WordsReadBack)
{
    struct Case {
        const char* name;
        std::string signal;
        std::string lnbSpec;
        std::string lnbControl;
        std::vector<std::pair<int, const char*>> staged;
    };
    const std::string signal = "RF=\"1210\" SymbolRate=\"27500\" ";
    const std::string lo = "LOFrequency=\"10750\" ";
    const std::string tone = " HiLowBandTone=\"22\"";
    // The texts the test expects: 12 & 20 stages high voltage 1 and switching voltage 0, while 11
    // & 15 stages 0 and 1. AUTO, DVBS and DVBS2 stage 0, 1 and 2. HiVoltageMode, when present,
    // decides the high-voltage switch over the pair.
    const Case cases[] = {
        {"escaped voltage pair", signal + "SearchType=\"AUTO\"", lo + "PolaritySwitchingVoltages=\"12 &amp; 20\"" + tone,
         kLnbControl, {{HI_VOLTAGE_SWITCH, "1"}, {POLARITY_SWITCHING_VOLTAGE, "0"}, {DVB_SIGNAL_TYPE_CONTROL, "0"}}},
        {"other voltage pair", signal + "SearchType=\"DVBS2\"", lo + "PolaritySwitchingVoltages=\"11 &amp; 15\"" + tone,
         kLnbControl, {{HI_VOLTAGE_SWITCH, "0"}, {POLARITY_SWITCHING_VOLTAGE, "1"}, {DVB_SIGNAL_TYPE_CONTROL, "2"}}},
        {"hi voltage mode wins", signal + "SearchType=\"AUTO\"",
         lo + "PolaritySwitchingVoltages=\"11 &amp; 15\"" + tone, "HiVoltageMode=\"OFF\" " + kLnbControl,
         {{HI_VOLTAGE_SWITCH, "0"}, {POLARITY_SWITCHING_VOLTAGE, "0"}, {DVB_SIGNAL_TYPE_CONTROL, "0"}}},
        {"on words", signal + "SearchType=\"DVBS\"", lo + "HiLowBandTone=\"44\"",
         "Power=\"ON\" Polarization=\"Horizontal/Left\" Band=\"High\" LongLineCompensation=\"ON\"",
         {{LNB_POWER, "1"}, {POLARITY, "1"}, {BAND, "1"}, {LONG_LINE_COMPENSATION_SWITCH, "1"},
          {BAND_SWITCHING_TONE_FREQUENCY, "1"}, {DVB_SIGNAL_TYPE_CONTROL, "1"}}},
        {"off words", signal + "SearchType=\"DVBS\"", lo + "HiLowBandTone=\"22\"",
         "Power=\"OFF\" Polarization=\"Vertical/Right\" Band=\"Low\" LongLineCompensation=\"OFF\"",
         {{LNB_POWER, "0"}, {POLARITY, "0"}, {BAND, "0"}, {LONG_LINE_COMPENSATION_SWITCH, "0"},
          {BAND_SWITCHING_TONE_FREQUENCY, "0"}}},
    };
    // Every case starts from a fresh configuredK60E, so a value the case does not stage keeps what
    // fillDecodedValues gave it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = configuredK60E();
        const std::string file = path("words.xml");
        writeFile(file, configurationText("", "", c.signal, c.lnbSpec, c.lnbControl));
        ASSERT_EQ(LOAD_OK, r->loadConfiguration(file, true));
        for (const auto& s : c.staged)
            EXPECT_EQ(r->getValue(s.first, 1)->text, s.second) << parameterName(s.first);
    }
}

TEST_F(ConfigurationFileTest, StreamModes)
{
    struct Case {
        const char* pids;
        const char* forwardAll;
        const char* forwardNulls;
        int result;
    };
    const Case cases[] = {
        {"ALL", "1", "1", LOAD_OK},
        {"ALL Minus NULL", "1", "0", LOAD_OK},
        {"Selected", "0", "0", LOAD_OK},
        {"By Program", "0", "0", LOAD_OK},
        // No stream mode named: the listed PIDs.
        {nullptr, "0", "0", LOAD_OK},
        // Words the writer never writes name no mode.
        {"ALLOW", "0", "0", LOAD_BAD_VALUE},
        {"all", "0", "0", LOAD_BAD_VALUE},
        {"ALL ", "0", "0", LOAD_BAD_VALUE},
        {"junk", "0", "0", LOAD_BAD_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pids != nullptr ? c.pids : "none");
        auto r = configuredK60E();
        // A DESTINATION is always present, so only the mode decides whether the stream destination
        // is staged.
        std::string text = configurationText("<DESTINATION IPAddress=\"239.9.9.9\" Port=\"1234\" />");
        const std::string selected = "PIDS=\"Selected\"";
        // A null mode removes the whole attribute, which leaves a second blank in the tag, a form
        // the reader must still accept.
        text.replace(text.find(selected), selected.size(),
                     c.pids != nullptr ? std::string("PIDS=\"") + c.pids + "\"" : std::string());
        const std::string file = path("modes.xml");
        writeFile(file, text);
        ASSERT_EQ(c.result, r->loadConfiguration(file, true));
        // A refused word must leave every setting and table as it was, not only the stream flags.
        if (c.result != LOAD_OK) {
            expectNothingStaged(*r, kK60ELists);
            continue;
        }
        EXPECT_EQ(r->getValue(FORWARD_ALL_FLAG, 1)->text, c.forwardAll);
        EXPECT_EQ(r->getValue(FORWARD_NULLS_FLAG, 1)->text, c.forwardNulls);
        // Modes that do not forward every PID stage "0" even though the file names 239.9.9.9.
        EXPECT_EQ(r->getValue(STREAM_DESTINATION_IP, 1)->text, *c.forwardAll == '1' ? "239.9.9.9" : "0")
            << "the stream destination counts only when every PID is forwarded";
    }

    // Every file that forwards all PIDs says where to; without it the stream
    // would go to address 0.
    auto r = configuredK60E();
    std::string text = configurationText("");
    // 8 is the length of "Selected", so the mode becomes "ALL" while the file has no DESTINATION.
    text.replace(text.find("Selected"), 8, "ALL");
    writeFile(path("modes.xml"), text);
    EXPECT_EQ(LOAD_BAD_VALUE, r->loadConfiguration(path("modes.xml"), true));
    expectNothingStaged(*r, kK60ELists);
}

// `text` with every `from` replaced by `to`, which must be there.
std::string editedEverywhere(std::string text, const std::string& from, const std::string& to)
{
    // EXPECT rather than ASSERT: a missing `from` is reported, and the text is returned unchanged.
    EXPECT_NE(text.find(from), std::string::npos) << from;
    // The search resumes after the inserted text, so a `to` that contains `from` is not replaced
    // again and the loop ends.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Every failure, wherever it is found, leaves the receiver object as it was.
TEST_F(ConfigurationFileTest, AFailedLoadStagesNothing)
{
    // Every case edits the same text the writer produced, so all other content is known to load.
    const std::string goodText = writtenK60E();

    struct Case {
        const char* name;
        std::string from; // replaced everywhere in the written file ...
        std::string to;   // ... by this
        int result;
    };
    // "LNB>" matches only the <LNB> and </LNB> tags, not LNBSpec or LNBControl, so only that one
    // element goes missing. "not XML" cuts off the closing tag of the root.
    const Case cases[] = {
        {"no root", "K40_CONFIG", "K41_CONFIG", LOAD_NO_ROOT},
        {"no content", "CONTENT", "CONTENTS", LOAD_NO_CONTENT},
        {"no satellite", "SATELLITE", "SATELLITES", LOAD_NO_SATELLITE},
        {"no LNB", "LNB>", "LNBS>", LOAD_NO_LNB},
        {"no LNB spec", "LNBSpec", "LNBSpecs", LOAD_NO_LNB_SPEC},
        {"no LNB control", "LNBControl", "LNBControls", LOAD_NO_LNB_CONTROL},
        {"no signal", "SIGNAL", "SIGNALS", LOAD_NO_SIGNAL},
        {"no transport stream", "TRANSPORT_STREAM", "TRANSPORT_STREAMS", LOAD_NO_TRANSPORT_STREAM},
        {"no network", "NETWORK", "NETWORKS", LOAD_NO_NETWORK},
        {"not XML", "</K40_CONFIG>", "</K40_CONFI", LOAD_UNREADABLE},
        {"frequency not a number", "RF=\"1210\"", "RF=\"12l0\"", LOAD_BAD_VALUE},
        {"address not an address", "10.1.2.50", "10.1.2", LOAD_BAD_VALUE},
        {"PID not a number", "Number=\"512\"", "Number=\"0x200\"", LOAD_BAD_VALUE},
        {"destination port not a number", "Port=\"5001\"", "Port=\"50 01\"", LOAD_BAD_VALUE},
        {"unknown remap action", "Action=\"Forward\"", "Action=\"forward\"", LOAD_BAD_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = configuredK60E();
        const std::string file = path("bad.xml");
        writeFile(file, editedEverywhere(goodText, c.from, c.to));
        // The codes name the first thing found missing or wrong; expectNothingStaged then shows
        // that no partial result was kept either.
        EXPECT_EQ(c.result, r->loadConfiguration(file, true));
        expectNothingStaged(*r, kK60ELists);
    }

    // Without the network settings asked for, NETWORK is not needed.
    {
        auto r = configuredK60E();
        std::string text = goodText;
        // Only the first occurrence is renamed; 7 is the length of "NETWORK".
        text.replace(text.find("NETWORK"), 7, "NETWORKS");
        writeFile(path("bad.xml"), text);
        // false asks for no network settings, so the reader does not need NETWORK and stages none
        // of its values.
        EXPECT_EQ(LOAD_OK, r->loadConfiguration(path("bad.xml"), false));
        EXPECT_FALSE(r->isPendingChanged(RECEIVER_IP)) << "the network settings stay as they are";
        EXPECT_EQ(r->getValue(RECEIVER_IP, 1)->text, "10.1.2.3");
    }

    const std::string notThere = path("missing.xml");
    // A missing file, a directory, and an empty device all count as unreadable.
    const std::string unreadable[] = {notThere, directory_, "/dev/null"};
    for (const std::string& name : unreadable) {
        SCOPED_TRACE(name);
        auto r = configuredK60E();
        EXPECT_EQ(LOAD_UNREADABLE, r->loadConfiguration(name, true));
        expectNothingStaged(*r, kK60ELists);
    }
}

// What the writer always writes must be there, and every value must be one
// the receiver can take: one the setting's own command would take, a table
// entry that names something, a number that fits its field.
TEST_F(ConfigurationFileTest, AValueTheReceiverCannotTakeFailsTheLoad)
{
    const std::string goodText = writtenK60E();

    struct Case {
        const char* name;
        std::string from;
        std::string to;
    };
    // A leading blank in `from` removes the attribute together with its separating blank. "PID
    // Number=\"512\"" becomes "PID", which keeps the element but drops its number.
    const Case cases[] = {
        // Attributes the writer always writes for this model.
        {"no frequency", " RF=\"1210\"", ""},
        {"no symbol rate", " SymbolRate=\"27500\"", ""},
        {"no LO frequency", " LOFrequency=\"10750\"", ""},
        {"no LNB power", " Power=\"ON\"", ""},
        {"no band", " Band=\"Low\"", ""},
        {"no polarization", " Polarization=\"Horizontal/Left\"", ""},
        {"no receiver address", " ReceiverIP=\"10.1.2.3\"", ""},
        {"no status port", " StatusDestinationPort=\"6000\"", ""},
        {"no IGMP", " IGMPFilter=\"ON\"", ""},
        {"PID without number", "PID Number=\"512\"", "PID"},
        {"PID without processing", " Processing=\"MPE\"", ""},
        {"destination without address", " IPAddress=\"239.1.1.2\"", ""},
        {"destination without port", " Port=\"5001\"", ""},
        {"PAT without PMT PID", " PMTPID=\"1000\"", ""},
        {"CAM without watchdog", " WatchdogTimeout=\"30\"", ""},
        {"CA program without number", "Program Number=\"12\"", "Program"},
        {"remap table without its switch", " Enabled=\"true\"", ""},
        {"remap rule without TTL", " TTL=\"16\"", ""},
        {"remap rule without action", " Action=\"Forward\"", ""},
        // A table entry has no value of the receiver's own to keep.
        {"empty PID", "Number=\"512\"", "Number=\"\""},
        {"empty destination port", "Port=\"5001\"", "Port=\"\""},
        {"empty program number", "ProgramNumber=\"7\"", "ProgramNumber=\"\""},
        {"empty TTL", "TTL=\"16\"", "TTL=\"\""},
        // Out of what the setting's command takes, or of the field's width.
        {"frequency far above the band", "RF=\"1210\"", "RF=\"8000\""},
        {"negative frequency", "RF=\"1210\"", "RF=\"-5\""},
        {"frequency just below the band", "RF=\"1210\"", "RF=\"949.9\""},
        {"symbol rate too high", "SymbolRate=\"27500\"", "SymbolRate=\"70000\""},
        {"symbol rate too low", "SymbolRate=\"27500\"", "SymbolRate=\"127\""},
        {"automatic symbol rate on a model without it", "SymbolRate=\"27500\"", "SymbolRate=\"0\""},
        {"LO frequency beyond 16 bits", "LOFrequency=\"10750\"", "LOFrequency=\"65536\""},
        {"status port beyond 16 bits", "StatusDestinationPort=\"6000\"", "StatusDestinationPort=\"70000\""},
        {"negative status port", "StatusDestinationPort=\"6000\"", "StatusDestinationPort=\"-1\""},
        {"destination port beyond 16 bits", "Port=\"5001\"", "Port=\"70000\""},
        {"destination port that would read as 0", "Port=\"5001\"", "Port=\"65536\""},
        {"free PID", "Number=\"512\"", "Number=\"8191\""},
        {"PID beyond 13 bits", "Number=\"512\"", "Number=\"9000\""},
        {"PID with a fraction", "Number=\"512\"", "Number=\"512.0\""},
        {"program number 0", "ProgramNumber=\"7\"", "ProgramNumber=\"0\""},
        {"program number beyond 16 bits", "ProgramNumber=\"7\"", "ProgramNumber=\"65536\""},
        {"PMT PID beyond 13 bits", "PMTPID=\"1000\"", "PMTPID=\"8191\""},
        {"watchdog too long", "WatchdogTimeout=\"30\"", "WatchdogTimeout=\"255\""},
        {"CA program beyond 16 bits", "Program Number=\"12\"", "Program Number=\"70000\""},
        {"TTL beyond 8 bits", "TTL=\"16\"", "TTL=\"256\""},
        {"address part beyond a byte", "New_IP=\"10.8.0.0\"", "New_IP=\"10.8.0.256\""},
        // Addresses as the command that sets each takes them.
        {"status address with dashes", "10.1.2.50", "1-2-3-4"},
        {"status address with blanks", "10.1.2.50", "239 1 1 1"},
        {"status address in network 0", "10.1.2.50", "0.1.2.3"},
        {"receiver address in network 0", "10.1.2.3\"", "0.1.2.3\""},
        {"gateway that is a broadcast address", "10.1.2.1\"", "10.1.2.0\""},
        {"netmask the receiver refuses", "255.255.255.0\"", "255.255.255.255\""},
        {"PID destination with other separators", "239.1.1.2", "239x1x1x2"},
        {"PID destination 0.0.0.0 with a port", "239.1.1.2", "0.0.0.0"},
        {"spare destination in network 0", "239.1.1.4", "0.1.1.4"},
        {"remap address with dashes", "New_IP=\"10.8.0.0\"", "New_IP=\"10-8-0-0\""},
        // Words other than the writer's, letter case included: reading them
        // as off, low, vertical or the listed PIDs would change what the
        // receiver does unasked.
        {"power in lower case", "Power=\"ON\"", "Power=\"on\""},
        {"power with a blank", "Power=\"ON\"", "Power=\"ON \""},
        {"IGMP as a number", "IGMPFilter=\"ON\"", "IGMPFilter=\"1\""},
        {"line compensation in mixed case", "LongLineCompensation=\"OFF\"", "LongLineCompensation=\"Off\""},
        {"tone with its unit", "HiLowBandTone=\"44\"", "HiLowBandTone=\"22kHz\""},
        {"half a polarization", "Polarization=\"Horizontal/Left\"", "Polarization=\"Horizontal\""},
        {"band in lower case", "Band=\"Low\"", "Band=\"high\""},
        {"search type in lower case", "SearchType=\"DVBS2\"", "SearchType=\"dvbs2\""},
        {"voltage pair without blanks", "12 &amp; 20", "12&amp;20"},
        {"processing in lower case", "Number=\"768\" Processing=\"RAW\"", "Number=\"768\" Processing=\"raw\""},
        {"empty processing", "Processing=\"MPE\"", "Processing=\"\""},
        {"remap switch in upper case", "Enabled=\"true\"", "Enabled=\"TRUE\""},
        {"stream mode that names none", "PIDS=\"Selected\"", "PIDS=\"junk\""},
        {"empty remap action", "Action=\"Forward\"", "Action=\"\""},
    };
    // The same check for every case: LOAD_BAD_VALUE and nothing staged, whatever the edit broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = configuredK60E();
        const std::string file = path("bad.xml");
        writeFile(file, editedEverywhere(goodText, c.from, c.to));
        EXPECT_EQ(LOAD_BAD_VALUE, r->loadConfiguration(file, true));
        expectNothingStaged(*r, kK60ELists);
    }
}

// A word written as the empty text keeps the receiver's own value, as an
// empty number does, and is not marked to be sent.
TEST_F(ConfigurationFileTest, AnEmptyWordKeepsTheReceiversOwn)
{
    const std::string goodText = writtenK60E();

    struct Case {
        std::string from;
        std::string to;
        std::vector<int> kept;
    };
    // Removing "12 &amp; 20" leaves PolaritySwitchingVoltages="", so both voltage switches keep
    // their own values. An empty PIDS keeps both forward flags and the stream destination.
    const Case cases[] = {
        {"IGMPFilter=\"ON\"", "IGMPFilter=\"\"", {IGMP_ENABLE}},
        {"Power=\"ON\"", "Power=\"\"", {LNB_POWER}},
        {"Band=\"Low\"", "Band=\"\"", {BAND}},
        {"Polarization=\"Horizontal/Left\"", "Polarization=\"\"", {POLARITY}},
        {"LongLineCompensation=\"OFF\"", "LongLineCompensation=\"\"", {LONG_LINE_COMPENSATION_SWITCH}},
        {"HiLowBandTone=\"44\"", "HiLowBandTone=\"\"", {BAND_SWITCHING_TONE_FREQUENCY}},
        {"SearchType=\"DVBS2\"", "SearchType=\"\"", {DVB_SIGNAL_TYPE_CONTROL}},
        {"12 &amp; 20", "", {HI_VOLTAGE_SWITCH, POLARITY_SWITCHING_VOLTAGE}},
        {"Enabled=\"true\"", "Enabled=\"\"", {IP_REMAP_ENABLE}},
        {"PIDS=\"Selected\"", "PIDS=\"\"", {FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG, STREAM_DESTINATION_IP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        auto r = configuredK60E();
        const std::string file = path("empty-word.xml");
        writeFile(file, editedEverywhere(goodText, c.from, c.to));
        ASSERT_EQ(LOAD_OK, r->loadConfiguration(file, true));
        // The staged text must equal the current text and also stay unmarked, so nothing would be
        // sent.
        for (int id : c.kept) {
            EXPECT_FALSE(r->isPendingChanged(id)) << parameterName(id);
            EXPECT_EQ(r->getValue(id, 1)->text, r->getValue(id, 0)->text) << parameterName(id);
        }
    }

    // Nothing to keep: the receiver never reported its LNB power.
    FakeReceiver undecoded({LNB_POWER});
    const std::string file = path("empty-word.xml");
    writeFile(file, goodText);
    // This load shows that the unedited file is accepted by this receiver, so the failure below
    // comes from the empty word alone.
    ASSERT_EQ(LOAD_OK, undecoded.loadConfiguration(file, true));
    // Drops what the first load staged, so that the last check sees only what the failing load
    // did.
    undecoded.discardPendingChanges();
    writeFile(file, editedEverywhere(goodText, "Power=\"ON\"", "Power=\"\""));
    EXPECT_EQ(LOAD_BAD_VALUE, undecoded.loadConfiguration(file, true));
    EXPECT_FALSE(undecoded.isPendingChanged(LNB_POWER));
}

// Video program destinations are held to what their commands take, together
// with their port: a host address, or no destination at all (port 0), which
// is how the receiver reports a free one. No command sets the stream
// destination: it needs only the dotted form, on every model that forwards
// the whole stream.
TEST_F(ConfigurationFileTest, DestinationsAreCheckedWithTheirPorts)
{
    struct Case {
        const char* name;
        std::string stream;
        int result;
    };
    const Case cases[] = {
        {"stream to a host", "<DESTINATION IPAddress=\"239.9.9.9\" Port=\"1234\" />", LOAD_OK},
        {"stream to no destination", "<DESTINATION IPAddress=\"0.0.0.0\" Port=\"0\" />", LOAD_OK},
        {"stream to a host in a /16 network", "<DESTINATION IPAddress=\"10.1.0.0\" Port=\"5000\" />", LOAD_OK},
        {"stream to address 0 with a port", "<DESTINATION IPAddress=\"0.0.0.0\" Port=\"1234\" />", LOAD_OK},
        {"stream address with dashes", "<DESTINATION IPAddress=\"239-9-9-9\" Port=\"1234\" />", LOAD_BAD_VALUE},
        {"stream address beyond 255", "<DESTINATION IPAddress=\"10.1.0.256\" Port=\"5000\" />", LOAD_BAD_VALUE},
        {"stream address of three numbers", "<DESTINATION IPAddress=\"10.1.0\" Port=\"5000\" />", LOAD_BAD_VALUE},
        {"stream port beyond 65535", "<DESTINATION IPAddress=\"10.1.0.0\" Port=\"65536\" />", LOAD_BAD_VALUE},
        {"program to a host", "<PROGRAM Number=\"5\" IPAddress=\"239.9.9.9\" Port=\"1234\" />", LOAD_OK},
        {"data program", "<PROGRAM Number=\"5\" />", LOAD_OK},
        {"program to address 0 with a port", "<PROGRAM Number=\"5\" IPAddress=\"0.0.0.0\" Port=\"1234\" />",
         LOAD_BAD_VALUE},
        {"program to a broadcast address", "<PROGRAM Number=\"5\" IPAddress=\"239.9.9.0\" Port=\"1234\" />",
         LOAD_BAD_VALUE},
        {"program address with blanks", "<PROGRAM Number=\"5\" IPAddress=\"239 9 9 9\" Port=\"1234\" />",
         LOAD_BAD_VALUE},
        {"program without an address", "<PROGRAM Number=\"5\" Port=\"1234\" />", LOAD_BAD_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto k60e = configuredK60E();
        // Each model is built from a fresh status packet in every case; the packet bytes are
        // passed through as given.
        K60T k60t(StatusPacket(0x80, 34, {0x0A, 0x1B, 0xC2, 0x00, 0x00, 0xFF}).data());
        K60W k60w(StatusPacket(0x82, 34, {0x0A, 0x1B, 0xC2, 0x00, 0x00, 0xFE}).data());
        const bool stream = c.stream.find("DESTINATION") != std::string::npos;
        std::string text = configurationText(c.stream);
        if (stream)
            text = editedEverywhere(text, "Selected", "ALL");
        const std::string file = path("destination.xml");
        writeFile(file, text);
        std::vector<std::pair<const char*, Receiver*>> receivers = {{"K60T", &k60t}, {"K60W", &k60w}};
        // The K60E takes no PROGRAM elements here, so it loads only the stream cases.
        if (stream)
            receivers.emplace_back("K60E", k60e.get());
        for (const auto& [model, r] : receivers) {
            SCOPED_TRACE(model);
            EXPECT_EQ(c.result, r->loadConfiguration(file, true));
            if (stream && c.result == LOAD_OK) {
                // 11 is the length of IPAddress=" with its opening quote, so `at` points at the
                // first character of the address, which runs to the next quote.
                const size_t at = c.stream.find("IPAddress=\"") + 11;
                EXPECT_EQ(r->getValue(STREAM_DESTINATION_IP, 1)->text, c.stream.substr(at, c.stream.find('"', at) - at));
            }
        }
    }
}

// Switches and words that the format gives a value of their own when they
// are absent take that value: files written before a model had them load.
TEST_F(ConfigurationFileTest, AbsentSwitchesTakeTheFormatsOwnValue)
{
    const std::string goodText = writtenK60E();
    // Each `from` begins with a blank, so removing it drops the whole attribute; a load that stays
    // OK shows the format supplies the value.
    const struct {
        const char* name;
        std::string from;
        int id;
        const char* staged;
    } cases[] = {
        {"no search type: automatic", " SearchType=\"DVBS2\"", DVB_SIGNAL_TYPE_CONTROL, "0"},
        {"no tone frequency: off", " HiLowBandTone=\"44\"", BAND_SWITCHING_TONE_FREQUENCY, "0"},
        {"no line compensation: off", " LongLineCompensation=\"OFF\"", LONG_LINE_COMPENSATION_SWITCH, "0"},
        {"no stream mode: the listed PIDs", " PIDS=\"Selected\"", FORWARD_ALL_FLAG, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = configuredK60E();
        // ASSERT stops the case if the written text no longer has the attribute, since removing
        // nothing would prove nothing.
        ASSERT_NE(goodText.find(c.from), std::string::npos);
        const std::string file = path("older.xml");
        writeFile(file, editedEverywhere(goodText, c.from, ""));
        EXPECT_EQ(LOAD_OK, r->loadConfiguration(file, true));
        EXPECT_EQ(r->getValue(c.id, 1)->text, c.staged) << parameterName(c.id);
    }
}

TEST_F(ConfigurationFileTest, ValuesAtTheEdgesOfTheirRangesLoad)
{
    const std::string goodText = writtenK60E();

    struct Case {
        std::string from;
        std::string to;
        int id;
        int entry; // -1: not a list
        const char* staged;
    };
    // Each pair shows an edge that loads next to one that fails in
    // AValueTheReceiverCannotTakeFailsTheLoad: RF 950 to 2150 against 949.9, symbol rate 128 to
    // 45000 against 127 and 70000, watchdog 254 against 255, and PID 8190 against 8191.
    const Case cases[] = {
        {"RF=\"1210\"", "RF=\"950\"", LBAND_FREQUENCY, -1, "950"},
        {"RF=\"1210\"", "RF=\"2150\"", LBAND_FREQUENCY, -1, "2150"},
        {"RF=\"1210\"", "RF=\"1210.5\"", LBAND_FREQUENCY, -1, "1210.5"},
        {"SymbolRate=\"27500\"", "SymbolRate=\"128\"", SYMBOL_RATE, -1, "128"},
        {"SymbolRate=\"27500\"", "SymbolRate=\"45000\"", SYMBOL_RATE, -1, "45000"},
        {"LOFrequency=\"10750\"", "LOFrequency=\"65535\"", LO_FREQUENCY, -1, "65535"},
        // A receiver without a unicast status destination reports these.
        {"StatusDestinationPort=\"6000\"", "StatusDestinationPort=\"0\"", UNICAST_STATUS_PORT, -1, "0"},
        {"StatusDestinationIP=\"10.1.2.50\"", "StatusDestinationIP=\"0.0.0.0\"", UNICAST_STATUS_IP, -1, "0.0.0.0"},
        {"WatchdogTimeout=\"30\"", "WatchdogTimeout=\"254\"", CAM_WATCHDOG_INTERVAL, -1, "254"},
        {"Number=\"512\"", "Number=\"8190\"", PID, 1, "8190"},
        {"ProgramNumber=\"7\"", "ProgramNumber=\"65535\"", PROGRAM_NUMBER, 0, "65535"},
        {"PMTPID=\"1000\"", "PMTPID=\"0\"", PMT_PID, 0, "0"},
        // Destinations are renumbered in file order: 239.1.1.2 comes third.
        {"Port=\"5001\"", "Port=\"65535\"", PID_DESTINATION_PORT, 2, "65535"},
        {"TTL=\"16\"", "TTL=\"255\"", IP_REMAP_TTL, 0, "255"},
        // A receiver without a gateway reports none.
        {"DefaultGateway=\"10.1.2.1\"", "DefaultGateway=\"0.0.0.0\"", DEFAULT_GATEWAY_IP, -1, "0.0.0.0"},
        {"Mask=\"255.255.0.0\"", "Mask=\"0.0.0.0\"", IP_REMAP_MASK, 0, "0.0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        auto r = configuredK60E();
        const std::string file = path("edge.xml");
        writeFile(file, editedEverywhere(goodText, c.from, c.to));
        ASSERT_EQ(LOAD_OK, r->loadConfiguration(file, true));
        // Entry -1 selects the scalar value; any other number is a position in the staged table.
        const ParameterValue* staged = c.entry < 0 ? r->getValue(c.id, 1) : r->getListValue(c.id, c.entry, 1);
        EXPECT_EQ(staged->text, c.staged);
    }
}

// The writer writes the empty text for a value it never read; loading it
// back keeps the receiver's own value and sends no 0 for it.
TEST_F(ConfigurationFileTest, AnEmptyValueKeepsTheReceiversOwn)
{
    auto r = configuredK60E();
    const std::string file = path("empty.xml");
    // Only RF is empty; SymbolRate is given, to show that the empty value affects no other
    // setting.
    writeFile(file, configurationText("", "", "RF=\"\" SymbolRate=\"27500\" SearchType=\"DVBS\""));
    ASSERT_EQ(LOAD_OK, r->loadConfiguration(file, true));
    EXPECT_EQ(r->getValue(LBAND_FREQUENCY, 1)->text, "1210");
    EXPECT_FALSE(r->isPendingChanged(LBAND_FREQUENCY));
    // The symbol rate in the file equals the current one, so it reads the same either way.
    EXPECT_EQ(r->getValue(SYMBOL_RATE, 1)->text, "27500");

    // Nothing to keep: the frequency was never decoded either.
    FakeReceiver undecoded({LBAND_FREQUENCY});
    // Reuses the same file; without a decoded frequency the empty text has nothing to keep.
    EXPECT_EQ(LOAD_BAD_VALUE, undecoded.loadConfiguration(file, true));
    EXPECT_FALSE(undecoded.isPendingChanged(LBAND_FREQUENCY));
}

// The K80's DVB-S2 settings: gold code, input stream filter, MODCOD and the
// automatic symbol rate.
TEST_F(ConfigurationFileTest, K80TunerValues)
{
    // The packet starts all zero; byte 32 holds the model, and bytes 4 to 9 take the six bytes of
    // `mac`.
    std::array<uint8_t, STATUS_PACKET_SIZE> packet{};
    packet[32] = kK80;
    const uint8_t mac[6] = {0x02, 0x14, 0x37, 0x01, 0x02, 0x03};
    std::copy(mac, mac + 6, packet.begin() + 4);
    const std::string signal = "RF=\"1210\" SymbolRate=\"27500\" AutoSR=\"OFF\" GoldCode=\"70000\" SearchType=\"DVBS2\" "
                               "MODCOD=\"3/4 8PSK\" ISI=\"5\"";
    const std::string lnbSpec = "LOFrequency=\"10750\" PolaritySwitchingVoltages=\"13 &amp; 18\" HiLowBandTone=\"22\"";
    const std::string goodText = configurationText("", "", signal, lnbSpec);

    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> edits;
        int result;
        std::vector<std::pair<int, const char*>> staged;
    };
    // The test expects "3/4 8PSK" to stage TARGET_MODCOD 14. The gold code loads up to 262141 and
    // fails from 262142, and the stream identifier takes 0 to 255. Absent ISI stages both ISI
    // values as 0.
    const Case cases[] = {
        {"as written", {}, LOAD_OK,
         {{GOLD_CODE, "70000"}, {ISI_ENABLE, "1"}, {INPUT_STREAM_IDENTIFIER, "5"}, {TARGET_MODCOD, "14"},
          {AUTO_SYMBOL_RATE, "0"}}},
        {"largest gold code", {{"\"70000\"", "\"262141\""}}, LOAD_OK, {{GOLD_CODE, "262141"}}},
        {"largest stream identifier", {{"ISI=\"5\"", "ISI=\"255\""}}, LOAD_OK, {{INPUT_STREAM_IDENTIFIER, "255"}}},
        {"no stream filter", {{" ISI=\"5\"", ""}}, LOAD_OK, {{ISI_ENABLE, "0"}, {INPUT_STREAM_IDENTIFIER, "0"}}},
        {"automatic symbol rate", {{"\"27500\"", "\"0\""}, {"AutoSR=\"OFF\"", "AutoSR=\"ON\""}}, LOAD_OK,
         {{SYMBOL_RATE, "0"}, {AUTO_SYMBOL_RATE, "1"}}},
        {"rate 0 without the automatic rate", {{"\"27500\"", "\"0\""}}, LOAD_BAD_VALUE, {}},
        {"gold code beyond its range", {{"\"70000\"", "\"999999\""}}, LOAD_BAD_VALUE, {}},
        {"gold code just beyond", {{"\"70000\"", "\"262142\""}}, LOAD_BAD_VALUE, {}},
        {"stream identifier beyond a byte", {{"ISI=\"5\"", "ISI=\"999\""}}, LOAD_BAD_VALUE, {}},
        {"stream identifier just beyond", {{"ISI=\"5\"", "ISI=\"256\""}}, LOAD_BAD_VALUE, {}},
        {"no automatic symbol rate switch: off", {{" AutoSR=\"OFF\"", ""}}, LOAD_OK, {{AUTO_SYMBOL_RATE, "0"}}},
        {"rate 0 without the automatic switch", {{" AutoSR=\"OFF\"", ""}, {"\"27500\"", "\"0\""}}, LOAD_BAD_VALUE,
         {}},
        {"no gold code", {{" GoldCode=\"70000\"", ""}}, LOAD_BAD_VALUE, {}},
        {"no MODCOD: no target", {{" MODCOD=\"3/4 8PSK\"", ""}}, LOAD_OK, {{TARGET_MODCOD, "0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh KY80 for every case, so each case stages into an untouched object.
        KY80 r(packet.data());
        std::string text = goodText;
        for (const auto& edit : c.edits)
            text = editedEverywhere(text, edit.first, edit.second);
        const std::string file = path("k80.xml");
        writeFile(file, text);
        EXPECT_EQ(c.result, r.loadConfiguration(file, true));
        for (const auto& s : c.staged)
            EXPECT_EQ(r.getValue(s.first, 1)->text, s.second) << parameterName(s.first);
        if (c.result != LOAD_OK)
            expectNothingStaged(r, {});
    }
}

// A file the parser could not survive, one it would take minutes over, or
// one too large to read whole, is refused before it is parsed; a file within
// the bounds loads.
TEST_F(ConfigurationFileTest, AFileTooLargeTooDeepOrTooWideIsRefusedUnparsed)
{
    const std::string goodText = writtenK60E();
    // Insertion point just after the <CONTENT> tag, so the added elements sit inside CONTENT.
    const size_t insideContent = goodText.find("<CONTENT>") + std::string("<CONTENT>").size();

    // `levels` more levels of an element the reader ignores, inside CONTENT
    // (itself at level 2).
    auto nestedInContent = [&](int levels) {
        std::string nest;
        for (int i = 0; i < levels; ++i)
            nest += "<X>";
        for (int i = 0; i < levels; ++i)
            nest += "</X>";
        // With CONTENT at level 2, kMaxNesting - 2 extra levels reach a depth of exactly
        // kMaxNesting.
        return std::string(goodText).insert(insideContent, nest);
    };
    // The good file grown to `size` bytes by a comment.
    auto paddedTo = [&](size_t size) {
        const std::string open = "<!--";
        const std::string close = "-->";
        // The result is exactly `size` bytes: the good text, 4 bytes for "<!--", the blanks, and 3
        // for "-->". `size` must be at least the good text's length plus 7.
        return goodText + open + std::string(size - goodText.size() - open.size() - close.size(), ' ') + close;
    };
    // SIGNAL with `count` attributes: the K60E's own three and more that the
    // reader ignores.
    auto signalWithAttributes = [&](int count) {
        const std::string signal = "<SIGNAL";
        return std::string(goodText).insert(goodText.find(signal) + signal.size(), manyAttributes(3, count));
    };
    // Closing all 40000 levels and the root makes the text well formed, so this case is refused
    // for its depth alone.
    std::string deepClosed = deeplyNestedConfiguration(40000);
    for (int i = 0; i < 40000; ++i)
        deepClosed += "</a>";
    deepClosed += "</K40_CONFIG>";

    struct Case {
        const char* name;
        std::string text;
        int result;
    };
    const Case cases[] = {
        {"as deep as allowed", nestedInContent(kMaxNesting - 2), LOAD_OK},
        {"one level deeper", nestedInContent(kMaxNesting - 1), LOAD_TOO_DEEP},
        {"40000 levels never closed", deeplyNestedConfiguration(40000), LOAD_TOO_DEEP},
        {"40000 levels closed", deepClosed, LOAD_TOO_DEEP},
        {"as large as allowed", paddedTo(kMaxFileBytes), LOAD_OK},
        {"one byte larger", paddedTo(kMaxFileBytes + 1), LOAD_TOO_LARGE},
        {"as many attributes as allowed", signalWithAttributes(kMaxAttributes), LOAD_OK},
        {"one attribute more", signalWithAttributes(kMaxAttributes + 1), LOAD_TOO_MANY_ATTRIBUTES},
        {"60000 attributes", signalWithAttributes(60000), LOAD_TOO_MANY_ATTRIBUTES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = configuredK60E();
        const std::string file = path("bounded.xml");
        writeFile(file, c.text);
        EXPECT_EQ(c.result, r->loadConfiguration(file, true));
        if (c.result != LOAD_OK)
            expectNothingStaged(*r, kK60ELists);
    }

    // Far larger than memory allows to read whole: refused by its size.
    const std::string huge = path("huge.xml");
    {
        std::FILE* file = std::fopen(huge.c_str(), "w");
        ASSERT_NE(file, nullptr);
        // 3 << 30 is 3221225472 bytes. The file is extended without any data being written, so
        // only a check of its size can refuse it before reading.
        ASSERT_EQ(0, ftruncate(fileno(file), off_t{3} << 30));
        std::fclose(file);
    }
    auto r = configuredK60E();
    EXPECT_EQ(LOAD_TOO_LARGE, r->loadConfiguration(huge, true));
    expectNothingStaged(*r, kK60ELists);
}

// A MODCOD that names no value fails the load; an empty one keeps the
// receiver's; a file without one asks for no target.
TEST_F(ConfigurationFileTest, AModcodThatNamesNoValueFailsTheLoad)
{
    // One receiver serves every case: it has a current MODCOD of "7", and each case discards its
    // staging before the next.
    FakeReceiver r({TARGET_MODCOD, LBAND_FREQUENCY});
    r.set(TARGET_MODCOD, "7").set(LBAND_FREQUENCY, "1200");
    r.discardPendingChanges();
    const std::string file = path("modcod.xml");
    struct Case {
        const char* modcod;
        int result;
        const char* staged;
    };
    // A case changes only the MODCOD, and the frequency is left as kSignal writes it. An absent
    // MODCOD stages "0", while an empty one keeps "7".
    const Case cases[] = {
        {"3/4 8PSK", LOAD_OK, "14"},
        {"3/4 8psk", LOAD_BAD_VALUE, "7"},
        // The empty text keeps the receiver's own, as for every value.
        {"", LOAD_OK, "7"},
        {nullptr, LOAD_OK, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modcod != nullptr ? c.modcod : "absent");
        std::string signal = kSignal;
        if (c.modcod != nullptr)
            signal += std::string(" MODCOD=\"") + c.modcod + "\"";
        writeFile(file, configurationText("", "", signal));
        EXPECT_EQ(c.result, r.loadConfiguration(file, true));
        EXPECT_EQ(r.getValue(TARGET_MODCOD, 1)->text, c.staged);
        // Clears staging, so the next case's expected value is measured from the current "7"
        // again.
        r.discardPendingChanges();
    }
}

// A model with the one voltage switch has it written as "HiVoltageMode"; an
// older file may give it as a voltage pair instead. Without either the load
// fails rather than switch the high voltage off unasked.
TEST_F(ConfigurationFileTest, TheSingleVoltageSwitchNeedsAWord)
{
    FakeReceiver r({HI_VOLTAGE_SWITCH, LBAND_FREQUENCY});
    r.set(HI_VOLTAGE_SWITCH, "1").set(LBAND_FREQUENCY, "1200");
    r.discardPendingChanges();
    const std::string file = path("voltage.xml");
    const struct {
        const char* name;
        std::string lnbSpec;
        std::string lnbControl;
        int result;
        const char* staged;
    } cases[] = {
        {"mode word", kLnbSpec, kLnbControl + " HiVoltageMode=\"OFF\"", LOAD_OK, "0"},
        {"voltage pair", kLnbSpec + " PolaritySwitchingVoltages=\"12 &amp; 20\"", kLnbControl, LOAD_OK, "1"},
        {"neither", kLnbSpec, kLnbControl, LOAD_BAD_VALUE, "1"},
        {"mode word in another case", kLnbSpec, kLnbControl + " HiVoltageMode=\"on\"", LOAD_BAD_VALUE, "1"},
        {"voltage pair the writer never writes", kLnbSpec + " PolaritySwitchingVoltages=\"12&amp;20\"", kLnbControl,
         LOAD_BAD_VALUE, "1"},
        // The receiver's own value is kept.
        {"empty mode word", kLnbSpec, kLnbControl + " HiVoltageMode=\"\"", LOAD_OK, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(file, configurationText("", "", kSignal, c.lnbSpec, c.lnbControl));
        EXPECT_EQ(c.result, r.loadConfiguration(file, true));
        EXPECT_EQ(r.getValue(HI_VOLTAGE_SWITCH, 1)->text, c.staged);
        r.discardPendingChanges();
    }
}

// The file has no place for fixed keys, the key file or the password: a
// load keeps them as they are and never marks them to be sent.
TEST_F(ConfigurationFileTest, WhatTheFileCannotCarryIsKept)
{
    const auto packetH = k60ReplyOf(kK60H);
    FilledK60<K60H> k60h(packetH.data());
    fillFreeLists(k60h);
    fillDecodedValues(k60h);
    // 64 fixed key entries with PIDs 100 to 163, so entry 63 must still read "163" after the load.
    for (int i = 0; i < 64; ++i)
        k60h.entry(FIXED_KEY_PID, i, std::to_string(100 + i)).entry(FIXED_KEY_SIGN, i, "1");
    const std::string file = path("keys.xml");
    ASSERT_EQ(0, k60h.saveConfiguration(file));
    // Saves and loads the same object, so fixed keys that are kept stay exactly as they were set.
    ASSERT_EQ(LOAD_OK, k60h.loadConfiguration(file, true));
    for (int id : {FIXED_KEY_PID, FIXED_KEY, FIXED_KEY_SIGN, PASSWORD})
        EXPECT_FALSE(k60h.isPendingChanged(id)) << parameterName(id);
    EXPECT_EQ(k60h.getListValue(FIXED_KEY_PID, 63, 1)->text, "163");
    EXPECT_EQ(k60h.getListValue(FIXED_KEY_SIGN, 0, 1)->text, "1");

    const auto packetG = k60ReplyOf(kK60G);
    // With the CIPHER_SABER element renamed, the load still succeeds and stages the iterations as
    // "0".
    for (bool withCipherSaber : {true, false}) {
        SCOPED_TRACE(withCipherSaber ? "with CIPHER_SABER" : "without CIPHER_SABER");
        FilledK60<K60G> k60g(packetG.data());
        fillFreeLists(k60g);
        fillDecodedValues(k60g);
        k60g.value(CIPHER_SABER_ITERATIONS, "4");
        ASSERT_EQ(0, k60g.saveConfiguration(file));
        std::string text = readFile(file);
        if (!withCipherSaber) {
            // 12 is the length of "CIPHER_SABER"; only the first occurrence is renamed.
            text.replace(text.find("CIPHER_SABER"), 12, "CIPHER_SABRE");
        }
        writeFile(file, text);
        ASSERT_EQ(LOAD_OK, k60g.loadConfiguration(file, true));
        EXPECT_FALSE(k60g.isPendingChanged(CIPHER_SABER_KEY_FILE));
        EXPECT_NE(k60g.getValue(CIPHER_SABER_KEY_FILE, 1)->text, "0");
        // Either way the iterations are marked changed, from the file's 4 or the format's 0; only
        // the key file is left unmarked.
        EXPECT_TRUE(k60g.isPendingChanged(CIPHER_SABER_ITERATIONS));
        EXPECT_EQ(k60g.getValue(CIPHER_SABER_ITERATIONS, 1)->text, withCipherSaber ? "4" : "0");
    }
}

TEST_F(ConfigurationFileTest, AFileThatCannotBeWrittenIsAFailedSave)
{
    auto r = configuredK60E();
    const std::string inMissingDirectory = directory_ + "/no-such-directory/a.xml";
    // -1 reports failure, and the check after it shows that no partial file was left behind.
    EXPECT_EQ(-1, r->saveConfiguration(inMissingDirectory));
    EXPECT_NE(0, access(inMissingDirectory.c_str(), F_OK));
    EXPECT_EQ(-1, r->saveConfiguration(directory_));
    // Runs only where /dev/full can be opened for writing; elsewhere the case is skipped.
    if (access("/dev/full", W_OK) == 0) {
        EXPECT_EQ(-1, r->saveConfiguration("/dev/full")) << "a device is no configuration file";
    }
}

TEST(ConfigurationFormat, DestinationBits)
{
    // Destination j maps to bit 15 - j, so 0 gives 0x8000 and 2 gives 0x2000. Positions outside 0
    // to 15, such as 16, 31 and -1, give 0.
    const std::pair<int, uint16_t> cases[] = {{0, 0x8000}, {2, 0x2000}, {15, 0x0001}, {16, 0}, {31, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(destinationBit(c.first), c.second) << c.first;
}

} // namespace
