#pragma once

#include "receiver/standalone/IdentityOnlyModel.h"

// The K40 R2.1: model byte '2', 32 PID entries.
class K40R21 : public IdentityOnlyModel {
public:
    explicit K40R21(const uint8_t* packet);
};
