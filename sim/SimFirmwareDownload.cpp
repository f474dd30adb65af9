/*
 * Simulates a receiver's firmware download over four ports, answering each step with a 2-byte
 * code. A request must name the receiver's own address. A connect carrying the download tag resets
 * the transfer. Blocks are then appended to the received code strictly in sequence from 0, and a
 * start check is answered with a configurable code. Tests can script per-sequence block replies
 * and read back the code, transfer IDs, sequences and counters. All of this sits under one mutex;
 * handle takes it before the state lock.
 */
#include "sim/SimFirmwareDownload.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/ProtocolSettings.h"

namespace {

constexpr size_t kRequestLength = 26;
constexpr size_t kConnectLength = 16;
constexpr size_t kTagLength = 9;
constexpr size_t kBlockHeader = 6;
constexpr size_t kMostCodePerBlock = 1200;
constexpr size_t kStartCheckLength = 2;

constexpr int kAccepted = 8000;
constexpr int kComplete = 8001;
// Answered to a block that is out of order or malformed.
constexpr int kRefused = 8002;

// Checks the half-open range [from, to).
bool allZero(const uint8_t* data, size_t from, size_t to)
{
    for (size_t i = from; i < to; ++i)
        if (data[i] != 0)
            return false;
    return true;
}

} // namespace

std::vector<uint16_t> SimFirmwareDownload::ports() const
{
    return {REQUEST_PORT, CONNECT_PORT, BLOCK_PORT, START_CHECK_PORT};
}

std::vector<uint16_t> SimFirmwareDownload::addPortsTo(std::vector<uint16_t> commandPorts) const
{
    // Adds only the ports not already present and keeps the given order, so no port appears twice.
    for (uint16_t port : ports())
        if (std::find(commandPorts.begin(), commandPorts.end(), port) == commandPorts.end())
            commandPorts.push_back(port);
    return commandPorts;
}

void SimFirmwareDownload::answer(SimResponse* response, int code) const
{
    // NO_REPLY leaves the response without a reply, which lets a script drop an answer.
    if (code == NO_REPLY)
        return;
    std::vector<uint8_t> reply(2);
    ByteWriter out(reply.data(), reply.size());
    out.putU16(static_cast<uint16_t>(code));
    response->replies.push_back(reply);
}

bool SimFirmwareDownload::handle(const SimRequest& request, SimState& state, SimResponse* response)
{
    std::lock_guard<std::mutex> lock(mutex_);
    switch (request.port) {
    case REQUEST_PORT: {
        // The request names the receiver it is meant for.
        in_addr own;
        const std::string address = state.lock()->address;
        ByteReader in(request.data, request.length);
        // The first four bytes must equal the receiver's current address and the remaining 22 must
        // be zero; otherwise there is no reply, but the port still counts as handled.
        if (request.length == kRequestLength && inet_pton(AF_INET, address.c_str(), &own) == 1
            && in.u32At(0) == ntohl(own.s_addr) && allZero(request.data, 4, kRequestLength))
            answer(response, kAccepted);
        return true;
    }
    case CONNECT_PORT:
        if (request.length == kConnectLength
            && std::memcmp(request.data, protocolSettings().downloadTag, kTagLength) == 0
            && allZero(request.data, kTagLength, kConnectLength)) {
            // Every connect starts over, so after a second connect the next block must again be
            // sequence 0.
            connected_ = true;
            ++connects_;
            code_.clear();
            transferIds_.clear();
            sequences_.clear();
            answer(response, kAccepted);
        }
        return true;
    case BLOCK_PORT:
        return handleBlock(request, response);
    case START_CHECK_PORT: {
        // A 2-byte datagram here is the start check; anything else is the
        // CA program list of a table group.
        if (request.length != kStartCheckLength)
            return false;
        ByteReader in(request.data, request.length);
        // The 2-byte payload must equal the port number itself.
        if (in.u16At(0) == START_CHECK_PORT) {
            ++startChecks_;
            answer(response, startCheckReply_);
        }
        return true;
    }
    default:
        return false;
    }
}

bool SimFirmwareDownload::handleBlock(const SimRequest& request, SimResponse* response)
{
    // Blocks before any connect are claimed but get no reply.
    if (!connected_)
        return true;
    ByteReader in(request.data, request.length);
    // Guards against unsigned underflow when the datagram is shorter than the header.
    const size_t count = request.length >= kBlockHeader ? request.length - kBlockHeader : 0;
    const uint16_t transferId = in.u16At(0);
    const uint16_t sequence = in.u16At(2);
    const uint16_t words = in.u16At(4);
    // The sequence must equal the number of blocks already taken, so after blocks 0 and 1 only 2
    // passes. Words is count halved and rounded down, so 7 code bytes need words 3. Every block
    // must carry the first block's transfer ID.
    const bool wellFormed = request.length >= kBlockHeader && count <= kMostCodePerBlock && words == count / 2
        && sequence == sequences_.size() && (transferIds_.empty() || transferId == transferIds_.front());
    if (!wellFormed) {
        // A refused block changes nothing, so resending the expected sequence continues the
        // transfer.
        answer(response, kRefused);
        return true;
    }
    transferIds_.push_back(transferId);
    sequences_.push_back(sequence);
    code_.insert(code_.end(), request.data + kBlockHeader, request.data + request.length);
    // A scripted code replaces the default reply, but the block is still stored.
    auto scripted = blockReplies_.find(sequence);
    if (scripted != blockReplies_.end())
        answer(response, scripted->second);
    else
        answer(response, count == kMostCodePerBlock ? kAccepted : kComplete);
    return true;
}

void SimFirmwareDownload::setBlockReply(int sequence, int code)
{
    std::lock_guard<std::mutex> lock(mutex_);
    blockReplies_[sequence] = code;
}

void SimFirmwareDownload::setStartCheckReply(int code)
{
    std::lock_guard<std::mutex> lock(mutex_);
    startCheckReply_ = code;
}

std::vector<uint8_t> SimFirmwareDownload::receivedCode() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, taken under the lock.
    return code_;
}

std::vector<uint16_t> SimFirmwareDownload::transferIds() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return transferIds_;
}

std::vector<uint16_t> SimFirmwareDownload::sequenceNumbers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return sequences_;
}

int SimFirmwareDownload::connectCount() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return connects_;
}

int SimFirmwareDownload::startChecks() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return startChecks_;
}

// Parses "sequence:code", for example "3:8002", or "3:none" for NO_REPLY. ":5", "3x:5", "70000:1"
// and "3:" are rejected, and the outputs are written only on success.
bool parseSimBlockReply(const std::string& text, int* sequence, int* code)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    errno = 0;
    char* end = nullptr;
    const long seq = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + colon || seq < 0 || seq > 0xFFFF)
        return false;
    const std::string codeText = text.substr(colon + 1);
    if (codeText == "none") {
        *sequence = static_cast<int>(seq);
        *code = SimFirmwareDownload::NO_REPLY;
        return true;
    }
    const long value = std::strtol(codeText.c_str(), &end, 10);
    if (codeText.empty() || *end != '\0' || value < 0 || value > 0xFFFF)
        return false;
    *sequence = static_cast<int>(seq);
    *code = static_cast<int>(value);
    return true;
}
