// The firmware transfer against a stand-in K60N in the same process: the
// blocks as they arrive, the replies that end a transfer, and the socket on
// local port 6482 that every outcome must give back.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "frontend/FirmwareDownload.h"
#include "receiver/ByteReader.h"
#include "receiver/UdpSocket.h"
#include "sim/SimFirmwareDownload.h"
#include "sim/SimModelRegistry.h"
#include "sim/SimReceiver.h"
#include "support/CommandCapture.h"
#include "support/WaitFor.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char* const kReceiver = "127.0.0.2";
constexpr uint16_t kBlockPort = 6486;
constexpr uint16_t kConnectPort = 6490;
constexpr uint16_t kRequestPort = 6493;
constexpr uint16_t kStartCheckPort = 6488;
constexpr int kDeadlineMs = 60000;

// A code file of `size` bytes whose every byte tells where it stood.
std::string writeCodeFile(size_t size, Bytes* contents)
{
    static int serial = 0;
    const std::string path =
        testing::TempDir() + "qvts-code-" + std::to_string(getpid()) + "-" + std::to_string(serial++) + ".bin";
    contents->resize(size);
    for (size_t i = 0; i < size; ++i)
        (*contents)[i] = static_cast<uint8_t>(i * 7 + i / 251);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(contents->data()), static_cast<std::streamsize>(size));
    return path;
}

// True when nothing holds local port 6482 on the wildcard address any more:
// a socket bound to one address without address reuse would clash with it.
bool downloadPortIsFree()
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(DOWNLOAD_LOCAL_PORT);
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
    ::close(fd);
    return bound;
}

class FirmwareDownloadTest : public testing::Test {
protected:
    FirmwareDownloadTest() : sim_(createSimModel("k60n"), kReceiver)
    {
        sim_.setPeriodicStatus(false);
        std::string error;
        EXPECT_TRUE(sim_.start(&error)) << error;
        setFirmwareStartDelay(0);
    }
    ~FirmwareDownloadTest() override
    {
        setFirmwareStartDelay(10);
        for (const std::string& path : files_)
            std::remove(path.c_str());
        EXPECT_TRUE(downloadPortIsFree()) << "the download socket was left open";
    }

    SimFirmwareDownload& download() { return *sim_.model().firmwareDownload(); }

    std::string codeFile(size_t size, Bytes* contents)
    {
        files_.push_back(writeCodeFile(size, contents));
        return files_.back();
    }

    // The code blocks the receiver got, as they came.
    std::vector<Bytes> blocks() const
    {
        std::vector<Bytes> found;
        for (const SimDatagram& d : sim_.log())
            if (d.port == kBlockPort)
                found.push_back(d.bytes);
        return found;
    }

    SimReceiver sim_;
    CommandCapture capture_;
    std::vector<std::string> files_;
};

struct BlockCase {
    size_t fileSize;
    size_t blocks;
    size_t lastCodeBytes;
};

TEST_F(FirmwareDownloadTest, FilesGoOutInNumberedBlocksOfOneTransfer)
{
    const BlockCase cases[] = {
        {1200, 1, 1200},
        {1201, 2, 1},
        {99999, 84, 399},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.fileSize);
        sim_.clearLog();
        Bytes contents;
        const std::string path = codeFile(c.fileSize, &contents);
        EXPECT_EQ(0, updateFirmware(path, kReceiver));

        const std::vector<Bytes> sent = blocks();
        ASSERT_EQ(c.blocks, sent.size());
        ByteReader first(sent[0].data(), sent[0].size());
        for (size_t i = 0; i < sent.size(); ++i) {
            ByteReader in(sent[i].data(), sent[i].size());
            const size_t codeBytes = i + 1 == sent.size() ? c.lastCodeBytes : 1200;
            ASSERT_EQ(6 + codeBytes, sent[i].size()) << "block " << i;
            EXPECT_EQ(first.u16At(0), in.u16At(0)) << "transfer id of block " << i;
            EXPECT_EQ(i, in.u16At(2));
            EXPECT_EQ(codeBytes / 2, in.u16At(4));
        }
        EXPECT_EQ(contents, download().receivedCode());
        // The stand-in answers a short last block 8001, and the start check
        // follows; a full one 8000, and the transfer just ends.
        const std::string end =
            c.lastCodeBytes < 1200 ? "Download complete.  Please wait...\nStarting new firmware ...\n" : "";
        EXPECT_EQ("\nLoading: " + path + "\n" + end, capture_.take());
        EXPECT_TRUE(downloadPortIsFree());
    }
}

TEST_F(FirmwareDownloadTest, RequestAndConnectComeFirstWithTheirLayouts)
{
    Bytes contents;
    ASSERT_EQ(0, updateFirmware(codeFile(10, &contents), kReceiver));
    std::vector<uint16_t> order;
    for (const SimDatagram& d : sim_.log()) {
        order.push_back(d.port);
        if (d.port == kRequestPort) {
            const Bytes expected = {127, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            EXPECT_EQ(expected, d.bytes);
        }
        if (d.port == kConnectPort) {
            ASSERT_EQ(16u, d.bytes.size());
        }
        if (d.port == kStartCheckPort) {
            EXPECT_EQ((Bytes{0x19, 0x58}), d.bytes);
        }
    }
    EXPECT_EQ((std::vector<uint16_t>{kRequestPort, kConnectPort, kBlockPort, kStartCheckPort}), order);
    EXPECT_EQ(1, download().startChecks());
}

// Files the transfer refuses are refused before the receiver hears anything:
// a receiver must not be left waiting in download mode.
TEST_F(FirmwareDownloadTest, UnfitFilesAreRefusedBeforeAnythingIsSent)
{
    Bytes contents;
    const std::string tooLong = codeFile(100000, &contents);
    const std::string empty = codeFile(0, &contents);
    const std::string directory = testing::TempDir();
    const std::string missing = testing::TempDir() + "no-such-code-file.bin";
    for (const std::string& path : {tooLong, empty, directory, missing}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(-1, updateFirmware(path, kReceiver));
        const std::string said = capture_.take();
        if (path == tooLong || path == empty)
            EXPECT_EQ("Error reading file: " + path + "\n", said);
        else
            EXPECT_EQ("", said);
    }
    EXPECT_EQ(0u, sim_.logCount());
}

struct EndingCase {
    const char* name;
    int block1Reply; // the reply to the second of three blocks
    const char* text;
};

TEST_F(FirmwareDownloadTest, AFailureReplyEndsTheTransferWithItsText)
{
    const EndingCase cases[] = {
        {"failed", 8004, " \nDownload failed: 8004\n"},
        {"failed high", 8013, " \nDownload failed: 8013\n"},
        {"no application is no block reply", 8009, " \nUnknown message reply: 8009\n"},
        {"unknown", 1234, " \nUnknown message reply: 1234\n"},
    };
    Bytes contents;
    const std::string path = codeFile(3000, &contents);
    for (const EndingCase& c : cases) {
        SCOPED_TRACE(c.name);
        sim_.clearLog();
        download().setBlockReply(1, c.block1Reply);
        EXPECT_EQ(-1, updateFirmware(path, kReceiver));
        EXPECT_EQ("\nLoading: " + path + "\n" + c.text, capture_.take());
        EXPECT_EQ(2u, blocks().size()) << "nothing may follow the failed block";
        EXPECT_EQ(0u, sim_.logCount(kStartCheckPort));
    }
}

TEST_F(FirmwareDownloadTest, ALastBlockAnsweredWithAcceptedEndsWithoutTheStartCheck)
{
    Bytes contents;
    // Two full blocks: the stand-in answers both 8000.
    const std::string path = codeFile(2400, &contents);
    EXPECT_EQ(0, updateFirmware(path, kReceiver));
    EXPECT_EQ("\nLoading: " + path + "\n", capture_.take());
    EXPECT_EQ(0u, sim_.logCount(kStartCheckPort));
    EXPECT_EQ(contents, download().receivedCode());
}

TEST_F(FirmwareDownloadTest, TheStartCheckTellsAReceiverWithoutApplication)
{
    Bytes contents;
    const std::string path = codeFile(5, &contents);
    download().setStartCheckReply(8009);
    EXPECT_EQ(0, updateFirmware(path, kReceiver));
    EXPECT_EQ("\nLoading: " + path + "\nDownload complete.  Please wait...\n"
              "This Dunmox receiver has no application code installed.\n",
              capture_.take());
}

// A reply of one byte carries no code: never read as 8000 from stale bytes.
TEST_F(FirmwareDownloadTest, AReplyTooShortForACodeIsUnrecognised)
{
    SimFaults shortReplies;
    shortReplies.replyLengthDelta = -1;
    sim_.setFaults(shortReplies);
    Bytes contents;
    const std::string path = codeFile(2400, &contents);
    EXPECT_EQ(-1, updateFirmware(path, kReceiver));
    EXPECT_EQ("\nLoading: " + path + "\n \nUnknown message reply: -1\n", capture_.take());
    EXPECT_EQ(1u, blocks().size());
}

TEST_F(FirmwareDownloadTest, NoConnectReplyAfterSixTriesGivesUp)
{
    SimFaults silent;
    silent.silent = true;
    sim_.setFaults(silent);
    Bytes contents;
    EXPECT_EQ(-1, updateFirmware(codeFile(100, &contents), kReceiver));
    EXPECT_EQ("Cannot connect to: 127.0.0.2\n", capture_.take());
    EXPECT_EQ(1u, sim_.logCount(kRequestPort));
    EXPECT_EQ(6u, sim_.logCount(kConnectPort));
    EXPECT_EQ(0u, sim_.logCount(kBlockPort));
}

TEST_F(FirmwareDownloadTest, NoBlockReplyIsATimeout)
{
    download().setBlockReply(0, SimFirmwareDownload::NO_REPLY);
    Bytes contents;
    const std::string path = codeFile(100, &contents);
    EXPECT_EQ(-1, updateFirmware(path, kReceiver));
    EXPECT_EQ("\nLoading: " + path + "\n\nDunmox receiver timeout error.\n", capture_.take());
}

// Queues datagrams for the download socket from the given local addresses
// and ports, in order.
void sendToDownloadPort(const std::vector<std::pair<std::string, uint16_t>>& senders)
{
    sockaddr_in to;
    ASSERT_TRUE(makeSocketAddress("127.0.0.1", DOWNLOAD_LOCAL_PORT, &to));
    const uint8_t accepted[2] = {0x1f, 0x40};
    for (const auto& sender : senders) {
        UdpSocket socket;
        ASSERT_TRUE(socket.open());
        ASSERT_TRUE(socket.bind(sender.first, sender.second));
        ASSERT_TRUE(socket.sendTo(accepted, sizeof accepted, to));
    }
}

TEST(FirmwareReplyWait, RepliesFromElsewhereAreSkippedUpToAHundred)
{
    CommandCapture capture;
    // Nothing answers at 127.0.0.2: the request only sets where replies must come from.
    ASSERT_EQ(1, requestFirmwareDownload(kReceiver, 0x7f000002));
    const std::pair<std::string, uint16_t> otherAddress("127.0.0.3", kBlockPort);
    const std::pair<std::string, uint16_t> otherPort(kReceiver, 7000);
    const std::pair<std::string, uint16_t> receiver(kReceiver, kBlockPort);

    ASSERT_EQ(0, openUdpSocket(DOWNLOAD_LOCAL_PORT, 1));
    sendToDownloadPort({otherAddress, otherPort, receiver});
    Datagram reply;
    EXPECT_EQ(0, waitForReplyFrom(&reply, kBlockPort));
    EXPECT_EQ(kReceiver, reply.address);
    EXPECT_EQ(kBlockPort, reply.port);
    EXPECT_EQ(8000, downloadReplyCode(reply));

    // The receiver's own reply after a hundred others is never reached.
    std::vector<std::pair<std::string, uint16_t>> strangers;
    for (int i = 0; i < 50; ++i) {
        strangers.push_back(otherAddress);
        strangers.push_back(otherPort);
    }
    strangers.push_back(receiver);
    sendToDownloadPort(strangers);
    EXPECT_EQ(1, waitForReplyFrom(&reply, kBlockPort));
    closeUdpSocket();
    EXPECT_TRUE(downloadPortIsFree());
}

} // namespace
