#pragma once

#include <cstdint>
#include <string>

class ParameterValue;

// The display texts of enumerated parameter values, shared by every model.
// Receiver::valueText / valueFromText and EnumeratedReceiverParameter::toString
// forward here. With id 0 the "values" are parameter ids and the texts their
// names.
//
// Without a receiver (EnumeratedReceiverParameter::toString): every id 0..169
// counts as supported and HI_VOLTAGE_SWITCH as off. An id outside 0..169
// gives "" and -1; a text no code has gives -1.
std::string parameterValueText(int id, int value);
int parameterValueFromText(int id, const std::string& text);

// For one receiver: `flags` are its flag words, indexed 0..169 (null: it has
// no parameters); an id other than 0 without FLAG_SUPPORTED gives "" and -1.
// `hiVoltageSwitch` is its current HI_VOLTAGE_SWITCH value (null: none); when
// supported and on, POLARITY_SWITCHING_VOLTAGE 0 reads "12-20V".
std::string parameterValueText(int id, int value, const uint16_t* flags, const ParameterValue* hiVoltageSwitch);
int parameterValueFromText(int id, const std::string& text, const uint16_t* flags);
