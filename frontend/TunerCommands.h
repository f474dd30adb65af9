#pragma once

// The tuner (symbol rate, receive frequency, receiver mode) and the LNB
// control of the current receiver. Each prints its own texts and answers 0
// when every value was staged and sent, -1 otherwise.

// Msps, 0.128 to 45; 0 asks for the automatic rate where the model has one.
int setSymbolRate(float msps);
// MHz, 950 to 2150.
int setReceiveFrequency(float mhz);
// "DVB-S2"/"DVBS2", "DVB-S"/"DVBS", or "AUTO" where the model has it.
int setReceiverMode(const char* word);
// "11-15v", "13-18v" or "21v".
int setLnbVoltage(const char* word);
// "22KHz" or "44KHz".
int setLnbToneFrequency(const char* word);
// "horizontal"/"left" or "vertical"/"right".
int setLnbPolarization(const char* word);
int setLnbPower(bool on);
int setLongLineCompensation(bool on);
int setLnbTone(bool on);
