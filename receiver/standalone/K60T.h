#pragma once

#include <cstdint>

#include "receiver/MessageAuth.h"
#include "receiver/standalone/VideoReceiverBase.h"

// The K60 video receiver: model byte 0x80.
class K60T : public VideoReceiverBase {
public:
    // The credentials of the last K60T login, shared by every K60T object
    // and by no other model.
    static AuthContext authContext;

    explicit K60T(const uint8_t* packet);
};
