/*
 * Models a receiver for tests by overriding Receiver's hooks. initParameterTable writes the flag
 * words and allocates the parameter values. initFromStatusReply then sets the identity values, but
 * only if the packet's model byte matches, and allocateListStorage gives the PID list separate
 * current and pending arrays. Staging touches only the pending array and discard copies current
 * back into it; commit, reboot, readLists and setPassword refuse outright. A status poll counts as
 * an answer only if its reply comes from the stored receiver address with the test model's byte
 * and the stored MAC.
 */
#pragma once

// A small receiver model for the tests of Receiver itself: a flag table of a
// dozen parameters with a PID list of eight entries, and the transport side
// of the stand-in's test model (sim/SimTestModel): its command ports, its
// status layout and its status request on port 8209. Header only, so the
// unit tests (no sockets used) and the network tests share it.

#include <cstdio>
#include <cstring>
#include <string>

#include "receiver/ByteReader.h"
#include "receiver/Receiver.h"
#include "sim/SimTestModel.h"

class TestReceiver : public Receiver {
public:
    // Bounds both list accessors, sizes both PID arrays and is the value reported for
    // SIZE_PID_LIST.
    static constexpr int kPidEntries = 8;
    // Index into kPorts, so the status request uses the fifth command port, 8209.
    static constexpr int kStatusRequestSocket = 4;
    // commandPortCount is derived from this array (5 entries); commandPort answers 0 for index 2
    // and for any index outside 0..4.
    static constexpr uint16_t kPorts[] = {6482, 6517, 0, 6519, 8209};

    // Without a packet: no identity values.
    TestReceiver()
    {
        // No packet, so identity values are never set; the table must come first because
        // allocateParameterValues runs inside initParameterTable.
        initParameterTable();
        allocateListStorage();
    }
    explicit TestReceiver(const uint8_t* packet)
    {
        initParameterTable();
        // The result is ignored: a packet of another model leaves the identity values unset but
        // the object is still built. This call stores values, so it needs the values
        // initParameterTable allocated.
        initFromStatusReply(packet);
        allocateListStorage();
    }
    ~TestReceiver() override
    {
        // Both arrays come from new[] in allocateListStorage and are released here with the
        // matching delete[].
        delete[] currentPids;
        delete[] pendingPids;
    }

    // --- what the tests look at ---
    int statusSocketFd() const { return statusSocket; }
    bool hasCommandTable() const { return commandSockets != nullptr; }
    int commandSocketFd(int i) const { return commandSocketAt(i); }
    uint16_t flagWord(int id) const { return parameterFlags[id]; }
    ParameterValue* pendingObject(int id) const { return pendingValues[id]; }
    ParameterValue* currentObject(int id) const { return currentValues[id]; }

    // When set, decodeParameter answers an empty text for every id.
    bool decodeNothing = false;
    // Counted by clearPendingLists, so a test can see whether the base class asked for the list to
    // be emptied.
    int clearListCalls = 0;
    // Counted by discardPendingListChanges.
    int discardListCalls = 0;

    // --- the model ---
    bool isResponding(int timeoutMs) override
    {
        // Only whether an own status packet came back matters; the reply's contents are dropped.
        uint8_t scratch[STATUS_PACKET_SIZE];
        return pollStatus(scratch, timeoutMs);
    }

    bool setListValue(int id, int index, const std::string& text) override
    {
        // Only PID entries 0 to 7 can be staged; any other id or index is refused and nothing
        // changes.
        if (id != PID || index < 0 || index >= kPidEntries)
            return false;
        // Only the pending copy changes; the current copy changes only through setCurrentPid,
        // since commit refuses.
        pendingPids[index].set(text);
        setPendingChanged(PID, true);
        return true;
    }

    ParameterValue* getListValue(int id, int index, int which) override
    {
        if (id != PID || index < 0 || index >= kPidEntries)
            return &emptyValue;
        // `which` 1 picks the staged entry when it holds a value; any other `which`, or an entry
        // never staged, gives the current one. After setListValue(PID, 3, "100"),
        // getListValue(PID, 3, 1) is "100" while getListValue(PID, 3, 0) keeps the current text.
        if (which == 1 && pendingPids[index].valid)
            return &pendingPids[index];
        return &currentPids[index];
    }

    // The PID list as read from the receiver.
    void setCurrentPid(int index, const std::string& text) { currentPids[index].set(text); }

    // All four refuse, so staged PIDs never become current and tests of these paths see a failure.
    bool commit(int) override { return false; }
    bool reboot() override { return false; }
    bool readLists() override { return false; }
    bool setPassword(const char*, const uint8_t*) override { return false; }

    // The status request goes out on the command socket to 8209, so only the
    // receiver's own address can answer it.
    bool pollStatus(uint8_t* buffer, int) override
    {
        static const uint8_t request[] = {'G', 'G', 'H', 'H', 'I', 'I'};
        // Both must hold: a reply that sendRequest brings back is rejected unless it matches the
        // stored address and identity.
        return sendRequest(kStatusRequestSocket, request, buffer, sizeof request, 0)
               && isOwnStatusPacket(getValue(RECEIVER_IP, 0)->toString(), buffer);
    }

    void initParameterTable() override
    {
        using namespace ParameterFlag;
        struct Row {
            int id;
            uint16_t word;
        };
        // Ids not listed keep the flag words they had. PASSWORD is writable but not readable, and
        // PID is the only list entry.
        static const Row kFlags[] = {
            {DEVICE_TYPE, FLAG_SUPPORTED | FLAG_READABLE | FLAG_INTEGER | FLAG_ENUMERATED | FLAG_IDENTITY},
            {RECEIVER_MAC, FLAG_SUPPORTED | FLAG_READABLE | FLAG_TEXT | FLAG_IDENTITY},
            {SIZE_PID_LIST, FLAG_SUPPORTED | FLAG_READABLE | FLAG_INTEGER | FLAG_DEFINITION},
            {STATUS_TIMESTAMP, FLAG_SUPPORTED | FLAG_READABLE | FLAG_LONG_INTEGER | FLAG_STATUS},
            {SIGNAL_LOCK, FLAG_SUPPORTED | FLAG_READABLE | FLAG_BOOLEAN | FLAG_ENUMERATED | FLAG_STATUS},
            {PID_COUNT, FLAG_SUPPORTED | FLAG_READABLE | FLAG_INTEGER | FLAG_STATUS},
            {RECEIVER_IP, FLAG_SUPPORTED | FLAG_READABLE | FLAG_WRITABLE | FLAG_TEXT | FLAG_CONFIGURATION},
            {BROADCAST_STATUS_PORT, FLAG_SUPPORTED | FLAG_READABLE | FLAG_WRITABLE | FLAG_INTEGER | FLAG_CONFIGURATION},
            {LBAND_FREQUENCY, FLAG_SUPPORTED | FLAG_READABLE | FLAG_WRITABLE | FLAG_LONG_INTEGER | FLAG_CONFIGURATION},
            {SYMBOL_RATE, FLAG_SUPPORTED | FLAG_READABLE | FLAG_WRITABLE | FLAG_REAL | FLAG_CONFIGURATION},
            {POLARITY, FLAG_SUPPORTED | FLAG_READABLE | FLAG_WRITABLE | FLAG_BOOLEAN | FLAG_ENUMERATED | FLAG_CONFIGURATION},
            {PID, FLAG_SUPPORTED | FLAG_READABLE | FLAG_WRITABLE | FLAG_INTEGER | FLAG_LIST_ENTRY | FLAG_CONFIGURATION},
            {PASSWORD, FLAG_SUPPORTED | FLAG_WRITABLE | FLAG_TEXT},
        };
        for (const Row& row : kFlags)
            parameterFlags[row.id] = row.word;
        // Runs after every flag word is written, so the allocation sees the whole table.
        allocateParameterValues();
    }

    bool initFromStatusReply(const uint8_t* packet) override
    {
        // Another model's packet is rejected before any value is stored.
        if (packet[kModelByte] != SimTestModel::kModelByte)
            return false;
        // DEVICE_TYPE is fixed at "1" and SIZE_PID_LIST is kPidEntries as text, "8"; only the MAC
        // comes from the packet.
        setCurrentValue(DEVICE_TYPE, "1", 0);
        setCurrentValue(RECEIVER_MAC, decodeIdentityValue(RECEIVER_MAC, packet), 0);
        setCurrentValue(SIZE_PID_LIST, std::to_string(kPidEntries), 0);
        return true;
    }

    void allocateListStorage() override
    {
        currentPids = new ParameterValue[kPidEntries];
        pendingPids = new ParameterValue[kPidEntries];
    }

    void discardPendingListChanges() override
    {
        ++discardListCalls;
        // Entry by entry, pending is reset from current; an entry never read from the receiver
        // (current invalid) becomes invalid rather than keeping a staged text.
        for (int i = 0; i < kPidEntries; ++i) {
            if (currentPids[i].valid)
                pendingPids[i].set(currentPids[i].text);
            else
                pendingPids[i].valid = false;
        }
    }

    void clearPendingLists() override
    {
        ++clearListCalls;
        // Every pending entry becomes FREE_PID_TEXT and the list is marked changed, so a later
        // commit would send all eight.
        for (int i = 0; i < kPidEntries; ++i)
            pendingPids[i].set(FREE_PID_TEXT);
        setPendingChanged(PID, true);
    }

    bool isOwnStatusPacket(const std::string& fromIp, const uint8_t* packet) override
    {
        // The address is compared first, then the model byte at offset 32, then the MAC decoded
        // from offset 34 against the stored one.
        return valueEquals(RECEIVER_IP, fromIp, 0) && packet[kModelByte] == SimTestModel::kModelByte
               && valueEquals(RECEIVER_MAC, decodeIdentityValue(RECEIVER_MAC, packet), 0);
    }

    std::string decodeIdentityValue(int id, const uint8_t* packet) override
    {
        if (id != RECEIVER_MAC)
            return "";
        // Six two-digit hex groups and five dashes make 17 characters plus the terminator; bytes
        // 0a 0b 0c 0d 0e 0f give "0a-0b-0c-0d-0e-0f".
        char text[18];
        const uint8_t* m = packet + kMac;
        std::snprintf(text, sizeof text, "%02x-%02x-%02x-%02x-%02x-%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
        return text;
    }

    std::string decodeParameter(int id, const uint8_t* packet, int) override
    {
        if (decodeNothing)
            return "";
        // Only two ids are decoded, each as a 32-bit value at a SimTestModel offset;
        // STATUS_TIMESTAMP comes from the sequence field, and every other id answers empty.
        ByteReader in(packet, STATUS_PACKET_SIZE);
        if (id == LBAND_FREQUENCY)
            return std::to_string(in.u32At(SimTestModel::kLbandFrequency));
        if (id == STATUS_TIMESTAMP)
            return std::to_string(in.u32At(SimTestModel::kSequence));
        return "";
    }

    int commandPortCount() override { return sizeof kPorts / sizeof kPorts[0]; }
    uint16_t commandPort(int i) override { return i >= 0 && i < commandPortCount() ? kPorts[i] : 0; }

private:
    // Offsets in a status packet: the model byte at 32 and the MAC's six bytes at 34 to 39.
    static constexpr size_t kModelByte = 32;
    static constexpr size_t kMac = 34;

    ParameterValue* currentPids = nullptr;
    ParameterValue* pendingPids = nullptr;
};
