#pragma once

#include <cstdint>
#include <string>

#include "receiver/Receiver.h"

// The older K40 receiver: its own variant of the authenticated group
// protocol (a 24-byte read request, a 16-entry PID list as its only table,
// a 48-byte network message, a password message without nonce) and a
// 180-byte status reply. It shares the login context of the group-protocol
// families, since one receiver is logged in at a time.
class K40N : public Receiver {
public:
    static constexpr uint8_t MODEL_BYTE = 0x55; // 'U'
    static constexpr int DEVICE_TYPE_CODE = 9;
    static constexpr int PID_ENTRIES = 16;
    static constexpr int COMMAND_PORT_COUNT = 18;

    // Message lengths, nonce and digest included.
    static constexpr int READ_REQUEST_LENGTH = 24;
    static constexpr int PID_LIST_LENGTH = 56;
    static constexpr int NETWORK_LENGTH = 48;
    static constexpr int PASSWORD_LENGTH = 36;

    // `packet` has at least 1500 readable bytes.
    explicit K40N(const uint8_t* packet);
    ~K40N() override;

    bool isResponding(int timeoutMs) override;
    bool checkPassword(const std::string& password) override;
    bool setListValue(int id, int index, const std::string& text) override;
    ParameterValue* getListValue(int id, int index, int which) override;
    bool commit(int id) override;
    bool reboot() override;
    bool readLists() override;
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

    // The messages as they go out (for the commit and for tests).
    void encodeReadRequest(uint8_t* message);
    void encodePidListWrite(uint8_t* message);
    // False when an address text is not four numbers 0-255: the receiver
    // would be told to take 0.0.0.0 and could no longer be reached.
    bool encodeNetworkMessage(uint8_t* message);

private:
    bool readPidList();
    bool commitPidList();
    bool commitTunerSettings();
    bool commitNetworkSettings();

    ParameterValue currentPidList[PID_ENTRIES];
    ParameterValue pendingPidList[PID_ENTRIES];
};
