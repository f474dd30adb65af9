/*
 * Lists every simulated receiver model by name, each with a description and a factory.
 * simModelTable hands out the whole table and its entry count. createSimModel finds an entry by
 * name without regard to case and builds a new model with that entry's factory.
 */
#include "sim/SimModelRegistry.h"

#include <strings.h>

#include "sim/SimIdentityOnlyModel.h"
#include "sim/SimK40NModel.h"
#include "sim/SimK40ZModel.h"
#include "sim/SimK60Model.h"
#include "sim/SimK80Model.h"
#include "sim/SimTestModel.h"
#include "sim/SimVideoModel.h"

namespace {

// This gives a default-constructible model class a factory that matches the table's create field,
// for models without a factory function of their own.
template <class Model>
std::unique_ptr<SimModel> make()
{
    return std::unique_ptr<SimModel>(new Model());
}

// Names are compared ignoring case, and the first match wins, so every name must differ from the
// others in more than case. Some models share a model byte and differ only in the version byte,
// such as k40z (0x47) and k40nz (0x52).
const SimModelEntry kModels[] = {
    {"test", "transport test receiver: echoes every command, shared status fields only", make<SimTestModel>},
    {"k60", "K60 receiver: 424-byte status, reboot, network and tuner messages", createSimK60Model<0x70>},
    {"k60f", "K60F receiver (K60 with destination table, mini PAT, stream forwarding)", createSimK60Model<0x71>},
    {"k60d", "K60D receiver (K60 with CAM)", createSimK60Model<0x72>},
    {"k60e", "K60E receiver (K60 with CAM, destination table, mini PAT, stream forwarding)", createSimK60Model<0x73>},
    {"k60h", "K60H receiver (K60 with fixed keys)", createSimK60Model<0x74>},
    {"k60m", "K60M receiver (K60 with fixed keys, destination table, mini PAT, stream forwarding)",
     createSimK60Model<0x75>},
    {"k60n", "K60N receiver (K60 with network code download)", createSimK60Model<0x77>},
    {"k60g", "K60G receiver (K60 with CAM, destination table, mini PAT, Cipher Saber)", createSimK60Model<0x78>},
    {"k80", "K80 receiver: 130-byte status, DVB-S2 tuner message, 64-byte stream table, IP remap", createSimK80Model},
    {"k40e", "K40E receiver: 426-byte status; CAM, destination table, mini PAT, stream forwarding",
     createSimK40ZModel<'f', 0x48>},
    {"k40d", "K40D receiver: 426-byte status; CAM", createSimK40ZModel<'g', 0x48>},
    {"k40zb", "K40ZB receiver: 426-byte status; destination table, mini PAT, stream forwarding",
     createSimK40ZModel<'h', 0x48>},
    {"k40z", "K40Z receiver: 426-byte status (older firmware counter order), no MPE", createSimK40ZModel<'i', 0x47>},
    {"k40nz", "K40NZ receiver: 426-byte status with the K40Z's model byte, DSP version 5",
     createSimK40ZModel<'i', 0x52>},
    {"k40m", "K40M receiver: 426-byte status; fixed keys, destination table, mini PAT, stream forwarding",
     createSimK40ZModel<'j', 0x48>},
    {"k40h", "K40H receiver: 426-byte status; fixed keys", createSimK40ZModel<'k', 0x48>},
    {"k40zx", "K40ZX receiver: 426-byte status; IP remap on port 39318", createSimK40ZModel<'l', 0x48>},
    {"k40n", "K40N receiver: 180-byte status, 16-entry PID list, its own group protocol", createSimK40NModel},
    {"k60t", "K60T video receiver: 136-byte status, video forwarding, program table, service list",
     createSimVideoModel<0x80>},
    {"k60w", "K60W video receiver (K60T with a CAM)", createSimVideoModel<0x82>},
    {"k40t", "K40T receiver: identity only (model byte and MAC), no commands", createSimIdentityOnlyModel<'4'>},
    {"k40r21", "K40 R2.1 receiver: identity only, no commands", createSimIdentityOnlyModel<'2'>},
    {"k40r3", "K40 R3 receiver: identity only, no commands", createSimIdentityOnlyModel<'3'>},
    {"l40", "L40 receiver: identity only, no commands", createSimIdentityOnlyModel<'C'>},
    {"l40t", "L40T receiver: identity only, no commands", createSimIdentityOnlyModel<'D'>},
};

} // namespace

// The caller receives a pointer into the static table and must not free it. *count is set to the
// number of entries.
const SimModelEntry* simModelTable(size_t* count)
{
    *count = sizeof kModels / sizeof kModels[0];
    return kModels;
}

// An unknown name returns null. Each successful call builds a fresh model, so two receivers never
// share one model object.
std::unique_ptr<SimModel> createSimModel(const std::string& name)
{
    // The search runs in table order, so the first entry whose name matches is the one that gets
    // built.
    for (const SimModelEntry& entry : kModels)
        if (strcasecmp(entry.name, name.c_str()) == 0)
            return entry.create();
    return nullptr;
}
