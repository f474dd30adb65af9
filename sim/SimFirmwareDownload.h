#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SimModel.h"

// The receiver's side of a firmware download: the request to enter download
// mode, the connect message with its tag, the code blocks in order and the
// start check. Each is checked for its length and contents; what does not
// belong to the download gets no answer. Every block is kept, so a test can
// compare the code that arrived with the file that was sent.
//
// Replies are scriptable: a block's reply code by its sequence number (none:
// no answer), the start check's code. Unscripted, a full block is answered
// 8000 and a shorter one, the last of a file, 8001; the start check 8000.
class SimFirmwareDownload {
public:
    static constexpr uint16_t REQUEST_PORT = 6493;
    static constexpr uint16_t CONNECT_PORT = 6490;
    static constexpr uint16_t BLOCK_PORT = 6486;
    static constexpr uint16_t START_CHECK_PORT = 6488;
    static constexpr int NO_REPLY = -1;

    std::vector<uint16_t> ports() const;
    // A model's command ports with the download's added where missing.
    std::vector<uint16_t> addPortsTo(std::vector<uint16_t> commandPorts) const;
    // True when the datagram was the download's (answered or not); false
    // leaves it to the model (the start-check port is also a table port).
    bool handle(const SimRequest& request, SimState& state, SimResponse* response);

    void setBlockReply(int sequence, int code);
    void setStartCheckReply(int code);

    // What arrived since the last connect message.
    std::vector<uint8_t> receivedCode() const;
    std::vector<uint16_t> transferIds() const;
    std::vector<uint16_t> sequenceNumbers() const;
    int connectCount() const;
    int startChecks() const;

private:
    void answer(SimResponse* response, int code) const;
    bool handleBlock(const SimRequest& request, SimResponse* response);

    mutable std::mutex mutex_;
    std::map<int, int> blockReplies_;
    int startCheckReply_ = 8000;
    bool connected_ = false;
    std::vector<uint8_t> code_;
    std::vector<uint16_t> transferIds_;
    std::vector<uint16_t> sequences_;
    int connects_ = 0;
    int startChecks_ = 0;
};

// "SEQ:CODE" (CODE "none" for no answer) into a block reply; false for anything else.
bool parseSimBlockReply(const std::string& text, int* sequence, int* code);
