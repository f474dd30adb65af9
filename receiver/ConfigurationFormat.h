#pragma once

#include <cstdint>
#include <string>

#include "receiver/SettingRanges.h"

// The words of the configuration file ("K40_CONFIG"), shared by its writer
// (Receiver::saveConfiguration) and its reader (Receiver::loadConfiguration):
// element and attribute names, and the texts that stand for switch states
// and codes. Names are case-sensitive: the CAM's "Program" is not the video
// "PROGRAM".
namespace ConfigurationFormat {

// Results of Receiver::loadConfiguration. 10 and 11 are not used.
enum LoadResult {
    LOAD_OK = 0,
    LOAD_NO_DOCUMENT = 1,
    LOAD_UNREADABLE = 2, // missing, not a regular file, unreadable or not XML
    LOAD_NO_ROOT = 3,
    LOAD_NO_CONTENT = 4,
    LOAD_NO_SATELLITE = 5,
    LOAD_NO_LNB = 6,
    LOAD_NO_LNB_SPEC = 7,
    LOAD_NO_LNB_CONTROL = 8,
    LOAD_NO_SIGNAL = 9,
    LOAD_NO_TRANSPORT_STREAM = 12,
    LOAD_NO_NETWORK = 13,
    // A number, address or name the receiver cannot take, a value out of the
    // range its command takes, or an attribute the writer always writes for
    // the model missing.
    LOAD_BAD_VALUE = 14,
    LOAD_TOO_LARGE = 15, // over kMaxFileBytes
    // Elements nested deeper than kMaxNesting, or markup whose nesting the
    // scan cannot follow (see XmlNesting.h).
    LOAD_TOO_DEEP = 16,
    // An element with more than kMaxAttributes attributes.
    LOAD_TOO_MANY_ATTRIBUTES = 17,
};

// Bounds on a file before the parser sees it: the writer's largest file is
// under 100 KB, its elements nest 5 levels deep and none has more than 7
// attributes.
constexpr long kMaxFileBytes = 1L << 20;
constexpr int kMaxNesting = 32;
constexpr int kMaxAttributes = 32;

// Elements.
constexpr char kRoot[] = "K40_CONFIG";
constexpr char kNetwork[] = "NETWORK";
constexpr char kSatellite[] = "SATELLITE";
constexpr char kSignal[] = "SIGNAL";
constexpr char kLnb[] = "LNB";
constexpr char kLnbSpec[] = "LNBSpec";
constexpr char kLnbControl[] = "LNBControl";
constexpr char kContent[] = "CONTENT";
constexpr char kTransportStream[] = "TRANSPORT_STREAM";
constexpr char kDestination[] = "DESTINATION";
constexpr char kPid[] = "PID";
constexpr char kVideoProgram[] = "PROGRAM";
constexpr char kPats[] = "PATS";
constexpr char kPat[] = "PAT";
constexpr char kCam[] = "CAM";
constexpr char kCamProgram[] = "Program";
constexpr char kIpRemapTable[] = "IP_REMAP_TABLE";
constexpr char kIpRemapRule[] = "IP_Remap_Rule";
constexpr char kCipherSaber[] = "CIPHER_SABER";

// Attributes.
constexpr char kReceiverIp[] = "ReceiverIP";
constexpr char kSubnetMask[] = "SubnetMask";
constexpr char kDefaultGateway[] = "DefaultGateway";
constexpr char kStatusDestinationIp[] = "StatusDestinationIP";
constexpr char kStatusDestinationPort[] = "StatusDestinationPort";
constexpr char kIgmpFilter[] = "IGMPFilter";
constexpr char kRf[] = "RF";
constexpr char kSymbolRate[] = "SymbolRate";
constexpr char kAutoSymbolRate[] = "AutoSR";
constexpr char kGoldCode[] = "GoldCode";
constexpr char kSearchType[] = "SearchType";
constexpr char kModcod[] = "MODCOD";
constexpr char kIsi[] = "ISI";
constexpr char kLoFrequency[] = "LOFrequency";
constexpr char kPolaritySwitchingVoltages[] = "PolaritySwitchingVoltages";
constexpr char kHiLowBandTone[] = "HiLowBandTone";
constexpr char kHiVoltageMode[] = "HiVoltageMode";
constexpr char kPower[] = "Power";
constexpr char kPolarization[] = "Polarization";
constexpr char kBand[] = "Band";
constexpr char kLongLineCompensation[] = "LongLineCompensation";
constexpr char kPids[] = "PIDS";
constexpr char kIpAddress[] = "IPAddress";
constexpr char kPort[] = "Port";
constexpr char kNumber[] = "Number";
constexpr char kProcessing[] = "Processing";
constexpr char kProgramNumber[] = "ProgramNumber";
constexpr char kPmtPid[] = "PMTPID";
constexpr char kWatchdogTimeout[] = "WatchdogTimeout";
constexpr char kEnabled[] = "Enabled";
constexpr char kOriginalIp[] = "Original_IP";
constexpr char kNewIp[] = "New_IP";
constexpr char kMask[] = "Mask";
constexpr char kTtl[] = "TTL";
constexpr char kAction[] = "Action";
constexpr char kIterations[] = "Iterations";

// Stream modes ("PIDS"); the first two forward every PID.
constexpr char kAllPids[] = "ALL";
constexpr char kAllPidsButNull[] = "ALL Minus NULL";
constexpr char kSelectedPids[] = "Selected";
constexpr char kPidsByProgram[] = "By Program";
// PID processing, and the element that stands for the null PID.
constexpr char kRaw[] = "RAW";
constexpr char kMpe[] = "MPE";
constexpr char kNullPid[] = "NULL";

// The mask bit that selects destination table entry j for a PID: 0x8000 >> j;
// a mask has 16 bits, so entries from 16 on have none.
uint16_t destinationBit(int j);

// The word a switch parameter is written as (IGMP_ENABLE, AUTO_SYMBOL_RATE,
// HI_VOLTAGE_SWITCH, LNB_POWER, POLARITY, BAND, LONG_LINE_COMPENSATION_SWITCH,
// BAND_SWITCHING_TONE_FREQUENCY, IP_REMAP_ENABLE).
const char* switchWord(int id, bool on);
// The pending text a word stages for such a parameter: "1" or "0"; null
// for any text but the two words, letter case included: a word the writer
// never writes names no state, and guessing one could turn a setting off.
const char* switchText(int id, const char* word);

// "PolaritySwitchingVoltages" for HI_VOLTAGE_SWITCH and
// POLARITY_SWITCHING_VOLTAGE together; null for the pair (on, on).
const char* voltagePairWord(bool hiVoltage, bool polarityVoltage);
// The pair a word names; false for any other word.
bool voltagePairFromWord(const char* word, bool* hiVoltage, bool* polarityVoltage);

// "SearchType" for a DVB_SIGNAL_TYPE_CONTROL code ("AUTO" for any code
// without a word of its own), and back (-1 for a word that names none).
const char* searchTypeWord(int code);
int searchTypeFromWord(const char* word);

// A text the reader stages as a number: an optional minus, digits,
// optionally a point and digits; nothing else, not even blanks.
bool isNumberText(const std::string& text);
// Such a text within `range`, without a point when the range is of whole
// numbers.
bool isNumberWithin(const std::string& text, const SettingRanges::Range& range);

} // namespace ConfigurationFormat
