#pragma once

// The mini PAT (program number and PMT PID per entry), the CAM processing
// list (program numbers the CAM descrambles) and the CAM watchdog interval.
// `commit` true sends the change at once; false leaves it staged for a
// caller that commits several changes together.

// Index of the first mini PAT entry whose staged program number equals
// `program` (0 finds the first free entry); -1 when none; SEARCH_FAILED when
// the receiver did not answer (the text is printed).
int findPatEntry(int program);
int showPat();
// 0 added or already there, -1 otherwise.
int addPatEntry(int program, int pmtPid, bool commit);
int deletePatEntry(int program, bool commit);

// As findPatEntry, for the CAM processing list; -1 also after the
// not-available text when the model has no such list.
int findCamEntry(int program);
int showCam();
// 0 added or already there, -1 otherwise.
int addCamProgram(int program, bool commit);
int deleteCamProgram(int program, bool commit);
int setCamWatchdogInterval(int seconds);
