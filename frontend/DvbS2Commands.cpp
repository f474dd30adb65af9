/*
 * Each setter runs receiverWith (the login test, the liveness test and the model's support for the
 * setting's id), then validates its argument. It then stages and commits a single value and prints
 * one success or failure text. The three numeric settings share setNumeric, which is driven by a
 * NumericSetting holding the id, the inclusive range and the three texts. A MODCOD arrives as
 * text: joinedModcodText joins its first two words and cuts the result to 63 characters, and the
 * matching index in modcodNames is the number sent.
 */
#include "frontend/DvbS2Commands.h"

#include <cstdio>
#include <string>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "receiver/Receiver.h"
#include "receiver/RegularFile.h"
#include "receiver/SettingRanges.h"
#include "receiver/TextUtil.h"

namespace {

// TARGET_MODCOD numbers are the indexes.
const char* const modcodNames[] = {
    "ANY",      "1/4QPSK",  "1/3QPSK",  "2/5QPSK",  "1/2QPSK",  "3/5QPSK",  "2/3QPSK",   "3/4QPSK",
    "4/5QPSK",  "5/6QPSK",  "8/9QPSK",  "9/10QPSK", "3/58PSK",  "2/38PSK",  "3/48PSK",   "5/68PSK",
    "8/98PSK",  "9/108PSK", "2/316PSK", "3/416PSK", "4/516PSK", "5/616PSK", "8/916PSK",  "9/1016PSK",
};
// Derived from the array, so it is 24 and the valid numbers run from 0 to 23.
constexpr int MODCOD_COUNT = sizeof modcodNames / sizeof modcodNames[0];
// Longer texts are cut to this many characters before they are matched.
constexpr std::string::size_type MODCOD_TEXT_LENGTH = 63;

// A value range and the texts of one numeric setting.
struct NumericSetting {
    // The id is both the parameter the model must support and the one that is staged; low and high
    // are inclusive.
    int id;
    int low;
    int high;
    const char* invalidText;
    const char* successText;
    const char* failureText;
};

const NumericSetting goldCodeSetting = {
    GOLD_CODE, SettingRanges::kGoldCode.low, SettingRanges::kGoldCode.high,
    "\nInvalid gold code specified.  Must be between 0 and 262141.\n",
    "\nModulator gold code changed successfully.\n",
    "\n\aError changing modulator gold code.\n",
};
const NumericSetting inputStreamIdSetting = {
    INPUT_STREAM_IDENTIFIER, SettingRanges::kInputStreamId.low, SettingRanges::kInputStreamId.high,
    "\nInvalid Input Stream Identifier specified.  Must be between 0 and 255.\n",
    "\nInput Stream Identifier changed successfully.\n",
    "\n\aError changing Input Stream Identifier.\n",
};
const NumericSetting cipherIterationsSetting = {
    CIPHER_SABER_ITERATIONS, SettingRanges::kCipherIterations.low, SettingRanges::kCipherIterations.high,
    "\nInvalid Cipher Saber iteration count specified.  Must be between 1 and 5.\n",
    "\nCipher Saber iteration count changed successfully.\n",
    "\n\aError changing Cipher Saber iteration count.\n",
};

// The logged-in, liveness and capability tests of every command here.
Receiver* receiverWith(int id)
{
    Receiver* receiver = receiverForCommand();
    if (receiver == nullptr || !requireParameter(receiver, id)) {
        return nullptr;
    }
    return receiver;
}

// Stages and sends one value, printing the success or the failure text.
int sendSetting(Receiver* receiver, int id, const std::string& text, const char* successText,
                const char* failureText)
{
    // A failed stage or commit has already dropped every pending change.
    if (!stageAndCommit(receiver, {{id, text}})) {
        commandPrintf("%s", failureText);
        return -1;
    }
    commandPrintf("%s", successText);
    return 0;
}

int setNumeric(const NumericSetting& setting, int value)
{
    Receiver* receiver = receiverWith(setting.id);
    if (receiver == nullptr) {
        return -1;
    }
    if (value < setting.low || value > setting.high) {
        commandPrintf("%s", setting.invalidText);
        return -1;
    }
    // Sixteen bytes exceed the twelve that a 32-bit int needs in decimal, with its sign and
    // terminator.
    char digits[16];
    return sendSetting(receiver, setting.id, intToText(value, digits, 10), setting.successText,
                       setting.failureText);
}

// The first two words joined, or the one word as it is.
std::string joinedModcodText(const char* text)
{
    // For example, "3/4 8PSK" splits into "3/4" and "8PSK" and becomes "3/48PSK", index 14. A
    // third word is dropped, and a single word keeps the whole text as given, including any spaces
    // around it.
    const std::string whole(text);
    std::string words[2];
    int count = 0;
    std::string::size_type at = 0;
    while (count < 2) {
        const std::string::size_type start = whole.find_first_not_of(' ', at);
        if (start == std::string::npos) {
            break;
        }
        const std::string::size_type end = whole.find(' ', start);
        words[count++] = whole.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (end == std::string::npos) {
            break;
        }
        at = end;
    }
    const std::string joined = count >= 2 ? words[0] + words[1] : whole;
    return joined.substr(0, MODCOD_TEXT_LENGTH);
}

} // namespace

int modcodNumber(const char* name)
{
    // The index is the TARGET_MODCOD number. Because the text may go on after a name, "3/48PSKX"
    // also gives 14.
    return firstMatchingKeyword(name, modcodNames, MODCOD_COUNT);
}

int setGoldCode(int code)
{
    return setNumeric(goldCodeSetting, code);
}

int setIsiFiltering(bool on)
{
    Receiver* receiver = receiverWith(ISI_ENABLE);
    if (receiver == nullptr) {
        return -1;
    }
    // The flag is staged as the text "1" or "0".
    if (!stageAndCommit(receiver, {{ISI_ENABLE, on ? oneText : zeroText}})) {
        commandPrintf("\nError changing Input Stream Identifier state.\n");
        return -1;
    }
    commandPrintf("\nInput Stream Identifier filtering turned %s.\n", on ? "on" : "off");
    return 0;
}

int setInputStreamId(int isi)
{
    return setNumeric(inputStreamIdSetting, isi);
}

int setModcod(const char* text)
{
    Receiver* receiver = receiverWith(TARGET_MODCOD);
    if (receiver == nullptr) {
        return -1;
    }
    // A null text gets -1, and so the invalid-MODCOD text, without any matching.
    const int number = text != nullptr ? modcodNumber(joinedModcodText(text).c_str()) : -1;
    if (number < 0) {
        commandPrintf("\nInvalid or unsupported MODCOD specified.\n");
        return -1;
    }
    char digits[16];
    return sendSetting(receiver, TARGET_MODCOD, intToText(number, digits, 10), "MODCOD changed successfully.\n",
                       "\nError changing receiver MODCOD.\n");
}

int setCipherIterations(int count)
{
    return setNumeric(cipherIterationsSetting, count);
}

int setCipherKeyFile(const char* path)
{
    Receiver* receiver = receiverWith(CIPHER_SABER_KEY_FILE);
    if (receiver == nullptr) {
        return -1;
    }
    RegularFile file;
    // The file must open as a regular file. Only its path is staged and sent, and the file itself
    // is closed again at once.
    if (path == nullptr || file.open(path) != RegularFile::Opened::Yes) {
        commandPrintf("\nInvalid key file provided for Cipher Saber encryption.\n");
        return -1;
    }
    file.close();
    return sendSetting(receiver, CIPHER_SABER_KEY_FILE, path,
                       "\nCipher Saber encrpytion key changed successfully.\n",
                       "\n\aError changing Cipher Saber encryption key.\n");
}

int showCipherSettings()
{
    // Support is tested on the iteration count. The value shown is the last decoded one, since
    // nothing here refreshes the status.
    Receiver* receiver = receiverWith(CIPHER_SABER_ITERATIONS);
    if (receiver == nullptr) {
        return -1;
    }
    commandPrintf("\nCipher Saber iteration count is %d.\n",
                  receiver->getValue(CIPHER_SABER_ITERATIONS, 0)->toShort());
    return 0;
}
