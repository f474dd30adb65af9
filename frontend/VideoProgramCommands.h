#pragma once

// The video receivers' program list: programs forwarded to an address and
// port, and data programs (port 0, address "0.0.0.0") the receiver processes
// itself; and the program guide of the services on the air. Each answers 0
// on success, -1 otherwise, after printing what happened.

// Adds program `program` (1..65535) for `ip`:`port`; 0 also when it is already
// forwarded there. Port 0 adds a data program, whatever the address text.
int addVProgram(int program, const char* ip, int port);
// Removes it again; port 0 removes the first entry of the program.
int deleteVProgram(int program, const char* ip, int port);
// Lists the programs forwarded or processed, with the CA status the
// receiver's program table gives now; nothing when that table does not come.
int showVPrograms();
// Reads the program guide from the receiver and lists it.
int showProgramGuide();
