#pragma once

// A receiver with values set by the test and no network behind it: the
// status wait finds nothing new, so the values stay as set.

#include <cstdint>
#include <string>
#include <vector>

#include "receiver/Receiver.h"

class FakeReceiver : public Receiver {
public:
    // The model has exactly these parameters, readable and writable; ids
    // with display texts are enumerated.
    explicit FakeReceiver(const std::vector<int>& ids) : ids(ids)
    {
        for (int id : ids) {
            using namespace ParameterFlag;
            parameterFlags[id] = static_cast<uint16_t>(FLAG_SUPPORTED | FLAG_READABLE | FLAG_WRITABLE |
                                                       (hasDisplayTexts(id) ? FLAG_ENUMERATED : 0));
        }
        allocateParameterValues();
    }

    ~FakeReceiver() override
    {
        if (deletions != nullptr) {
            ++*deletions;
        }
    }

    FakeReceiver& set(int id, const std::string& text)
    {
        setCurrentValue(id, text, 0);
        return *this;
    }

    // What the test controls.
    bool responding = true;
    std::string password = "secret";
    bool rebootAcknowledged = true;
    bool passwordChangeAcknowledged = true;
    int commandPorts = 0;
    // What the status wait answers; the values stay as set either way.
    bool statusArrives = false;
    int* deletions = nullptr;
    bool commitAccepted = true;

    // What the test observes.
    int statusWaits = 0;
    int listReads = 0;
    int reboots = 0;
    // Per commit, the ids whose change was pending when it was asked for.
    std::vector<std::vector<int>> commits;
    std::string lastCheckedPassword;
    std::string newPassword;
    uint8_t passwordKey[16] = {};

    bool isResponding(int) override { return responding; }
    bool checkPassword(const std::string& tried) override
    {
        lastCheckedPassword = tried;
        return tried == password;
    }
    bool waitForStatus() override
    {
        ++statusWaits;
        return statusArrives;
    }
    bool readLists() override
    {
        ++listReads;
        return true;
    }
    bool reboot() override
    {
        ++reboots;
        return rebootAcknowledged;
    }
    bool setPassword(const char* text, const uint8_t* key) override
    {
        newPassword = text;
        for (int i = 0; i < 16; ++i) {
            passwordKey[i] = key[i];
        }
        return passwordChangeAcknowledged;
    }
    bool setListValue(int, int, const std::string&) override { return false; }
    ParameterValue* getListValue(int, int, int) override { return &emptyValue; }
    bool commit(int) override
    {
        std::vector<int> pending;
        for (int id : ids) {
            if (isPendingChanged(id)) {
                pending.push_back(id);
            }
        }
        commits.push_back(pending);
        if (!commitAccepted) {
            return false;
        }
        // A sent change becomes the current value.
        for (int id : pending) {
            setCurrentValue(id, getValue(id, 1)->text, 0);
            setPendingChanged(id, false);
        }
        return true;
    }
    void initParameterTable() override {}
    bool initFromStatusReply(const uint8_t*) override { return true; }
    void allocateListStorage() override {}
    void discardPendingListChanges() override {}
    void clearPendingLists() override {}
    bool isOwnStatusPacket(const std::string&, const uint8_t*) override { return false; }
    std::string decodeIdentityValue(int, const uint8_t*) override { return std::string(); }
    std::string decodeParameter(int, const uint8_t*, int) override { return std::string(); }
    int commandPortCount() override { return commandPorts; }
    uint16_t commandPort(int i) override { return i < commandPorts ? 39321 : 0; }

private:
    std::vector<int> ids;

    static bool hasDisplayTexts(int id)
    {
        for (int enumerated : {DEVICE_TYPE, DVB_SIGNAL_TYPE, DVB_SIGNAL_TYPE_CONTROL, MODCOD, TARGET_MODCOD,
                               VITERBI_RATE, SIGNAL_LOCK, DATA_LOCK, LNB_FAULT, POLARITY, BAND}) {
            if (id == enumerated) {
                return true;
            }
        }
        return false;
    }
};
