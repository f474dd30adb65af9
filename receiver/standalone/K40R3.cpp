/*
 * Builds a K40 R3 from the identity-only model's shared code.
 */
#include "receiver/standalone/K40R3.h"

namespace {
const IdentityOnlyConstants kK40R3 = { '3', 4, "16" };
}

K40R3::K40R3(const uint8_t* packet)
    : IdentityOnlyModel(packet, kK40R3)
{
}
