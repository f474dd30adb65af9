#pragma once

// Reads back everything a receiver object holds after a fuzzed input went in,
// the way the show commands and the configuration writer would: every value's
// text and number forms, and every list entry.

#include "receiver/Receiver.h"

inline void walkReceiverValues(Receiver& receiver)
{
    // More entries than any list of any model has.
    constexpr int kMostListEntries = 80;
    for (int id = 0; id < MAX_RECEIVER_PARAM; ++id) {
        if (!receiver.isParameterSupported(id))
            continue;
        for (int which = 0; which < 2; ++which) {
            if (receiver.isListParameter(id)) {
                for (int index = 0; index < kMostListEntries; ++index)
                    if (ParameterValue* entry = receiver.getListValue(id, index, which))
                        (void)entry->toString();
                continue;
            }
            ParameterValue* value = receiver.getValue(id, which);
            if (value == nullptr)
                continue;
            (void)value->toString();
            (void)value->toUInt64();
            (void)value->toFloat();
            if (receiver.isEnumerated(id))
                (void)receiver.valueText(id, value->toShort());
        }
    }
}

// Connects (status wait or poll) and then does what a session does with a
// receiver: the liveness check, the table reads, the login, the program
// guide and the status decode, and reads everything back.
inline void useConnectedReceiver(Receiver& receiver)
{
    int error = 0;
    if (!receiver.connect(1, &error, false))
        return;
    (void)receiver.isResponding(1);
    (void)receiver.readLists();
    (void)receiver.checkPassword("password");
    (void)receiver.readProgramGuide();
    (void)receiver.decodeStatus();
    walkReceiverValues(receiver);
    receiver.disconnect();
}
