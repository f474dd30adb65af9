/*
 * A KZBase receiver built for tests. Its parameter table is kRows minus the ids named in
 * `without`, and its status reply uses the fixed offsets below. Its tuner and network commits only
 * count calls and return results the test sets. The constructor follows the leaf models' order:
 * parameter table, status decode, list storage. The using declarations open KZBase's stream-table
 * and key helpers to tests.
 */
#pragma once

// A leaf of the group-protocol families for tests: every list and group
// parameter (minus the ones a test leaves out), a status layout of its own
// that the stand-in sim/SimKZTestModel sends, and tuner and network commits
// the test controls.

#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>

#include "receiver/ByteReader.h"
#include "receiver/families/GroupMessage.h"
#include "receiver/families/KZBase.h"

class KZTestReceiver : public KZBase {
public:
    // The status layout of the stand-in (sim/SimKZTestModel).
    static constexpr uint8_t kModelByte = 0xE2;
    // Returned by deviceTypeValue().
    static constexpr int kDeviceTypeValue = 20;
    static constexpr size_t kModelByteAt = 32;
    static constexpr size_t kVersionAt = 33;
    static constexpr size_t kMacAt = 34;
    static constexpr size_t kCamWatchdogAt = 40;     // u16
    static constexpr size_t kIpRemapEnableAt = 42;   // u16
    static constexpr size_t kIterationsAt = 44;      // u16
    static constexpr size_t kFirstPidWordAt = 46;    // u16, stream table entry 0
    static constexpr size_t kStatusLength = 64;

    // Built from a status reply as the leaf models are; `without` names ids
    // the model does not have.
    explicit KZTestReceiver(const uint8_t* packet, std::initializer_list<int> without = {})
        : missing(without)
    {
        // `missing` is already filled by the initialiser list, so the table leaves out the
        // excluded ids.
        initParameterTable();
        // Kept for the test to check rather than failing construction.
        initResult = initFromStatusReply(packet);
        allocateListStorage();
    }

    // A status reply of this model with the given MAC.
    static std::vector<uint8_t> statusReply(const uint8_t* mac, uint8_t modelByte = kModelByte)
    {
        // All bytes other than the model byte, version and MAC stay zero, so every u16 field
        // decodes as 0.
        std::vector<uint8_t> packet(STATUS_PACKET_SIZE, 0);
        packet[kModelByteAt] = modelByte;
        // 0x21 decodes as DSP version 2 and revision 1.
        packet[kVersionAt] = 0x21;
        for (size_t i = 0; i < 6; ++i)
            packet[kMacAt + i] = mac[i];
        return packet;
    }

    void initParameterTable() override
    {
        using namespace ParameterFlag;
        // Excluded ids get no flags from this loop.
        for (const Row& row : kRows)
            if (missing.count(row.id) == 0)
                parameterFlags[row.id] = row.flags;
        allocateParameterValues();
    }

    int deviceTypeCode() override { return kModelByte; }
    int deviceTypeValue() override { return kDeviceTypeValue; }

    bool reboot() override { return false; }

    // Status by request on the status-request socket, so connecting needs
    // no broadcasts.
    bool pollStatus(uint8_t* buffer, int) override
    {
        static const uint8_t request[6] = {'G', 'G', 'H', 'H', 'I', 'I'};
        uint8_t reply[STATUS_PACKET_SIZE] = {};
        if (!sendRequest(SOCKET_STATUS_REQUEST, request, reply, sizeof request, 0))
            return false;
        // A reply carrying another model byte is rejected, so `buffer` is never overwritten with
        // another model's status.
        if (reply[kModelByteAt] != kModelByte)
            return false;
        for (size_t i = 0; i < STATUS_PACKET_SIZE; ++i)
            buffer[i] = reply[i];
        return true;
    }

    std::string decodeIdentityValue(int id, const uint8_t* packet) override
    {
        switch (id) {
        case RECEIVER_MAC:
            // The six bytes from offset 34.
            return macOut(packet + kMacAt);
        case DSP_VERSION:
            // The high nibble is the version and the low nibble the revision: 0x21 gives "2" and
            // "1".
            return std::to_string(packet[kVersionAt] >> 4);
        case DSP_REVISION:
            return std::to_string(packet[kVersionAt] & 0x0F);
        default:
            return "";
        }
    }

    std::string decodeParameter(int id, const uint8_t* packet, int) override
    {
        // Bounded to the status packet's length.
        ByteReader reader(packet, STATUS_PACKET_SIZE);
        switch (id) {
        case CAM_WATCHDOG_INTERVAL:
            return numberOut(reader.u16At(kCamWatchdogAt));
        case IP_REMAP_ENABLE:
            return numberOut(reader.u16At(kIpRemapEnableAt));
        case CIPHER_SABER_ITERATIONS:
            return numberOut(reader.u16At(kIterationsAt));
        // Any id without a field in this layout decodes to an empty text.
        default:
            return "";
        }
    }

    bool commitTunerSettings() override
    {
        // Sends nothing; the test reads the count and chooses the result.
        ++tunerCommits;
        return tunerResult;
    }
    bool commitNetworkSettings() override
    {
        // Sends nothing; the test reads the count and chooses the result.
        ++networkCommits;
        return networkResult;
    }

    using KZBase::encodeStreamTable;
    using KZBase::loadCipherSaberKey;
    using KZBase::storeStreamTable;

    // Set by the constructor from the status decode.
    bool initResult = false;
    bool tunerResult = true;
    bool networkResult = true;
    int tunerCommits = 0;
    int networkCommits = 0;

private:
    struct Row {
        int id;
        uint16_t flags;
    };
    // kRead is supported and readable; kWrite adds writable.
    static constexpr uint16_t kRead = ParameterFlag::FLAG_SUPPORTED | ParameterFlag::FLAG_READABLE;
    static constexpr uint16_t kWrite = kRead | ParameterFlag::FLAG_WRITABLE;
    // kEnum and kList are added on top of kRead or kWrite, never used alone.
    static constexpr uint16_t kEnum = ParameterFlag::FLAG_ENUMERATED;
    static constexpr uint16_t kList = ParameterFlag::FLAG_LIST_ENTRY;
    // Rows marked kList are per-entry list parameters; kEnum rows have enumerated values.
    static constexpr Row kRows[] = {
        {DEVICE_TYPE, kRead | kEnum},
        {DSP_VERSION, kRead},
        {DSP_REVISION, kRead},
        {RECEIVER_MAC, kRead},
        {SIZE_PID_LIST, kRead},
        {SIZE_CA_PROGRAM_LIST, kRead},
        {SIZE_DESTINATION_LIST, kRead},
        {SIZE_MINI_PAT_LIST, kRead},
        {SIZE_FIXED_KEY_LIST, kRead},
        {SIZE_IP_REMAP_LIST, kRead},
        {MPE, kRead},
        {CA_PROGRAM_STATUS, kRead | kEnum | kList},
        {RECEIVER_IP, kWrite},
        {BROADCAST_STATUS_PORT, kWrite},
        {PID, kWrite | kList},
        {RAW_FORWARD_FLAG, kWrite | kEnum | kList},
        {DESTINATION_MASK, kWrite | kList},
        {PID_DESTINATION_IP, kWrite | kList},
        {PID_DESTINATION_PORT, kWrite | kList},
        {PROGRAM_NUMBER, kWrite | kList},
        {PMT_PID, kWrite | kList},
        {CA_PROGRAM_NUMBER, kWrite | kList},
        {CAM_WATCHDOG_INTERVAL, kWrite},
        {FORWARD_ALL_FLAG, kWrite | kEnum},
        {FORWARD_NULLS_FLAG, kWrite | kEnum},
        {STREAM_DESTINATION_IP, kWrite},
        {STREAM_DESTINATION_PORT, kWrite},
        {CIPHER_SABER_ITERATIONS, kWrite},
        {CIPHER_SABER_KEY_FILE, kWrite},
        {IP_REMAP_ENABLE, kWrite | kEnum},
        {ORIGINAL_IP, kWrite | kList},
        {NEW_IP, kWrite | kList},
        {IP_REMAP_MASK, kWrite | kList},
        {IP_REMAP_TTL, kWrite | kList},
        {IP_REMAP_ACTION, kWrite | kEnum | kList},
        {FIXED_KEY_PID, kWrite | kList},
        {FIXED_KEY, kWrite | kList},
        {FIXED_KEY_SIGN, kWrite | kEnum | kList},
    };

    // Ids left out of the table, given as `without` at construction.
    std::set<int> missing;
};
