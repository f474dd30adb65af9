#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// One entry per switch. `found` is set when the switch was given (a later
// occurrence replaces the values of an earlier one); `count` is the number of
// values read, 0 when the switch was not given.
struct FlagOption {
    bool found = false;
};

// Text values are copies: the passwords' argument texts are wiped after
// reading, so nothing may point into the argument vector.
struct TextOption {
    bool found = false;
    std::string value;
    int count = 0;
};

struct IntOption {
    bool found = false;
    int32_t value = 0;
    int count = 0;
};

struct FloatOption {
    bool found = false;
    float value = 0.0f;
    int count = 0;
};

struct TextListOption {
    bool found = false;
    std::vector<std::string> values;
    int count = 0;
};

struct IntListOption {
    bool found = false;
    std::vector<int32_t> values;
    int count = 0;
};

// Login wait per attempt when -timeout is not given.
constexpr int32_t DEFAULT_LOGIN_TIMEOUT_MS = 5000;

// The option record: one field per switch, named after the switch, in the
// order the parser tests them.
struct CommandLineOptions {
    TextOption ip;
    TextOption pw;
    // Milliseconds per login attempt. On the command line -timeout is given
    // in seconds (1..60); the parser stores it converted.
    IntOption timeout{true, DEFAULT_LOGIN_TIMEOUT_MS, 1};
    TextOption setpassword;
    FlagOption help;
    FlagOption reboot;
    FlagOption list;
    TextOption save;
    TextOption load;
    FlagOption shdev;
    FlagOption xmlstatus;
    TextListOption setip;          // address, netmask
    FlagOption shlan;
    TextOption gway;
    TextOption usa;
    IntOption usp;
    IntOption bsp;
    TextOption igmp;
    FloatOption sym;               // Msps
    FloatOption rfreq;             // MHz
    FlagOption shsat;
    FlagOption shtun;
    FlagOption shtraf;
    TextOption lnbpwr;
    TextOption lnbv;
    TextOption lnbpol;
    TextOption lnblc;
    TextOption lnbt;
    TextOption lnbtf;
    FlagOption shlnb;
    TextOption recm;
    IntListOption add;             // PIDs 0..8191
    IntListOption del;             // PIDs 0..8191
    FlagOption shpid;
    TextListOption mpid;           // address, port, PIDs...
    TextListOption umpid;          // address, port, PIDs...
    FlagOption shmap;
    TextListOption addvid;         // address, port, program, S/C, PMT, video, audio, PCR [, telex]
    TextListOption delvid;         // address, port, program
    FlagOption shvid;
    IntListOption addpat;          // program number, PMT PID
    IntListOption delpat;
    FlagOption shpat;
    IntListOption addcam;
    IntListOption delcam;
    FlagOption shcam;
    IntOption camwatchdog;         // seconds
    TextListOption addvprog;       // program, address, port
    TextListOption delvprog;       // program, address, port
    IntOption adddprog;
    IntOption deldprog;
    FlagOption shvprog;
    FlagOption shguide;
    IntOption goldcode;
    TextOption isi;
    IntOption setisi;
    TextListOption modcod;         // one word, or the two halves of a name
    TextOption setcipherkey;
    IntOption setcipheriter;
    FlagOption shcipher;
    TextOption updatefirmware;

    // Arguments that belong to no switch; a successful parse leaves none.
    int strayCount = 0;
    std::vector<std::string> strayArguments;
    // The whole command line joined with blanks; password values are masked.
    std::string commandLineText;
};

// The invocation name that begins every message of the option parser; null
// until the parser has run.
extern const char* programName;

// The program's one option record, filled by parseCommandLine.
extern CommandLineOptions commandLineOptions;

// Fills commandLineOptions from the command line and answers it. On any
// error the message is on standard error, the exit hook (if any) runs and the
// program ends with status 1. Password values are copied and their argument
// texts wiped in place, so they do not show in the process list.
CommandLineOptions* parseCommandLine(int argc, char** argv);

// Run just before parseCommandLine ends the program on an option error (the
// shell restores the terminal with it). Null for none.
void setOptionErrorHook(void (*hook)());

// The parser itself: fills `options` (which should start as a default
// CommandLineOptions) and answers 0, or writes its message to `err` and
// answers the exit status (1), leaving `options` partly filled.
int parseOptions(int argc, char** argv, CommandLineOptions& options, FILE* err);

// The text that -modcod hands to setModcod: the one word unchanged, or the
// two words joined with nothing between them. A join longer than any MODCOD
// name can be (63 characters) answers "", which setModcod refuses.
std::string modcodSwitchText(const TextListOption& modcod);

// The names of the switches the record says were given, in the parser's order.
std::vector<std::string> givenSwitchNames(const CommandLineOptions& options);

// A whole number as the switches and the shell's arguments take it: optional
// blanks and sign, decimal, "0x" hexadecimal or leading-"0" octal, then
// nothing but blanks. OutOfRange when it does not fit 32 bits.
enum class IntReading { Integer, NotInteger, OutOfRange };
IntReading readInteger(const char* text, int32_t& value);

// Number conversions of a 32-bit host, for values taken from the record's
// text switches.
// Base 10, stops at the first non-digit, 0 when there is none; saturates to
// the 32-bit range.
int32_t decimalArgumentValue(const std::string& text);
// Automatic base (decimal, "0x" hexadecimal, leading "0" octal); false when
// not even one character converts. Saturates to the 32-bit range.
bool autoBaseArgumentValue(const std::string& text, int32_t& value);
