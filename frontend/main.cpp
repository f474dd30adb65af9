#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/EndingSignals.h"
#include "frontend/FrontEndChoice.h"
#include "frontend/LoginState.h"
#include "frontend/NetworkReceiverLookup.h"
#include "frontend/OptionParser.h"
#include "frontend/SwitchDriver.h"
#include "frontend/shell/InteractiveShell.h"
#include "receiver/MessageAuth.h"
#include "receiver/ProtocolSettings.h"
#include "receiver/Receiver.h"

int main(int argc, char** argv)
{
    // First of all: a signal from here on leaves no unfinished file of a save
    // and no terminal in the shell's mode behind.
    EndingSignals::install();
    std::string error;
    if (!loadProtocolSettings(&error)) {
        fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // Also on the option parser's early exits: no credentials outlive the run.
    std::atexit(wipeSharedAuthContext);
    setReceiverLookup(networkReceiverLookup());

    if (wantsInteractiveShell(argc, argv)) {
        runInteractiveShell(argc, argv);
    } else {
        const CommandLineOptions& options = *parseCommandLine(argc, argv);
        const std::string unavailable = unavailableSwitch(options);
        if (!unavailable.empty() && !options.help.found && !options.list.found) {
            fprintf(stderr, "qvts: %s is not available in this version of qvts; nothing was done.\n",
                    unavailable.c_str());
            return 1;
        }
        runSwitchCommands(options);
    }

    // The login state keeps the object; only its sockets are closed here.
    if (currentReceiver != nullptr) {
        currentReceiver->disconnect();
    }
    return 0;
}
