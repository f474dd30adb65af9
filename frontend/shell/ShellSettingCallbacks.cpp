/*
 * Callbacks for the network, tuner, LNB, DVB-S2 and cipher settings. Most are built on five
 * adapters in the anonymous namespace, which check for a usage request and then take the first
 * word as typed, as on/off, as a port, as a real number or as a whole number before calling the
 * setting routine. A parse failure answers -1; onOffWord, statusPortCommand and realCommand print
 * a message, while numberCommand prints none. The DVB-S2 commands and the cipher key and
 * iterations commands show their usage also when no word follows. Changing the IP address is the
 * only callback here that updates the prompt, and it does so from the loggedIn flag.
 */
#include "frontend/shell/ShellSettingCallbacks.h"

#include <cstdint>

#include "frontend/CommandConsole.h"
#include "frontend/CommandSupport.h"
#include "frontend/DvbS2Commands.h"
#include "frontend/LoginState.h"
#include "frontend/NetworkCommands.h"
#include "frontend/TunerCommands.h"
#include "frontend/shell/ArgumentReaders.h"
#include "frontend/shell/ShellCallbacks.h"

namespace {

// A MODCOD typed in two words is cut to this many characters once joined.
constexpr std::string::size_type MODCOD_TEXT_LENGTH = 63;

// A command that takes its first word as typed.
int wordCommand(const ShellWords& words, const char* usage, int (*command)(const char* word))
{
    if (printUsageIfAsked(words, usage)) {
        return 0;
    }
    // The word goes on as typed, null when nothing followed the command; any checking is left to
    // the routine.
    return command(words.at(0));
}

int onOffCommand(const ShellWords& words, const char* usage, int (*command)(bool on))
{
    if (printUsageIfAsked(words, usage)) {
        return 0;
    }
    const int on = onOffWord(words.at(0));
    // onOffWord has already printed its message, so -1 is answered without another.
    if (on < 0) {
        return -1;
    }
    return command(on == 1);
}

int statusPortCommand(const ShellWords& words, const char* usage, int (*command)(int port))
{
    if (printUsageIfAsked(words, usage)) {
        return 0;
    }
    int32_t port = 0;
    // Any word not read as a whole number gets this message; no range is checked here, so the
    // routine sees whatever int32_t was read.
    if (!readWholeNumber(words, 0, port)) {
        commandPrintf("\nNo port specified\n");
        return -1;
    }
    return command(port);
}

// A real number of Msps or MHz; `invalidText` when there is none.
int realCommand(const ShellWords& words, const char* usage, const char* invalidText, int (*command)(float value))
{
    if (printUsageIfAsked(words, usage)) {
        return 0;
    }
    float value = 0.0f;
    // readFloatArgument must answer 0, the index of the word read; any other answer prints
    // invalidText and answers -1.
    if (readFloatArgument(words, 0, value, false) != 0) {
        commandPrintf("%s", invalidText);
        return -1;
    }
    return command(value);
}

// The DVB-S2 and Cipher Saber commands show their usage without a word.
int numberCommand(const ShellWords& words, const char* usage, int (*command)(int value))
{
    // Without a word the usage is shown and 0 is answered, so "gold" alone is not an error.
    if (printUsageIfAskedOrMissing(words, usage)) {
        return 0;
    }
    int32_t value = 0;
    // A word that is not a whole number answers -1, with no message printed here.
    if (!readWholeNumber(words, 0, value)) {
        return -1;
    }
    return command(value);
}

} // namespace

int ipAddressCommand(CommandShell& shell, const std::string&, const ShellWords& words)
{
    if (printUsageIfAsked(words, "\nip address <ip-address> <net-mask>\nSets the external LAN interface's IP address "
                                 "and network mask.\nUSE WITH CAUTION!\n")) {
        return 0;
    }
    // Both words go on unchecked; either is null when the operator typed fewer than two.
    const int result = setReceiverIpAddress(words.at(0), words.at(1));
    // The command answers 0 also when the receiver refused the change and
    // the login goes on, so the prompt follows the login, not the answer.
    showLoginInPrompt(shell, loggedIn);
    return result;
}

int showLanCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    // runDisplay prints the usage on "?" and otherwise calls showLanSettings, ignoring any other
    // words.
    return runDisplay(words, "\nshow lan interface\nDisplay configuration of receiver's LAN interface.\n",
                       showLanSettings);
}

int gatewayCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return wordCommand(words, "\ngateway <ip-address>\nSets the receiver's default route (a.k.a. gateway address).\n",
                       setDefaultGateway);
}

int unicastStatusAddressCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return wordCommand(words, "\nunicast status address <ip-address>\nSets the destination IP address for unicast "
                              "status packets.\n", setUnicastStatusAddress);
}

int unicastStatusPortCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    // Shares statusPortCommand with the broadcast status port command, so both print the same "No
    // port specified" message.
    return statusPortCommand(words, "\nunicast status port <port#>\nSets the port number destination of unicast "
                                    "status packets.\n", setUnicastStatusPort);
}

int broadcastStatusPortCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return statusPortCommand(words, "\nbroadcast status port <port#>\nSets the port number destination of broadcast "
                                    "status packets.\n", setBroadcastStatusPort);
}

int igmpCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return wordCommand(words, "\nigmp <on> | <off>\nTurns on or off IGMP functionality on the receiver.\n", setIgmp);
}

int symbolRateCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    const char usage[] = "\ntuner symbolrate <value-MSPS>\nSets the symbol rate for the receiver tuner in mega "
                         "symbols per second.\n";
    // 0 Msps asks for the automatic rate.
    if (!asksForUsage(words) && matchesKeyword(words.at(0), "AUTO")) {
        return setSymbolRate(0.0f);
    }
    return realCommand(words, usage, "\nInvalid symbol rate specified.\n", setSymbolRate);
}

int frequencyCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return realCommand(words, "\nreceive frequency <value-MHz>\nSets the receive frequency of the receiver in "
                              "megahertz.\n", "\nInvalid receive frequency specified.\n", setReceiveFrequency);
}

int receiverModeCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return wordCommand(words, "\nreceiver mode <DVB-S> | <DVB-S2>\nConfigure receiver's operating mode as DVB-S or "
                              "DVB-S2.\n", setReceiverMode);
}

int lnbPowerCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return onOffCommand(words, "\nlnb power <on> | <off>\nTurns on or off power the receiver provides to the LNB.\n",
                        setLnbPower);
}

int lnbVoltageCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return wordCommand(words, "\nlnb voltage <11-15v> | <13-18v> | <21v>\nConfigure voltage range used to control "
                              "receiver's LNB.\n", setLnbVoltage);
}

int lnbLineCompensationCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return onOffCommand(words, "\nlnb line compensation <on> | <off>\nTurns on or off long line compensation.\n",
                        setLongLineCompensation);
}

int lnbPolarizationCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return wordCommand(words, "\nlnb polarization <horizontal> | <vertical> | <left> | <right>\nConfigure LNB "
                              "polarization.\n", setLnbPolarization);
}

int lnbToneCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return onOffCommand(words, "\nlnb tone <on> | <off>\nTurns on or off a tone the receiver provides to the LNB.\n",
                        setLnbTone);
}

int lnbFrequencyCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return wordCommand(words, "\nlnb frequency <22KHz> | <44KHz>\nSpecifies frequency of tone used for band "
                              "selection on LNB.\n", setLnbToneFrequency);
}

int goldCodeCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return numberCommand(words, "\ngold <gold-code-value> \nSet modulator gold code in use for signal being "
                                "received.\n", setGoldCode);
}

int isiCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    const char usage[] = "\nisi <on> | <off>\nTurns on or off DVB-S2 input stream identifier (ISI) filtering.\nThe ISI "
                         "filter may be used by your receiver to filter streams\nwhen it is in DVB-S2 mode.\n";
    if (printUsageIfAskedOrMissing(words, usage)) {
        return 0;
    }
    // Both usage cases were handled just above, so onOffCommand's own usage check cannot fire here
    // and only its on/off parsing matters; a bare "isi" therefore prints usage rather than
    // onOffWord's message.
    return onOffCommand(words, usage, setIsiFiltering);
}

int setIsiCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return numberCommand(words, "\nset isi <Input-Stream-ID> \nSet the DVB-S2 input stream identifier (ISI) filter "
                                "value.\nThe ISI filter may be used by your receiver to filter\nstreams based on this "
                                "value when it is in DVB-S2 mode.\n", setInputStreamId);
}

int modcodCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    if (printUsageIfAskedOrMissing(words, "\nmodcod <modcod-value> \nSet DVB-S2 modulator MODCOD value to one of:\n"
                                          "\tANY, 1/4 QPSK, 1/3 QPSK, 2/5 QPSK, 1/2 QPSK, 3/5 QPSK,\n"
                                          "\t2/3 QPSK, 3/4 QPSK, 4/5 QPSK, 5/6 QPSK, 8/9 QPSK 9/10 QPSK\n"
                                          "\t3/5 8PSK, 2/3 8PSK, 3/4 8PSK, 5/6 8PSK, 8/9 8PSK, 9/10 8PSK\n"
                                          "\t2/3 16PSK, 3/4 16PSK, 4/5 16PSK, 5/6 16PSK, 8/9 16PSK, 9/10 16PSK\n"
                                          "Use value 'ANY' for DVB-S2 single stream operation.  Use a specific\n"
                                          "MODCOD value to select desired stream when receiving a DVB-S2\n"
                                          "multi-stream signal.\n")) {
        return 0;
    }
    // The first word is non-null here, since a missing word printed the usage above.
    std::string text = words.at(0);
    if (words.count >= 2) {
        // Only the first two words are used, joined without a space: "2/3" and "QPSK" become
        // "2/3QPSK", and a third word is dropped.
        text += words.at(1);
    }
    // substr keeps at most 63 characters and copes with shorter text, so a short MODCOD is passed
    // whole.
    return setModcod(text.substr(0, MODCOD_TEXT_LENGTH).c_str());
}

int cipherKeyCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    if (printUsageIfAskedOrMissing(words, "\ncipher key <encryption-key-file>\nSpecifies file to load key used in "
                                          "Cipher Saber encryption of receiver output.\n")) {
        return 0;
    }
    // Reached only with a named file, since the bare command printed usage above.
    return setCipherKeyFile(words.at(0));
}

int cipherIterationsCommand(CommandShell&, const std::string&, const ShellWords& words)
{
    return numberCommand(words, "\ncipher iterations <count>\nSpecifies the number of iterations for Cipher Saber "
                                "processing.\nValue must be from 1 to 5.\n", setCipherIterations);
}

int showCipherCommand(CommandShell&, const std::string&, const ShellWords&)
{
    // Takes no words and has no usage text, so "show cipher ?" runs the display like any other
    // call.
    return showCipherSettings();
}
