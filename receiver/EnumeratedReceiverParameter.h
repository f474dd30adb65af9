#pragma once

#include "receiver/ParameterValue.h"

// A value whose text is a code with a display name ("Locked", "3/4 8PSK").
// The number accessors still parse the code; toString gives the name.
class EnumeratedReceiverParameter : public ParameterValue {
public:
    EnumeratedReceiverParameter();
    explicit EnumeratedReceiverParameter(int id);
    EnumeratedReceiverParameter(int id, const std::string& value);

    void setParameterId(int id);
    int getParameterId() const { return parameterId; }

    std::string toString() const override;

private:
    int parameterId;
};
