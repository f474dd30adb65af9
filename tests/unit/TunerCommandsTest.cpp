/*
 * Drives the tuner and LNB commands against a FakeReceiver reached through CommandTest's login.
 * Each case checks three things: the return code, the captured console text, and which parameter
 * texts the command commits. use() starts every case on a fresh receiver that holds only the
 * listed ids, all preset to "0", so later set() calls choose the state a command must change.
 * sent() reads a value back after the command. lastCommit() shows which ids the latest commit
 * carried, so the later tests can prove that a refused or failed command leaves nothing staged for
 * the next one. capture.take() empties the captured output, so each check sees only the last
 * command's text.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/TunerCommands.h"
#include "tests/support/CommandTestFixture.h"

namespace {

// Every tuner and LNB parameter, automatic rate and mode included.
std::vector<int> fullTuner()
{
    // Both optional ids, AUTO_SYMBOL_RATE and AUTO_DVBS_TYPE, are in this list, so every LNB
    // command finds its parameter; the shorter lists in other tests model receivers that lack
    // some.
    return {SYMBOL_RATE, AUTO_SYMBOL_RATE, LBAND_FREQUENCY, DVB_SIGNAL_TYPE_CONTROL, AUTO_DVBS_TYPE,
            LNB_POWER, LONG_LINE_COMPENSATION_SWITCH, BAND, BAND_SWITCHING_TONE_FREQUENCY, POLARITY,
            HI_VOLTAGE_SWITCH, POLARITY_SWITCHING_VOLTAGE};
}

// Adds the receiver of the latest login to CommandTest's login and output capture; every helper
// acts on whatever use() stored last.
class TunerCommandsTest : public CommandTest {
protected:
    // Stays null until use() runs, and sent() and lastCommit() dereference it, so both must follow
    // a use() call.
    FakeReceiver* receiver = nullptr;

    // Logs in to a new receiver with exactly these ids and gives each the text "0", so a command's
    // effect shows as a change from a known value.
    FakeReceiver* use(const std::vector<int>& ids)
    {
        receiver = logInTo(new FakeReceiver(ids));
        for (int id : ids) {
            receiver->set(id, "0");
        }
        return receiver;
    }
    // Reads getValue(id, 0); after a command it shows what went out, and in the failure tests it
    // shows that the old value stayed.
    std::string sent(int id) { return receiver->getValue(id, 0)->text; }
    // The ids the last commit carried; empty when none was asked for.
    std::vector<int> lastCommit() { return receiver->commits.empty() ? std::vector<int>() : receiver->commits.back(); }
};

// One symbol-rate case; automaticModel adds AUTO_SYMBOL_RATE to the model, and the test presets
// that switch against the expected text so a command that ignores it is caught.
struct RateCase {
    float msps;
    bool automaticModel;
    int result;
    const char* symbolRate;    // staged and sent; null when refused
    const char* automatic;     // AUTO_SYMBOL_RATE sent; null when untouched
};

const RateCase rateCases[] = {
    {0.128f, true, 0, "128", "0"},
    {45.0f, true, 0, "45000", "0"},
    {33.3333f, true, 0, "33333.3", "0"},   // six significant digits
    {27.5f, false, 0, "27500", nullptr},
    {0.0f, true, 0, "0", "1"},
    {0.0f, false, -1, nullptr, nullptr},
    {0.127f, true, -1, nullptr, nullptr},
    {45.001f, true, -1, nullptr, nullptr},
    {-1.0f, true, -1, nullptr, nullptr},
};

TEST_F(TunerCommandsTest, SymbolRateRangeAndAutomaticRate)
{
    for (const RateCase& c : rateCases) {
        SCOPED_TRACE(std::to_string(c.msps) + (c.automaticModel ? " automatic model" : " fixed model"));
        std::vector<int> ids = {SYMBOL_RATE};
        if (c.automaticModel) {
            ids.push_back(AUTO_SYMBOL_RATE);
        }
        use(ids);
        // A starting rate of "1000" means every accepted case, "0" included, must change what
        // sent() reads.
        receiver->set(SYMBOL_RATE, "1000");
        if (c.automaticModel) {
            // The switch starts at "1" when "0" is expected and at "0" otherwise, so a command
            // that leaves it alone fails the last check.
            receiver->set(AUTO_SYMBOL_RATE, c.automatic != nullptr && c.automatic[0] == '0' ? "1" : "0");
        }
        EXPECT_EQ(setSymbolRate(c.msps), c.result);
        // A refused rate prints the range message and must not commit anything, not even the
        // preset switch.
        if (c.symbolRate == nullptr) {
            EXPECT_EQ(capture.take(), "\nInvalid symbol rate specified.  Valid range is 0.128 to 45.0 MSPS.\n");
            EXPECT_TRUE(receiver->commits.empty());
            continue;
        }
        EXPECT_EQ(capture.take(), "\nSymbol rate set.\n");
        EXPECT_EQ(sent(SYMBOL_RATE), c.symbolRate);
        if (c.automatic != nullptr) {
            EXPECT_EQ(sent(AUTO_SYMBOL_RATE), c.automatic);
        }
    }
}

TEST_F(TunerCommandsTest, ReceiveFrequencyRange)
{
    // The limits 950 and 2150 MHz are inclusive, while 949.9, 2150.1 and 0 are refused; accepted
    // values go out without trailing zeros, 950.0 as "950" and 1234.5 as "1234.5".
    const struct {
        float mhz;
        const char* sent; // null: refused
    } cases[] = {
        {950.0f, "950"}, {2150.0f, "2150"}, {1234.5f, "1234.5"}, {949.9f, nullptr}, {2150.1f, nullptr}, {0.0f, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mhz);
        use({LBAND_FREQUENCY});
        if (c.sent == nullptr) {
            EXPECT_EQ(setReceiveFrequency(c.mhz), -1);
            EXPECT_EQ(capture.take(), "\nInvalid frequency specified.  Valid range is 950 to 2150 MHz.\n");
            EXPECT_TRUE(receiver->commits.empty());
        } else {
            EXPECT_EQ(setReceiveFrequency(c.mhz), 0);
            EXPECT_EQ(capture.take(), "\nReceive frequency set.\n");
            EXPECT_EQ(sent(LBAND_FREQUENCY), c.sent);
        }
    }
}

// Both messages are compared byte for byte with the captured output, inner line breaks included.
const char badModeText[] = "\nError: Invalid receiver mode specified.  Must one of DVB-S, \nDVBS, DVB-S2, DVBS2, or AUTO.\n";
const char noAutoText[] = "\nError: Invalid receiver mode specified.  AUTO not supported on this model.\n";

TEST_F(TunerCommandsTest, ReceiverModeWords)
{
    // Matching ignores case and takes each keyword with or without its hyphen. A word that begins
    // with a keyword is accepted, as "Automatic" is for AUTO, while fragments such as "dvb" or
    // "s2" and a null word are refused. The codes sent are 2 for DVB-S2, 1 for DVB-S and 0 for
    // AUTO. On a model without AUTO_DVBS_TYPE, AUTO gets its own message.
    const struct {
        const char* word;
        bool automaticModel;
        const char* sent;  // null: refused with `text`
        const char* text;
    } cases[] = {
        {"dvb-s2", true, "2", nullptr},   // the longer keyword is tried first
        {"DVBS2", true, "2", nullptr},
        {"dvb-s", true, "1", nullptr},
        {"dvbs", true, "1", nullptr},
        {"Automatic", true, "0", nullptr},
        {"auto", false, nullptr, noAutoText},
        {"dvb", true, nullptr, badModeText},
        {"s2", true, nullptr, badModeText},
        {nullptr, true, nullptr, badModeText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word != nullptr ? c.word : "(none)");
        std::vector<int> ids = {DVB_SIGNAL_TYPE_CONTROL};
        if (c.automaticModel) {
            ids.push_back(AUTO_DVBS_TYPE);
        }
        use(ids);
        // The preset "5" is a code no word sends, so each accepted case must overwrite it.
        receiver->set(DVB_SIGNAL_TYPE_CONTROL, "5");
        if (c.sent == nullptr) {
            EXPECT_EQ(setReceiverMode(c.word), -1);
            EXPECT_EQ(capture.take(), c.text);
            EXPECT_TRUE(receiver->commits.empty());
        } else {
            EXPECT_EQ(setReceiverMode(c.word), 0);
            // Unlike the other messages, this one has no leading blank line.
            EXPECT_EQ(capture.take(), "Receiver mode changed successfully.\n");
            EXPECT_EQ(sent(DVB_SIGNAL_TYPE_CONTROL), c.sent);
        }
    }
}

// With DVB_SIGNAL_TYPE_CONTROL missing, even a nonsense word gets the model message, so the
// parameter check comes before the word is looked at.
TEST_F(TunerCommandsTest, ReceiverModeNeedsTheParameterBeforeTheWord)
{
    use({LBAND_FREQUENCY});
    EXPECT_EQ(setReceiverMode("nonsense"), -1);
    EXPECT_EQ(capture.take(), "\nCommand not available for this receiver model.\n");
}

// setLnbVoltage sets two parameters, firstId and secondId, while the tone and polarization
// commands set only firstId.
struct WordCase {
    int (*command)(const char*);
    const char* word;
    int firstId;
    const char* first;   // null: the word is refused with `text`
    int secondId;        // 0: none
    const char* second;
    const char* text;
};

const char voltageInvalid[] = "\nInvalid voltage range.  Must be one of: 11-15v, 13-18v or 21v\n";
const char toneInvalid[] = "\nInvalid tone frequency given.  Must be 22KHz or 44KHz.\n";
const char polarizationInvalid[] = "\nInvalid parameter.  Must specify one of: horizontal, vertical, left or right.\n";

// Voltage words map as follows: 11-15v sends HI_VOLTAGE_SWITCH 0 and POLARITY_SWITCHING_VOLTAGE 1,
// 13-18v sends 0 and 0, and 21v sends 1 and 0. "18v" and a bare "21" are refused. For the tone,
// 22khz sends 0 and 44khz sends 1. For polarization, vertical and right send 0 and horizontal and
// left send 1, but "horiz" is refused. Success messages echo the word as typed.
const WordCase wordCases[] = {
    {setLnbVoltage, "11-15v", HI_VOLTAGE_SWITCH, "0", POLARITY_SWITCHING_VOLTAGE, "1",
     "\nLNB voltage range changed to 11-15v.\n"},
    {setLnbVoltage, "13-18V", HI_VOLTAGE_SWITCH, "0", POLARITY_SWITCHING_VOLTAGE, "0",
     "\nLNB voltage range changed to 13-18V.\n"},
    {setLnbVoltage, "21volts", HI_VOLTAGE_SWITCH, "1", POLARITY_SWITCHING_VOLTAGE, "0",
     "\nLNB voltage range changed to 21volts.\n"},
    {setLnbVoltage, "18v", 0, nullptr, 0, nullptr, voltageInvalid},
    {setLnbVoltage, "21", 0, nullptr, 0, nullptr, voltageInvalid},
    {setLnbToneFrequency, "22khz", BAND_SWITCHING_TONE_FREQUENCY, "0", 0, nullptr,
     "\nLNB tone frequency changed to 22khz\n"},
    {setLnbToneFrequency, "44KHz", BAND_SWITCHING_TONE_FREQUENCY, "1", 0, nullptr,
     "\nLNB tone frequency changed to 44KHz\n"},
    {setLnbToneFrequency, "22", 0, nullptr, 0, nullptr, toneInvalid},
    {setLnbPolarization, "vertical", POLARITY, "0", 0, nullptr, "LNB polarization changed successfully.\n"},
    {setLnbPolarization, "Right", POLARITY, "0", 0, nullptr, "LNB polarization changed successfully.\n"},
    {setLnbPolarization, "HORIZONTAL", POLARITY, "1", 0, nullptr, "LNB polarization changed successfully.\n"},
    {setLnbPolarization, "Left", POLARITY, "1", 0, nullptr, "LNB polarization changed successfully.\n"},
    {setLnbPolarization, "up", 0, nullptr, 0, nullptr, polarizationInvalid},
    {setLnbPolarization, "horiz", 0, nullptr, 0, nullptr, polarizationInvalid},
};

TEST_F(TunerCommandsTest, LnbWordsByTheKeywordRule)
{
    for (const WordCase& c : wordCases) {
        SCOPED_TRACE(c.word);
        use(fullTuner());
        // Every switch starts at "1", so the voltage and tone commands must write their "0" values
        // to pass.
        receiver->set(HI_VOLTAGE_SWITCH, "1").set(POLARITY_SWITCHING_VOLTAGE, "1");
        receiver->set(POLARITY, "1").set(BAND_SWITCHING_TONE_FREQUENCY, "1");
        // POLARITY is then set against the expected value ("0" when "1" is expected), so a
        // polarization command that does nothing is caught.
        receiver->set(POLARITY, c.first != nullptr && c.first[0] == '1' ? "0" : "1");
        if (c.first == nullptr) {
            EXPECT_EQ(c.command(c.word), -1);
            EXPECT_TRUE(receiver->commits.empty());
        } else {
            EXPECT_EQ(c.command(c.word), 0);
            EXPECT_EQ(sent(c.firstId), c.first);
            if (c.secondId != 0) {
                EXPECT_EQ(sent(c.secondId), c.second);
            }
        }
        // The text is checked after both refused and accepted words, since both print one.
        EXPECT_EQ(capture.take(), c.text);
    }
}

TEST_F(TunerCommandsTest, OnOffLnbSwitches)
{
    // Each command sends "1" or "0" for its own switch. A refused commit and a model without the
    // switch both return -1 with the same failure text.
    const struct {
        int (*command)(bool);
        int id;
        const char* onText;
        const char* offText;
        const char* failureText;
    } cases[] = {
        {setLnbPower, LNB_POWER, "\nLNB powered on.\n", "\nLNB powered off.\n", "\nError changing LNB power.\n"},
        {setLongLineCompensation, LONG_LINE_COMPENSATION_SWITCH, "\nLong line compensation turned on.\n",
         "\nLong line compensation turned off.\n", "\nError changing long line compensation.\n"},
        {setLnbTone, BAND, "\nLNB tone turned on.\n", "\nLNB tone turned off.\n",
         "\nError changing LNB tone setting.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.onText);
        use(fullTuner());
        EXPECT_EQ(c.command(true), 0);
        EXPECT_EQ(capture.take(), c.onText);
        EXPECT_EQ(sent(c.id), "1");
        EXPECT_EQ(c.command(false), 0);
        EXPECT_EQ(capture.take(), c.offText);
        EXPECT_EQ(sent(c.id), "0");
        // The fake now refuses the next commit, which the command must report as its failure.
        receiver->commitAccepted = false;
        EXPECT_EQ(c.command(true), -1);
        EXPECT_EQ(capture.take(), c.failureText);
        // A model without the switch.
        use({LBAND_FREQUENCY});
        EXPECT_EQ(c.command(true), -1);
        EXPECT_EQ(capture.take(), c.failureText);
    }
}

// A model with the high-voltage switch but without the switching voltage:
// the half-staged pair must not go out with the next LNB command.
TEST_F(TunerCommandsTest, HalfStagedVoltageIsNotSentLater)
{
    // HI_VOLTAGE_SWITCH starts at "1", and 13-18v would stage "0" for it. The command fails for
    // want of POLARITY_SWITCHING_VOLTAGE. The next commit then carries only LNB_POWER, and the
    // switch still reads "1".
    use({HI_VOLTAGE_SWITCH, LNB_POWER});
    receiver->set(HI_VOLTAGE_SWITCH, "1");
    EXPECT_EQ(setLnbVoltage("13-18v"), -1);
    EXPECT_EQ(capture.take(), "\nError changing LNB voltage range.\n");
    EXPECT_TRUE(receiver->commits.empty());
    EXPECT_EQ(setLnbPower(true), 0);
    EXPECT_EQ(lastCommit(), std::vector<int>{LNB_POWER});
    EXPECT_EQ(sent(HI_VOLTAGE_SWITCH), "1");
}

// A frequency whose commit failed must not go out with "lnb power on".
TEST_F(TunerCommandsTest, FrequencyOfAFailedCommitIsNotSentLater)
{
    // The refused commit must drop the staged 1234.5, so the later power commit carries LNB_POWER
    // alone and the frequency stays "1100".
    use(fullTuner());
    receiver->set(LBAND_FREQUENCY, "1100");
    receiver->commitAccepted = false;
    EXPECT_EQ(setReceiveFrequency(1234.5f), -1);
    EXPECT_EQ(capture.take(), "\nReceive frequency configuration failed.\n");
    receiver->commitAccepted = true;
    EXPECT_EQ(setLnbPower(true), 0);
    EXPECT_EQ(lastCommit(), std::vector<int>{LNB_POWER});
    EXPECT_EQ(sent(LBAND_FREQUENCY), "1100");
}

TEST_F(TunerCommandsTest, FailedSymbolRateLeavesTheAutomaticSwitchAlone)
{
    use(fullTuner());
    receiver->set(AUTO_SYMBOL_RATE, "1");
    receiver->commitAccepted = false;
    EXPECT_EQ(setSymbolRate(27.5f), -1);
    EXPECT_EQ(capture.take(), "\nSymbol rate configuration failed.\n");
    // Pending marks are what a later commit carries, so after the failure neither the rate nor the
    // switch may still be marked.
    EXPECT_FALSE(receiver->isPendingChanged(AUTO_SYMBOL_RATE));
    EXPECT_FALSE(receiver->isPendingChanged(SYMBOL_RATE));
}

TEST_F(TunerCommandsTest, EveryCommandNeedsALogin)
{
    EXPECT_EQ(setSymbolRate(27.5f), -1);
    EXPECT_EQ(setReceiveFrequency(1200.0f), -1);
    EXPECT_EQ(setReceiverMode("dvbs"), -1);
    EXPECT_EQ(setLnbVoltage("21v"), -1);
    EXPECT_EQ(setLnbPower(true), -1);
    // Each refused command prints the login message once, giving five copies in call order.
    const std::string once = "\nError: Not logged in to any device.  Use LOGIN command.\n";
    EXPECT_EQ(capture.take(), once + once + once + once + once);
}

} // namespace
