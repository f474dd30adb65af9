/*
 * Builds an L40 from the identity-only model's shared code.
 */
#include "receiver/standalone/L40.h"

namespace {
const IdentityOnlyConstants kL40 = { 'C', 5, "16" };
}

L40::L40(const uint8_t* packet)
    : IdentityOnlyModel(packet, kL40)
{
}
