/*
 * Builds a K60W video receiver: the shared video model plus one CAM status parameter, with logins
 * that use its own static credentials.
 */
#include "receiver/standalone/K60W.h"

#include "receiver/ReceiverParameter.h"

AuthContext K60W::authContext = {};

namespace {
const ParameterFlagEntry kCamRows[] = {
    {CAM_STATUS, 0x2213},
};
const ParameterFlagRun kCam = flagRun(kCamRows);
const VideoModelDefinition kK60W = {0x82, 25, &kCam, &K60W::authContext};
} // namespace

K60W::K60W(const uint8_t* packet)
    : VideoReceiverBase(kK60W, packet)
{
}
