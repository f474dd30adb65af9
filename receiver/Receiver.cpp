/*
 * Holds a receiver's per-parameter state in parallel arrays indexed by parameter id: a flag word,
 * a current and a pending value object, and a changed mark. A derived class sets the flag words
 * and then calls allocateParameterValues, which creates value objects for the parameters the flags
 * select. Edits go into pending values and mark them changed, getValue(id, 1) reads pending
 * values, and completeGroupWrite promotes them to current. Out-of-range or unsupported ids read as
 * the shared emptyValue, and the base versions of model-specific operations answer false or true
 * without doing anything.
 */
#include "receiver/Receiver.h"

#include <cstring>

#include "receiver/EnumeratedReceiverParameter.h"
#include "receiver/TextUtil.h"
#include "receiver/UdpSocket.h"
#include "receiver/ValueTexts.h"

using namespace ParameterFlag;

namespace {

// PID list entries holding this value are left out of the count made by updatePidCount.
constexpr int kFreePid = 8191;

bool isParameterIndex(int id)
{
    return id >= 0 && id < MAX_RECEIVER_PARAM;
}

// The enumerated flag chooses the subclass, so a value's type is fixed when it is created.
ParameterValue* newValueObject(int id, uint16_t word)
{
    if (word & FLAG_ENUMERATED)
        return new EnumeratedReceiverParameter(id);
    return new ParameterValue();
}

} // namespace

// The trailing () value-initialises each array, so every flag word is 0, every pointer null and
// every mark clear until a derived class sets them.
Receiver::Receiver()
    : parameterFlags(new uint16_t[MAX_RECEIVER_PARAM]()),
      pendingValues(new ParameterValue*[MAX_RECEIVER_PARAM]()),
      currentValues(new ParameterValue*[MAX_RECEIVER_PARAM]()),
      pendingChanged(new uint8_t[MAX_RECEIVER_PARAM]()),
      statusBuffer(),
      statusFresh(false),
      statusSocket(-1),
      commandSockets(nullptr),
      commandSocketCount(0),
      pollForStatus(false)
{
}

Receiver::~Receiver()
{
    // The owner disconnects first; a receiver dropped while connected must
    // still not leak its descriptors.
    disconnect();
    // Slots that were never allocated are null, and deleting them does nothing.
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        delete pendingValues[id];
        delete currentValues[id];
    }
    delete[] pendingChanged;
    delete[] currentValues;
    delete[] pendingValues;
    delete[] parameterFlags;
}

bool Receiver::hasFlag(int id, uint16_t flag) const
{
    // Every id check goes through here, so an out-of-range id answers false before any array is
    // indexed. When `flag` has several bits, any one of them is enough.
    return isParameterIndex(id) && (parameterFlags[id] & flag) != 0;
}

void Receiver::setPendingChanged(int id, bool changed)
{
    if (isParameterIndex(id))
        pendingChanged[id] = changed ? 1 : 0;
}

bool Receiver::isPendingChanged(int id) const
{
    return isParameterIndex(id) && pendingChanged[id] != 0;
}

bool Receiver::isParameterSupported(int id) const
{
    return hasFlag(id, FLAG_SUPPORTED);
}

void Receiver::allocateParameterValues()
{
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        const uint16_t word = parameterFlags[id];
        if (!(word & FLAG_SUPPORTED))
            continue;
        // Current objects are created for readable or writable parameters and pending objects only
        // for writable ones. Only null slots are filled, so a second call after more flags are set
        // keeps the existing values.
        if ((word & (FLAG_READABLE | FLAG_WRITABLE)) && currentValues[id] == nullptr)
            currentValues[id] = newValueObject(id, word);
        if ((word & FLAG_WRITABLE) && pendingValues[id] == nullptr) {
            pendingValues[id] = newValueObject(id, word);
            pendingChanged[id] = 0;
        }
    }
}

bool Receiver::checkPassword(const std::string&)
{
    return true;
}

bool Receiver::isReadable(int id)
{
    return hasFlag(id, FLAG_READABLE);
}

bool Receiver::isWritable(int id)
{
    return hasFlag(id, FLAG_WRITABLE);
}

bool Receiver::isListParameter(int id)
{
    return hasFlag(id, FLAG_LIST_ENTRY);
}

bool Receiver::isIdentityParameter(int id)
{
    return hasFlag(id, FLAG_IDENTITY);
}

bool Receiver::isDefinitionParameter(int id)
{
    return hasFlag(id, FLAG_DEFINITION);
}

bool Receiver::isStatusParameter(int id)
{
    return hasFlag(id, FLAG_STATUS);
}

bool Receiver::isConfigurationParameter(int id)
{
    return hasFlag(id, FLAG_CONFIGURATION);
}

bool Receiver::isEnumerated(int id)
{
    return hasFlag(id, FLAG_ENUMERATED);
}

bool Receiver::setPendingValue(int id, const std::string& text)
{
    if (!hasFlag(id, FLAG_WRITABLE) || pendingValues[id] == nullptr)
        return false;
    pendingValues[id]->set(text);
    pendingChanged[id] = 1;
    return true;
}

ParameterValue* Receiver::getValue(int id, int which)
{
    // The shared emptyValue comes back when the id is out of range or has neither the supported
    // nor the readable bit.
    if (!hasFlag(id, FLAG_SUPPORTED | FLAG_READABLE))
        return &emptyValue;
    // The PID count is recomputed on every read. updatePidCount reads only SIZE_PID_LIST and PID
    // entries, so this does not recurse.
    if (id == PID_COUNT)
        updatePidCount(PID_COUNT);
    // which == 1 gives the pending value only while it is valid; otherwise it falls back to the
    // current value.
    if (which == 1 && hasFlag(id, FLAG_WRITABLE) && pendingValues[id] != nullptr && pendingValues[id]->valid)
        return pendingValues[id];
    if (currentValues[id] == nullptr)
        return &emptyValue;
    return currentValues[id];
}

ParameterValue* Receiver::getAudioValue(int, int, int)
{
    return &emptyValue;
}

void Receiver::discardPendingChanges()
{
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        if (!hasFlag(id, FLAG_SUPPORTED) || !hasFlag(id, FLAG_WRITABLE) || pendingValues[id] == nullptr)
            continue;
        const ParameterValue* current = currentValues[id];
        // Pending becomes a copy of current, or invalid when there is no valid current value, and
        // list edits are discarded too.
        if (current != nullptr && current->valid)
            pendingValues[id]->set(current->text);
        else
            pendingValues[id]->valid = false;
        pendingChanged[id] = 0;
    }
    discardPendingListChanges();
}

bool Receiver::discardPendingValue(int id)
{
    if (!hasFlag(id, FLAG_WRITABLE) || pendingValues[id] == nullptr)
        return false;
    // Unlike discardPendingChanges, a missing current value leaves the pending value valid with
    // empty text.
    pendingValues[id]->set(currentValues[id] != nullptr ? currentValues[id]->text : std::string());
    pendingChanged[id] = 0;
    return true;
}

void Receiver::clearPendingValues()
{
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        if (!hasFlag(id, FLAG_SUPPORTED) || !hasFlag(id, FLAG_WRITABLE) || pendingValues[id] == nullptr)
            continue;
        // Each writable value becomes "0" and is marked changed, so it counts as an edit for any
        // later write.
        pendingValues[id]->set("0");
        pendingChanged[id] = 1;
    }
    clearPendingLists();
}

bool Receiver::factoryReset()
{
    return false;
}

std::string Receiver::valueText(int id, int value)
{
    // The current HI_VOLTAGE_SWITCH object is passed as it stands; it is null when that parameter
    // has no current value.
    return parameterValueText(id, value, parameterFlags, currentValues[HI_VOLTAGE_SWITCH]);
}

int Receiver::valueFromText(int id, const std::string& text)
{
    return parameterValueFromText(id, text, parameterFlags);
}

bool Receiver::readProgramGuide()
{
    return false;
}

bool Receiver::valueEquals(int id, const std::string& text, int which)
{
    if (!hasFlag(id, FLAG_SUPPORTED))
        return false;
    const ParameterValue* value = currentValues[id];
    // With which == 1 on a writable parameter, the pending text is compared even when the pending
    // value is invalid.
    if (which == 1 && hasFlag(id, FLAG_WRITABLE))
        value = pendingValues[id];
    if (value == nullptr)
        return false;
    return value->toString() == text;
}

bool Receiver::pollStatus(uint8_t*, int)
{
    return false;
}

bool Receiver::setCurrentValue(int id, const std::string& text, int)
{
    if (!hasFlag(id, FLAG_SUPPORTED) || currentValues[id] == nullptr)
        return false;
    currentValues[id]->set(text);
    return true;
}

void Receiver::updatePidCount(int id)
{
    if (id != PID_COUNT || currentValues[PID_COUNT] == nullptr)
        return;
    // A list size of zero or less skips the loop, and the count becomes "0".
    const int entries = getValue(SIZE_PID_LIST, 0)->toShort();
    int used = 0;
    for (int i = 0; i < entries; ++i)
        if (getListValue(PID, i, 0)->toShort() != kFreePid)
            ++used;
    char digits[16];
    currentValues[PID_COUNT]->set(intToText(used, digits, 10));
}

bool Receiver::anyMarked(const int* ids, int count) const
{
    for (int i = 0; i < count; ++i)
        if (isPendingChanged(ids[i]))
            return true;
    return false;
}

void Receiver::completeGroupWrite(const int* ids, int count)
{
    for (int i = 0; i < count; ++i) {
        const int id = ids[i];
        const ParameterValue* value = getValue(id, 1);
        // Enumerated values become current as their signed decimal code.
        char code[12];
        // getValue(id, 1) supplies the pending value, or the current one when pending is invalid.
        // An enumerated value is stored as the decimal of its toShort code, for example -1 as
        // "-1".
        const std::string text = isEnumerated(id) ? std::string(intToText(value->toShort(), code, 10)) : value->text;
        // Current is set first and the changed mark cleared after; the base setCurrentValue
        // ignores its third argument.
        setCurrentValue(id, text, 0);
        setPendingChanged(id, false);
    }
}
