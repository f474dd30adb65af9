#pragma once

#include <cstdint>

#include "receiver/families/KZBase.h"

// Base of the K80 generation: the group protocol of KZBase with 16-entry PID,
// raw-forward and destination-mask tables, the stream table as a 64-byte
// group of its own (the login reads it in this form too) and no Cipher Saber
// group.
class KYBase : public KZBase {
public:
    static constexpr int PID_ENTRIES = 16;
    static constexpr int STREAM_GROUP_LENGTH = 64;

    ~KYBase() override;

    bool readStreamTable() override;
    bool writeStreamTable() override;

protected:
    KYBase();

    // The 64-byte stream write from the pending values; nonce and digest are
    // left out.
    void encodeStreamGroup(uint8_t* message);
    // Stores a 64-byte read reply; false, nothing stored, when it is shorter.
    bool storeStreamGroup(const uint8_t* reply, int length);
};
