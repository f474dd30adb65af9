// The table commands against the stand-in receiver: what goes on the wire,
// what the receiver keeps, and what the operator sees.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "frontend/DestinationMapCommands.h"
#include "frontend/LoginCommands.h"
#include "frontend/NetworkReceiverLookup.h"
#include "frontend/PatCamCommands.h"
#include "frontend/PidCommands.h"
#include "frontend/VideoForwardingCommands.h"
#include "frontend/VideoProgramCommands.h"
#include "receiver/ByteReader.h"
#include "receiver/ByteWriter.h"
#include "sim/SimK60Model.h"
#include "sim/SimK80Model.h"
#include "sim/SimModelRegistry.h"
#include "sim/SimReceiver.h"
#include "sim/SimVideoModel.h"
#include "tests/support/CommandTestFixture.h"
#include "tests/support/HexText.h"
#include "tests/support/TableFakeReceiver.h"

namespace {

// The stand-in's own reading of the groups.
constexpr uint16_t kStreamTablePort = 6519;
constexpr uint16_t kMiniPatPort = 6482;
constexpr uint16_t kCaListPort = 6488;
// A stream-table write is 248 bytes, but only the first 226 are compared byte for byte: the 22
// after them are the nonce and digest, which change from write to write.
constexpr size_t kStreamTableLength = 248;
constexpr size_t kStreamPayload = 226; // before nonce and digest
// The first 16-bit word of every group datagram; only datagrams carrying 2 here count as writes,
// so the reads a command makes before writing are never counted.
constexpr uint16_t kWriteType = 2;
// ORed into an entry's PID word for an MPE PID: PID 100 is kept as 0x2064, while a raw-forwarded
// PID such as 256 is kept plain as 0x0100.
constexpr uint16_t kMpeBit = 0x2000;
// 0x1FFF (8191) marks a free entry; it lies outside the valid PIDs 0 to 8190, so it cannot be
// mistaken for one.
constexpr uint16_t kFreePid = 0x1FFF;
const char* const kPassword = "tables1";

// Each test first calls start with a model name; start clears the captured text and the datagram
// log after the login, so a test sees only its own commands' output and traffic.
class TableCommandsNetTest : public CommandTest {
protected:
    void start(const char* model)
    {
        sim.reset(new SimReceiver(createSimModel(model), "127.0.0.2"));
        // The password is set in the shared state before start, so the login below already has to
        // match it.
        sim->state().lock()->password = kPassword;
        sim->setPeriodicStatus(false);
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;
        setReceiverLookup(networkReceiverLookup());
        // The login uses a 1000 ms timeout and returns 0 on success; on failure the captured text
        // is shown.
        ASSERT_EQ(loginToReceiver("127.0.0.2", 1000, false, kPassword), 0) << capture.text();
        // Dropped here so the login's output and datagrams are not counted against the first
        // command.
        capture.take();
        sim->clearLog();
    }

    void TearDown() override
    {
        endCurrentLogin();
        sim.reset();
    }

    // The cast holds only for K60-family models; the K80 test casts to SimK80Model itself instead
    // of calling this.
    SimGroupProtocol& groups() { return static_cast<SimK60Model&>(sim->model()).groups(); }

    // The writes (type word 2) that reached a group's port.
    std::vector<std::vector<uint8_t>> writesTo(uint16_t port) const
    {
        // Collected in the order the log holds them.
        std::vector<std::vector<uint8_t>> writes;
        for (const SimDatagram& d : sim->log()) {
            // The size check comes first, so a datagram shorter than one word is never read for
            // its type.
            if (d.port == port && d.bytes.size() >= 2 && ByteReader(d.bytes.data(), d.bytes.size()).u16At(0) == kWriteType)
                writes.push_back(d.bytes);
        }
        return writes;
    }

    // Used to show that a command that failed wrote none of the three tables.
    size_t allWrites() const
    {
        return writesTo(kStreamTablePort).size() + writesTo(kMiniPatPort).size() + writesTo(kCaListPort).size();
    }

    // Reads the receiver's current image, not a datagram, so it shows what the receiver keeps once
    // all writes have been applied.
    uint16_t word(uint16_t port, size_t offset)
    {
        const std::vector<uint8_t> image = groups().image(port);
        return ByteReader(image.data(), image.size()).u16At(offset);
    }

    // The stream table entry's PID word and mask as the receiver keeps them.
    uint16_t pidWord(int entry) { return word(kStreamTablePort, 2 + 4 * static_cast<size_t>(entry)); }
    // A stream entry is 4 bytes from offset 2, the PID word and then the mask word: entry 3 has
    // its PID at 14 and its mask at 16. Destinations start at 134 = 2 + 32 × 4 + 4, with 6 bytes
    // each (address, then port), so this reads each destination's port.
    uint16_t maskWord(int entry) { return word(kStreamTablePort, 4 + 4 * static_cast<size_t>(entry)); }
    uint16_t destinationPort(int entry) { return word(kStreamTablePort, 134 + 6 * static_cast<size_t>(entry)); }
    // PAT entries are 4 bytes from offset 2 with the program number first; CA list entries are
    // single 2-byte program numbers from offset 2.
    uint16_t patProgram(int entry) { return word(kMiniPatPort, 2 + 4 * static_cast<size_t>(entry)); }
    uint16_t caProgram(int entry) { return word(kCaListPort, 2 + 2 * static_cast<size_t>(entry)); }

    // Owned by the fixture and released in TearDown.
    std::unique_ptr<SimReceiver> sim;
};

// A duplicate in the same call is rejected after the first copy is saved, and an invalid PID fails
// its own save while the next PID is still saved, so two writes in all, and both calls still
// return 0.
TEST_F(TableCommandsNetTest, PidsAddedTwiceOrInvalidAreNotSent)
{
    start("k60e");
    const int twice[] = {100, 100};
    EXPECT_EQ(addMpePids(twice, 2), 0);
    const int invalidFirst[] = {9000, 200};
    EXPECT_EQ(addMpePids(invalidFirst, 2), 0);
    EXPECT_EQ(capture.take(), "PID list saved successfully.\n\nPID 100 already in list.\n"
                              "\nPID 9000 is an invalid identifier.  It must be between 0 and 8190.\n"
                              "\nError saving PID list.\nPID list saved successfully.\n");
    EXPECT_EQ(writesTo(kStreamTablePort).size(), 2u);
    EXPECT_EQ(pidWord(0), kMpeBit | 100);
    EXPECT_EQ(pidWord(1), kMpeBit | 200);
    EXPECT_EQ(pidWord(2), kFreePid);

    const int removed[] = {100};
    EXPECT_EQ(deleteMpePids(removed, 1), 0);
    EXPECT_EQ(pidWord(0), kFreePid);
}

// The image is filled behind the command's back with 32 MPE PIDs from 1000, one in every entry, so
// the command finds no free entry, returns -1 and writes nothing.
TEST_F(TableCommandsNetTest, FullPidTableTakesNoMore)
{
    start("k60e");
    std::vector<uint8_t> image = groups().image(kStreamTablePort);
    ByteWriter writer(image.data(), image.size());
    for (size_t i = 0; i < 32; ++i) {
        writer.seek(2 + 4 * i);
        writer.putU16(static_cast<uint16_t>(kMpeBit | (1000 + i)));
    }
    groups().setImage(kStreamTablePort, image);
    const int pids[] = {100, 200};
    EXPECT_EQ(addMpePids(pids, 2), -1);
    EXPECT_EQ(capture.take(), "\nPID list is full.  100 not added.\n");
    EXPECT_EQ(writesTo(kStreamTablePort).size(), 0u);
}

TEST_F(TableCommandsNetTest, MappedPidGoesOutInTheStreamTableByteForByte)
{
    start("k60e");
    ASSERT_EQ(mapPid(256, "127.0.0.5", 5000, true), 0);
    const std::vector<std::vector<uint8_t>> writes = writesTo(kStreamTablePort);
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_EQ(writes[0].size(), kStreamTableLength);

    std::vector<uint8_t> expected(kStreamPayload, 0);
    ByteWriter out(expected.data(), expected.size());
    out.putU16(kWriteType);
    out.putU16(256);    // raw: no MPE bit
    out.putU16(0x8000); // destination entry 0
    for (int i = 1; i < 32; ++i) {
        out.putU16(kFreePid);
        out.putU16(0);
    }
    const uint8_t destination[] = {127, 0, 0, 5, 0x13, 0x88}; // port 5000
    out.putBytes(destination, sizeof destination);
    EXPECT_EQ(hexText(writes[0].data(), kStreamPayload), hexText(expected.data(), expected.size()));

    // Unmapping the only PID frees its entry and the destination.
    ASSERT_EQ(unmapPid(256, "127.0.0.5", 5000, true), 0);
    // Unmapping resets the entry's mask and the destination's port to zero as well as freeing the
    // PID.
    EXPECT_EQ(pidWord(0), kFreePid);
    EXPECT_EQ(maskWord(0), 0);
    EXPECT_EQ(destinationPort(0), 0);
    EXPECT_EQ(capture.take(), "PID mapped successfully.\nMap entry successfully removed.\n");
}

// Program 7, scrambled, with five PIDs from 100: each PID gets mask 0x8000 (destination entry 0),
// and the program goes into both the CA list and the PAT.
TEST_F(TableCommandsNetTest, ScrambledVideoGoesOutAsOneWriteOfEachTable)
{
    start("k60e");
    EXPECT_EQ(addVideo("127.0.0.5", 5000, 7, true, 100, 101, 102, 103, 104), 0);
    EXPECT_EQ(writesTo(kCaListPort).size(), 1u);
    EXPECT_EQ(writesTo(kStreamTablePort).size(), 1u);
    EXPECT_EQ(writesTo(kMiniPatPort).size(), 1u);
    EXPECT_EQ(caProgram(0), 7);
    EXPECT_EQ(patProgram(0), 7);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(pidWord(i), 100 + i);
        EXPECT_EQ(maskWord(i), 0x8000);
    }
}

// PID 102 is made an MPE PID first, so the video, which also lists 102, fails part way through.
TEST_F(TableCommandsNetTest, VideoThatFailsHalfWaySendsNothing)
{
    start("k60e");
    const int mpe[] = {102};
    ASSERT_EQ(addMpePids(mpe, 1), 0);
    sim->clearLog();
    capture.take();
    // Returns -1, and the failed command leaves no write on any of the three ports.
    EXPECT_EQ(addVideo("127.0.0.5", 5000, 7, true, 100, 101, 102, 101, 0), -1);
    EXPECT_EQ(allWrites(), 0u);
    // A later command's commit does not carry the dropped steps along.
    const int more[] = {300};
    // Entry 0 still holds 102, so 300 lands in entry 1, and only the stream table is written.
    EXPECT_EQ(addMpePids(more, 1), 0);
    EXPECT_EQ(writesTo(kCaListPort).size(), 0u);
    EXPECT_EQ(writesTo(kMiniPatPort).size(), 0u);
    EXPECT_EQ(caProgram(0), 0);
    EXPECT_EQ(pidWord(1), kMpeBit | 300);
}

TEST_F(TableCommandsNetTest, DeletingADestinationOfTwoProgramsKeepsTheOneForwardedElsewhere)
{
    start("k60e");
    ASSERT_EQ(addVideo("127.0.0.5", 5000, 1, true, 100, 101, 102, 101, 0), 0);
    ASSERT_EQ(addVideo("127.0.0.5", 5000, 2, true, 200, 201, 202, 201, 0), 0);
    ASSERT_EQ(addVideo("127.0.0.6", 6000, 1, true, 100, 101, 102, 101, 0), 0);
    capture.take();

    EXPECT_EQ(deleteVideoDestination("127.0.0.5", 5000, 1), 0);
    // Every PID left the destination; program 1 still goes to the second one.
    EXPECT_EQ(maskWord(0), 0x4000);
    EXPECT_EQ(maskWord(3), 0);
    EXPECT_EQ(destinationPort(0), 0);
    EXPECT_EQ(patProgram(0), 1);
    EXPECT_EQ(patProgram(1), 2);
    EXPECT_EQ(caProgram(0), 1);

    // Program 2 is forwarded again, then deleted in turn; with no other destination left, its PAT
    // and CA entries are cleared.
    ASSERT_EQ(addVideo("127.0.0.5", 5000, 2, true, 200, 201, 202, 201, 0), 0);
    EXPECT_EQ(deleteVideoDestination("127.0.0.5", 5000, 2), 0);
    EXPECT_EQ(patProgram(1), 0);
    EXPECT_EQ(caProgram(1), 0);
}

// Programs, MPE PIDs and raw PIDs are added in mixed order, and program 1 is not scrambled; the
// shows list the values in ascending order, five PIDs to a row.
TEST_F(TableCommandsNetTest, ShowCommandsListTheTablesInOrder)
{
    start("k60e");
    ASSERT_EQ(addVideo("127.0.0.6", 6000, 40000, true, 300, 301, 302, 303, 0), 0);
    ASSERT_EQ(addVideo("127.0.0.5", 5000, 2, true, 200, 201, 202, 201, 0), 0);
    ASSERT_EQ(addVideo("127.0.0.5", 5000, 1, false, 100, 101, 102, 101, 0), 0);
    const int mpe[] = {600, 500, 8000};
    ASSERT_EQ(addMpePids(mpe, 3), 0);
    for (int pid = 10; pid < 16; ++pid)
        ASSERT_EQ(mapPid(pid, "127.0.0.5", 5000, true), 0);
    ASSERT_EQ(setCamWatchdogInterval(30), 0);
    capture.take();

    EXPECT_EQ(showPids(), 0);
    EXPECT_EQ(capture.take(), "\n\tMPE PIDs being processed:\t500\t600\t8000\n"
                              "\n\tPIDs being forwarded raw:\t10\t11\t12\t13\t14"
                              "\n\t\t\t\t\t15\t100\t101\t102\t200"
                              "\n\t\t\t\t\t201\t202\t300\t301\t302"
                              "\n\t\t\t\t\t303\n");
    EXPECT_EQ(showPidMap(), 0);
    EXPECT_EQ(capture.take(), "\n\t   Destination\t\t\t\tPIDs\n\n"
                              "\t127.0.0.6:6000         300\t 301\t 302\t 303\t\n"
                              "\t127.0.0.5:5000          10\t  11\t  12\t  13\t  14\t  15\t 100\t"
                              "\n\t\t\t 101\t 102\t 200\t 201\t 202\t\n");
    EXPECT_EQ(showPat(), 0);
    EXPECT_EQ(capture.take(), "\nProgram Association Table Contents:\n\n\tProgram\t\t  PMT PID\n"
                              "\t   1\t\t   100\n\t   2\t\t   200\n\t   40000\t\t   300\n");
    // Program 1 is missing from the CA list because it was added unscrambled.
    EXPECT_EQ(showCam(), 0);
    EXPECT_EQ(capture.take(), "\nConditional Access Module\n\n    CAM Card Status: Initializing\n\n"
                              "    Watchdog Interval: 30 seconds\n\n    CA Processed\tStatus\n      Programs\n\n"
                              "\t   2\t\tNo Program\n\t40000\t\tNo Program\n\n");
    // One row per destination: the first PMT PID in table order names its program.
    EXPECT_EQ(showVideoForwarding(), 0);
    EXPECT_EQ(capture.take(), "\nProgram\t  Destination\t\t\t PIDs\t\t       CA   Status\n\n"
                              "     2\t127.0.0.5:5000            10    11    12    13    14    15   100   101   102"
                              "   200   201   202\tY  No Program\n"
                              "  40000\t127.0.0.6:6000           300   301   302   303    \tY  No Program\n");
}

// The K80 keeps 16 plain PIDs in its 64-byte stream group, and no
// destination, PAT or CAM tables.
TEST_F(TableCommandsNetTest, K80TakesSixteenPidsAndHasNoForwardingTables)
{
    // 17 PIDs, 100 to 116, are offered: the first 16 fill the table and 116 is refused, yet the
    // call still returns 0.
    start("k80");
    std::vector<int> pids;
    for (int pid = 100; pid < 117; ++pid)
        pids.push_back(pid);
    EXPECT_EQ(addMpePids(pids.data(), static_cast<int>(pids.size())), 0);
    std::string saved;
    for (int i = 0; i < 16; ++i)
        saved += "PID list saved successfully.\n";
    EXPECT_EQ(capture.take(), saved + "\nPID list is full.  116 not added.\n");
    std::vector<uint8_t> group = static_cast<SimK80Model&>(sim->model()).groups().image(kStreamTablePort);
    ASSERT_EQ(group.size(), 64u);
    ByteReader reader(group.data(), group.size());
    // In the K80 group the PIDs are plain words from offset 10, with no MPE bit.
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(reader.u16At(10 + 2 * i), 100 + i);

    const int removed[] = {107};
    EXPECT_EQ(deleteMpePids(removed, 1), 0);
    EXPECT_EQ(showPids(), 0);
    EXPECT_EQ(capture.take(), "\nRemoved pid 107\n"
                              "\n\tMPE PIDs being processed:\t100\t101\t102\t103\t104"
                              "\n\t\t\t\t\t105\t106\t108\t109\t110"
                              "\n\t\t\t\t\t111\t112\t113\t114\t115\n"
                              "\n\tPIDs being forwarded raw:\n");

    const std::string notAvailable = "\nCommand not available for this receiver model.\n";
    // Each command the K80 lacks returns -1 and prints the same text.
    EXPECT_EQ(mapPid(200, "127.0.0.5", 5000, true), -1);
    EXPECT_EQ(showPat(), -1);
    EXPECT_EQ(addCamProgram(5, true), -1);
    EXPECT_EQ(addVideo("127.0.0.5", 5000, 7, false, 100, 101, 102, 101, 0), -1);
    EXPECT_EQ(capture.take(), notAvailable + notAvailable + notAvailable + notAvailable);
}

// The CA status shown is what the receiver's program table says now; a
// table that does not come shows no programs at all.
TEST_F(TableCommandsNetTest, ProgramListingReadsTheProgramTable)
{
    start("k60t");
    EXPECT_EQ(showVPrograms(), 0);
    const std::string listing = capture.take();
    EXPECT_NE(listing.find("\t127.0.0.1:5002        \t  102\t\tScrambled\n"), std::string::npos) << listing;

    // With the program-table port silent, the listing fails instead of showing an empty table.
    static_cast<SimVideoModel&>(sim->model()).setSilent(SimVideoModel::PROGRAM_TABLE_PORT, true);
    EXPECT_EQ(showVPrograms(), -1);
    EXPECT_EQ(capture.take(), "\nDevice is not responding.\n");
}

// A receiver that stops answering between the command's own liveness test
// and a table search: the command stops, instead of taking the entry for
// absent and staging a second copy of it. The reconnection fails, as the
// fake has a command port but no address.
class StoppedAnsweringTest : public CommandTest {
protected:
    // The fake answers only `times` requests (answersLeft); each call builds a new fake and logs
    // in to it, so each command in a test starts against a fresh one.
    TableFakeReceiver* receiverAnswering(int times)
    {
        auto* receiver = new TableFakeReceiver({PID, RAW_FORWARD_FLAG, DESTINATION_MASK, PID_DESTINATION_IP,
                                                PID_DESTINATION_PORT, PROGRAM_NUMBER, PMT_PID, SIZE_PID_LIST,
                                                SIZE_DESTINATION_LIST, SIZE_MINI_PAT_LIST});
        // Every list holds two entries; PIDs 100 and 200 are present, and the destination and PAT
        // lists are empty.
        receiver->set(SIZE_PID_LIST, "2").set(SIZE_DESTINATION_LIST, "2").set(SIZE_MINI_PAT_LIST, "2");
        receiver->list(PID, {"100", "200"}).list(RAW_FORWARD_FLAG, {"0", "0"}).list(DESTINATION_MASK, {"0", "0"});
        receiver->list(PID_DESTINATION_IP, {"0.0.0.0", "0.0.0.0"}).list(PID_DESTINATION_PORT, {"0", "0"});
        receiver->list(PROGRAM_NUMBER, {"0", "0"}).list(PMT_PID, {"0", "0"});
        receiver->commandPorts = 1;
        receiver->answersLeft = times;
        logInTo(receiver);
        return receiver;
    }

    // Program 7 forwarded to 127.0.0.5:5000 alone: PMT PID 100 and video PID
    // 101, its PAT entry and its CAM entry.
    TableFakeReceiver* videoReceiver()
    {
        auto* receiver = new TableFakeReceiver({PID, RAW_FORWARD_FLAG, DESTINATION_MASK, PID_DESTINATION_IP,
                                                PID_DESTINATION_PORT, PROGRAM_NUMBER, PMT_PID, CA_PROGRAM_NUMBER,
                                                SIZE_PID_LIST, SIZE_DESTINATION_LIST, SIZE_MINI_PAT_LIST,
                                                SIZE_CA_PROGRAM_LIST});
        receiver->set(SIZE_PID_LIST, "3").set(SIZE_DESTINATION_LIST, "2").set(SIZE_MINI_PAT_LIST, "2");
        receiver->set(SIZE_CA_PROGRAM_LIST, "2");
        receiver->list(PID, {"100", "101", "8191"}).list(RAW_FORWARD_FLAG, {"1", "1", "1"});
        // 32768 is 0x8000: PIDs 100 and 101 go to destination entry 0; the third entry is free
        // (8191).
        receiver->list(DESTINATION_MASK, {"32768", "32768", "0"});
        receiver->list(PID_DESTINATION_IP, {"127.0.0.5", "0.0.0.0"}).list(PID_DESTINATION_PORT, {"5000", "0"});
        receiver->list(PROGRAM_NUMBER, {"7", "0"}).list(PMT_PID, {"100", "0"});
        receiver->list(CA_PROGRAM_NUMBER, {"7", "0"});
        receiver->commandPorts = 1;
        logInTo(receiver);
        return receiver;
    }
};

TEST_F(StoppedAnsweringTest, SearchThatFindsNoAnswerStopsTheCommand)
{
    const std::string notResponding = "\nDevice is not responding.\n";

    // Two answers are enough to remove PID 100 but not to search for 200; nothing is committed, so
    // the device still lists 100.
    TableFakeReceiver* receiver = receiverAnswering(2);
    const int pids[] = {100, 200};
    EXPECT_EQ(deleteMpePids(pids, 2), -1);
    EXPECT_EQ(capture.take(), "\nRemoved pid 100\n" + notResponding);
    EXPECT_TRUE(receiver->tableCommits.empty());
    EXPECT_EQ(receiver->getListValue(PID, 0, 1)->text, "100");

    // With one answer, the search that add, map and addPatEntry each make finds no reply, and each
    // command stops with -1 instead of staging a second copy of the entry.
    receiverAnswering(1);
    const int newPid[] = {300};
    EXPECT_EQ(addMpePids(newPid, 1), -1);
    EXPECT_EQ(capture.take(), notResponding);
    receiverAnswering(1);
    EXPECT_EQ(mapPid(300, "127.0.0.5", 5000, true), -1);
    EXPECT_EQ(capture.take(), notResponding);

    receiver = receiverAnswering(1);
    EXPECT_EQ(addPatEntry(5, 300, true), -1);
    EXPECT_EQ(capture.take(), notResponding);
    EXPECT_TRUE(receiver->staged.empty());
    EXPECT_TRUE(receiver->tableCommits.empty());
}

// A destination's deletion runs several commands, each with its own liveness
// test. When any of them finds no answer, the deletion ends there with that
// command's text and sends nothing, though the receiver answers again for the
// steps after it: a part of it could drop the program's PAT and CAM entries
// while its PMT PID stays mapped.
TEST_F(StoppedAnsweringTest, DeletedVideoDestinationIsSentWholeOrNotAtAll)
{
    const std::string notResponding = "\nDevice is not responding.\n";

    // A run in which every request is answered counts the liveness tests the deletion makes; the
    // loop then silences each of them in turn.
    TableFakeReceiver* receiver = videoReceiver();
    ASSERT_EQ(deleteVideoDestination("127.0.0.5", 5000, 7), 0);
    capture.take();
    ASSERT_EQ(receiver->tableCommits.size(), 1u);
    EXPECT_EQ(receiver->device(PROGRAM_NUMBER, 0), "0");
    EXPECT_EQ(receiver->device(CA_PROGRAM_NUMBER, 0), "0");
    EXPECT_EQ(receiver->device(PID, 0), "8191");
    EXPECT_EQ(receiver->device(PID, 1), "8191");
    const int livenessTests = receiver->livenessTests;
    ASSERT_GT(livenessTests, 4);

    for (int silent = 0; silent < livenessTests; ++silent) {
        SCOPED_TRACE(testing::Message() << "liveness test " << silent << " of " << livenessTests);
        receiver = videoReceiver();
        // The index of the one liveness test that gets no answer; the tests after it are answered.
        receiver->silentTest = silent;
        EXPECT_EQ(deleteVideoDestination("127.0.0.5", 5000, 7), -1);
        const std::string text = capture.take();
        ASSERT_GE(text.size(), notResponding.size()) << text;
        EXPECT_EQ(text.substr(text.size() - notResponding.size()), notResponding) << text;
        EXPECT_TRUE(receiver->tableCommits.empty());
        // Nothing of it is left to ride along with a later commit either.
        EXPECT_TRUE(receiver->commit(ALL_PARAMETERS));
        EXPECT_TRUE(receiver->tableCommits.empty());
        // The device still holds program 7 in the PAT and the CA list, and PID 100 keeps mask
        // 0x8000.
        EXPECT_EQ(receiver->device(PROGRAM_NUMBER, 0), "7");
        EXPECT_EQ(receiver->device(CA_PROGRAM_NUMBER, 0), "7");
        EXPECT_EQ(receiver->device(DESTINATION_MASK, 0), "32768");
    }
}

} // namespace
