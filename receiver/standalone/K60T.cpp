/*
 * Builds a K60T video receiver whose logins use its own static credentials.
 */
#include "receiver/standalone/K60T.h"

AuthContext K60T::authContext = {};

namespace {
const VideoModelDefinition kK60T = {0x80, 24, nullptr, &K60T::authContext};
}

K60T::K60T(const uint8_t* packet)
    : VideoReceiverBase(kK60T, packet)
{
}
