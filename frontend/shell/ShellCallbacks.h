#pragma once

#include <cstdint>
#include <string>

#include "frontend/shell/CommandShell.h"

// The callbacks of the shell's command table: each turns the words typed
// after its command into the arguments of the command implementation that
// switch mode calls too, and keeps the prompt in step with the login. Every
// text goes out through commandPrintf, so the line's filters see it.

// Helpers the callbacks share.
// True when the first word begins with "?": the command's usage is wanted.
bool asksForUsage(const ShellWords& words);
// The usage text when asked for (answer true: the callback returns 0).
bool printUsageIfAsked(const ShellWords& words, const char* usage);
// The same when no word was typed either.
bool printUsageIfAskedOrMissing(const ShellWords& words, const char* usage);
// True when the word at `index` was read as a whole number into `value`.
bool readWholeNumber(const ShellWords& words, int index, int32_t& value);
// A display: its usage when asked for, else the display itself.
int runDisplay(const ShellWords& words, const char* usage, int (*display)());
// An "on"/"off" word: 1 or 0, or -1 after the message (also when absent).
int onOffWord(const char* word);
// The prompt's host name: "QVTS", with the receiver's address after a login.
void showLoginInPrompt(CommandShell& shell, bool loggedInNow);

int loginCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int setPasswordCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int exitCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int logoutCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int showVersionCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int showDeviceCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int rebootCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int listCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int saveCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int loadCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int showSatelliteCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int showTrafficCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int showLnbCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int sleepCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int updateFirmwareCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
