/*
 * Builds a K40T from the identity-only model's shared code.
 */
#include "receiver/standalone/K40T.h"

namespace {
const IdentityOnlyConstants kK40T = { '4', 6, "32" };
}

K40T::K40T(const uint8_t* packet)
    : IdentityOnlyModel(packet, kK40T)
{
}
