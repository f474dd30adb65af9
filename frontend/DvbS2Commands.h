#pragma once

// The DVB-S2 physical-layer settings and the Cipher Saber encryption of the
// receiver's output. Each prints its own texts and answers 0 when the value
// was staged and sent, -1 otherwise. None refreshes the status.

int setGoldCode(int code);             // 0..262141
int setIsiFiltering(bool on);
int setInputStreamId(int isi);         // 0..255
// A MODCOD name ("ANY", "3/48PSK", ...) or its two halves separated by one
// space ("3/4 8PSK").
int setModcod(const char* text);
int setCipherIterations(int count);    // 1..5
// The model reads and checks the key when it sends it.
int setCipherKeyFile(const char* path);
// The iteration count as last read; the key is never shown.
int showCipherSettings();

// The TARGET_MODCOD number of a name (the text may go on after it), -1 for
// none.
int modcodNumber(const char* name);
