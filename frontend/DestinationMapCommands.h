#pragma once

// The destination map: single PIDs forwarded raw to an address and UDP port.
// `commit` true sends the change at once; false leaves it staged for a
// caller that commits several changes together.

// Lists every destination in use with the PIDs mapped to it: 0, or -1 after a
// failed test.
int showPidMap();
// 0 mapped (and committed when asked), -1 otherwise.
int mapPid(int pid, const char* ip, int port, bool commit);
// 0 removed (and committed when asked), -1 otherwise.
int unmapPid(int pid, const char* ip, int port, bool commit);

// Index of the destination entry (staged values) with this address text and
// port; port 0 finds the first free entry. -1 when none. No tests, no texts.
int findDestinationEntry(const char* ip, int port);
// Destination entries in use (staged port above 0).
int countUsedDestinations();
