/*
 * Holds the protocol settings in force: compiled-in defaults, optionally replaced from a file
 * whose path comes from an environment variable. Each line of the file is blank, a # comment, or
 * name = value, where a table row names the setting, gives its size and format (hex bytes or
 * printable text), and supplies a function that stores it. The file is parsed into a copy of the
 * defaults, and `current` is assigned only after the whole file has parsed. Any error therefore
 * leaves the settings as they were, with a message that gives file and line but never the value.
 */
#include "receiver/ProtocolSettings.h"

#include "receiver/ByteReader.h"
#include "receiver/RegularFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The values our receivers and the stand-in receiver speak unless an operator
// names other ones.
const ProtocolSettings kDefaults = {
    {0x3a, 0x5c, 0x19, 0xe4, 0x7b, 0x20, 0xd6, 0xf1, 0x94, 0xe8, 0x02, 0x7c, 0x1d, 0xb3, 0xa9, 0x5f},
    {0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78, 0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0},
    0x01020305u,
    {0xa5, 0x5a, 0xc3, 0x3c},
    {0x5a, 0xa5, 0x3c, 0xc3},
    "CODELOAD1",
};

// Returned by reference from protocolSettings; it changes only through a successful load or
// resetProtocolSettings, each of which replaces it whole.
ProtocolSettings current = kDefaults;

constexpr const char* kEnvironmentName = "QVTS_PROTOCOL_KEYS";
// Nine characters: the array size less the terminator.
constexpr size_t kTagLength = sizeof(ProtocolSettings::downloadTag) - 1;
constexpr size_t kMaxLine = 1024; // far beyond any valid line; stops a runaway read

using StoreValue = void (*)(ProtocolSettings&, const uint8_t*);

// One row per accepted name; `store` copies the parsed bytes into that setting's field of a
// ProtocolSettings.
struct SettingRow {
    const char* name;
    size_t size;  // bytes (hex) or characters (text) the value must have
    bool isText;  // printable ASCII rather than hex
    StoreValue store;
};

// A row's position is its index into `seen` during a load. Every size must stay at most 16, the
// size of the buffer that values are parsed into.
const SettingRow kSettings[] = {
    {"password-change-key", 16, false,
     [](ProtocolSettings& s, const uint8_t* v) { std::memcpy(s.passwordChangeKey, v, 16); }},
    {"fixed-key-start", 16, false,
     [](ProtocolSettings& s, const uint8_t* v) { std::memcpy(s.fixedKeyStart, v, 16); }},
    {"fixed-key-step", 4, false, [](ProtocolSettings& s, const uint8_t* v) { s.fixedKeyStep = ByteReader(v, 4).u32At(0); }},
    {"reboot-guard", 4, false, [](ProtocolSettings& s, const uint8_t* v) { std::memcpy(s.rebootGuard, v, 4); }},
    {"factory-reset-guard", 4, false,
     [](ProtocolSettings& s, const uint8_t* v) { std::memcpy(s.factoryResetGuard, v, 4); }},
    {"download-tag", kTagLength, true,
     [](ProtocolSettings& s, const uint8_t* v) {
         // The terminator is written at index 9, so downloadTag is always a C string of exactly
         // nine characters.
         std::memcpy(s.downloadTag, v, kTagLength);
         s.downloadTag[kTagLength] = '\0';
     }},
};
constexpr size_t kSettingCount = sizeof kSettings / sizeof kSettings[0];

bool isBlank(char c)
{
    // Fixed to the six C whitespace characters, so parsing does not depend on the locale as
    // isspace would.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

std::string trimmed(const std::string& text)
{
    size_t first = 0, last = text.size();
    while (first < last && isBlank(text[first]))
        ++first;
    while (last > first && isBlank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Hex digits in groups of whole bytes, groups separated by blanks; exactly
// `size` bytes in all.
bool parseHex(const std::string& text, size_t size, uint8_t* out)
{
    // Each blank-separated group must have an even number of digits. With size 4, "a55a c33c" and
    // "a5 5ac33c" both give four bytes; "a 55ac33c" fails on its odd first group.
    size_t count = 0;
    size_t i = 0;
    while (i < text.size()) {
        if (isBlank(text[i])) {
            ++i;
            continue;
        }
        size_t groupDigits = 0;
        int high = -1;
        for (; i < text.size() && !isBlank(text[i]); ++i, ++groupDigits) {
            int digit = hexDigit(text[i]);
            if (digit < 0)
                return false;
            if (high < 0) {
                high = digit;
            } else {
                // A byte beyond `size` is refused before it is stored, so `out` is never written
                // past `size`. It may hold partial bytes on failure, but nothing is stored then.
                if (count == size)
                    return false;
                out[count++] = static_cast<uint8_t>(high << 4 | digit);
                high = -1;
            }
        }
        if (groupDigits % 2 != 0)
            return false;
    }
    // Fewer bytes than required also fail.
    return count == size;
}

// Text must have exactly `size` characters, all in 0x20 to 0x7e. Spaces inside are allowed, but
// the value was trimmed first, so it cannot begin or end with one.
bool parseText(const std::string& text, size_t size, uint8_t* out)
{
    if (text.size() != size)
        return false;
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7e)
            return false;
        out[i] = c;
    }
    return true;
}

const SettingRow* findSetting(const std::string& name)
{
    // An exact, case-sensitive match on the trimmed name; nullptr when no row has it.
    for (const SettingRow& row : kSettings)
        if (name == row.name)
            return &row;
    return nullptr;
}

// Messages name the file, the line and the setting, never the value: these
// are keys.
bool fail(std::string* error, const std::string& path, int line, const std::string& problem)
{
    if (error) {
        *error = path;
        if (line > 0)
            *error += ":" + std::to_string(line);
        *error += ": " + problem;
    }
    return false;
}

enum class LineRead { Line, End, TooLong, Failed };

// The next line without its line break into buffer (kMaxLine bytes, so at
// most kMaxLine - 1 characters); a last line needs no line break.
LineRead readLine(FILE* file, char* buffer)
{
    size_t length = 0;
    int c;
    while ((c = std::getc(file)) != EOF && c != '\n') {
        // Refused once kMaxLine - 1 characters are held and another arrives; the rest of the line
        // stays unread, but the load stops at this result anyway.
        if (length + 1 == kMaxLine)
            return LineRead::TooLong;
        buffer[length++] = static_cast<char>(c);
    }
    buffer[length] = '\0';
    if (std::ferror(file))
        return LineRead::Failed;
    // End only when EOF arrives with nothing read, so a last line without a line break is still
    // returned as a Line.
    return c == EOF && length == 0 ? LineRead::End : LineRead::Line;
}

std::string valueProblem(const SettingRow& row)
{
    if (row.isText)
        return row.name + std::string(" must be exactly ") + std::to_string(row.size) + " printable ASCII characters";
    return row.name + std::string(" must be exactly ") + std::to_string(row.size)
        + " bytes in hex (blanks allowed between whole bytes)";
}

} // namespace

const ProtocolSettings& protocolSettings()
{
    return current;
}

void resetProtocolSettings()
{
    current = kDefaults;
}

bool loadProtocolSettings(std::string* error)
{
    const char* path = std::getenv(kEnvironmentName);
    // An unset or empty variable is no error: the settings stay as they are and the call answers
    // true.
    if (path == nullptr || *path == '\0')
        return true;
    return loadProtocolSettingsFile(path, error);
}

bool loadProtocolSettingsFile(const std::string& path, std::string* error)
{
    RegularFile file;
    const RegularFile::Opened opened = file.open(path);
    // Missing and NotRegular get different messages, and in both cases no line is read.
    if (opened == RegularFile::Opened::Missing)
        return fail(error, path, 0, "cannot open protocol settings file");
    if (opened == RegularFile::Opened::NotRegular) // a directory, a FIFO, a device
        return fail(error, path, 0, "cannot read protocol settings file");

    // The load starts from the defaults, not from `current`, so a setting the file omits goes back
    // to its default even after an earlier load changed it.
    ProtocolSettings loaded = kDefaults;
    bool seen[kSettingCount] = {};
    char buffer[kMaxLine];
    int lineNumber = 0;
    for (;;) {
        const LineRead read = readLine(file.stream(), buffer);
        if (read == LineRead::Failed)
            return fail(error, path, 0, "cannot read protocol settings file");
        if (read == LineRead::End)
            break;
        ++lineNumber;
        if (read == LineRead::TooLong)
            return fail(error, path, lineNumber, "line too long");
        const std::string line = trimmed(buffer);
        // A line is a comment only when # is its first non-blank character. A trailing "# note"
        // after a value becomes part of the value and fails to parse.
        if (line.empty() || line[0] == '#')
            continue;

        // The line is split at its first '=', so a text value may itself contain '='.
        const size_t equals = line.find('=');
        if (equals == std::string::npos)
            return fail(error, path, lineNumber, "expected a line of the form name = value");
        const std::string name = trimmed(line.substr(0, equals));
        const std::string value = trimmed(line.substr(equals + 1));
        const SettingRow* row = findSetting(name);
        if (row == nullptr)
            return fail(error, path, lineNumber, "unknown protocol setting \"" + name + "\"");
        const size_t index = static_cast<size_t>(row - kSettings);
        // The same setting given twice is refused, even if both lines carry the same value.
        if (seen[index])
            return fail(error, path, lineNumber, row->name + std::string(" is given twice"));
        seen[index] = true;

        uint8_t bytes[16];
        const bool parsed = row->isText ? parseText(value, row->size, bytes) : parseHex(value, row->size, bytes);
        if (!parsed)
            return fail(error, path, lineNumber, valueProblem(*row));
        row->store(loaded, bytes);
    }

    // This is reached only after every line has parsed, so a file is applied whole or not at all.
    current = loaded;
    return true;
}
