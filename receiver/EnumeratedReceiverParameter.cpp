/*
 * Keeps the id of the parameter that a coded value belongs to, so that toString can turn the code
 * into its display text through parameterValueText; the default constructor uses id 0.
 */
#include "receiver/EnumeratedReceiverParameter.h"

#include "receiver/ValueTexts.h"

EnumeratedReceiverParameter::EnumeratedReceiverParameter()
    : parameterId(0)
{
}

EnumeratedReceiverParameter::EnumeratedReceiverParameter(int id)
    : parameterId(id)
{
}

EnumeratedReceiverParameter::EnumeratedReceiverParameter(int id, const std::string& value)
    : parameterId(id)
{
    set(value);
}

void EnumeratedReceiverParameter::setParameterId(int id)
{
    parameterId = id;
}

std::string EnumeratedReceiverParameter::toString() const
{
    // The receivers' codes are 16-bit: -1 shows as code 65535.
    return parameterValueText(parameterId, static_cast<uint16_t>(toShort()));
}
