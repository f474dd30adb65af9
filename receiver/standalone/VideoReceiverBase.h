#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "receiver/EnumeratedReceiverParameter.h"
#include "receiver/MessageAuth.h"
#include "receiver/Receiver.h"
#include "receiver/families/K60FlagTables.h"

// What tells the two video receivers apart.
struct VideoModelDefinition {
    uint8_t modelByte;                 // status byte 32
    int deviceType;                    // DEVICE_TYPE code
    const ParameterFlagRun* extraRows; // stored over the common table; null for none
    AuthContext* authContext;          // the model's own credentials
};

// The K60 video receivers: a 136-byte status, login and video-forwarding table
// on one port, the program table and the broadcast's service list on two
// others, the family's tuner, network, reboot and password messages. They
// stand on Receiver directly and keep their list tables themselves; each
// model signs with an AuthContext of its own.
class VideoReceiverBase : public Receiver {
public:
    static constexpr int COMMAND_PORT_COUNT = 18;
    static constexpr int STATUS_LENGTH = 136;

    static constexpr int VPROGRAM_ENTRIES = 12;
    static constexpr int PROGRAM_TABLE_ENTRIES = 12;
    static constexpr int AUDIO_STREAMS = 16;
    static constexpr int GUIDE_ENTRIES = 300;
    static constexpr int DESTINATION_ENTRIES = 16;

    // Indexes into the command-port table.
    enum CommandSocket {
        SOCKET_NETWORK = 2,
        SOCKET_TUNER = 4,
        SOCKET_PASSWORD = 7,
        SOCKET_STATUS_REQUEST = 8,
        SOCKET_FACTORY_RESET = 11,
        SOCKET_SERVICE_LIST = 12,
        SOCKET_REBOOT = 14,
        SOCKET_PROGRAM_TABLE = 15,
        SOCKET_VIDEO_FORWARDING = 16, // the login opens a socket of its own to this port
    };

    // Message lengths in bytes, nonce and digest included.
    static constexpr int VIDEO_FORWARDING_LENGTH = 128;
    static constexpr int PROGRAM_TABLE_REQUEST_LENGTH = 24;
    static constexpr int PROGRAM_TABLE_REPLY_LENGTH = 1344;
    static constexpr int SERVICE_LIST_REQUEST_LENGTH = 26;
    static constexpr int FACTORY_RESET_LENGTH = 26;

    ~VideoReceiverBase() override;

    // --- Receiver operations ---
    bool isResponding(int timeoutMs) override;
    bool checkPassword(const std::string& password) override;
    bool setListValue(int id, int index, const std::string& text) override;
    ParameterValue* getListValue(int id, int index, int which) override;
    ParameterValue* getAudioValue(int id, int program, int audio) override;
    bool commit(int id) override;
    bool reboot() override;
    bool factoryReset() override;
    bool readLists() override;
    bool readProgramGuide() override;
    bool setPassword(const char* newPassword, const uint8_t* key) override;
    bool pollStatus(uint8_t* buffer, int timeoutMs) override;
    void initParameterTable() override;
    bool initFromStatusReply(const uint8_t* packet) override;
    void allocateListStorage() override;
    void discardPendingListChanges() override;
    void clearPendingLists() override;
    bool isOwnStatusPacket(const std::string& fromIp, const uint8_t* packet) override;
    std::string decodeIdentityValue(int id, const uint8_t* packet) override;
    std::string decodeParameter(int id, const uint8_t* packet, int index) override;
    int commandPortCount() override;
    uint16_t commandPort(int i) override;

    // --- the groups commit sends, forwarding table first, network last ---
    bool commitVideoForwarding();
    bool commitTunerSettings();
    bool commitNetworkSettings();

    // --- readers ---
    bool readVideoForwarding();
    // Rebuilds the program guide from the service list and names the
    // forwarded programs; always true (a section that is not answered ends
    // the list early).
    bool readServiceList();

    AuthContext* authContext() const { return definition.authContext; }

protected:
    // From the status reply the factory received (1500 readable bytes): the
    // flag table, the identity values when the model byte is the model's,
    // then the list storage.
    VideoReceiverBase(const VideoModelDefinition& definition, const uint8_t* packet);

private:
    // A list the operator stages: what the receiver last reported and what
    // the next commit sends.
    struct StagedList {
        std::vector<ParameterValue> current;
        std::vector<ParameterValue> pending;
        const char* freeText;
    };
    struct AudioTable {
        std::vector<std::vector<ParameterValue>> programs; // 12 of 16 entries
    };

    StagedList* stagedList(int id);
    // The single-copy per-program entry of `id`, or null.
    ParameterValue* programTableEntry(int id, int index);
    // Stores one program table entry (112 bytes) into forwarding slot `slot`.
    void storeProgramEntry(const uint8_t* entry, int slot);
    // The first forwarding slot whose current program number is `program`, -1 for none.
    int slotOfProgram(uint16_t program);
    // Every field the forwarding table write takes from a pending value is
    // there: read from the receiver or set by the operator.
    bool forwardingTableComplete();
    void signMessage(uint8_t* message, int length);
    // Sends a signed read request of `requestLength` bytes on `socketIndex`;
    // true when a reply of exactly `replyLength` bytes came.
    bool requestTable(int socketIndex, int requestLength, uint8_t* reply, int replyLength);

    const VideoModelDefinition& definition;
    uint16_t commandPorts[COMMAND_PORT_COUNT];

    StagedList destinationIps;
    StagedList destinationPorts;
    StagedList vprogramNumbers;
    StagedList vprogramDestinationIps;
    StagedList vprogramDestinationPorts;
    std::vector<ParameterValue> programNames;
    std::vector<ParameterValue> guideProgramNumbers;
    std::vector<ParameterValue> guideProgramNames;
    std::vector<EnumeratedReceiverParameter> caSystemIds;
    std::vector<EnumeratedReceiverParameter> caScrambledFlags;
    std::vector<ParameterValue> pmtPids;
    std::vector<ParameterValue> pmtVersions;
    std::vector<EnumeratedReceiverParameter> streamTypes;
    std::vector<ParameterValue> videoPids; // DATA_PID and VIDEO_PID share it
    std::vector<ParameterValue> pcrPids;
    AudioTable audioPids;
    AudioTable audioLanguages;
    AudioTable audioTypes;
};
