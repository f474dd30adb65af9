/*
 * Command callbacks for the interactive shell, plus the helpers other callback families share.
 * Each callback first checks whether the operator typed "?"; if so it prints its usage and answers
 * 0, otherwise it hands the typed words to a login, display, configuration or firmware routine and
 * answers that routine's result. Login, logout, reboot and the receiver picked after "list" all go
 * through showLoginInPrompt, so the prompt's host name tracks whether a receiver is connected.
 * Output goes through commandPrintf, except the "list" question and its echo, which are written
 * straight to standard output and flushed.
 */
#include "frontend/shell/ShellCallbacks.h"

#include <cstdlib>
#include <list>
#include <unistd.h>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "frontend/ConfigurationCommands.h"
#include "frontend/FirmwareUpdateCommand.h"
#include "frontend/LoginCommands.h"
#include "frontend/LoginState.h"
#include "frontend/ShowCommands.h"
#include "frontend/UsageText.h"
#include "frontend/shell/ArgumentReaders.h"
#include "frontend/shell/ShellInput.h"
#include "receiver/Receiver.h"

namespace {

constexpr char shellHostname[] = "QVTS";
// The shell's own logins wait this long for each status request.
constexpr int SHELL_LOGIN_TIMEOUT_MS = 4000;
// The answer to "list": at most this many characters, the line end included.
constexpr std::size_t LIST_ANSWER_LENGTH = 4;

void writeDirectly(const char* text)
{
    // Flushed at once, so the text appears even though no line end follows it.
    fputs(text, stdout);
    fflush(stdout);
}

} // namespace

bool asksForUsage(const ShellWords& words)
{
    // Only the first character of the first word is tested, so "?" and "?anything" both ask for
    // usage, and a missing (null) word never does.
    const char* first = words.at(0);
    return first != nullptr && first[0] == '?';
}

bool printUsageIfAsked(const ShellWords& words, const char* usage)
{
    if (!asksForUsage(words)) {
        return false;
    }
    commandPrintf("%s", usage);
    return true;
}

bool printUsageIfAskedOrMissing(const ShellWords& words, const char* usage)
{
    // Usage is printed when no word was typed or when the first word asks for it; only a real
    // argument lets the caller go on.
    if (words.at(0) != nullptr && !asksForUsage(words)) {
        return false;
    }
    commandPrintf("%s", usage);
    return true;
}

bool readWholeNumber(const ShellWords& words, int index, int32_t& value)
{
    // readIntArgument must answer with the very index asked for; any other answer counts as
    // failure, and the caller decides whether to print a message.
    return readIntArgument(words, index, value, false) == index;
}

int runDisplay(const ShellWords& words, const char* usage, int (*display)())
{
    if (printUsageIfAsked(words, usage)) {
        return 0;
    }
    return display();
}

int onOffWord(const char* word)
{
    // Callers stop on -1 and answer it, so the message printed here is the only report of a bad
    // word.
    if (matchesKeyword(word, "on")) {
        return 1;
    }
    if (matchesKeyword(word, "off")) {
        return 0;
    }
    commandPrintf("\nMust specify either \"on\" or \"off\".\n");
    return -1;
}

void showLoginInPrompt(CommandShell& shell, bool loggedInNow)
{
    if (!loggedInNow) {
        shell.setHostname(shellHostname);
        return;
    }
    // The address kept in currentReceiverIp follows the fixed name after one space.
    const std::string hostname = std::string(shellHostname) + " " + currentReceiverIp;
    shell.setHostname(hostname.c_str());
}

int loginCommand(CommandShell& shell, const std::string&, const ShellWords& words)
{
    if (printUsageIfAsked(words, "\nlogin <ip-address>\nInitiates connection to a receiver identified by the given IP "
                                 "address.\n")) {
        return 0;
    }
    // The address word goes to loginToReceiver unchecked and is null when nothing follows the
    // command; the prompt gains the address only when the login answers 0.
    const int result = loginToReceiver(words.at(0), SHELL_LOGIN_TIMEOUT_MS, true, nullptr);
    showLoginInPrompt(shell, result == 0);
    return result;
}

int setPasswordCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    if (printUsageIfAsked(words, "\nset password\nChange the receiver password.\n")) {
        return 0;
    }
    // The first word, null when none was typed, is passed on unchanged; the table marks this
    // command's arguments as secret, so history masks it.
    return changePassword(words.at(0));
}

int exitCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    if (printUsageIfAsked(words, "\nexit\nExit QVTS command line interface.\n")) {
        return 0;
    }
    // Exit does no work of its own; its whole effect lies in the -2 it answers to the caller.
    return -2;
}

int logoutCommand(CommandShell& shell, const std::string&, const ShellWords& words)
{
    if (printUsageIfAsked(words, "\nlogout\nDisconnects from the Dunmox receiver if logged in.\n")) {
        return 0;
    }
    // The prompt loses the address before the logout is attempted, whatever logoutReceiver then
    // answers.
    showLoginInPrompt(shell, false);
    return logoutReceiver();
}

int showVersionCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    if (printUsageIfAsked(words, "\nshow version\nDisplays the version of QVTS software being run.\n")) {
        return 0;
    }
    commandPrintf("\nQVTS Version %s\n", QVTS_VERSION);
    return 0;
}

int showDeviceCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    if (printUsageIfAsked(words, "\nshow device\nDisplays device type and firmware information.\n")) {
        return 0;
    }
    return showDeviceInfo();
}

int rebootCommand(CommandShell& shell, const std::string&, const ShellWords& words)
{
    if (printUsageIfAsked(words, "\nreboot\nReboots the receiver currently logged into.\n")) {
        return 0;
    }
    const int result = rebootReceiver();
    // The prompt drops the address after the reboot request, whether it succeeded or not.
    showLoginInPrompt(shell, false);
    return result;
}

int listCommand(CommandShell& shell, const std::string&, const ShellWords& words)
{
    if (printUsageIfAsked(words, "\nlist\nList receivers on local subnetwork.\n")) {
        return 0;
    }
    // The returned list owns the receivers: every path after a non-empty search ends in the delete
    // loop below, and an empty list has nothing to free.
    std::list<Receiver*> found = searchLocalReceivers();
    if (found.empty()) {
        commandPrintf("No local receivers found.\n");
        return 0;
    }
    int number = 0;
    for (Receiver* receiver : found) {
        commandPrintf("%d. %s\n", ++number, receiverListText(receiver).c_str());
    }
    // The question waits for an answer: it bypasses the filters.
    writeDirectly("\nSelect receiver by number to connect to or 0 to exit: ");
    std::string answer;
    int chosen = 0;
    // Reading stops after LIST_ANSWER_LENGTH characters even if the operator types more, and the
    // extra bytes wait in the input buffer for the next reader. If input ends before anything
    // arrives, nothing is echoed and nothing is chosen.
    if (ShellInput::readLine(answer, LIST_ANSWER_LENGTH)) {
        char* end = nullptr;
        const long value = strtol(answer.c_str(), &end, 10);
        // strtol stops at the first non-digit: "3x" reads as 3, while "x" or an empty answer
        // leaves end at the start, so only a newline is echoed and nothing is chosen.
        if (end != answer.c_str()) {
            // The terminal does not echo: the number read is shown instead.
            char echo[32];
            snprintf(echo, sizeof echo, "%ld\n", value);
            writeDirectly(echo);
            // Numbers out of range are echoed but fall back to 0: with five receivers, 7, 0 or -1
            // connects to none of them.
            chosen = value >= 1 && value <= static_cast<long>(found.size()) ? static_cast<int>(value) : 0;
        } else {
            writeDirectly("\n");
        }
    }
    if (chosen > 0) {
        auto receiver = found.begin();
        // std::list has no index, so the iterator steps chosen - 1 times from the first receiver;
        // chosen 2 lands on the second row printed.
        std::advance(receiver, chosen - 1);
        const std::string address = (*receiver)->getValue(RECEIVER_IP, 0)->toString();
        // The address is copied out as text before the receiver records are freed below.
        const int result = loginToReceiver(address.c_str(), SHELL_LOGIN_TIMEOUT_MS, true, nullptr);
        commandPrintf("\n");
        showLoginInPrompt(shell, result == 0);
    }
    for (Receiver* receiver : found) {
        delete receiver;
    }
    return 0;
}

int saveCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    if (printUsageIfAsked(words, "\nsave <filename>\nSave receiver's configuration to given file.\n")) {
        return 0;
    }
    return saveReceiverConfiguration(words.at(0));
}

int loadCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    if (printUsageIfAsked(words, "\nload <filename>\nLoad receiver's configuration from the given file.\n")) {
        return 0;
    }
    return loadReceiverConfiguration(words.at(0));
}

int showSatelliteCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    if (printUsageIfAsked(words, "\nshow satellite\nDisplays satellite interface settings and signal quality "
                                 "measures.\n")) {
        return 0;
    }
    return showSatelliteSettings();
}

int showTrafficCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    if (printUsageIfAsked(words, "\nshow traffic\nDisplays traffic statistics for both network and satellite "
                                 "interfaces.\n")) {
        return 0;
    }
    return showTraffic();
}

int showLnbCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    if (printUsageIfAsked(words, "\nshow lnb\nDisplays LNB control settings and status.\n")) {
        return 0;
    }
    return showLnbSettings();
}

int sleepCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    int32_t seconds = 0;
    // The condition is readWholeNumber for the first word plus a positive value; anything else
    // returns 0 at once without sleeping, and "?" prints no usage here.
    if (readIntArgument(words, 0, seconds, false) == 0 && seconds > 0) {
        // A signal handled meanwhile (Ctrl-Z and fg) cuts a sleep short.
        for (unsigned left = static_cast<unsigned>(seconds); left > 0;) {
            // sleep answers the seconds still left when a signal interrupts it, so the loop
            // resumes with that remainder: 10 seconds cut short after 3 sleeps 7 more.
            left = sleep(left);
        }
    }
    return 0;
}

int updateFirmwareCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    // Usage also appears when no file was named, so updateFirmwareFromFile is reached only with a
    // non-null first word.
    if (printUsageIfAskedOrMissing(words, "\nupdate firmware <firmware-code-file>\nUpdates receiver firmware using "
                                          "given code file.\n")) {
        return 0;
    }
    return updateFirmwareFromFile(words.at(0));
}
