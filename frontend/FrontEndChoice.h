#pragma once

// True when the arguments ask for the interactive shell: none at all, a lone
// dotted address, or nothing but -ip/-pw/-timeout pairs (tested by prefix,
// ignoring letter case). Everything else runs the switches.
bool wantsInteractiveShell(int argc, char** argv);
