#pragma once

#include <string>

// The display texts of enumerated parameter values, shared by every model.
// Receiver::valueText / valueFromText and EnumeratedReceiverParameter::toString
// forward here. With id 0 the "values" are parameter ids and the texts their
// names.
std::string parameterValueText(int id, int value);
int parameterValueFromText(int id, const std::string& text);
