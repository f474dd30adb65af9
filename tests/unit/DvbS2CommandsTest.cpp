/*
 * Drives the DVB-S2 command functions against a FakeReceiver and checks their return codes,
 * printed texts and what they commit. The fixture logs into a fake that offers the six DVB-S2
 * parameters with known values. Each command returns 0 or -1, prints a message that capture.take()
 * collects, and on success commits the parameter. The tests cover inclusive ranges, refused
 * commits that leave nothing pending, MODCOD name parsing, key file checks, and a receiver that
 * lacks the parameters.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <string>
#include <vector>

#include "frontend/DvbS2Commands.h"
#include "tests/support/CommandTestFixture.h"

namespace {

const char notAvailable[] = "\nCommand not available for this receiver model.\n";

class DvbS2CommandsTest : public CommandTest {
protected:
    FakeReceiver* receiver = nullptr;

    DvbS2CommandsTest()
    {
        // The fake offers only these six ids, so any other parameter a command asked for would be
        // unavailable.
        receiver = logInTo(new FakeReceiver({GOLD_CODE, ISI_ENABLE, INPUT_STREAM_IDENTIFIER, TARGET_MODCOD,
                                             CIPHER_SABER_ITERATIONS, CIPHER_SABER_KEY_FILE}));
        receiver->set(GOLD_CODE, "7").set(ISI_ENABLE, "0").set(INPUT_STREAM_IDENTIFIER, "7");
        receiver->set(TARGET_MODCOD, "7").set(CIPHER_SABER_ITERATIONS, "3");
    }
    // After a successful command this is the text the fake holds for the id, which shows what was
    // written.
    std::string sent(int id) { return receiver->getValue(id, 0)->text; }
};

struct RangeCase {
    int (*command)(int);
    int id;
    int value;
    bool accepted;
    const char* text;
};

const char goldInvalid[] = "\nInvalid gold code specified.  Must be between 0 and 262141.\n";
const char goldOk[] = "\nModulator gold code changed successfully.\n";
const char isiInvalid[] = "\nInvalid Input Stream Identifier specified.  Must be between 0 and 255.\n";
const char isiOk[] = "\nInput Stream Identifier changed successfully.\n";
const char iterInvalid[] = "\nInvalid Cipher Saber iteration count specified.  Must be between 1 and 5.\n";
const char iterOk[] = "\nCipher Saber iteration count changed successfully.\n";

// Each limit and the value just past it: the gold code is 0-262141, the ISI 0-255 and the
// iteration count 1-5, all inclusive.
const RangeCase rangeCases[] = {
    {setGoldCode, GOLD_CODE, 0, true, goldOk},
    {setGoldCode, GOLD_CODE, 262141, true, goldOk},
    {setGoldCode, GOLD_CODE, 262142, false, goldInvalid},
    {setGoldCode, GOLD_CODE, -1, false, goldInvalid},
    {setInputStreamId, INPUT_STREAM_IDENTIFIER, 0, true, isiOk},
    {setInputStreamId, INPUT_STREAM_IDENTIFIER, 255, true, isiOk},
    {setInputStreamId, INPUT_STREAM_IDENTIFIER, 256, false, isiInvalid},
    {setInputStreamId, INPUT_STREAM_IDENTIFIER, -1, false, isiInvalid},
    {setCipherIterations, CIPHER_SABER_ITERATIONS, 1, true, iterOk},
    {setCipherIterations, CIPHER_SABER_ITERATIONS, 5, true, iterOk},
    {setCipherIterations, CIPHER_SABER_ITERATIONS, 0, false, iterInvalid},
    {setCipherIterations, CIPHER_SABER_ITERATIONS, 6, false, iterInvalid},
};

TEST_F(DvbS2CommandsTest, InclusiveRanges)
{
    for (const RangeCase& c : rangeCases) {
        SCOPED_TRACE(std::to_string(c.id) + ": " + std::to_string(c.value));
        receiver->commits.clear();
        // An out-of-range value prints its range text and commits nothing.
        EXPECT_EQ(c.command(c.value), c.accepted ? 0 : -1);
        EXPECT_EQ(capture.take(), c.text);
        if (c.accepted) {
            EXPECT_EQ(sent(c.id), std::to_string(c.value));
        } else {
            EXPECT_TRUE(receiver->commits.empty());
        }
    }
}

TEST_F(DvbS2CommandsTest, FailureTextsAndNothingLeftPending)
{
    // With every commit refused, each command returns -1. The first three texts begin with a bell
    // character and the last two do not.
    receiver->commitAccepted = false;
    EXPECT_EQ(setGoldCode(5), -1);
    EXPECT_EQ(setInputStreamId(5), -1);
    EXPECT_EQ(setCipherIterations(2), -1);
    EXPECT_EQ(setIsiFiltering(true), -1);
    EXPECT_EQ(setModcod("ANY"), -1);
    EXPECT_EQ(capture.take(),
              "\n\aError changing modulator gold code.\n"
              "\n\aError changing Input Stream Identifier.\n"
              "\n\aError changing Cipher Saber iteration count.\n"
              "\nError changing Input Stream Identifier state.\n"
              "\nError changing receiver MODCOD.\n");
    // A refused commit must not leave a staged value behind for a later commit to send.
    for (int id : {GOLD_CODE, INPUT_STREAM_IDENTIFIER, CIPHER_SABER_ITERATIONS, ISI_ENABLE, TARGET_MODCOD}) {
        EXPECT_FALSE(receiver->isPendingChanged(id)) << id;
    }
}

TEST_F(DvbS2CommandsTest, IsiFiltering)
{
    EXPECT_EQ(setIsiFiltering(true), 0);
    EXPECT_EQ(capture.take(), "\nInput Stream Identifier filtering turned on.\n");
    EXPECT_EQ(sent(ISI_ENABLE), "1");
    EXPECT_EQ(setIsiFiltering(false), 0);
    EXPECT_EQ(capture.take(), "\nInput Stream Identifier filtering turned off.\n");
    EXPECT_EQ(sent(ISI_ENABLE), "0");
}

// The names as the receivers number them, written out once more here.
const char* const modcodTable[24] = {
    "ANY",     "1/4QPSK",  "1/3QPSK",  "2/5QPSK",  "1/2QPSK",  "3/5QPSK",  "2/3QPSK",  "3/4QPSK",
    "4/5QPSK", "5/6QPSK",  "8/9QPSK",  "9/10QPSK", "3/58PSK",  "2/38PSK",  "3/48PSK",  "5/68PSK",
    "8/98PSK", "9/108PSK", "2/316PSK", "3/416PSK", "4/516PSK", "5/616PSK", "8/916PSK", "9/1016PSK",
};

// The table index is the number that modcodNumber returns and setModcod writes.
TEST_F(DvbS2CommandsTest, EveryModcodName)
{
    for (int number = 0; number < 24; ++number) {
        SCOPED_TRACE(modcodTable[number]);
        EXPECT_EQ(modcodNumber(modcodTable[number]), number);
        // The value is set to 99, outside the table, so the written number can only have come from
        // this call.
        receiver->set(TARGET_MODCOD, "99");
        EXPECT_EQ(setModcod(modcodTable[number]), 0);
        EXPECT_EQ(capture.take(), "MODCOD changed successfully.\n");
        EXPECT_EQ(sent(TARGET_MODCOD), std::to_string(number));
    }
}

// Names match in any case. A rate and a modulation given as two words are joined, a third word is
// ignored, and a leading space or a lone rate is refused. Both "anything" and "Any" give 0.
TEST_F(DvbS2CommandsTest, ModcodTexts)
{
    const struct {
        const char* text;
        int number; // -1: refused
    } cases[] = {
        {"anything", 0}, {"Any", 0},         {"3/4 8PSK", 14},   {"9/10 QPSK", 11},  {"9/10 16PSK", 23},
        {"3/4qpsk", 7},  {"3/4 8psk extra", 14}, {"3/4 32APSK", -1}, {"3/4", -1},     {" 3/48PSK", -1}, // one word is taken as typed
        {"", -1},        {"  ", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        receiver->set(TARGET_MODCOD, "99");
        receiver->commits.clear();
        EXPECT_EQ(setModcod(c.text), c.number < 0 ? -1 : 0);
        if (c.number < 0) {
            EXPECT_EQ(capture.take(), "\nInvalid or unsupported MODCOD specified.\n");
            EXPECT_TRUE(receiver->commits.empty());
        } else {
            EXPECT_EQ(capture.take(), "MODCOD changed successfully.\n");
            EXPECT_EQ(sent(TARGET_MODCOD), std::to_string(c.number));
        }
    }
    // A null name is refused with the same text as an unknown one.
    EXPECT_EQ(setModcod(nullptr), -1);
    EXPECT_EQ(capture.take(), "\nInvalid or unsupported MODCOD specified.\n");
}

TEST_F(DvbS2CommandsTest, KeyFileMustOpen)
{
    // A path that cannot be opened, or null, is refused before anything is committed.
    EXPECT_EQ(setCipherKeyFile("/nonexistent/qvts/key"), -1);
    EXPECT_EQ(setCipherKeyFile(nullptr), -1);
    EXPECT_EQ(capture.take(),
              "\nInvalid key file provided for Cipher Saber encryption.\n"
              "\nInvalid key file provided for Cipher Saber encryption.\n");
    EXPECT_TRUE(receiver->commits.empty());

    // mkstemp creates a real empty file for the path check, and the descriptor is closed at once.
    char path[] = "/tmp/qvts-keyXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(setCipherKeyFile(path), 0);
    EXPECT_EQ(capture.take(), "\nCipher Saber encrpytion key changed successfully.\n");
    // A successful key change commits exactly the one parameter.
    EXPECT_EQ(receiver->commits.back(), std::vector<int>{CIPHER_SABER_KEY_FILE});
    receiver->commitAccepted = false;
    EXPECT_EQ(setCipherKeyFile(path), -1);
    EXPECT_EQ(capture.take(), "\n\aError changing Cipher Saber encryption key.\n");
    EXPECT_FALSE(receiver->isPendingChanged(CIPHER_SABER_KEY_FILE));
    remove(path);
}

TEST_F(DvbS2CommandsTest, CipherSettingsShowTheLastValueRead)
{
    EXPECT_EQ(showCipherSettings(), 0);
    EXPECT_EQ(capture.take(), "\nCipher Saber iteration count is 3.\n");
    // The count printed is the value the fake already holds; no wait for a fresh status happens.
    EXPECT_EQ(receiver->statusWaits, 0);
}

TEST_F(DvbS2CommandsTest, EachNeedsItsParameter)
{
    // The fake now offers only L-band frequency. Each command prints the unavailable text even
    // with out-of-range arguments, so availability is checked before the range.
    logInTo(new FakeReceiver({LBAND_FREQUENCY}));
    EXPECT_EQ(setGoldCode(999999), -1);
    EXPECT_EQ(setIsiFiltering(true), -1);
    EXPECT_EQ(setInputStreamId(999), -1);
    EXPECT_EQ(setModcod("bogus"), -1);
    EXPECT_EQ(setCipherIterations(9), -1);
    EXPECT_EQ(setCipherKeyFile(nullptr), -1);
    EXPECT_EQ(showCipherSettings(), -1);
    std::string expected;
    for (int i = 0; i < 7; ++i) {
        expected += notAvailable;
    }
    EXPECT_EQ(capture.take(), expected);
}

} // namespace
