#pragma once

#include <string>

#include "frontend/OptionParser.h"

// The command implementations the switch mode calls. The program uses its
// own (programSwitchCommands); a test may hand in stand-ins.
struct SwitchCommands {
    void (*printUsage)();
    int (*listLocalReceivers)();
    int (*loginToReceiver)(const char* address, int timeoutMs, bool interactive, const char* password);
    int (*showSatelliteSettings)();
    int (*showLnbSettings)();
    int (*showDeviceInfo)();
    int (*showTraffic)();
    int (*changePassword)(const char* newPassword);
    int (*rebootReceiver)();
    int (*updateFirmwareFromFile)(const char* path);
    // Table commands.
    int (*deleteMpePids)(const int* pids, int count);
    int (*addMpePids)(const int* pids, int count);
    int (*showPids)();
    int (*mapPid)(int pid, const char* ip, int port, bool commit);
    int (*unmapPid)(int pid, const char* ip, int port, bool commit);
    int (*showPidMap)();
    int (*addPatEntry)(int program, int pmtPid, bool commit);
    int (*deletePatEntry)(int program, bool commit);
    int (*showPat)();
    int (*addCamProgram)(int program, bool commit);
    int (*deleteCamProgram)(int program, bool commit);
    int (*showCam)();
    int (*addVideo)(const char* ip, int port, int program, bool scrambled, int pmtPid, int videoPid, int audioPid,
                    int pcrPid, int telexPid);
    int (*deleteVideoDestination)(const char* ip, int port, int program);
    int (*showVideoForwarding)();
    int (*setCamWatchdogInterval)(int seconds);
    int (*saveReceiverConfiguration)(const char* fileName);
    int (*loadReceiverConfiguration)(const char* fileName);
    int (*showXmlStatus)();
    int (*setReceiverIpAddress)(const char* address, const char* mask);
    int (*setDefaultGateway)(const char* address);
    int (*setIgmp)(const char* word);
    int (*showLanSettings)();
    int (*setBroadcastStatusPort)(int port);
    int (*setUnicastStatusPort)(int port);
    int (*setUnicastStatusAddress)(const char* address);
    int (*setSymbolRate)(float msps);
    int (*setReceiveFrequency)(float mhz);
    int (*setLnbPower)(bool on);
    int (*setLnbVoltage)(const char* word);
    int (*setLongLineCompensation)(bool on);
    int (*setLnbPolarization)(const char* word);
    int (*setLnbTone)(bool on);
    int (*setLnbToneFrequency)(const char* word);
    int (*setReceiverMode)(const char* word);
    int (*setGoldCode)(int code);
    int (*setIsiFiltering)(bool on);
    int (*setInputStreamId)(int isi);
    int (*setModcod)(const char* text);
    int (*setCipherKeyFile)(const char* path);
    int (*setCipherIterations)(int count);
    int (*showCipherSettings)();
    // Video program commands.
    int (*addVProgram)(int program, const char* ip, int port);
    int (*deleteVProgram)(int program, const char* ip, int port);
    int (*showVPrograms)();
    int (*showProgramGuide)();
};

const SwitchCommands& programSwitchCommands();

// Acts on a filled option record: only the usage text with -help, only the
// receiver list with -list, else logs in and runs every given switch once, in
// the driver's fixed order (not the command line's). Results of the commands
// do not stop the run.
void runSwitchCommands(const CommandLineOptions& options);
void runSwitchCommands(const CommandLineOptions& options, const SwitchCommands& commands);

// The first switch given on the command line that this build has no action
// for, or "" when every given switch has one. The caller refuses to run such
// a command line, so a switch is never silently ignored.
std::string unavailableSwitch(const CommandLineOptions& options);

// The "on"/"off" value of a switch: true with 1 or 0 in `value`; false after
// printing the error (the switch's action is then skipped).
bool readOnOffSwitch(const TextOption& option, int* value);
