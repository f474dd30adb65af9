#pragma once

// The MPE PID table commands. The PIDs come as an array with its length from
// either front end.

// Index of the first PID table entry whose PID (staged or, when nothing is
// staged, current) equals `pid`; 8191 finds the first free entry. -1 when
// there is none; SEARCH_FAILED when the receiver did not answer the liveness
// test (the text is printed). Makes no logged-in test.
int findPidEntry(int pid);

// Frees the entries of the given MPE PIDs, then one commit: 0 when it
// succeeded, -1 otherwise.
int deleteMpePids(const int* pids, int count);
// Adds each PID as an MPE entry and commits it on its own: 0 when at least
// one was saved, -1 otherwise.
int addMpePids(const int* pids, int count);
// Lists the MPE and the raw-forwarded PIDs: 0, or -1 after a failed test.
int showPids();
