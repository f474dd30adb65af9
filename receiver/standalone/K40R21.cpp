/*
 * Builds a K40 R2.1 from the identity-only model's shared code.
 */
#include "receiver/standalone/K40R21.h"

namespace {
const IdentityOnlyConstants kK40R21 = { '2', 3, "32" };
}

K40R21::K40R21(const uint8_t* packet)
    : IdentityOnlyModel(packet, kK40R21)
{
}
