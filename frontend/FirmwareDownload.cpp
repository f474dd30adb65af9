/*
 * Sends a firmware code file to a receiver over one file-wide UDP socket, one block per datagram,
 * waiting for each reply before sending the next. updateFirmware reads the whole file first and
 * asks the receiver to enter download mode. It then retries the connect message, reopens the
 * socket with the long time-out and sends the blocks; a completion reply leads to a pause and then
 * the start check. Every exchange goes through exchangeDatagram, which addresses the request to
 * downloadTarget and accepts only a reply from that address and port, so downloadTarget must be
 * set before any exchange. The socket is opened and closed around each phase.
 */
#include "frontend/FirmwareDownload.h"

#include <arpa/inet.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

#include "frontend/CommandConsole.h"
#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "receiver/ProtocolSettings.h"
#include "receiver/RegularFile.h"
#include "receiver/UdpSocket.h"

namespace {

// Lengths of the messages (the code block: header plus its code bytes).
constexpr int kRequestLength = 26;
constexpr int kConnectLength = 16;
constexpr int kTagLength = 9;
constexpr int kStartCheckLength = 2;

constexpr int kShortWaitSeconds = 1;  // request and connect replies
constexpr int kLongWaitSeconds = 10;  // block and start-check replies
constexpr int kConnectAttempts = 6;
// The most datagrams from other senders or ports that one wait discards before it gives up; any
// single receive may also end the wait by timing out.
constexpr int kMostSkippedDatagrams = 100;

// Where the steps of openUdpSocket fail.
enum SocketStep {
    kCreateFailed = 1,
    kBindFailed = 2,
    kTimeoutFailed = 3,
    kBlockingFailed = 5,
    kReuseFailed = 6,
};

UdpSocket downloadSocket;
// The dotted address that requests go to and replies are compared against. The request and connect
// steps set it, and the block phase reuses what connect left here.
std::string downloadTarget;
// Seconds updateFirmware waits after the completion reply before the start check;
// setFirmwareStartDelay changes it.
int startDelaySeconds = 10;

// Closes the half-configured socket before reporting, so a failed open does not leave it behind.
int openStepFailed(int step)
{
    downloadSocket.close();
    commandPrintf("Failed to establish socket! : %d\n", step);
    return -1;
}

// The code file whole, or false when it does not open or does not hold
// between 1 and 99,999 bytes.
bool readCodeFile(const std::string& path, std::vector<uint8_t>* code)
{
    RegularFile file;
    if (file.open(path) != RegularFile::Opened::Yes) {
        return false;
    }
    // Reads up to the limit in one call: a file of exactly 100,000 bytes fills the buffer and is
    // rejected, while one of 99,999 fits.
    code->resize(DOWNLOAD_FILE_LIMIT);
    const size_t got = std::fread(code->data(), 1, code->size(), file.stream());
    // A full buffer means the file is too long; an empty file is no firmware.
    const bool ok = !std::ferror(file.stream()) && got < code->size() && got > 0;
    // On any failure the vector is left empty.
    code->resize(ok ? got : 0);
    if (!ok) {
        commandPrintf("Error reading file: %s\n", path.c_str());
    }
    return ok;
}

// The block of code bytes [position, position + count) with its header.
int buildCodeBlock(Datagram* block, uint16_t transferId, uint16_t sequence, const uint8_t* code, int count)
{
    // Layout is transfer id, sequence, word count, then the bytes, so the datagram is 6 + count
    // bytes; 1200 code bytes make 1206, within the 1500-byte buffer. The answer is -1 if the
    // writer ran out of room.
    ByteWriter out(block->data, sizeof block->data);
    out.putU16(transferId);
    out.putU16(sequence);
    // The receivers count in 16-bit words; an odd last byte still travels.
    out.putU16(static_cast<uint16_t>(count / 2));
    // A last block of 101 bytes says 50 words yet carries all 101 bytes.
    out.putBytes(code, static_cast<size_t>(count));
    return out.ok() ? static_cast<int>(out.position()) : -1;
}

// Codes with which the receiver refuses the download; every other code but
// 8000 and 8001 is one the transfer does not know.
bool isFailureCode(int code)
{
    static const int failureCodes[] = {8002, 8003, 8004, 8005, 8006, 8012, 8013};
    for (int failure : failureCodes) {
        if (code == failure) {
            return true;
        }
    }
    return false;
}

// Sleeps the whole time, signals or not.
void waitSeconds(int seconds)
{
    unsigned left = seconds > 0 ? static_cast<unsigned>(seconds) : 0;
    while (left > 0) {
        // sleep answers the seconds still unslept when a signal cuts it short, so the loop sleeps
        // the rest until it answers 0.
        left = sleep(left);
    }
}

} // namespace

int Datagram::send()
{
    sockaddr_in to;
    // A port outside 0..65535, a length past the buffer or an address that does not convert is
    // refused before the socket is used.
    if (port < 0 || port > 0xFFFF || length < 0 || length > DOWNLOAD_DATAGRAM_SIZE
        || !makeSocketAddress(address, static_cast<uint16_t>(port), &to)) {
        return -1;
    }
    if (!downloadSocket.sendTo(data, static_cast<size_t>(length), to)) {
        return -1;
    }
    return length;
}

int Datagram::receive()
{
    address.clear();
    port = 0;
    sockaddr_in from;
    std::memset(&from, 0, sizeof from);
    // With the socket's receive time-out the call returns -1 when nothing came.
    length = downloadSocket.receiveFrom(data, sizeof data, &from);
    if (length >= 0) {
        // Address and port are filled only on success; a failed receive leaves them empty and
        // zero.
        address = ipv4AddressText(from.sin_addr);
        port = ntohs(from.sin_port);
    }
    return length;
}

int downloadReplyCode(const Datagram& reply)
{
    // A reply of 0 or 1 byte, or the -1 left by a failed receive, cannot hold a code.
    if (reply.length < 2) {
        return DOWNLOAD_NO_CODE;
    }
    ByteReader in(reply.data, static_cast<size_t>(reply.length));
    return in.u16At(0);
}

int openUdpSocket(int localPort, int timeoutSeconds)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (fd < 0) {
        return openStepFailed(kCreateFailed);
    }
    // The socket takes the descriptor right away, so every later failure closes it through
    // openStepFailed.
    downloadSocket = UdpSocket(fd);
    int on = 1;
    // Address reuse is set before bind so the fixed local port can be bound again just after the
    // previous phase closed it.
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) {
        return openStepFailed(kReuseFailed);
    }
    // Each receive waits at most this many whole seconds: 1 for request and connect, 10 for blocks
    // and the start check.
    timeval timeout{timeoutSeconds, 0};
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout) != 0) {
        return openStepFailed(kTimeoutFailed);
    }
    in_addr any;
    any.s_addr = htonl(INADDR_ANY);
    if (localPort < 0 || localPort > 0xFFFF || !downloadSocket.bind(any, static_cast<uint16_t>(localPort))) {
        return openStepFailed(kBindFailed);
    }
    int nonBlocking = 0;
    // FIONBIO with 0 makes the socket blocking, so a receive waits for data or the time-out
    // instead of returning at once.
    if (::ioctl(fd, FIONBIO, &nonBlocking) != 0) {
        return openStepFailed(kBlockingFailed);
    }
    return 0;
}

void closeUdpSocket()
{
    downloadSocket.close();
}

int exchangeDatagram(Datagram* reply, Datagram* request, int port, int length)
{
    request->address = downloadTarget;
    request->port = port;
    request->length = length;
    request->send();
    return waitForReplyFrom(reply, port);
}

int waitForReplyFrom(Datagram* reply, int port)
{
    in_addr target;
    // A target that does not parse counts as no reply.
    if (!parseIPv4Address(downloadTarget, &target)) {
        return 1;
    }
    // The time-out applies to each receive, not to the whole wait, so stray datagrams arriving now
    // and then can stretch the wait over many time-outs.
    for (int received = 0; received < kMostSkippedDatagrams; ++received) {
        if (reply->receive() < 0) {
            return 1;
        }
        in_addr sender;
        // Address and port must both match; a datagram from the right host on another port is
        // skipped.
        if (parseIPv4Address(reply->address, &sender) && sender.s_addr == target.s_addr && reply->port == port) {
            return 0;
        }
    }
    return 1;
}

int requestFirmwareDownload(const std::string& receiverAddress, uint32_t address)
{
    if (openUdpSocket(DOWNLOAD_LOCAL_PORT, kShortWaitSeconds) != 0) {
        commandPrintf("Cannot create socket for DL request\n");
        return 1;
    }
    downloadTarget = receiverAddress;
    Datagram request;
    Datagram reply;
    ByteWriter out(request.data, sizeof request.data);
    // The address as its four octets in the dotted text's order.
    out.putU32(address);
    // The rest of the 26-byte request is zero-filled.
    out.putZeros(kRequestLength - 4);
    const int result = exchangeDatagram(&reply, &request, DOWNLOAD_REQUEST_PORT, kRequestLength);
    closeUdpSocket();
    return result;
}

int connectForDownload(const std::string& receiverAddress)
{
    const int opened = openUdpSocket(DOWNLOAD_LOCAL_PORT, kShortWaitSeconds);
    if (opened != 0) {
        commandPrintf("Cannot Create Socket = %d\n", opened);
        return -1;
    }
    downloadTarget = receiverAddress;
    Datagram request;
    Datagram reply;
    ByteWriter out(request.data, sizeof request.data);
    // The first 9 bytes of the tag from the protocol settings, then zeros up to 16 bytes.
    out.putBytes(reinterpret_cast<const uint8_t*>(protocolSettings().downloadTag), kTagLength);
    out.putZeros(kConnectLength - kTagLength);
    const int result = exchangeDatagram(&reply, &request, DOWNLOAD_CONNECT_PORT, kConnectLength);
    closeUdpSocket();
    // Any non-zero wait result maps to -1, so the retry loop only tests for 0.
    return result == 0 ? 0 : -1;
}

// Runs on the socket the block phase left open, with its long time-out; it opens none of its own.
int checkFirmwareStart()
{
    Datagram request;
    Datagram reply;
    ByteWriter out(request.data, sizeof request.data);
    // The 2-byte payload is the start-check port number itself.
    out.putU16(DOWNLOAD_START_CHECK_PORT);
    if (exchangeDatagram(&reply, &request, DOWNLOAD_START_CHECK_PORT, kStartCheckLength) != 0) {
        // No reply still answers 0: the check only reports and never fails the download.
        return 0;
    }
    const int code = downloadReplyCode(reply);
    // A reply too short to carry a code says nothing about the start.
    if (code == DOWNLOAD_NO_APPLICATION) {
        commandPrintf("This Dunmox receiver has no application code installed.\n");
    } else if (code != DOWNLOAD_NO_CODE) {
        commandPrintf("Starting new firmware ...\n");
    }
    return 0;
}

int updateFirmware(const std::string& path, const std::string& receiverAddress)
{
    std::vector<uint8_t> code;
    in_addr address;
    if (!readCodeFile(path, &code) || !parseIPv4Address(receiverAddress, &address)) {
        return -1;
    }
    // Its answer is not checked; the connect attempts that follow decide whether to go on.
    requestFirmwareDownload(receiverAddress, ntohl(address.s_addr));

    int connected = -1;
    // Up to six connect attempts, each with its own socket and a one-second reply wait; the loop
    // stops at the first success.
    for (int attempt = 0; attempt < kConnectAttempts && connected != 0; ++attempt) {
        connected = connectForDownload(receiverAddress);
    }
    if (connected != 0) {
        commandPrintf("Cannot connect to: %s\n", receiverAddress.c_str());
        return -1;
    }

    if (openUdpSocket(DOWNLOAD_LOCAL_PORT, kLongWaitSeconds) != 0) {
        commandPrintf("Cannot create socket for download.\n");
        return -1;
    }
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // The transfer id is pseudo-random from a time seed, so each run gets its own id.
    const uint16_t transferId = static_cast<uint16_t>(std::rand());
    uint16_t sequence = 0;
    size_t position = 0;
    commandPrintf("\nLoading: %s\n", path.c_str());

    while (position < code.size()) {
        // Blocks hold at most 1200 bytes: a 2500-byte file goes as 1200, 1200 and 100 bytes with
        // sequences 0, 1 and 2.
        const int count = static_cast<int>(std::min<size_t>(code.size() - position, DOWNLOAD_BLOCK_CODE_BYTES));
        Datagram block;
        Datagram reply;
        const int length = buildCodeBlock(&block, transferId, sequence, code.data() + position, count);
        // Sequence and position advance before the exchange; a failed exchange returns, so no
        // block is sent twice.
        ++sequence;
        position += static_cast<size_t>(count);
        if (exchangeDatagram(&reply, &block, DOWNLOAD_BLOCK_PORT, length) != 0) {
            commandPrintf("\nDunmox receiver timeout error.\n");
            closeUdpSocket();
            return -1;
        }
        const int replyCode = downloadReplyCode(reply);
        if (replyCode == DOWNLOAD_BLOCK_ACCEPTED) {
            continue;
        }
        if (replyCode == DOWNLOAD_COMPLETE) {
            commandPrintf("Download complete.  Please wait...\n");
            waitSeconds(startDelaySeconds);
            // The start check only prints; success was already settled by the completion reply.
            checkFirmwareStart();
            closeUdpSocket();
            return 0;
        }
        if (isFailureCode(replyCode)) {
            commandPrintf(" \nDownload failed: %d\n", replyCode);
        } else {
            commandPrintf(" \nUnknown message reply: %d\n", replyCode);
        }
        closeUdpSocket();
        return -1;
    }
    // Every block was accepted but no completion reply came; this still counts as success.
    closeUdpSocket();
    return 0;
}

void setFirmwareStartDelay(int seconds)
{
    startDelaySeconds = seconds;
}
