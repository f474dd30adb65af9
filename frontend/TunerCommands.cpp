/*
 * Sets the tuner and LNB parameters of the current receiver from command values. Every command
 * gets the receiver from receiverForCommand and checks its input. It then stages one or more
 * values, commits them with stageAndCommit, prints a success or failure text and answers 0 or -1.
 * The LNB commands are table-driven: a WordCommand maps a typed keyword to one or two staged
 * values, and an OnOffCommand maps a flag to oneText or zeroText. Symbol rate and receive
 * frequency refresh the receiver's status before checking and again after a successful commit.
 */
#include "frontend/TunerCommands.h"

#include <cstdio>
#include <string>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "receiver/Receiver.h"
#include "receiver/SettingRanges.h"
#include "receiver/TextUtil.h"

namespace {

// Commands take Msps, while the SYMBOL_RATE parameter and kSymbolRate are in ksps; for example,
// 27.5 Msps is staged as 27500.
constexpr float KSPS_PER_MSPS = 1000.0f;
// Inclusive ranges. The rate's lower bound is compared in double precision,
// so a typed 0.128 (a float slightly above it) is still accepted.
constexpr double MIN_SYMBOL_RATE_MSPS = SettingRanges::kSymbolRate.low / double{KSPS_PER_MSPS};
constexpr float MAX_SYMBOL_RATE_MSPS = SettingRanges::kSymbolRate.high / KSPS_PER_MSPS;
constexpr float MIN_FREQUENCY_MHZ = SettingRanges::kReceiveFrequency.low;
constexpr float MAX_FREQUENCY_MHZ = SettingRanges::kReceiveFrequency.high;

// The receivers take rates and frequencies as numbers with six significant
// digits, without trailing zeros or point.
std::string numberText(float value)
{
    // %g gives at most six significant digits and drops trailing zeros: 27500.0 becomes "27500"
    // and 1234.5678 becomes "1234.57".
    char text[32];
    snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

std::string decimalText(int value)
{
    char digits[16];
    return intToText(value, digits, 10);
}

// Receiver modes, longer keywords before those they begin with.
struct ReceiverModeWord {
    const char* word;
    int value;
};
constexpr int AUTOMATIC_MODE = 0;
// DVB_SIGNAL_TYPE_CONTROL receives the value: 2 for either DVB-S2 spelling, 1 for either DVB-S
// spelling, and AUTOMATIC_MODE for AUTO.
const ReceiverModeWord receiverModeWords[] = {
    {"DVB-S2", 2}, {"DVBS2", 2}, {"DVB-S", 1}, {"DVBS", 1}, {"AUTO", AUTOMATIC_MODE},
};

// A word of a word-driven LNB command and the values it stages, in order.
struct LnbWord {
    const char* word;
    const char* first;
    const char* second; // null: one value only
};

struct WordCommand {
    int firstId;
    int secondId; // 0: one value only
    const LnbWord* words;
    int wordCount;
    const char* invalidText;
    const char* successText; // may hold one %s: the word as typed
    const char* failureText;
};

// Voltage words stage two parameters in one commit: "21v" stages oneText to HI_VOLTAGE_SWITCH and
// zeroText to POLARITY_SWITCHING_VOLTAGE.
const LnbWord voltageWords[] = {
    {"11-15v", zeroText, oneText},
    {"13-18v", zeroText, zeroText},
    {"21v", oneText, zeroText},
};
const LnbWord toneFrequencyWords[] = {
    {"22KHz", zeroText, nullptr},
    {"44KHz", oneText, nullptr},
};
// Two spellings share each value: vertical and right stage zeroText, and horizontal and left stage
// oneText.
const LnbWord polarizationWords[] = {
    {"vertical", zeroText, nullptr},
    {"right", zeroText, nullptr},
    {"horizontal", oneText, nullptr},
    {"left", oneText, nullptr},
};

// wordCount must equal the length of the word array (3, 2 and 4 here), because runWordCommand
// reads exactly that many entries.
const WordCommand voltageCommand = {
    HI_VOLTAGE_SWITCH, POLARITY_SWITCHING_VOLTAGE, voltageWords, 3,
    "\nInvalid voltage range.  Must be one of: 11-15v, 13-18v or 21v\n",
    "\nLNB voltage range changed to %s.\n",
    "\nError changing LNB voltage range.\n",
};
const WordCommand toneFrequencyCommand = {
    BAND_SWITCHING_TONE_FREQUENCY, 0, toneFrequencyWords, 2,
    "\nInvalid tone frequency given.  Must be 22KHz or 44KHz.\n",
    "\nLNB tone frequency changed to %s\n",
    "\nError changing LNB tone frequency.\n",
};
const WordCommand polarizationCommand = {
    POLARITY, 0, polarizationWords, 4,
    "\nInvalid parameter.  Must specify one of: horizontal, vertical, left or right.\n",
    "LNB polarization changed successfully.\n",
    "Error changing LNB polarization.\n",
};

int runWordCommand(const WordCommand& command, const char* word)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    const LnbWord* chosen = nullptr;
    // The first matching word wins, so the array order decides between keywords that both match.
    for (int i = 0; i < command.wordCount && chosen == nullptr; ++i) {
        if (matchesKeyword(word, command.words[i].word)) {
            chosen = &command.words[i];
        }
    }
    if (chosen == nullptr) {
        commandPrintf("%s", command.invalidText);
        return -1;
    }
    // With a second value, both values are staged and committed in the same stageAndCommit call.
    const bool accepted = chosen->second == nullptr
                              ? stageAndCommit(receiver, {{command.firstId, chosen->first}})
                              : stageAndCommit(receiver, {{command.firstId, chosen->first},
                                                          {command.secondId, chosen->second}});
    if (!accepted) {
        commandPrintf("%s", command.failureText);
        return -1;
    }
    // successText is the format, so the word appears as typed; the polarization text has no %s,
    // and the extra argument goes unused.
    commandPrintf(command.successText, word);
    return 0;
}

struct OnOffCommand {
    int id;
    const char* successText; // %s: "on" or "off"
    const char* failureText;
};

const OnOffCommand lnbPowerCommand = {LNB_POWER, "\nLNB powered %s.\n", "\nError changing LNB power.\n"};
const OnOffCommand longLineCommand = {LONG_LINE_COMPENSATION_SWITCH, "\nLong line compensation turned %s.\n",
                                      "\nError changing long line compensation.\n"};
const OnOffCommand lnbToneCommand = {BAND, "\nLNB tone turned %s.\n", "\nError changing LNB tone setting.\n"};

int runOnOffCommand(const OnOffCommand& command, bool on)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    if (!stageAndCommit(receiver, {{command.id, on ? oneText : zeroText}})) {
        commandPrintf("%s", command.failureText);
        return -1;
    }
    commandPrintf(command.successText, on ? "on" : "off");
    return 0;
}

} // namespace

int setSymbolRate(float msps)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    refreshStatus(receiver);
    const bool hasAutomatic = receiver->isParameterSupported(AUTO_SYMBOL_RATE);
    // 0 means automatic only where AUTO_SYMBOL_RATE exists. On other models 0 falls through to the
    // range check and fails, being below 0.128.
    const bool automatic = msps == 0.0f && hasAutomatic;
    // Written as "within" so that a value that is no number fails too.
    if (!automatic && !(msps >= MIN_SYMBOL_RATE_MSPS && msps <= MAX_SYMBOL_RATE_MSPS)) {
        commandPrintf("\nInvalid symbol rate specified.  Valid range is 0.128 to 45.0 MSPS.\n");
        return -1;
    }
    // The switch between automatic and fixed rate is staged unchecked: a
    // model without it still takes the rate.
    if (automatic) {
        receiver->setPendingValue(AUTO_SYMBOL_RATE, oneText);
    } else if (hasAutomatic) {
        receiver->setPendingValue(AUTO_SYMBOL_RATE, zeroText);
    }
    // Automatic mode sends zeroText as the rate; otherwise 27.5 Msps is sent as
    // numberText(27500.0), which is "27500".
    const std::string rate = automatic ? std::string(zeroText) : numberText(msps * KSPS_PER_MSPS);
    if (!stageAndCommit(receiver, {{SYMBOL_RATE, rate}})) {
        commandPrintf("\nSymbol rate configuration failed.\n");
        return -1;
    }
    refreshStatus(receiver);
    commandPrintf("\nSymbol rate set.\n");
    return 0;
}

int setReceiveFrequency(float mhz)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr) {
        return -1;
    }
    refreshStatus(receiver);
    // The test is a negated "within", so a value that is not a number is rejected too; 1550.25
    // passes and is sent as "1550.25".
    if (!(mhz >= MIN_FREQUENCY_MHZ && mhz <= MAX_FREQUENCY_MHZ)) {
        commandPrintf("\nInvalid frequency specified.  Valid range is 950 to 2150 MHz.\n");
        return -1;
    }
    if (!stageAndCommit(receiver, {{LBAND_FREQUENCY, numberText(mhz)}})) {
        commandPrintf("\nReceive frequency configuration failed.\n");
        return -1;
    }
    refreshStatus(receiver);
    commandPrintf("\nReceive frequency set.\n");
    return 0;
}

int setReceiverMode(const char* word)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr || !requireParameter(receiver, DVB_SIGNAL_TYPE_CONTROL)) {
        return -1;
    }
    const ReceiverModeWord* chosen = nullptr;
    for (const ReceiverModeWord& mode : receiverModeWords) {
        if (chosen == nullptr && matchesKeyword(word, mode.word)) {
            chosen = &mode;
        }
    }
    // Checked before the no-match case, so AUTO on a model without AUTO_DVBS_TYPE gets its own
    // message rather than the general one.
    if (chosen != nullptr && chosen->value == AUTOMATIC_MODE && !receiver->isParameterSupported(AUTO_DVBS_TYPE)) {
        commandPrintf("\nError: Invalid receiver mode specified.  AUTO not supported on this model.\n");
        return -1;
    }
    if (chosen == nullptr) {
        commandPrintf("\nError: Invalid receiver mode specified.  Must one of DVB-S, \nDVBS, DVB-S2, DVBS2, or AUTO.\n");
        return -1;
    }
    // The mode value is sent as decimal text; for example, DVB-S2 is sent as "2".
    if (!stageAndCommit(receiver, {{DVB_SIGNAL_TYPE_CONTROL, decimalText(chosen->value)}})) {
        commandPrintf("\nError changing receiver mode.\n");
        return -1;
    }
    commandPrintf("Receiver mode changed successfully.\n");
    return 0;
}

int setLnbVoltage(const char* word)
{
    // Each LNB setter only picks its table entry; validation, staging and texts live in
    // runWordCommand and runOnOffCommand.
    return runWordCommand(voltageCommand, word);
}

int setLnbToneFrequency(const char* word)
{
    return runWordCommand(toneFrequencyCommand, word);
}

int setLnbPolarization(const char* word)
{
    return runWordCommand(polarizationCommand, word);
}

int setLnbPower(bool on)
{
    return runOnOffCommand(lnbPowerCommand, on);
}

int setLongLineCompensation(bool on)
{
    return runOnOffCommand(longLineCommand, on);
}

int setLnbTone(bool on)
{
    return runOnOffCommand(lnbToneCommand, on);
}
