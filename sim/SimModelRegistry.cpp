#include "sim/SimModelRegistry.h"

#include <strings.h>

#include "sim/SimIdentityOnlyModel.h"
#include "sim/SimTestModel.h"

namespace {

template <class Model>
std::unique_ptr<SimModel> make()
{
    return std::unique_ptr<SimModel>(new Model());
}

const SimModelEntry kModels[] = {
    {"test", "transport test receiver: echoes every command, shared status fields only", make<SimTestModel>},
    {"k40t", "K40T receiver: identity only (model byte and MAC), no commands", createSimIdentityOnlyModel<'4'>},
    {"k40r21", "K40 R2.1 receiver: identity only, no commands", createSimIdentityOnlyModel<'2'>},
    {"k40r3", "K40 R3 receiver: identity only, no commands", createSimIdentityOnlyModel<'3'>},
    {"l40", "L40 receiver: identity only, no commands", createSimIdentityOnlyModel<'C'>},
    {"l40t", "L40T receiver: identity only, no commands", createSimIdentityOnlyModel<'D'>},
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
