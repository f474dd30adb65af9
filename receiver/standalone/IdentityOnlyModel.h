#pragma once

#include <cstdint>
#include <string>

#include "receiver/Receiver.h"

// What tells one identity-only model from another.
struct IdentityOnlyConstants {
    uint8_t modelByte;        // status byte 32
    int deviceType;           // DEVICE_TYPE code
    const char* sizePidList;  // SIZE_PID_LIST text
};

// A receiver the system can find and name but not query or configure: it
// knows its identity from the status packet it was made from, has no command
// ports and no lists, and every operation that would talk to it fails.
class IdentityOnlyModel : public Receiver {
public:
    ~IdentityOnlyModel() override;

    bool isResponding(int timeoutMs) override;
    bool setListValue(int id, int index, const std::string& text) override;
    ParameterValue* getListValue(int id, int index, int which) override;
    bool commit(int id) override;
    bool reboot() override;
    bool readLists() override;
    bool setPassword(const char* newPassword, const uint8_t* key) override;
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

protected:
    // `packet` has at least 1500 readable bytes.
    IdentityOnlyModel(const uint8_t* packet, const IdentityOnlyConstants& constants);

private:
    const IdentityOnlyConstants& model;
};
