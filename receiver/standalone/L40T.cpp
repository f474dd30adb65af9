/*
 * Builds an L40T from the identity-only model's shared code.
 */
#include "receiver/standalone/L40T.h"

namespace {
const IdentityOnlyConstants kL40T = { 'D', 8, "32" };
}

L40T::L40T(const uint8_t* packet)
    : IdentityOnlyModel(packet, kL40T)
{
}
