#pragma once

#include <cstdint>

#include "receiver/MessageAuth.h"
#include "receiver/standalone/VideoReceiverBase.h"

// The K60 video receiver with a CAM: model byte 0x82; it also reports the
// CAM's status.
class K60W : public VideoReceiverBase {
public:
    // The credentials of the last K60W login, shared by every K60W object
    // and by no other model.
    static AuthContext authContext;

    explicit K60W(const uint8_t* packet);
};
