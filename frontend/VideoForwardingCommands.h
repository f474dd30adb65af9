#pragma once

// Video stream forwarding: a program's PMT, video, audio, PCR and teletext
// PIDs mapped raw to one destination, with its mini PAT entry and, when
// scrambled, its CAM list entry, staged together and sent in one commit.

// 0 when everything was staged and committed, -1 otherwise. A telex PID of 0
// or less is not mapped.
int addVideo(const char* ip, int port, int program, bool scrambled, int pmtPid, int videoPid, int audioPid, int pcrPid,
             int telexPid);
// Unmaps every PID forwarded to the destination and, when the program went
// there only, drops its CAM and PAT entries; 0 when the commit succeeded.
int deleteVideoDestination(const char* ip, int port, int program);
// Lists the forwarded programs with their destinations, PIDs and CA state.
int showVideoForwarding();

// The staged program number of the first mini PAT entry whose staged PMT PID
// is `pid`; -1 when none; SEARCH_FAILED when the receiver did not answer.
int findProgramByPmtPid(int pid);
