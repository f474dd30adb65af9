#pragma once

#include "receiver/standalone/IdentityOnlyModel.h"

// The K40 R3: model byte '3', 16 PID entries.
class K40R3 : public IdentityOnlyModel {
public:
    explicit K40R3(const uint8_t* packet);
};
