/*
 * Tests the command front end's shared helpers: case-insensitive keyword matching, dotted-quad
 * scanning and the host and netmask validators built on it, and the helpers that stage and commit
 * parameter changes on a receiver. The table-driven tests loop over rows with SCOPED_TRACE, so a
 * failure names its row. The fixture tests log in to a FakeReceiver built with the list of
 * parameters its model has. Each one reads the printed output with capture.take() after every
 * step, so each expectation sees only what that step printed.
 */
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "frontend/CommandSupport.h"
#include "tests/support/CommandTestFixture.h"

namespace {

// One row: the typed word, or nullptr when nothing was typed, the keyword, and whether they should
// match.
struct KeywordCase {
    const char* word;
    const char* keyword;
    bool matches;
};

// The rows pin down the rule: the word must start with the whole keyword, ignoring case. So
// "onward" matches "on", but "horizon" fails against "horizontal" because it is shorter than the
// keyword.
const KeywordCase keywordCases[] = {
    {"on", "on", true},
    {"ON", "on", true},
    {"onward", "on", true},        // a longer word matches by its beginning
    {"o", "on", false},            // a shorter one never does
    {"", "on", false},
    {"of", "off", false},
    {"OFF", "off", true},
    {"21volts", "21v", true},
    {"dvb-s2", "DVB-S2", true},
    {"DVB-S", "DVB-S2", false},
    {"Horizontal", "horizontal", true},
    {"horizon", "horizontal", false},
    {nullptr, "on", false},        // a word that was not typed
};

TEST(KeywordMatching, WordMustBeginWithTheWholeKeywordIgnoringCase)
{
    for (const KeywordCase& c : keywordCases) {
        // A std::string cannot be built from a null pointer, so the missing word is shown as
        // "(none)".
        SCOPED_TRACE(std::string(c.word != nullptr ? c.word : "(none)") + " / " + c.keyword);
        EXPECT_EQ(matchesKeyword(c.word, c.keyword), c.matches);
    }
}

// "dvb-s2" begins with both "DVB-S2" and "DVB-S", so index 0 comes from list order alone. "dvb-s"
// is shorter than "DVB-S2" and matches only index 1. No match, or no word, gives -1.
TEST(KeywordMatching, FirstKeywordInListOrderWins)
{
    const char* const modes[] = {"DVB-S2", "DVB-S"};
    EXPECT_EQ(firstMatchingKeyword("dvb-s2", modes, 2), 0);
    EXPECT_EQ(firstMatchingKeyword("dvb-s", modes, 2), 1);
    EXPECT_EQ(firstMatchingKeyword("dvb", modes, 2), -1);
    EXPECT_EQ(firstMatchingKeyword(nullptr, modes, 2), -1);
}

// Expected results of both validators for the same text.
struct AddressCase {
    const char* text;
    bool host;
    bool netmask;
};

const AddressCase addressCases[] = {
    {"1.0.0.1", true, true},
    {"10.0.0.1junk", true, true},     // text after the fourth number is not looked at
    {"10.0.0.1/24", true, true},
    {"192.168.1.20", true, true},
    {"255.255.255.255", true, false},
    {"0.1.2.3", false, false},
    {"1.2.3.0", false, true},
    {"1.2.3", false, false},
    {"1.-2.3.4", false, false},
    {"300.1.1.1", false, false},
    {"1.256.1.1", false, false},
    {" 10. 0.+0. 1", true, true},     // blanks and a sign before a number, as the scan takes them
    {"10 .0.0.1", false, false},
    {"", false, false},
    {nullptr, false, false},
    // Numbers past 32 bits do not wrap around into the range.
    {"4294967297.1.1.1", false, false},
    {"255.255.255.0", false, true},
    {"255.255.255.252", true, true},
    {"255.255.255.253", true, false},
    {"255.0.255.0", false, true},      // the bits need not be contiguous
    {"0.255.255.0", false, false},
    {"0.0.0.0", false, false},
};

TEST(AddressValidators, HostAddressAndNetmaskRanges)
{
    for (const AddressCase& c : addressCases) {
        SCOPED_TRACE(c.text != nullptr ? c.text : "(none)");
        EXPECT_EQ(isValidHostAddress(c.text), c.host);
        EXPECT_EQ(isValidNetmask(c.text), c.netmask);
    }
}

// The return value is the count of fields read. Values beyond 32 bits clamp to the int32_t limits
// instead of wrapping: 99999999999 becomes INT32_MAX, -99999999999 becomes INT32_MIN, and 7 is
// kept.
TEST(AddressValidators, ScanSaturatesLongNumbers)
{
    int32_t fields[4] = {};
    EXPECT_EQ(scanDottedQuad("99999999999.-99999999999.7", fields), 3);
    EXPECT_EQ(fields[0], INT32_MAX);
    EXPECT_EQ(fields[1], INT32_MIN);
    EXPECT_EQ(fields[2], 7);
}

// By default only '.' separates fields, so "10-0-0-1" stops after 10. With AnyCharacter each '-'
// separates, giving 4 fields. A trailing separator with no number after it adds no field, so
// "10-0-0-" gives 3.
TEST(AddressValidators, ScanTakesAnySeparatorOnlyWhenAskedTo)
{
    int32_t fields[4] = {};
    EXPECT_EQ(scanDottedQuad("10-0-0-1", fields), 1);
    EXPECT_EQ(scanDottedQuad("10-0-0-1", fields, QuadSeparator::AnyCharacter), 4);
    EXPECT_EQ(fields[3], 1);
    EXPECT_EQ(scanDottedQuad("10-0-0-", fields, QuadSeparator::AnyCharacter), 3);
    EXPECT_EQ(scanDottedQuad("10", fields, QuadSeparator::AnyCharacter), 1);
}

class CommandSkeletonTest : public CommandTest {};

// The receiver's model has GOLD_CODE but not ISI_ENABLE. Success prints nothing; a missing
// parameter prints the model message and returns false.
TEST_F(CommandSkeletonTest, CapabilityTestNamesAMissingParameter)
{
    FakeReceiver* receiver = logInTo(new FakeReceiver({GOLD_CODE}));
    EXPECT_TRUE(requireParameter(receiver, GOLD_CODE));
    EXPECT_EQ(capture.take(), "");
    EXPECT_FALSE(requireParameter(receiver, ISI_ENABLE));
    EXPECT_EQ(capture.take(), "\nCommand not available for this receiver model.\n");
}

// A receiver already logged in is returned as-is, with no reconnect message.
TEST_F(CommandSkeletonTest, ResponsiveReceiverIsNotReconnected)
{
    FakeReceiver* receiver = logInTo(new FakeReceiver({}));
    EXPECT_EQ(receiverForCommand(), receiver);
    EXPECT_EQ(capture.take(), "");
}

// A change a command could not finish must not ride along with the next
// command's commit.
TEST_F(CommandSkeletonTest, FailedCommitDropsWhatItWouldHaveSent)
{
    FakeReceiver* receiver = logInTo(new FakeReceiver({LBAND_FREQUENCY, LNB_POWER}));
    receiver->set(LBAND_FREQUENCY, "1200").set(LNB_POWER, "0");
    // From here on the receiver refuses commits.
    receiver->commitAccepted = false;
    ASSERT_TRUE(stageOrDiscard(receiver, LBAND_FREQUENCY, "1234.5"));
    // The refused commit returns false and also drops the staged frequency, which still reads
    // 1200.
    EXPECT_FALSE(commitOrDiscard(receiver, 0));
    EXPECT_FALSE(receiver->isPendingChanged(LBAND_FREQUENCY));
    EXPECT_EQ(receiver->getValue(LBAND_FREQUENCY, 1)->toString(), "1200");

    receiver->commitAccepted = true;
    ASSERT_TRUE(stageOrDiscard(receiver, LNB_POWER, "1"));
    EXPECT_TRUE(commitOrDiscard(receiver, 0));
    // The refused attempt is recorded as commit 0. Commit 1 carries only LNB_POWER, so the dropped
    // frequency did not ride along.
    ASSERT_EQ(receiver->commits.size(), 2u);
    EXPECT_EQ(receiver->commits[1], std::vector<int>{LNB_POWER});
    EXPECT_EQ(receiver->getValue(LBAND_FREQUENCY, 0)->toString(), "1200");
}

TEST_F(CommandSkeletonTest, RefusedStagingDropsWhatWasStagedBefore)
{
    FakeReceiver* receiver = logInTo(new FakeReceiver({HI_VOLTAGE_SWITCH, LNB_POWER}));
    receiver->set(HI_VOLTAGE_SWITCH, "1").set(LNB_POWER, "0");
    // The second half of a pair the model lacks.
    ASSERT_TRUE(stageOrDiscard(receiver, HI_VOLTAGE_SWITCH, "0"));
    // POLARITY_SWITCHING_VOLTAGE is not in this model's list. Refusing it also discards the
    // HI_VOLTAGE_SWITCH change staged just before.
    EXPECT_FALSE(stageOrDiscard(receiver, POLARITY_SWITCHING_VOLTAGE, "1"));
    EXPECT_FALSE(receiver->isPendingChanged(HI_VOLTAGE_SWITCH));
    EXPECT_EQ(receiver->getValue(HI_VOLTAGE_SWITCH, 1)->toString(), "1");

    ASSERT_TRUE(stageOrDiscard(receiver, LNB_POWER, "1"));
    // PID is missing too. A refused list entry drops the earlier LNB_POWER staging in the same
    // way.
    EXPECT_FALSE(stageListOrDiscard(receiver, PID, 0, "100"));
    EXPECT_FALSE(receiver->isPendingChanged(LNB_POWER));

    ASSERT_TRUE(stageOrDiscard(receiver, LNB_POWER, "1"));
    EXPECT_TRUE(commitOrDiscard(receiver, 0));
    // Refused staging sends nothing, so this commit is the only one.
    ASSERT_EQ(receiver->commits.size(), 1u);
    EXPECT_EQ(receiver->commits[0], std::vector<int>{LNB_POWER});
}

} // namespace
