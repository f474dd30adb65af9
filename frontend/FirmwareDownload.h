#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Loading new firmware into a receiver: a stop-and-wait transfer over UDP of
// its own, apart from the receiver object and its command sockets. One
// program-wide socket on local port 6482 carries every message; a reply
// counts only when it comes back from the receiver's address and from the
// port the message went to.

// Ports of the download. The local one is what the receivers answer to.
constexpr uint16_t DOWNLOAD_LOCAL_PORT = 6482;
constexpr uint16_t DOWNLOAD_REQUEST_PORT = 6493;
constexpr uint16_t DOWNLOAD_CONNECT_PORT = 6490;
constexpr uint16_t DOWNLOAD_BLOCK_PORT = 6486;
constexpr uint16_t DOWNLOAD_START_CHECK_PORT = 6488;

constexpr int DOWNLOAD_DATAGRAM_SIZE = 1500;
constexpr int DOWNLOAD_BLOCK_CODE_BYTES = 1200;
// A code file holds fewer bytes than this.
constexpr long DOWNLOAD_FILE_LIMIT = 100000;

// Reply codes: the first 16-bit field of a reply to a block or the start check.
constexpr int DOWNLOAD_BLOCK_ACCEPTED = 8000;
constexpr int DOWNLOAD_COMPLETE = 8001;
constexpr int DOWNLOAD_NO_APPLICATION = 8009;
// What a reply too short to carry a code counts as.
constexpr int DOWNLOAD_NO_CODE = -1;

// One datagram to or from the receiver.
struct Datagram {
    std::string address; // dotted IPv4 text of the peer
    int port = 0;        // the peer's UDP port
    int length = 0;      // payload bytes; -1 after a failed receive
    uint8_t data[DOWNLOAD_DATAGRAM_SIZE] = {};

    // Sends `length` bytes of `data` on the download socket to address:port.
    // Answers the bytes sent, or -1.
    int send();
    // Clears the record, then receives one datagram on the download socket
    // and fills address, port and length. Answers the receive result.
    int receive();
};

// The reply code of a received datagram; DOWNLOAD_NO_CODE below 2 bytes.
int downloadReplyCode(const Datagram& reply);

// Opens the download socket, bound to `localPort` on every local address,
// with a receive time-out. 0, or -1 after printing the failing step's code.
int openUdpSocket(int localPort, int timeoutSeconds);
void closeUdpSocket();

// Sends `length` bytes of `request` to the download target's `port`, then
// waits for the reply. 0 when one came.
int exchangeDatagram(Datagram* reply, Datagram* request, int port, int length);
// Receives until a datagram comes from the download target's address and
// from `port`: 0 then; 1 when a receive fails or times out, or after 100
// datagrams from anyone else.
int waitForReplyFrom(Datagram* reply, int port);

// 0 when the receiver answered the request to enter download mode, else 1.
int requestFirmwareDownload(const std::string& receiverAddress, uint32_t address);
// 0 when the receiver answered the connect message, else -1.
int connectForDownload(const std::string& receiverAddress);
// Asks the receiver whether it starts the new code and says what it answered.
int checkFirmwareStart();

// Sends the code file to the receiver. 0 when the transfer went through.
// The file is read and checked before the receiver hears anything, so a bad
// file never leaves a receiver waiting in download mode.
int updateFirmware(const std::string& path, const std::string& receiverAddress);

// The pause between the last block and the start check, in seconds (the
// receiver writes its flash meanwhile). Tests may shorten it.
void setFirmwareStartDelay(int seconds);
