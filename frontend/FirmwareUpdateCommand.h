#pragma once

// Loads new firmware from a code file into the current receiver, then shows
// the device information the receiver reports afterwards (whatever the
// outcome, so the operator sees which firmware runs). 0 when the download
// went through, -1 otherwise.
int updateFirmwareFromFile(const char* path);
