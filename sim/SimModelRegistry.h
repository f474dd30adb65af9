#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "sim/SimModel.h"

// The receiver models the stand-in can play, one row each.
struct SimModelEntry {
    const char* name;        // as given to --model
    const char* description; // one line for --help
    std::unique_ptr<SimModel> (*create)();
};

const SimModelEntry* simModelTable(size_t* count);

// The model of that name (case-insensitive), or null.
std::unique_ptr<SimModel> createSimModel(const std::string& name);
