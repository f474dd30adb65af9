#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "receiver/Receiver.h"

// What the K80 generation changes in the group protocol; everything else of it
// (ports, the other groups, login, password change, commit order) is shared.
struct KZGroupShape {
    int pidEntries;        // entries of the PID, RAW_FORWARD_FLAG and DESTINATION_MASK tables
    int streamGroupLength; // the stream table message; the login reads it too
    bool cipherSaberGroup; // whether readLists and commit use the Cipher Saber group
};

// Base of the receiver families that take commands as authenticated group
// messages on 18 UDP command ports: the port table, the list tables (a
// current and a pending copy of every per-entry parameter), the group readers
// and writers, login, password change and the commit order.
class KZBase : public Receiver {
public:
    static constexpr int COMMAND_PORT_COUNT = 18;

    // Indexes into the command-port table.
    enum CommandSocket {
        SOCKET_MINI_PAT = 0,
        SOCKET_CA_PROGRAM_LIST = 1,
        SOCKET_NETWORK = 2,
        SOCKET_STREAM_TABLE = 3, // the login opens a socket of its own to this port
        SOCKET_TUNER = 4,
        SOCKET_PASSWORD = 7,
        SOCKET_STATUS_REQUEST = 8,
        SOCKET_FIXED_KEYS = 9,
        SOCKET_IP_REMAP = 10,
        SOCKET_CAM_WATCHDOG = 13,
        SOCKET_REBOOT = 14,
        SOCKET_CIPHER_SABER = 17,
    };

    // Message lengths in bytes, nonce and digest included.
    static constexpr int STREAM_TABLE_LENGTH = 248;
    static constexpr int MINI_PAT_LENGTH = 88;
    static constexpr int CA_PROGRAM_LIST_LENGTH = 56;
    static constexpr int CA_PROGRAM_LIST_REPLY_LENGTH = 66; // numbers plus 16 status words
    static constexpr int CAM_WATCHDOG_LENGTH = 26;
    static constexpr int FIXED_KEYS_LENGTH = 664;
    static constexpr int IP_REMAP_LENGTH = 282;
    static constexpr int CIPHER_SABER_LENGTH = 90;
    static constexpr int PASSWORD_CHANGE_LENGTH = 38;

    // Message type words.
    static constexpr uint16_t TYPE_READ = 1;
    static constexpr uint16_t TYPE_WRITE = 2;
    static constexpr uint16_t TYPE_CIPHER_SABER_READ = 0;
    static constexpr uint16_t TYPE_CIPHER_SABER_KEY_WRITE = 1;
    static constexpr uint16_t TYPE_CIPHER_SABER_ITERATIONS_WRITE = 2;

    // Largest PID; above it a PID word would carry the entry's flag bits.
    static constexpr int MAX_PID = 8191;

    KZBase();
    ~KZBase() override;

    // --- Receiver operations ---
    bool isResponding(int timeoutMs) override;
    bool checkPassword(const std::string& password) override;
    bool setListValue(int id, int index, const std::string& text) override;
    ParameterValue* getListValue(int id, int index, int which) override;
    bool commit(int which) override;
    bool readLists() override;
    bool setPassword(const char* newPassword, const uint8_t* key) override;
    bool initFromStatusReply(const uint8_t* packet) override;
    void allocateListStorage() override;
    void discardPendingListChanges() override;
    void clearPendingLists() override;
    bool isOwnStatusPacket(const std::string& fromIp, const uint8_t* packet) override;
    int commandPortCount() override;
    uint16_t commandPort(int i) override;

    // --- added by the group-protocol families, in this order ---
    // StatusPacket byte 32 of the model.
    virtual int deviceTypeCode();
    // DEVICE_TYPE code of the model.
    virtual int deviceTypeValue();
    virtual bool commitNetworkSettings() = 0;
    virtual bool commitTunerSettings() = 0;

    // The stream table group; the K80 generation sends it in a shorter form.
    virtual bool readStreamTable();
    virtual bool writeStreamTable();

    // --- group readers and writers (true = success) ---
    bool readMiniPat();
    bool readCaProgramList();
    bool readCamWatchdog();
    bool readFixedKeys();
    bool readIpRemapTable();
    bool readCipherSaber();
    bool writeMiniPat();
    bool writeCaProgramList();
    bool writeCamWatchdog();
    bool writeFixedKeys();
    bool writeIpRemapTable();
    bool writeCipherSaber();

protected:
    explicit KZBase(const KZGroupShape& shape);

    const KZGroupShape& groupShape() const { return shape; }

    // Entry `index` of list `id`, copy `which` (0 current, 1 pending, no
    // fallback between them); null for another id, an index out of range, a
    // list not yet allocated or the missing pending copy of CA_PROGRAM_STATUS.
    ParameterValue* listEntry(int id, int index, int which);
    // Number of entries of list `id`, 0 for another id.
    int listSize(int id) const;
    // Copies every pending entry of list `id` into the current one.
    void commitPendingList(int id);

    // Nonce and digest under the shared AuthContext.
    static void sealGroupMessage(uint8_t* message, int length);
    // Sends a zero read request of `requestLength` bytes with `type` on
    // `socketIndex`; true when a reply of exactly `replyLength` bytes came.
    // Virtual so that the fuzz targets can hand the group readers their replies.
    virtual bool requestGroup(int socketIndex, uint16_t type, int requestLength, std::vector<uint8_t>* reply,
                      int replyLength);
    // Whether any id that the stream table carries is marked changed.
    bool streamTableMarked() const;
    // After an acknowledged stream table write: the five stream lists become
    // current, then the completion step over the stream table's ids.
    void completeStreamTableWrite();
    // The network group of the family bases: when one of its seven
    // parameters is marked, the network message with the check (and move)
    // afterwards, then the write-back.
    bool commitNetworkGroup();
    // Whether the model's flag word for `id` has FLAG_SUPPORTED.
    bool has(int id) const;

    // The stream table as the 248-byte group carries it.
    // `message` holds STREAM_TABLE_LENGTH bytes; nonce and digest are left out.
    void encodeStreamTable(uint8_t* message);
    // False, nothing stored, when the reply is shorter than the group.
    bool storeStreamTable(const uint8_t* reply, int length);

    // Stores a value read from the receiver into entry `index` of list `id`,
    // current and pending copy; nothing for an index out of range.
    void storeReadEntry(int id, int index, const std::string& text);
    // The pending entry as a 16-bit field (0 when absent or not valid) and as text.
    uint16_t pendingEntryNumber(int id, int index);
    std::string pendingEntryText(int id, int index);
    // Whether the pending entry is valid and reads as a non-zero integer.
    bool pendingEntryOn(int id, int index);

    // Reads and checks a Cipher Saber key file: 64 key bytes, then their
    // SHA-1. 0 good, 1 cannot be opened, 2 opened but short or wrong digest.
    static int loadCipherSaberKey(const std::string& path, uint8_t* key);

    uint16_t commandPorts[COMMAND_PORT_COUNT];

private:
    struct ListTable;

    ListTable* findList(int id) const;

    KZGroupShape shape;
    std::vector<std::unique_ptr<ListTable>> listTables; // empty until allocateListStorage
};
