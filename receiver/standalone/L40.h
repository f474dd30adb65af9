#pragma once

#include "receiver/standalone/IdentityOnlyModel.h"

// The L40: model byte 'C', 16 PID entries.
class L40 : public IdentityOnlyModel {
public:
    explicit L40(const uint8_t* packet);
};
