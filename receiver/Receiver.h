#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "receiver/ParameterValue.h"
#include "receiver/ReceiverParameter.h"

// Size of every status datagram buffer. Receive buffers are zeroed before
// each receive, so a decoder reading a field past a short datagram sees 0.
constexpr int STATUS_PACKET_SIZE = 1500;

class TiXmlNode;

// The abstract receiver: per parameter id the model's flag word, the current
// value (last read) and the pending value (staged, sent by commit), plus the
// UDP transport every model builds its messages on.
class Receiver {
public:
    Receiver();
    virtual ~Receiver();

    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // --- virtual interface, in the order the models rely on ---
    virtual bool isResponding(int timeoutMs) = 0;
    virtual bool checkPassword(const std::string& password);
    virtual bool isReadable(int id);
    virtual bool isWritable(int id);
    virtual bool isListParameter(int id);
    virtual bool isIdentityParameter(int id);
    virtual bool isDefinitionParameter(int id);
    virtual bool isStatusParameter(int id);
    virtual bool isConfigurationParameter(int id);
    virtual bool isEnumerated(int id);
    virtual bool setPendingValue(int id, const std::string& text);
    virtual bool setListValue(int id, int index, const std::string& text) = 0;
    virtual ParameterValue* getValue(int id, int which);
    virtual ParameterValue* getListValue(int id, int index, int which) = 0;
    virtual ParameterValue* getAudioValue(int id, int program, int audio);
    virtual bool commit(int id) = 0;
    virtual void discardPendingChanges();
    virtual bool discardPendingValue(int id);
    virtual void clearPendingValues();
    virtual bool reboot() = 0;
    virtual bool factoryReset();
    virtual std::string valueText(int id, int value);
    virtual int valueFromText(int id, const std::string& text);
    virtual bool waitForStatus();
    virtual bool acceptStatusPacket(const std::string& fromIp, const uint8_t* packet);
    virtual bool readLists() = 0;
    virtual bool readProgramGuide();
    virtual bool valueEquals(int id, const std::string& text, int which);
    // `key` is 16 bytes (the TEA key with which the new password is enciphered).
    virtual bool setPassword(const char* newPassword, const uint8_t* key) = 0;
    virtual bool pollStatus(uint8_t* buffer, int timeoutMs);
    virtual bool setCurrentValue(int id, const std::string& text, int ignored);
    virtual void initParameterTable() = 0;
    virtual bool initFromStatusReply(const uint8_t* packet) = 0;
    virtual void allocateListStorage() = 0;
    virtual void discardPendingListChanges() = 0;
    virtual void clearPendingLists() = 0;
    virtual bool isOwnStatusPacket(const std::string& fromIp, const uint8_t* packet) = 0;
    virtual std::string decodeIdentityValue(int id, const uint8_t* packet) = 0;
    virtual std::string decodeParameter(int id, const uint8_t* packet, int index) = 0;
    virtual int commandPortCount() = 0;
    virtual uint16_t commandPort(int i) = 0;

    // --- non-virtual operations ---
    bool isParameterSupported(int id) const;
    void allocateParameterValues();
    void updatePidCount(int id);

    // Transport. `which` 0 uses the current address and status port, 1 the
    // staged ones (after a network change). The answer tells only whether
    // every socket was made; `statusArrived` (may be null) tells whether the
    // receiver's first status came, which is what shows it is alive.
    bool openConnection(int timeoutMs, int* error, int which, bool statusOnly, bool* statusArrived = nullptr);
    bool connect(int timeoutMs, int* error, bool statusOnly, bool* statusArrived = nullptr);
    void disconnect();
    bool sendCommand(int socketIndex, const uint8_t* message, int length);
    // `received`, when given, gets the length of the datagram that answered.
    bool sendRequest(int socketIndex, const uint8_t* request, uint8_t* reply, int requestLength, int replyLength,
                     int* received = nullptr);
    bool decodeStatus();

    // XML documents of the current values (as last decoded). Each builder
    // appends its root element to `parent`; the print wrappers write the
    // document to an open stream, the save wrappers to a named file; the
    // wrappers answer 0.
    void addReceiverElement(TiXmlNode* parent);
    void addConfigurationElement(TiXmlNode* parent);
    void addDefinitionElement(TiXmlNode* parent);
    void addStatusElement(TiXmlNode* parent);
    int printReceiverXml(FILE* stream);
    int printConfigurationXml(FILE* stream);
    int printDefinitionXml(FILE* stream);
    int printStatusXml(FILE* stream);
    int saveReceiverXml(const std::string& fileName);
    int saveConfigurationXml(const std::string& fileName);
    int saveDefinitionXml(const std::string& fileName);
    int saveStatusXml(const std::string& fileName);

    // The configuration file ("K40_CONFIG"): written from the current values
    // and lists; 0 when the whole file was written, -1 when it could not be.
    int saveConfiguration(const std::string& fileName);
    // Reads a configuration file into the pending values (nothing is sent).
    // 0 on success; any other result (ConfigurationFormat::LoadResult) leaves
    // nothing staged. `applyNetwork` also stages the file's NETWORK settings.
    int loadConfiguration(const std::string& fileName, bool applyNetwork);

    bool isPollingForStatus() const { return pollForStatus; }
    void setPollForStatus(bool poll) { pollForStatus = poll; }
    bool isPendingChanged(int id) const;
    const uint8_t* lastStatusPacket() const { return statusBuffer; }

protected:
    bool hasFlag(int id, uint16_t flag) const;
    void setPendingChanged(int id, bool changed);
    // Whether any of the ids carries a change mark.
    bool anyMarked(const int* ids, int count) const;
    // After an acknowledged write: every id's current value from the value
    // getValue(id, 1) gives (enumerated ones as decimal codes), mark cleared.
    void completeGroupWrite(const int* ids, int count);
    // The commit of one parameter group: when any of the ids is marked,
    // `send()`, and after a send that succeeded the write-back of the whole
    // group. True when nothing was marked or the send succeeded; a failed
    // send leaves every value and mark as it was.
    template <class Send>
    bool commitGroup(const int* ids, int count, Send send)
    {
        if (!anyMarked(ids, count))
            return true;
        if (!send())
            return false;
        completeGroupWrite(ids, count);
        return true;
    }
    // The command socket of an index, -1 when there is none.
    int commandSocketAt(int socketIndex) const;
    // Makes a status packet that was accepted the one decodeStatus decodes next.
    void storeAcceptedStatus(const uint8_t* packet);

    uint16_t* parameterFlags;
    ParameterValue** pendingValues;
    ParameterValue** currentValues;
    uint8_t* pendingChanged;
    // Only accepted status packets land here; datagrams are received into a
    // buffer of their own first, so a foreign datagram never overwrites it.
    uint8_t statusBuffer[STATUS_PACKET_SIZE];
    // An accepted packet that decodeStatus has not decoded yet. Decoding an
    // older packet again would put stale values over ones stored since.
    bool statusFresh;
    int statusSocket;     // -1 when there is none
    int* commandSockets;  // commandPortCount() entries, -1 for none; null when not connected
    int commandSocketCount;
    bool pollForStatus;
    ParameterValue emptyValue;
};
