#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "sim/SimModel.h"
#include "sim/SimState.h"

// One table group as a receiver keeps it: the bytes of its read reply, read
// and written whole.
struct SimGroup {
    enum class Kind {
        Plain,            // type 1 read, type 2 write
        ScrambledEntries, // as Plain; the entries arrive scrambled with the rolling key
        CipherSaber,      // type 0 read; type 1 key and count, type 2 count alone
    };
    const char* name;
    uint16_t port;
    size_t length;      // read request and write, nonce and digest included
    size_t replyLength; // read reply; longer where the receiver adds read-only words
    Kind kind;
};

// Which groups a family's receivers have.
struct SimGroupShape {
    size_t streamLength;  // 248; 64 in the K80 generation
    uint16_t ipRemapPort; // 39316; 39318 in the K40Z generation
    bool cipherSaber;
};

// The receiver's side of the authenticated group protocol, for the family
// models to plug in: every message must carry the digest of its bytes under
// the receiver's MAC and password, or the receiver stays silent (that is how
// a wrong password shows). A read gets the group's bytes as last written; a
// write is taken over and acknowledged with a datagram of its own length. The
// password change (port 8208) is deciphered with the password-change key and
// adopted when its MAC and its digest under the new password hold. Repeated
// nonces are accepted.
class SimGroupProtocol {
public:
    static constexpr uint16_t PASSWORD_PORT = 8208;
    static constexpr size_t PASSWORD_CHANGE_LENGTH = 38;
    // Every group message: the type word first, the nonce and digest last.
    static constexpr uint16_t TYPE_READ = 1;
    static constexpr uint16_t TYPE_WRITE = 2;
    static constexpr size_t TRAILER_LENGTH = 22;

    static const SimGroupShape KZ_SHAPE; // the 248-byte stream table, Cipher Saber, remap on 39316

    explicit SimGroupProtocol(const SimGroupShape& shape);

    // The ports of the groups and of the password change.
    std::vector<uint16_t> ports() const;
    const std::vector<SimGroup>& groups() const { return groups_; }

    // Answers a datagram on one of its ports; false (and no answer) for any other port.
    bool handle(const SimRequest& request, SimState& state, SimResponse* response);

    // The group's bytes in the layout of its read reply (type, nonce and
    // digest zero); empty for a port without a group.
    std::vector<uint8_t> image(uint16_t port) const;
    // Replaces them (a test presets values the receiver reports, such as
    // the CA program status words).
    void setImage(uint16_t port, const std::vector<uint8_t>& bytes);

    // A receiver that takes the group's messages but never answers them.
    void setSilent(uint16_t port, bool silent);

    // A password change of `length` bytes, taken over as described above
    // and acknowledged with its own bytes; anything else goes unanswered.
    static SimResponse answerPasswordChange(const SimRequest& request, SimState& state, size_t length);

private:
    const SimGroup* findGroup(uint16_t port) const;
    bool isSilent(uint16_t port) const;
    void answerGroup(const SimGroup& group, const SimRequest& request, SimResponse* response);

    std::vector<SimGroup> groups_;
    mutable std::mutex mutex_; // images and silent ports: read by tests on their own thread
    std::map<uint16_t, std::vector<uint8_t>> images_;
    std::set<uint16_t> silentPorts_;
};
