/*
 * Declares the handlers the command shell binds to its setting commands. Every handler has the
 * same shape as the table callbacks: it takes the shell, the path string and the parsed
 * ShellWords, and returns an int status. Nothing here holds state or needs calls in a set order,
 * so a command table can bind the handlers in any order. In the table callbacks that share this
 * shape, 0 means the work was done or the usage was printed, and a negative value means an
 * argument was rejected.
 */
#pragma once

#include <string>

#include "frontend/shell/CommandShell.h"

// The shell callbacks of the setting commands: the LAN interface and status
// destinations, the tuner and LNB, DVB-S2 and Cipher Saber. Each change is
// sent at once.

int ipAddressCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int showLanCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int gatewayCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int unicastStatusAddressCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int unicastStatusPortCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int broadcastStatusPortCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int igmpCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int symbolRateCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int frequencyCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int receiverModeCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int lnbPowerCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int lnbVoltageCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int lnbLineCompensationCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int lnbPolarizationCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int lnbToneCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int lnbFrequencyCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int goldCodeCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int isiCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int setIsiCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int modcodCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int cipherKeyCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int cipherIterationsCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int showCipherCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
