#pragma once

#include "receiver/standalone/IdentityOnlyModel.h"

// The L40T: model byte 'D', 32 PID entries.
class L40T : public IdentityOnlyModel {
public:
    explicit L40T(const uint8_t* packet);
};
