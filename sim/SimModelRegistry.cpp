#include "sim/SimModelRegistry.h"

#include <strings.h>

#include "sim/SimTestModel.h"

namespace {

template <class Model>
std::unique_ptr<SimModel> make()
{
    return std::unique_ptr<SimModel>(new Model());
}

const SimModelEntry kModels[] = {
    {"test", "transport test receiver: echoes every command, shared status fields only", make<SimTestModel>},
};

} // namespace

const SimModelEntry* simModelTable(size_t* count)
{
    *count = sizeof kModels / sizeof kModels[0];
    return kModels;
}

std::unique_ptr<SimModel> createSimModel(const std::string& name)
{
    for (const SimModelEntry& entry : kModels)
        if (strcasecmp(entry.name, name.c_str()) == 0)
            return entry.create();
    return nullptr;
}
