/*
 * Declares the table-command handlers that the shell binds by name. All of them share the setting
 * callbacks' signature, and all ignore the shell and path arguments. The add, delete and map
 * handlers read whole numbers from their words and call the table functions, stopping at the first
 * failure. The show handlers only run a display after the usage check.
 */
#pragma once

#include <string>

#include "frontend/shell/CommandShell.h"

// The shell callbacks of the table commands: MPE PIDs, the destination map,
// the mini PAT, the CAM list, video stream forwarding, and the video
// receivers' program list and guide. Each change is sent at once.

int addPidMpeCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int deletePidMpeCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int mapPidCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int unmapPidCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
// The show handlers take no arguments and go through runDisplay with their usage text and a
// display function.
int showPidsCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int showMapCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int addPatCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int deletePatCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int showPatCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int addCamCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int deleteCamCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int showCamCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
// This handler prints no usage text. It reads one number of seconds, and a bad word returns -1.
int camWatchdogCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int addVideoCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int deleteVideoCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int showVideoCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int showGuideCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int showProgramsCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int addVideoProgramCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int deleteVideoProgramCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
// The data program handlers call the same add and delete functions as the video program handlers,
// with no address and port 0.
int addDataProgramCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
int deleteDataProgramCommand(CommandShell& shell, const std::string& path, const ShellWords& words);
