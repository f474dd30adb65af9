#pragma once

#include "receiver/standalone/IdentityOnlyModel.h"

// The K40T: model byte '4', 32 PID entries.
class K40T : public IdentityOnlyModel {
public:
    explicit K40T(const uint8_t* packet);
};
