/*
 * Implements the receiver's end of the table-group protocol. The constructor lays out the groups
 * for a family shape and gives each port a zeroed image, with the stream table's PID words set
 * free. handle filters a datagram by port, silence, exact length and digest before answerGroup
 * reads the image or takes a write over into it. The static password change deciphers, checks and
 * adopts a new password in the shared state. Images and silent ports sit behind one mutex, so
 * tests on another thread can read and preset them while datagrams are handled.
 */
#include "sim/SimGroupProtocol.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/MessageAuth.h"
#include "receiver/ProtocolSettings.h"

namespace {

constexpr size_t kTypeBytes = 2;
// The Cipher Saber group numbers its types one lower than Plain groups: 0 reads, 1 writes key and
// count, 2 writes the count alone.
constexpr uint16_t kTypeCipherRead = 0;
constexpr uint16_t kTypeCipherKeyWrite = 1;
constexpr uint16_t kTypeCipherCountWrite = 2;

// Cipher Saber group: 64 key bytes, then the iteration count.
constexpr size_t kCipherKeyAt = 2;
constexpr size_t kCipherKeyBytes = 64;
// The count follows the key at 2 + 64 = 66. With the group's 90-byte length and 22-byte trailer, a
// count write copies bytes 66 and 67 only.
constexpr size_t kCipherCountAt = 66;

// Fixed-key entries: 64 of 10 bytes from byte 2, scrambled in 8-byte blocks.
constexpr size_t kScrambledAt = 2;
// 80 blocks of 8 bytes cover the 640 entry bytes, 2 to 641. That is exactly the 664-byte group
// minus its type word and 22-byte trailer.
constexpr size_t kScrambledBlocks = 80;

// Where the stream table keeps its PID words, by message length.
constexpr size_t kStreamPidAt248 = 2;
// The 248-byte table has 32 entries four bytes apart from byte 2, the last at 2 + 4 * 31 = 126;
// the 64-byte table has 16 entries two bytes apart from byte 10.
constexpr size_t kStreamPidStride248 = 4;
constexpr size_t kStreamPidAt64 = 10;
constexpr size_t kStreamPidStride64 = 2;
constexpr uint16_t kFreePid = 0x1FFF;

// Both the stored password and a candidate from a password change are checked through this
// context, with the receiver's MAC copied in first.
AuthContext contextFor(const SimStateData& state, const std::string& password)
{
    AuthContext context{};
    std::memcpy(context.mac, state.mac.data(), sizeof context.mac);
    setAuthPassword(&context, password.c_str());
    return context;
}

bool digestHolds(const SimStateData& state, const std::string& password, const uint8_t* message, size_t length)
{
    AuthContext context = contextFor(state, password);
    return verifyAuthDigest(&context, message, static_cast<int>(length)) == 1;
}

// Block b of the fixed-key entries is scrambled with the start key plus b
// times the step in each of its four words.
void unscrambleEntries(uint8_t* entries)
{
    // Each block's key is rebuilt from the fixed start, and the sum wraps at 32 bits. The block is
    // deciphered in place in the caller's buffer.
    const ProtocolSettings& settings = protocolSettings();
    for (size_t block = 0; block < kScrambledBlocks; ++block) {
        uint8_t key[16];
        ByteReader start(settings.fixedKeyStart, sizeof settings.fixedKeyStart);
        ByteWriter out(key, sizeof key);
        for (size_t word = 0; word < 4; ++word)
            out.putU32(static_cast<uint32_t>(start.u32At(word * 4) + block * settings.fixedKeyStep));
        teaDecryptBlock(key, entries + block * 8);
    }
}

// The image takes the reply length, which can exceed the request. Writes stop before the trailer,
// so words past it change only through setImage.
std::vector<uint8_t> freshImage(const SimGroup& group, const SimGroupShape& shape, bool streamTable)
{
    std::vector<uint8_t> image(group.replyLength, 0);
    if (!streamTable)
        return image;
    // A new receiver forwards nothing: every stream table entry is free.
    const bool shortForm = shape.streamLength == 64;
    const size_t at = shortForm ? kStreamPidAt64 : kStreamPidAt248;
    const size_t stride = shortForm ? kStreamPidStride64 : kStreamPidStride248;
    const size_t entries = shortForm ? 16 : 32;
    ByteWriter writer(image.data(), image.size());
    for (size_t i = 0; i < entries; ++i) {
        writer.seek(at + stride * i);
        writer.putU16(kFreePid);
    }
    return image;
}

} // namespace

const SimGroupShape SimGroupProtocol::KZ_SHAPE = {248, 39316, true};

SimGroupProtocol::SimGroupProtocol(const SimGroupShape& shape)
{
    using Kind = SimGroup::Kind;
    // Each entry gives name, port, request length, reply length and kind. The stream table must
    // stay first, because the image loop below recognises it by position.
    groups_ = {
        {"stream table", 6519, shape.streamLength, shape.streamLength, Kind::Plain},
        {"mini PAT", 6482, 88, 88, Kind::Plain},
        {"CA program list", 6488, 56, 66, Kind::Plain},
        {"CAM watchdog", 39319, 26, 26, Kind::Plain},
        {"fixed keys", 8226, 664, 664, Kind::ScrambledEntries},
        {"IP remap", shape.ipRemapPort, 282, 282, Kind::Plain},
    };
    if (shape.cipherSaber)
        groups_.push_back({"Cipher Saber", 39065, 90, 90, Kind::CipherSaber});
    for (const SimGroup& group : groups_)
        images_[group.port] = freshImage(group, shape, &group == &groups_.front());
}

std::vector<uint16_t> SimGroupProtocol::ports() const
{
    std::vector<uint16_t> ports;
    for (const SimGroup& group : groups_)
        ports.push_back(group.port);
    ports.push_back(PASSWORD_PORT);
    return ports;
}

const SimGroup* SimGroupProtocol::findGroup(uint16_t port) const
{
    for (const SimGroup& group : groups_)
        if (group.port == port)
            return &group;
    return nullptr;
}

std::vector<uint8_t> SimGroupProtocol::image(uint16_t port) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = images_.find(port);
    return found == images_.end() ? std::vector<uint8_t>() : found->second;
}

void SimGroupProtocol::setImage(uint16_t port, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(mutex_);
    auto found = images_.find(port);
    if (found == images_.end())
        return;
    // The image never changes size: a shorter vector overwrites only its prefix, a longer one is
    // cut, and an unknown port is ignored.
    const size_t count = std::min(bytes.size(), found->second.size());
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(count), found->second.begin());
}

void SimGroupProtocol::setSilent(uint16_t port, bool silent)
{
    std::lock_guard<std::mutex> guard(mutex_);
    if (silent)
        silentPorts_.insert(port);
    else
        silentPorts_.erase(port);
}

bool SimGroupProtocol::isSilent(uint16_t port) const
{
    std::lock_guard<std::mutex> guard(mutex_);
    return silentPorts_.count(port) != 0;
}

bool SimGroupProtocol::handle(const SimRequest& request, SimState& state, SimResponse* response)
{
    const SimGroup* group = findGroup(request.port);
    if (!group && request.port != PASSWORD_PORT)
        return false;
    // The silence check comes before the password port and every other check, so a silenced port
    // swallows even malformed messages.
    if (isSilent(request.port))
        return true;
    if (!group) {
        *response = answerPasswordChange(request, state, PASSWORD_CHANGE_LENGTH);
        return true;
    }
    // A wrong length is still claimed, so the caller does not pass it on, but it gets no reply.
    if (request.length != group->length)
        return true;
    // A snapshot copy is enough here, since the digest check only reads MAC and password;
    // answerGroup guards the image with the group mutex instead.
    const SimStateData credentials = state.snapshot();
    if (!digestHolds(credentials, credentials.password, request.data, request.length))
        return true;
    answerGroup(*group, request, response);
    return true;
}

void SimGroupProtocol::answerGroup(const SimGroup& group, const SimRequest& request, SimResponse* response)
{
    const uint16_t type = ByteReader(request.data, request.length).u16At(0);
    const bool cipherSaber = group.kind == SimGroup::Kind::CipherSaber;
    std::lock_guard<std::mutex> guard(mutex_);
    std::vector<uint8_t>& image = images_[group.port];

    if (type == (cipherSaber ? kTypeCipherRead : TYPE_READ)) {
        std::vector<uint8_t> reply = image;
        ByteWriter writer(reply.data(), reply.size());
        writer.putU16(type);
        if (cipherSaber) // the key never comes back
            std::fill(reply.begin() + kCipherKeyAt, reply.begin() + kCipherKeyAt + kCipherKeyBytes, 0);
        response->replies.push_back(reply);
        return;
    }

    // What a write takes over: the whole payload, or for the iteration-count
    // write of the Cipher Saber group the count alone.
    size_t from = kTypeBytes;
    // The trailer's nonce and digest are never stored. A 248-byte stream table write copies bytes
    // 2 to 225.
    const size_t to = group.length - TRAILER_LENGTH;
    if (cipherSaber && type == kTypeCipherCountWrite)
        from = kCipherCountAt;
    else if (type != (cipherSaber ? kTypeCipherKeyWrite : TYPE_WRITE))
        return; // an unknown type gets no answer
    std::vector<uint8_t> payload(request.data, request.data + request.length);
    // Only the stored copy is unscrambled; the acknowledgement below echoes the scrambled bytes as
    // they arrived.
    if (group.kind == SimGroup::Kind::ScrambledEntries)
        unscrambleEntries(payload.data() + kScrambledAt);
    std::copy(payload.begin() + static_cast<std::ptrdiff_t>(from), payload.begin() + static_cast<std::ptrdiff_t>(to),
              image.begin() + static_cast<std::ptrdiff_t>(from));
    response->replies.emplace_back(request.data, request.data + request.length);
}

SimResponse SimGroupProtocol::answerPasswordChange(const SimRequest& request, SimState& state, size_t length)
{
    if (request.length != length)
        return SimResponse();
    std::vector<uint8_t> message(request.data, request.data + request.length);
    const uint8_t* key = protocolSettings().passwordChangeKey;
    // Only the first two 8-byte blocks, holding MAC and new password, are deciphered; any bytes
    // after 16 stay as sent.
    teaDecryptBlock(key, message.data());
    teaDecryptBlock(key, message.data() + 8);

    const SimStateData current = state.snapshot();
    if (std::memcmp(message.data(), current.mac.data(), current.mac.size()) != 0)
        return SimResponse();
    std::string password;
    // The password ends at its first zero byte or after 8 bytes, so it has at most 8 characters.
    for (size_t i = 8; i < 16 && message[i] != 0; ++i)
        password += static_cast<char>(message[i]);
    // The digest is checked over the deciphered bytes under the candidate password, not the stored
    // one.
    if (!digestHolds(current, password, message.data(), message.size()))
        return SimResponse();
    // Written through the state lock; every later digest check uses it.
    state.lock()->password = password;
    SimResponse response;
    response.replies.emplace_back(request.data, request.data + request.length);
    return response;
}
