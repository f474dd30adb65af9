/*
 * Drives a KZTestReceiver over UDP against a SimReceiver and checks the group protocol from both
 * ends: the client's current and pending values, and the datagrams and group images the
 * SimReceiver recorded. Every test starts from SetUp's logged-in client with an emptied log, and
 * groupLog narrows that log to the eight group ports so that order checks see only group traffic.
 * GroupChange rows bundle each group's writer, staging step, marked ids and checks, so one loop
 * runs the same unacknowledged, acknowledged and read-back sequence for every group. Key files are
 * written by TempFile into gtest's temporary directory and removed when it goes out of scope.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "receiver/ByteReader.h"
#include "receiver/MessageAuth.h"
#include "receiver/ProtocolSettings.h"
#include "receiver/families/GroupMessage.h"
#include "sim/SimKZTestModel.h"
#include "sim/SimReceiver.h"
#include "support/KZTestReceiver.h"
#include "support/KillDeadline.h"

// The group protocol of the KZBase families against the stand-in receiver:
// login, the writer contract of every group, the commit order, the password
// change and the Cipher Saber key file.

namespace {

using Bytes = std::vector<uint8_t>;

// Address the SimReceiver is started on and that every KZTestReceiver is pointed at through
// RECEIVER_IP.
const char* const kAddress = "127.0.0.2";
// Eight characters, put into the SimReceiver's state before it starts; the login cases show that
// only eight characters count.
const char* const kPassword = "secret12";

// Ports of the groups, in the order readLists asks for them.
constexpr uint16_t kStreamPort = 6519;
constexpr uint16_t kMiniPatPort = 6482;
constexpr uint16_t kCaPort = 6488;
constexpr uint16_t kWatchdogPort = 39319;
constexpr uint16_t kFixedKeyPort = 8226;
constexpr uint16_t kRemapPort = 39316;
constexpr uint16_t kCipherPort = 39065;
constexpr uint16_t kPasswordPort = 8208;

// All eight group ports. readLists asks for the first seven; the password port is only used by
// setPassword.
const uint16_t kGroupPorts[] = {kStreamPort, kMiniPatPort, kCaPort,    kWatchdogPort,
                                kFixedKeyPort, kRemapPort, kCipherPort, kPasswordPort};

// Linear search over kGroupPorts, used to drop every other datagram from the log.
bool isGroupPort(uint16_t port)
{
    for (uint16_t p : kGroupPorts)
        if (p == port)
            return true;
    return false;
}

class KZNet : public testing::Test {
protected:
    // The model goes into the SimReceiver, which owns it, and only a raw pointer is kept. The log
    // is emptied last, so each test sees only its own traffic and not the login made here.
    void SetUp() override
    {
        auto model = std::make_unique<SimKZTestModel>();
        // Taken before the move: after std::move the unique_ptr is empty and get() would return
        // null.
        simModel = model.get();
        sim = std::make_unique<SimReceiver>(std::move(model), kAddress);
        sim->setPeriodicStatus(false);
        sim->state().lock()->password = kPassword;
        std::string error;
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(sim->start(&error)) << error;
        receiver = makeReceiver();
        ASSERT_TRUE(receiver->checkPassword(kPassword));
        sim->clearLog();
    }

    // The status reply is built from the SimReceiver's current MAC. EXPECT is used because ASSERT
    // cannot be used in a function that returns a value.
    std::unique_ptr<KZTestReceiver> makeReceiver()
    {
        const Bytes packet = KZTestReceiver::statusReply(sim->state().snapshot().mac.data());
        auto made = std::make_unique<KZTestReceiver>(packet.data());
        made->setCurrentValue(RECEIVER_IP, kAddress, 0);
        // The client polls for status, because SetUp turned the SimReceiver's periodic status off.
        made->setPollForStatus(true);
        int error = 0;
        EXPECT_TRUE(made->connect(2000, &error, false));
        return made;
    }

    // The group ports of the datagrams the receiver got, in order.
    std::vector<uint16_t> groupLog() const
    {
        std::vector<uint16_t> ports;
        for (const SimDatagram& datagram : sim->log())
            if (isGroupPort(datagram.port))
                ports.push_back(datagram.port);
        return ports;
    }

    // The last argument selects the copy: 0 gives the current value and 1 the pending one, as the
    // read-back checks use them.
    std::string listText(int id, int index, int which = 0) { return receiver->getListValue(id, index, which)->text; }
    std::string valueText(int id, int which = 0) { return receiver->getValue(id, which)->text; }

    // Not owning; the model belongs to sim. Used to read and reset group images and to make a
    // group silent.
    SimKZTestModel* simModel = nullptr;
    std::unique_ptr<SimReceiver> sim;
    std::unique_ptr<KZTestReceiver> receiver;
};

// Every case gets the same 248-byte request on the stream port. The reply is 248 bytes plus
// replyLengthDelta, and only a shorter reply or a wrong password fails.
TEST_F(KZNet, LoginTakesAnyReplyThatFillsTheReadAndOnlyTheRightPassword)
{
    struct Case {
        const char* password;
        int replyLengthDelta;
        bool loggedIn;
    };
    const Case cases[] = {
        {kPassword, 0, true},
        {"secret12 and more", 0, true}, // significant to 8 characters
        {kPassword, -1, false},         // 247 bytes: no answer
        {kPassword, +1, true},          // 249 bytes: cut to 248, an answer
        {"secret13", 0, false},         // the receiver stays silent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.password << " " << c.replyLengthDelta);
        // A fresh SimFaults for each case, so that only replyLengthDelta differs from the
        // defaults.
        SimFaults faults;
        faults.replyLengthDelta = c.replyLengthDelta;
        sim->setFaults(faults);
        sim->clearLog();
        EXPECT_EQ(receiver->checkPassword(c.password), c.loggedIn);
        const std::vector<SimDatagram> log = sim->log();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log[0].port, kStreamPort);
        EXPECT_EQ(log[0].bytes.size(), 248u);
    }
}

// Besides the order of the seven reads, the first request is checked byte by byte: bytes 0 and 1
// are 0 and 1, and bytes 2 to 225 are all zero.
TEST_F(KZNet, ReadListsAsksEveryGroupInOrderWithZeroRequests)
{
    ASSERT_TRUE(receiver->readLists());
    const std::vector<uint16_t> expected = {kStreamPort,   kMiniPatPort, kCaPort,    kWatchdogPort,
                                            kFixedKeyPort, kRemapPort,   kCipherPort};
    EXPECT_EQ(groupLog(), expected);
    const SimDatagram request = sim->log().front();
    ASSERT_EQ(request.bytes.size(), 248u);
    EXPECT_EQ(request.bytes[0], 0);
    EXPECT_EQ(request.bytes[1], 1);
    for (size_t i = 2; i < 226; ++i)
        ASSERT_EQ(request.bytes[i], 0) << i;
    // A new receiver forwards nothing; its reply sets the pending copy too.
    EXPECT_EQ(listText(PID, 31), "8191");
    EXPECT_EQ(listText(PID, 31, 1), "8191");
    EXPECT_TRUE(receiver->getListValue(PID, 31, 1)->valid);
}

// One group's change: what to stage, and what current values and the
// receiver's bytes show once it went through.
struct GroupChange {
    const char* name;
    uint16_t port;
    // Member pointer to the group's writer, called as (receiver.*write)() so that one loop drives
    // every group.
    bool (KZBase::*write)();
    std::function<void(KZBase&)> stage;
    // Ids that staging marks as pending-changed. They must stay marked after a failed write and be
    // cleared after a successful one.
    std::vector<int> marks;
    std::function<void(KZBase&)> checkCurrent;
    // Checks the image the SimReceiver's model stored for the port, by byte offset.
    std::function<void(const Bytes&)> checkReceiver;
};

std::string list(KZBase& r, int id, int index)
{
    return r.getListValue(id, index, 0)->text;
}

std::string value(KZBase& r, int id)
{
    return r.getValue(id, 0)->text;
}

// All offsets in the image checks go through ByteReader::u16At, so they follow its byte order.
uint16_t word(const Bytes& bytes, size_t at)
{
    return ByteReader(bytes.data(), bytes.size()).u16At(at);
}

// One row per group, in the same port order that readLists uses. The Cipher Saber staging captures
// keyFile by value, so the path outlives this call.
std::vector<GroupChange> groupChanges(const std::string& keyFile)
{
    return {
        {"stream table", kStreamPort, &KZBase::writeStreamTable,
         [](KZBase& r) {
             r.setListValue(PID, 1, "100");
             r.setListValue(RAW_FORWARD_FLAG, 1, "1");
             r.setListValue(PID_DESTINATION_IP, 2, "10.1.1.2");
             r.setPendingValue(FORWARD_ALL_FLAG, "1");
             r.setPendingValue(FORWARD_NULLS_FLAG, "On"); // not a number: reads as 0
         },
         {PID, RAW_FORWARD_FLAG, PID_DESTINATION_IP, FORWARD_ALL_FLAG, FORWARD_NULLS_FLAG},
         [](KZBase& r) {
             EXPECT_EQ(list(r, PID, 1), "100");
             EXPECT_EQ(list(r, RAW_FORWARD_FLAG, 1), "1");
             EXPECT_EQ(list(r, PID_DESTINATION_IP, 2), "10.1.1.2");
             EXPECT_EQ(value(r, FORWARD_ALL_FLAG), "1");
             EXPECT_EQ(value(r, FORWARD_NULLS_FLAG), "0");
         },
         [](const Bytes& b) {
             // Entry 0 is untouched and entry 1's PID 100 is at 6 = 2 + 4*1, so the entries start
             // at byte 2 and are 4 bytes apart.
             EXPECT_EQ(word(b, 2), 0x8000 | 8191);
             EXPECT_EQ(word(b, 6), 100);
             // The destination address of entry 2 is read at byte 130 + 12.
             EXPECT_EQ(addressOut(b.data() + 130 + 12), "10.1.1.2");
         }},
        {"mini PAT", kMiniPatPort, &KZBase::writeMiniPat,
         [](KZBase& r) {
             r.setListValue(PROGRAM_NUMBER, 3, "17");
             r.setListValue(PMT_PID, 3, "4096");
         },
         {PROGRAM_NUMBER, PMT_PID},
         [](KZBase& r) {
             EXPECT_EQ(list(r, PROGRAM_NUMBER, 3), "17");
             EXPECT_EQ(list(r, PMT_PID, 3), "4096");
         },
         [](const Bytes& b) {
             // Entry 3 is at 2 + 4*3 = 14 for the program number, with the PMT PID in the word
             // after it at 16.
             EXPECT_EQ(word(b, 14), 17);
             EXPECT_EQ(word(b, 16), 4096);
         }},
        {"CA program list", kCaPort, &KZBase::writeCaProgramList,
         [](KZBase& r) { r.setListValue(CA_PROGRAM_NUMBER, 2, "77"); }, {CA_PROGRAM_NUMBER},
         [](KZBase& r) { EXPECT_EQ(list(r, CA_PROGRAM_NUMBER, 2), "77"); },
         [](const Bytes& b) { EXPECT_EQ(word(b, 6), 77); }},
        {"CAM watchdog", kWatchdogPort, &KZBase::writeCamWatchdog,
         [](KZBase& r) { r.setPendingValue(CAM_WATCHDOG_INTERVAL, "30"); }, {CAM_WATCHDOG_INTERVAL},
         [](KZBase& r) { EXPECT_EQ(value(r, CAM_WATCHDOG_INTERVAL), "30"); },
         [](const Bytes& b) { EXPECT_EQ(word(b, 2), 30); }},
        {"fixed keys", kFixedKeyPort, &KZBase::writeFixedKeys,
         [](KZBase& r) {
             r.setListValue(FIXED_KEY_PID, 63, "512");
             r.setListValue(FIXED_KEY_SIGN, 63, "1");
             r.setListValue(FIXED_KEY, 63, "0123456789abcdef");
         },
         {FIXED_KEY_PID, FIXED_KEY_SIGN, FIXED_KEY},
         [](KZBase& r) {
             EXPECT_EQ(list(r, FIXED_KEY_PID, 63), "512");
             EXPECT_EQ(list(r, FIXED_KEY, 63), "0123456789abcdef");
         },
         [](const Bytes& b) {
             // The receiver unscrambled the entries.
             EXPECT_EQ(word(b, 2 + 630), 0x2000 | 512);
             // Entry 63 starts at 2 + 630 = 632, so the entries are 10 bytes: a PID word (512 with
             // 0x2000 ORed in, after sign 1 was staged), then the 8-byte key at 634.
             EXPECT_EQ(keyOut(b.data() + 2 + 630 + 2), "0123456789abcdef");
         }},
        {"IP remap", kRemapPort, &KZBase::writeIpRemapTable,
         [](KZBase& r) {
             r.setPendingValue(IP_REMAP_ENABLE, "1");
             r.setListValue(ORIGINAL_IP, 15, "10.0.0.1");
             r.setListValue(NEW_IP, 15, "192.168.1.1");
             r.setListValue(IP_REMAP_MASK, 15, "255.255.255.0");
             r.setListValue(IP_REMAP_TTL, 15, "64");
             r.setListValue(IP_REMAP_ACTION, 15, "2");
         },
         {IP_REMAP_ENABLE, ORIGINAL_IP, NEW_IP, IP_REMAP_MASK, IP_REMAP_TTL, IP_REMAP_ACTION},
         [](KZBase& r) {
             EXPECT_EQ(value(r, IP_REMAP_ENABLE), "1");
             EXPECT_EQ(list(r, NEW_IP, 15), "192.168.1.1");
             // toString gives the name of action 2 rather than the number.
             EXPECT_EQ(r.getListValue(IP_REMAP_ACTION, 15, 0)->toString(), "Forward");
         },
         [](const Bytes& b) {
             // Rule 15 starts at 4 + 16*15 = 244, after a head whose word at 2 is the enable flag.
             // The action is at 244, the TTL at 246, the original address at 248 and the mask at
             // 256.
             const size_t rule = 4 + 16 * 15;
             EXPECT_EQ(word(b, 2), 1);
             EXPECT_EQ(word(b, rule), 2);
             EXPECT_EQ(word(b, rule + 2), 64);
             EXPECT_EQ(addressOut(b.data() + rule + 4), "10.0.0.1");
             EXPECT_EQ(addressOut(b.data() + rule + 12), "255.255.255.0");
         }},
        {"Cipher Saber", kCipherPort, &KZBase::writeCipherSaber,
         [keyFile](KZBase& r) {
             r.setPendingValue(CIPHER_SABER_ITERATIONS, "3");
             r.setPendingValue(CIPHER_SABER_KEY_FILE, keyFile);
         },
         {CIPHER_SABER_ITERATIONS, CIPHER_SABER_KEY_FILE},
         [](KZBase& r) {
             EXPECT_EQ(value(r, CIPHER_SABER_ITERATIONS), "3");
             // The pending key file path is emptied once the write has gone through.
             EXPECT_EQ(r.getValue(CIPHER_SABER_KEY_FILE, 1)->text, "");
         },
         [](const Bytes& b) {
             // The count at 66 follows the 64 key bytes that start at byte 2. Key byte 0 of
             // keyFileBytes is 0*7 + 3 = 3.
             EXPECT_EQ(word(b, 66), 3);
             EXPECT_EQ(b[2], 3); // first key byte of the fixture
         }},
    };
}

// A key file: 64 key bytes (7i + 3) and their SHA-1 as sha1sum gives it.
const uint8_t kKeyDigest[20] = {0xbe, 0xde, 0x92, 0xbe, 0x29, 0xc3, 0x87, 0x4e, 0x1b, 0x54,
                                0xdd, 0xc7, 0x79, 0x88, 0xd6, 0x06, 0xfc, 0x85, 0x7a, 0x8e};

// 84 bytes: 64 key bytes of i*7 + 3, which wrap modulo 256 from i = 37 (262 becomes 6), then the
// 20 digest bytes.
Bytes keyFileBytes()
{
    Bytes bytes;
    for (int i = 0; i < 64; ++i)
        bytes.push_back(static_cast<uint8_t>(i * 7 + 3));
    bytes.insert(bytes.end(), kKeyDigest, kKeyDigest + 20);
    return bytes;
}

// A file in the test's own temporary directory, removed with it.
class TempFile {
public:
    // The name combines TempDir, the process id and the given name, so that the several files of
    // one test and concurrent test processes get different paths.
    TempFile(const std::string& name, const Bytes& bytes)
        : path(testing::TempDir() + "kzbase-" + std::to_string(getpid()) + "-" + name)
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        // EXPECT rather than ASSERT inside a constructor; if the open fails, the file is missing
        // and the test's own checks then fail.
        EXPECT_NE(file, nullptr);
        if (file) {
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
    // std::remove deletes whatever stands at the path, which lets the FIFO case below reuse a
    // TempFile for cleanup.
    ~TempFile() { std::remove(path.c_str()); }
    const std::string path;
};

TEST_F(KZNet, WriterContractForEveryGroup)
{
    TempFile keyFile("good.key", keyFileBytes());
    for (const GroupChange& change : groupChanges(keyFile.path)) {
        SCOPED_TRACE(change.name);
        // Each pass reads again, so the client starts from what the receiver holds after the
        // previous group's write.
        ASSERT_TRUE(receiver->readLists());

        // Nothing marked: nothing sent.
        sim->clearLog();
        // With nothing marked, the writer must report success without sending anything to its
        // port.
        EXPECT_TRUE(((*receiver).*change.write)());
        EXPECT_EQ(sim->logCount(change.port), 0u);

        // Not acknowledged (every answer a byte short): marks and current values stay.
        change.stage(*receiver);
        // One current value per group, so that a failed write of any group is shown to leave every
        // group's current value as it was.
        const std::vector<std::string> before = {valueText(CAM_WATCHDOG_INTERVAL), listText(PID, 1),
                                                 listText(PROGRAM_NUMBER, 3), listText(CA_PROGRAM_NUMBER, 2),
                                                 listText(FIXED_KEY_PID, 63), listText(NEW_IP, 15),
                                                 valueText(CIPHER_SABER_ITERATIONS)};
        SimFaults shortReplies;
        shortReplies.replyLengthDelta = -1;
        // Every reply is one byte short, the same fault that made login fail, so the write is
        // never acknowledged.
        sim->setFaults(shortReplies);
        EXPECT_FALSE(((*receiver).*change.write)());
        // Faults are reset before the next write, so that it gets full replies.
        sim->setFaults(SimFaults());
        for (int id : change.marks)
            EXPECT_TRUE(receiver->isPendingChanged(id)) << parameterName(id);
        const std::vector<std::string> after = {valueText(CAM_WATCHDOG_INTERVAL), listText(PID, 1),
                                                listText(PROGRAM_NUMBER, 3), listText(CA_PROGRAM_NUMBER, 2),
                                                listText(FIXED_KEY_PID, 63), listText(NEW_IP, 15),
                                                valueText(CIPHER_SABER_ITERATIONS)};
        EXPECT_EQ(after, before);

        // Acknowledged: the values are current and the marks cleared.
        EXPECT_TRUE(((*receiver).*change.write)());
        for (int id : change.marks)
            EXPECT_FALSE(receiver->isPendingChanged(id)) << parameterName(id);
        change.checkCurrent(*receiver);
        change.checkReceiver(simModel->groups().image(change.port));

        // The receiver kept them: a new object reads them back.
        std::unique_ptr<KZTestReceiver> second = makeReceiver();
        ASSERT_TRUE(second->readLists());
        change.checkCurrent(*second);
    }
    // And the values the status carries show there.
    ASSERT_TRUE(receiver->waitForStatus());
    receiver->decodeStatus();
    EXPECT_EQ(valueText(CAM_WATCHDOG_INTERVAL), "30");
    EXPECT_EQ(valueText(IP_REMAP_ENABLE), "1");
    EXPECT_EQ(valueText(CIPHER_SABER_ITERATIONS), "3");
}

TEST_F(KZNet, CommitSendsChangedGroupsInOrderAndResumesAfterADroppedGroup)
{
    TempFile keyFile("commit.key", keyFileBytes());
    ASSERT_TRUE(receiver->readLists());
    for (const GroupChange& change : groupChanges(keyFile.path))
        change.stage(*receiver);

    // The CA program list gets no answer: the stream table went through,
    // nothing after the CA program list was tried.
    simModel->groups().setSilent(kCaPort, true);
    sim->clearLog();
    EXPECT_FALSE(receiver->commit(0));
    std::vector<uint16_t> sent = groupLog();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), kStreamPort);
    EXPECT_EQ(sent.back(), kCaPort);
    EXPECT_EQ(std::count(sent.begin(), sent.end(), kCaPort), 4); // four attempts
    // No tuner commit is counted, because the commit stopped part way.
    EXPECT_EQ(receiver->tunerCommits, 0);
    EXPECT_FALSE(receiver->isPendingChanged(PID));
    // The stream table, sent before the CA list, is current and unmarked.
    EXPECT_EQ(listText(PID, 1), "100");
    EXPECT_TRUE(receiver->isPendingChanged(CA_PROGRAM_NUMBER));
    // The CA entry still has the value read from the receiver, and its mark stays for the next
    // commit.
    EXPECT_EQ(listText(CA_PROGRAM_NUMBER, 2), "0");
    EXPECT_TRUE(receiver->isPendingChanged(CIPHER_SABER_ITERATIONS));

    // The second commit sends only what is still marked, in order, network last.
    simModel->groups().setSilent(kCaPort, false);
    sim->clearLog();
    EXPECT_TRUE(receiver->commit(0));
    // The stream table is no longer marked, so the second commit starts at the CA list and sends
    // the groups after it in port order.
    const std::vector<uint16_t> expected = {kCaPort,       kMiniPatPort, kWatchdogPort,
                                            kFixedKeyPort, kRemapPort,   kCipherPort};
    EXPECT_EQ(groupLog(), expected);
    EXPECT_EQ(receiver->tunerCommits, 1);
    EXPECT_EQ(receiver->networkCommits, 1);
    EXPECT_EQ(listText(CA_PROGRAM_NUMBER, 2), "77");

    // The watchdog alone.
    receiver->setPendingValue(CAM_WATCHDOG_INTERVAL, "45");
    receiver->setListValue(PID, 2, "200");
    sim->clearLog();
    EXPECT_TRUE(receiver->commit(CAM_WATCHDOG_INTERVAL));
    EXPECT_EQ(groupLog(), std::vector<uint16_t>{kWatchdogPort});
    EXPECT_TRUE(receiver->isPendingChanged(PID));
}

TEST_F(KZNet, PasswordChangeThenLoginWithTheNewPassword)
{
    // Ten characters: the receiver keeps the first eight.
    ASSERT_TRUE(receiver->setPassword("newpass910", protocolSettings().passwordChangeKey));
    EXPECT_EQ(sim->state().snapshot().password, "newpass9");
    const std::vector<SimDatagram> log = sim->log();
    // The log was emptied in SetUp, so a single datagram shows the change took one exchange on the
    // password port.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].port, kPasswordPort);
    // MAC and password never travel in clear.
    const std::string sent(log[0].bytes.begin(), log[0].bytes.end());
    EXPECT_EQ(sent.find("newpass9"), std::string::npos);

    // The next group message is keyed with the new password already.
    receiver->setPendingValue(CAM_WATCHDOG_INTERVAL, "12");
    EXPECT_TRUE(receiver->commit(CAM_WATCHDOG_INTERVAL));

    // A fresh client logs in with the first eight characters, which shows the receiver stored
    // them.
    std::unique_ptr<KZTestReceiver> next = makeReceiver();
    EXPECT_TRUE(next->checkPassword("newpass9"));
    EXPECT_TRUE(next->readLists());
}

TEST_F(KZNet, CipherSaberKeyFiles)
{
    const Bytes good = keyFileBytes();
    Bytes wrongDigest = good;
    // Flips the low bit of the last digest byte, at index 83 = 64 + 19.
    wrongDigest[83] ^= 0x01;
    Bytes longer = good;
    // Sixteen bytes appended after the 84, to check that only the first 84 bytes are used.
    longer.insert(longer.end(), 16, 0x55);
    TempFile goodFile("good.key", good);
    TempFile shortFile("short.key", Bytes(good.begin(), good.end() - 1));
    TempFile wrongFile("wrong.key", wrongDigest);
    TempFile longFile("long.key", longer);
    const std::string missing = goodFile.path + ".missing";
    // Made as a regular file first, so that the destructor removes the FIFO; the file is then
    // removed so that mkfifo can create the path.
    TempFile fifoFile("fifo.key", Bytes(1, 0)); // removed with the object, whatever stands there
    std::remove(fifoFile.path.c_str());
    ASSERT_EQ(mkfifo(fifoFile.path.c_str(), 0600), 0);

    struct Case {
        const char* name;
        std::string path;
        bool written;
    };
    const Case cases[] = {
        {"good 84 bytes", goodFile.path, true},
        {"longer, right first 84", longFile.path, true},
        {"83 bytes", shortFile.path, false},
        {"wrong digest", wrongFile.path, false},
        {"missing", missing, false},
        {"a directory", testing::TempDir(), false},
        {"a FIFO without a writer", fifoFile.path, false},
    };
    const KillDeadline deadline(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The image is reset to 90 zero bytes for every case, so a key from an earlier case cannot
        // pass the check.
        simModel->groups().setImage(kCipherPort, Bytes(90, 0));
        receiver->setPendingValue(CIPHER_SABER_ITERATIONS, "2");
        receiver->setPendingValue(CIPHER_SABER_KEY_FILE, c.path);
        sim->clearLog();
        EXPECT_EQ(receiver->writeCipherSaber(), c.written);
        const Bytes image = simModel->groups().image(kCipherPort);
        if (c.written) {
            // The accepted cases must put exactly the 64 key bytes at bytes 2 to 65, with the
            // count 2 at 66.
            EXPECT_EQ(Bytes(image.begin() + 2, image.begin() + 66), Bytes(good.begin(), good.begin() + 64));
            EXPECT_EQ(word(image, 66), 2);
        } else {
            // A rejected file sends nothing to the Cipher Saber port.
            EXPECT_EQ(sim->logCount(kCipherPort), 0u);
        }
        // Sent or not, the path is not kept: a file that could not be used
        // would stop every later commit at this step.
        EXPECT_FALSE(receiver->isPendingChanged(CIPHER_SABER_KEY_FILE));
        EXPECT_EQ(receiver->getValue(CIPHER_SABER_KEY_FILE, 1)->text, "");

        // The next commit is not held up: the count goes alone.
        if (!c.written) {
            // After a rejection, commit still succeeds: the count 2 arrives, and key byte 2 stays
            // 0 from the reset.
            EXPECT_TRUE(receiver->commit(0));
            EXPECT_EQ(word(simModel->groups().image(kCipherPort), 66), 2);
            EXPECT_EQ(simModel->groups().image(kCipherPort)[2], 0);
        }
        // Clears the path, so that the next case starts from its own file only.
        receiver->setPendingValue(CIPHER_SABER_KEY_FILE, "");
    }
}

// A count of 7 is sent as 1, and both the current and the pending copies then read 1.
TEST_F(KZNet, CipherSaberCountOutOfRangeGoesAsOne)
{
    receiver->setPendingValue(CIPHER_SABER_ITERATIONS, "7");
    EXPECT_TRUE(receiver->writeCipherSaber());
    EXPECT_EQ(word(simModel->groups().image(kCipherPort), 66), 1);
    EXPECT_EQ(valueText(CIPHER_SABER_ITERATIONS), "1");
    EXPECT_EQ(valueText(CIPHER_SABER_ITERATIONS, 1), "1");
}

} // namespace
