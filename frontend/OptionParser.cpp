/*
 * Turns the argument vector into a CommandLineOptions record by matching each argument against a
 * fixed table of switch rows, each naming its value kind, argument count bounds, optional range
 * and scale, and the record field it fills through a member pointer. parseOptions walks the
 * arguments left to right; a match hands the index to readSwitch, which dispatches to the reader
 * for the row's kind and answers the last index consumed, so the walk resumes after it. Any reader
 * answering -1 ends the parse with status 1. parseCommandLine wraps the parse with the shared
 * record, the error hook and exit.
 */
#include "frontend/OptionParser.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "receiver/SettingRanges.h"

// Set from argv[0] at the start of each parseOptions; stays null when argc is 0.
const char* programName = nullptr;
CommandLineOptions commandLineOptions;

namespace {

// Called by parseCommandLine just before exit on a failed parse; set through setOptionErrorHook.
void (*optionErrorHook)() = nullptr;

// Stands in for a password in the joined command line.
const char* const maskedPassword = "********";

// setModcod reads at most this many characters of its text.
constexpr size_t MODCOD_TEXT_MAX = 63;

// None marks a flag switch that takes no value; the two list kinds take between minCount and
// maxCount arguments.
enum class ValueKind { None, Text, Int, Float, TextList, IntList };

// One row per switch. Only the member pointer of the row's kind is set.
struct SwitchRow {
    const char* name;
    ValueKind kind;
    // Fewest value arguments the switch needs; hasAtLeast checks it against the arguments left
    // after the switch.
    int minCount;
    // Most values a list reader takes; further arguments are left for the main loop to treat as
    // switches or strays.
    int maxCount;
    // When false, minimum and maximum are ignored by checkRange.
    bool ranged;
    int32_t minimum;
    int32_t maximum;
    // A given value is stored multiplied by this (seconds to milliseconds).
    int32_t storedScale;
    // The value is a password: copied, then wiped from the argument vector.
    bool secret;
    // Member pointers into the record; readSwitch and givenSwitchNames dereference only the one
    // matching the row's kind.
    FlagOption CommandLineOptions::*flag;
    TextOption CommandLineOptions::*text;
    IntOption CommandLineOptions::*integer;
    FloatOption CommandLineOptions::*real;
    TextListOption CommandLineOptions::*textList;
    IntListOption CommandLineOptions::*intList;
};

// The row builders fix every field a kind does not use, so each table row stays one short call;
// the scale is 1 unless given.
constexpr SwitchRow flagRow(const char* name, FlagOption CommandLineOptions::*field)
{
    return {name, ValueKind::None, 0, 0, false, 0, 0, 1, false,
            field, nullptr, nullptr, nullptr, nullptr, nullptr};
}

constexpr SwitchRow textRow(const char* name, TextOption CommandLineOptions::*field,
                            bool secret = false)
{
    return {name, ValueKind::Text, 1, 1, false, 0, 0, 1, secret,
            nullptr, field, nullptr, nullptr, nullptr, nullptr};
}

constexpr SwitchRow intRow(const char* name, IntOption CommandLineOptions::*field)
{
    return {name, ValueKind::Int, 1, 1, false, 0, 0, 1, false,
            nullptr, nullptr, field, nullptr, nullptr, nullptr};
}

// minimum and maximum apply to the value as typed, before storedScale multiplies it: -timeout 5 is
// checked against 1..60 and stored as 5000.
constexpr SwitchRow rangedIntRow(const char* name, IntOption CommandLineOptions::*field,
                                 int32_t minimum, int32_t maximum, int32_t storedScale = 1)
{
    return {name, ValueKind::Int, 1, 1, true, minimum, maximum, storedScale, false,
            nullptr, nullptr, field, nullptr, nullptr, nullptr};
}

constexpr SwitchRow floatRow(const char* name, FloatOption CommandLineOptions::*field)
{
    return {name, ValueKind::Float, 1, 1, false, 0, 0, 1, false,
            nullptr, nullptr, nullptr, field, nullptr, nullptr};
}

constexpr SwitchRow textListRow(const char* name, TextListOption CommandLineOptions::*field,
                                int minCount, int maxCount)
{
    return {name, ValueKind::TextList, minCount, maxCount, false, 0, 0, 1, false,
            nullptr, nullptr, nullptr, nullptr, field, nullptr};
}

constexpr SwitchRow intListRow(const char* name, IntListOption CommandLineOptions::*field,
                               int minCount, int maxCount)
{
    return {name, ValueKind::IntList, minCount, maxCount, false, 0, 0, 1, false,
            nullptr, nullptr, nullptr, nullptr, nullptr, field};
}

// Every value read must lie in the range; checkRange names the offending parameter by position.
constexpr SwitchRow rangedIntListRow(const char* name, IntListOption CommandLineOptions::*field,
                                     int minCount, int maxCount, int32_t minimum, int32_t maximum)
{
    return {name, ValueKind::IntList, minCount, maxCount, true, minimum, maximum, 1, false,
            nullptr, nullptr, nullptr, nullptr, nullptr, field};
}

using O = CommandLineOptions;

// Tested in this order; names are compared exactly.
const SwitchRow switchTable[] = {
    textRow("-ip", &O::ip),
    textRow("-pw", &O::pw, true),
    // Seconds on the command line, milliseconds in the record.
    rangedIntRow("-timeout", &O::timeout, 1, 60, 1000),
    textRow("-setpassword", &O::setpassword, true),
    flagRow("-help", &O::help),
    flagRow("-reboot", &O::reboot),
    flagRow("-list", &O::list),
    textRow("-save", &O::save),
    textRow("-load", &O::load),
    flagRow("-shdev", &O::shdev),
    flagRow("-xmlstatus", &O::xmlstatus),
    textListRow("-setip", &O::setip, 2, 2),
    flagRow("-shlan", &O::shlan),
    textRow("-gway", &O::gway),
    textRow("-usa", &O::usa),
    intRow("-usp", &O::usp),
    intRow("-bsp", &O::bsp),
    textRow("-igmp", &O::igmp),
    floatRow("-sym", &O::sym),
    floatRow("-rfreq", &O::rfreq),
    flagRow("-shsat", &O::shsat),
    flagRow("-shtun", &O::shtun),
    flagRow("-shtraf", &O::shtraf),
    textRow("-lnbpwr", &O::lnbpwr),
    textRow("-lnbv", &O::lnbv),
    textRow("-lnbpol", &O::lnbpol),
    textRow("-lnblc", &O::lnblc),
    textRow("-lnbt", &O::lnbt),
    textRow("-lnbtf", &O::lnbtf),
    flagRow("-shlnb", &O::shlnb),
    textRow("-recm", &O::recm),
    rangedIntListRow("-add", &O::add, 1, 16, 0, 8191),
    rangedIntListRow("-del", &O::del, 1, 16, 0, 8191),
    flagRow("-shpid", &O::shpid),
    textListRow("-mpid", &O::mpid, 3, 64),
    textListRow("-umpid", &O::umpid, 3, 64),
    flagRow("-shmap", &O::shmap),
    textListRow("-addvid", &O::addvid, 8, 9),
    textListRow("-delvid", &O::delvid, 3, 3),
    flagRow("-shvid", &O::shvid),
    intListRow("-addpat", &O::addpat, 2, 2),
    intListRow("-delpat", &O::delpat, 1, 64),
    flagRow("-shpat", &O::shpat),
    intListRow("-addcam", &O::addcam, 1, 32),
    intListRow("-delcam", &O::delcam, 1, 32),
    flagRow("-shcam", &O::shcam),
    rangedIntRow("-camwatchdog", &O::camwatchdog, SettingRanges::kCamWatchdog.low, SettingRanges::kCamWatchdog.high),
    textListRow("-addvprog", &O::addvprog, 3, 64),
    textListRow("-delvprog", &O::delvprog, 3, 64),
    intRow("-adddprog", &O::adddprog),
    intRow("-deldprog", &O::deldprog),
    flagRow("-shvprog", &O::shvprog),
    flagRow("-shguide", &O::shguide),
    rangedIntRow("-goldcode", &O::goldcode, SettingRanges::kGoldCode.low, SettingRanges::kGoldCode.high),
    textRow("-isi", &O::isi),
    rangedIntRow("-setisi", &O::setisi, SettingRanges::kInputStreamId.low, SettingRanges::kInputStreamId.high),
    textListRow("-modcod", &O::modcod, 1, 2),
    textRow("-setcipherkey", &O::setcipherkey),
    rangedIntRow("-setcipheriter", &O::setcipheriter, SettingRanges::kCipherIterations.low,
                 SettingRanges::kCipherIterations.high),
    flagRow("-shcipher", &O::shcipher),
    textRow("-updatefirmware", &O::updatefirmware),
};

// True for an empty tail as well, so a conversion that consumed the whole text passes.
bool onlyWhiteSpace(const char* text)
{
    while (isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    return *text == '\0';
}

// The conversion of the 32-bit host: the result is saturated to the 32-bit
// range and `outOfRange` set when it had to be. Answers where conversion
// stopped (== text when nothing converted).
const char* convertLong32(const char* text, int base, int32_t& value, bool& outOfRange)
{
    char* end = nullptr;
    // strtoll sets errno only on overflow, so a stale ERANGE from earlier calls would otherwise be
    // taken for this conversion's.
    errno = 0;
    // strtoll works in 64 bits, so values between the 32-bit and the long long limits are caught
    // by the comparisons: 3000000000 saturates to 2147483647 with outOfRange set.
    long long wide = strtoll(text, &end, base);
    outOfRange = errno == ERANGE || wide > INT32_MAX || wide < INT32_MIN;
    if (wide > INT32_MAX) {
        wide = INT32_MAX;
    } else if (wide < INT32_MIN) {
        wide = INT32_MIN;
    }
    value = static_cast<int32_t>(wide);
    return end;
}

// One parse: where the messages go and what they name.
struct ParseRun {
    int argc;
    char** argv;
    FILE* err;
    // The record being filled; readSwitch reaches its fields through the rows' member pointers.
    CommandLineOptions& options;
    std::vector<std::string> words;   // for the joined command line
    const char* name;                  // program name for messages
};

// Shared by the single and list integer readers when readInteger answers OutOfRange.
void reportOutOfRange(ParseRun& run, const char* argument, const char* switchName)
{
    fprintf(run.err, "%s: parameter `%s' of option `%s' to large to represent\n",
            run.name, argument, switchName);
}

// Each reader answers the index of the last argument it consumed, or -1
// after writing its message.

int readStringOption(ParseRun& run, int i, const SwitchRow& row, std::string& value)
{
    // The switch is the last argument, so no value follows it.
    if (i + 1 >= run.argc) {
        fprintf(run.err, "%s: missing string after option `%s'\n", run.name, row.name);
        return -1;
    }
    char* argument = run.argv[i + 1];
    // The copy is taken before the wipe below, since the header requires text values not to point
    // into argv.
    value = argument;
    if (row.secret) {
        // words holds copies of the argv pointers made before the loop; replacing this entry is
        // what masks the password in commandLineText.
        run.words[i + 1] = maskedPassword;
        // Keep the password out of the process list.
        memset(argument, 0, strlen(argument));
    }
    return i + 1;
}

int readIntOption(ParseRun& run, int i, const SwitchRow& row, int32_t& value)
{
    if (i + 1 >= run.argc) {
        fprintf(run.err, "%s: missing or malformed integer value after option `%s'\n",
                run.name, row.name);
        return -1;
    }
    // readInteger accepts decimal, hexadecimal and octal with surrounding blanks; anything else
    // falls through to the malformed message below.
    switch (readInteger(run.argv[i + 1], value)) {
    case IntReading::Integer:
        return i + 1;
    case IntReading::OutOfRange:
        reportOutOfRange(run, run.argv[i + 1], row.name);
        return -1;
    case IntReading::NotInteger:
        break;
    }
    fprintf(run.err, "%s: missing or malformed integer value after option `%s'\n",
            run.name, row.name);
    return -1;
}

// Answers "large", "small" or null when the value fits a float.
const char* floatRepresentability(double value, bool conversionOutOfRange)
{
    // A double that converted cleanly may still not fit a float: 1e39 is above FLT_MAX and answers
    // large, 1e-39 is below FLT_MIN and answers small, while exactly 0 passes.
    double magnitude = std::fabs(value);
    if (conversionOutOfRange) {
        // An underflow may come back as a denormal rather than 0.
        return (value == 0.0 || magnitude < DBL_MIN) ? "small" : "large";
    }
    if (magnitude > FLT_MAX) {
        return "large";
    }
    if (value != 0.0 && magnitude < FLT_MIN) {
        return "small";
    }
    return nullptr;
}

// The word from floatRepresentability is printed into the message, so the two functions must agree
// on "large" and "small".
bool checkFloatRepresentable(ParseRun& run, double value, bool conversionOutOfRange,
                             const char* switchName, const char* argument)
{
    const char* named = floatRepresentability(value, conversionOutOfRange);
    if (named == nullptr) {
        return true;
    }
    fprintf(run.err, "%s: parameter `%s' of option `%s' to %s to represent\n",
            run.name, argument, switchName, named);
    return false;
}

int readFloatOption(ParseRun& run, int i, const SwitchRow& row, float& value)
{
    bool wellFormed = false;
    double converted = 0.0;
    bool outOfRange = false;
    const char* argument = nullptr;
    // With no argument left, wellFormed stays false, and the malformed message covers the missing
    // case too.
    if (i + 1 < run.argc) {
        argument = run.argv[i + 1];
        char* end = nullptr;
        errno = 0;
        converted = strtod(argument, &end);
        // Overflow and underflow stay well formed here and are judged by checkFloatRepresentable,
        // which turns them into the large or small message.
        outOfRange = errno == ERANGE;
        // "nan" and "inf" convert, but are no frequency or symbol rate.
        bool notANumber = !std::isfinite(converted) && !outOfRange;
        // The pointer must have moved and only blanks may follow, so a value with a unit attached,
        // such as 12.5MHz, is rejected.
        wellFormed = end != argument && onlyWhiteSpace(end) && !notANumber;
    }
    if (!wellFormed) {
        fprintf(run.err, "%s: missing or malformed float value after option `%s'\n",
                run.name, row.name);
        return -1;
    }
    if (!checkFloatRepresentable(run, converted, outOfRange, row.name, argument)) {
        return -1;
    }
    // The narrowing comes only after the representability check, so the float result is finite.
    value = static_cast<float>(converted);
    return i + 1;
}

bool hasAtLeast(ParseRun& run, int i, const SwitchRow& row)
{
    // argc - 1 - i counts the arguments after the switch: with argc 5 and the switch at index 3
    // one remains, so a row needing two fails.
    if (run.argc - 1 - i < row.minCount) {
        fprintf(run.err, "%s: option `%s' wants at least %d parameters\n",
                run.name, row.name, row.minCount);
        return false;
    }
    return true;
}

int readIntOptionList(ParseRun& run, int i, const SwitchRow& row, std::vector<int32_t>& values)
{
    if (!hasAtLeast(run, i, row)) {
        return -1;
    }
    std::vector<int32_t> read;
    int next = i + 1;
    try {
        // Both reserve and push_back may throw bad_alloc, which the handler below turns into a
        // message and -1.
        read.reserve(static_cast<size_t>(row.minCount) + 4);
        // Reading stops at maxCount values, at the end of argv or at the first non-integer, which
        // is left for the main loop: -add 10 20 -shpid reads two PIDs and then sees -shpid as a
        // switch.
        while (static_cast<int>(read.size()) < row.maxCount && next < run.argc) {
            int32_t value = 0;
            IntReading reading = readInteger(run.argv[next], value);
            if (reading == IntReading::OutOfRange) {
                reportOutOfRange(run, run.argv[next], row.name);
                return -1;
            }
            if (reading == IntReading::NotInteger) {
                break;
            }
            read.push_back(value);
            ++next;
        }
    } catch (const std::bad_alloc&) {
        fprintf(run.err, "%s: out of memory while parsing option `%s'\n", run.name, row.name);
        return -1;
    }
    if (static_cast<int>(read.size()) < row.minCount) {
        // There were at least minCount arguments, so one stopped the reading.
        fprintf(run.err, "%s: parameter `%s' of `%s' should be an integer value\n",
                run.name, run.argv[next], row.name);
        return -1;
    }
    // The values reach the entry only when enough were read, so a failed read leaves the entry's
    // earlier values in place.
    values.swap(read);
    // next points past the last value taken, so next - 1 is the last index consumed; recordCount
    // subtracts i from it to get the count.
    return next - 1;
}

int readStringOptionList(ParseRun& run, int i, const SwitchRow& row,
                         std::vector<std::string>& values)
{
    if (!hasAtLeast(run, i, row)) {
        return -1;
    }
    std::vector<std::string> taken;
    int next = i + 1;
    try {
        taken.reserve(static_cast<size_t>(row.minCount) + 4);
        while (static_cast<int>(taken.size()) < row.maxCount && next < run.argc) {
            // The first minCount arguments are taken whatever they look like, even with a leading
            // dash; only after them does a dash end the list.
            bool required = static_cast<int>(taken.size()) < row.minCount;
            if (!required && run.argv[next][0] == '-') {
                break;
            }
            taken.emplace_back(run.argv[next]);
            ++next;
        }
    } catch (const std::bad_alloc&) {
        fprintf(run.err, "%s: out of memory during parsing of option `%s'\n",
                run.name, row.name);
        return -1;
    }
    values.swap(taken);
    return next - 1;
}

// Reports the first value above the limit by its 1-based position.
bool checkIntMaximum(ParseRun& run, const char* switchName, const int32_t* values, int count,
                     int32_t maximum)
{
    for (int k = 0; k < count; ++k) {
        if (values[k] > maximum) {
            fprintf(run.err, "%s: parameter %d of option `%s' greater than max=%d\n",
                    run.name, k + 1, switchName, maximum);
            return false;
        }
    }
    return true;
}

bool checkIntMinimum(ParseRun& run, const char* switchName, const int32_t* values, int count,
                     int32_t minimum)
{
    for (int k = 0; k < count; ++k) {
        if (values[k] < minimum) {
            fprintf(run.err, "%s: parameter %d of option `%s' smaller than min=%d\n",
                    run.name, k + 1, switchName, minimum);
            return false;
        }
    }
    return true;
}

bool checkRange(ParseRun& run, const SwitchRow& row, const int32_t* values, int count)
{
    if (!row.ranged) {
        return true;
    }
    // All values are tested against the maximum before any against the minimum: with -1 and 9000
    // for a 0..8191 row the message names parameter 2.
    return checkIntMaximum(run, row.name, values, count, row.maximum)
        && checkIntMinimum(run, row.name, values, count, row.minimum);
}

// Marks the entry given and stores how many values its reader took (j is
// the reader's answer: its last index, or -1 after a message).
template <typename Entry>
int recordCount(Entry& entry, int i, int j)
{
    // A failed reader leaves count as it was; the caller sees -1 and ends the parse.
    if (j >= 0) {
        // Switch at index 2 and last value at index 5 give a count of 3.
        entry.count = j - i;
    }
    return j;
}

// Reads the values of the switch at index i into its entry. Answers the
// index of its last argument, or -1 after a message.
int readSwitch(ParseRun& run, int i, const SwitchRow& row)
{
    CommandLineOptions& options = run.options;
    switch (row.kind) {
    case ValueKind::None:
        (options.*row.flag).found = true;
        return i;
    case ValueKind::Text: {
        TextOption& entry = options.*row.text;
        // found is set before reading, so a failed read still marks the switch as given in the
        // partly filled record.
        entry.found = true;
        return recordCount(entry, i, readStringOption(run, i, row, entry.value));
    }
    case ValueKind::Int: {
        IntOption& entry = options.*row.integer;
        entry.found = true;
        int32_t value = 0;
        int j = readIntOption(run, i, row, value);
        // Values outside the row's range are refused here, before the scaling; for -timeout that
        // is anything outside 1..60 seconds.
        if (j < 0 || !checkRange(run, row, &value, 1)) {
            return -1;
        }
        // The range was checked on the given value; every scaled switch
        // stays within 32 bits.
        entry.value = value * row.storedScale;
        return recordCount(entry, i, j);
    }
    case ValueKind::Float: {
        FloatOption& entry = options.*row.real;
        entry.found = true;
        return recordCount(entry, i, readFloatOption(run, i, row, entry.value));
    }
    case ValueKind::TextList: {
        TextListOption& entry = options.*row.textList;
        entry.found = true;
        return recordCount(entry, i, readStringOptionList(run, i, row, entry.values));
    }
    case ValueKind::IntList: {
        IntListOption& entry = options.*row.intList;
        entry.found = true;
        int j = recordCount(entry, i, readIntOptionList(run, i, row, entry.values));
        // The range check runs on the values already swapped into the entry, so a failing parse
        // leaves the out-of-range values stored there.
        if (j < 0 || !checkRange(run, row, entry.values.data(), entry.count)) {
            return -1;
        }
        return j;
    }
    }
    // Reached only for a kind outside the enumeration.
    return -1;
}

const SwitchRow* findSwitch(const char* argument)
{
    for (const SwitchRow& row : switchTable) {
        // Exact strcmp, so prefixes and abbreviations of a switch are unknown options.
        if (strcmp(argument, row.name) == 0) {
            return &row;
        }
    }
    return nullptr;
}

void rejectInvalidSwitch(ParseRun& run)
{
    fputs("Invalid switch.  Type qvts -help for a list of valid switches.\n\n ", run.err);
}

// The line is built in a local string and swapped in only on success, so commandLineText stays as
// it was when memory runs out.
bool joinArguments(ParseRun& run, std::string& text)
{
    try {
        std::string joined;
        for (size_t k = 0; k < run.words.size(); ++k) {
            if (k > 0) {
                joined += ' ';
            }
            joined += run.words[k];
        }
        text.swap(joined);
    } catch (const std::bad_alloc&) {
        fprintf(run.err, "%s: out of memory\n", run.name);
        return false;
    }
    return true;
}

} // namespace

IntReading readInteger(const char* text, int32_t& value)
{
    bool outOfRange = false;
    // Base 0 follows strtoll's prefix rules: "0x1F" reads 31, "017" reads 15, "12" reads 12.
    const char* end = convertLong32(text, 0, value, outOfRange);
    // Nothing converted, as for an empty text or a bare word.
    if (end == text) {
        return IntReading::NotInteger;
    }
    // Tested before the trailing text, so "99999999999abc" reports out of range rather than
    // malformed.
    if (outOfRange) {
        return IntReading::OutOfRange;
    }
    return onlyWhiteSpace(end) ? IntReading::Integer : IntReading::NotInteger;
}

void setOptionErrorHook(void (*hook)())
{
    optionErrorHook = hook;
}

int parseOptions(int argc, char** argv, CommandLineOptions& options, FILE* err)
{
    // argv[0] names the program in every message; an empty name stands in when argc is 0.
    programName = argc > 0 ? argv[0] : nullptr;
    ParseRun run{argc, argv, err, options, {}, programName != nullptr ? programName : ""};
    try {
        // Every argument is copied, argv[0] included, so the joined line begins with the program
        // name.
        run.words.assign(argv, argv + (argc > 0 ? argc : 0));
    } catch (const std::bad_alloc&) {
        fprintf(err, "%s: out of memory\n", run.name);
        return 1;
    }

    int strayCount = 1;   // counts the program name while the loop runs
    // i advances by the readers' answers rather than by one, so a switch's values are never tested
    // as switches.
    for (int i = 1; i < argc;) {
        const SwitchRow* row = findSwitch(argv[i]);
        if (row != nullptr) {
            int j = readSwitch(run, i, *row);
            if (j < 0) {
                return 1;
            }
            i = j + 1;
            continue;
        }
        // An unmatched argument with a leading dash is an unknown option; a negative number on its
        // own ends up here as well.
        if (argv[i][0] == '-') {
            fprintf(err, "\n%s: unknown option `%s'\n\n", run.name, argv[i]);
            rejectInvalidSwitch(run);
            return 1;
        }
        // Stray arguments are recorded and moved to the front of argv behind the program name
        // before the parse fails below.
        options.strayArguments.emplace_back(argv[i]);
        argv[strayCount] = argv[i];
        ++strayCount;
        ++i;
    }

    // The counter started at 1 for the program name, hence the minus one.
    options.strayCount = strayCount - 1;
    if (options.strayCount > 0) {
        fprintf(err, "%s: There are %d arguments not associated with any option\n",
                run.name, options.strayCount);
        return 1;
    }
    // Built after the loop so that the passwords read in it are masked.
    if (!joinArguments(run, options.commandLineText)) {
        return 1;
    }
    return 0;
}

CommandLineOptions* parseCommandLine(int argc, char** argv)
{
    // Parses into the shared record without resetting it first.
    int status = parseOptions(argc, argv, commandLineOptions, stderr);
    if (status != 0) {
        if (optionErrorHook != nullptr) {
            optionErrorHook();
        }
        // exit does not return, so a caller only ever receives a record from a successful parse.
        exit(status);
    }
    return &commandLineOptions;
}

std::string modcodSwitchText(const TextListOption& modcod)
{
    // No value was read, so the answer is empty.
    if (modcod.count <= 0 || modcod.values.empty()) {
        return std::string();
    }
    // A single word is handed on unchanged.
    if (modcod.count == 1 || modcod.values.size() < 2) {
        return modcod.values[0];
    }
    const std::string& first = modcod.values[0];
    const std::string& second = modcod.values[1];
    // Halves of 40 and 24 characters make 64, over MODCOD_TEXT_MAX, and answer empty.
    if (first.size() + second.size() > MODCOD_TEXT_MAX) {
        return std::string();
    }
    return first + second;
}

// "12abc" reads 12 and "08" reads 8; the out-of-range flag is ignored, so an overflow answers the
// saturated limit.
int32_t decimalArgumentValue(const std::string& text)
{
    int32_t value = 0;
    bool outOfRange = false;
    const char* start = text.c_str();
    if (convertLong32(start, 10, value, outOfRange) == start) {
        return 0;
    }
    return value;
}

// value is untouched when nothing converts, so a caller can preset a default; an overflow still
// converts and answers true with the saturated limit.
bool autoBaseArgumentValue(const std::string& text, int32_t& value)
{
    bool outOfRange = false;
    const char* start = text.c_str();
    int32_t converted = 0;
    if (convertLong32(start, 0, converted, outOfRange) == start) {
        return false;
    }
    value = converted;
    return true;
}

std::vector<std::string> givenSwitchNames(const CommandLineOptions& options)
{
    std::vector<std::string> names;
    // The walk goes over switchTable, so names come in table order and each appears at most once
    // however often the switch was given.
    for (const SwitchRow& row : switchTable) {
        bool given = false;
        switch (row.kind) {
        case ValueKind::None: given = (options.*row.flag).found; break;
        case ValueKind::Text: given = (options.*row.text).found; break;
        case ValueKind::Int: given = (options.*row.integer).found; break;
        case ValueKind::Float: given = (options.*row.real).found; break;
        case ValueKind::TextList: given = (options.*row.textList).found; break;
        case ValueKind::IntList: given = (options.*row.intList).found; break;
        }
        if (given) {
            names.push_back(row.name);
        }
    }
    return names;
}
