// The table commands against a fake receiver that records what they stage
// and commit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/DestinationMapCommands.h"
#include "frontend/PatCamCommands.h"
#include "frontend/PidCommands.h"
#include "frontend/VideoForwardingCommands.h"
#include "tests/support/CommandTestFixture.h"
#include "tests/support/TableFakeReceiver.h"

namespace {

using Texts = std::vector<std::string>;

// Text that each command prints when a table read fails; FailedTableReadStagesNothing expects one
// copy per refused command.
const char* const kNotResponding = "\nDevice is not responding.\n";

// Builds count copies of text, which the fixture uses to fill a whole table with its free value;
// callers pass the positive table sizes.
Texts repeated(const std::string& text, int count)
{
    return Texts(static_cast<size_t>(count), text);
}

// Fixture that logs in to table-sized fakes. The four sizes below are written into the SIZE_*
// values the receiver reports and also size every list, so changing one changes both.
class TableCommandTest : public CommandTest {
protected:
    static constexpr int kPidEntries = 8;
    static constexpr int kDestinations = 16;
    static constexpr int kPatEntries = 4;
    static constexpr int kCaEntries = 4;

    // A receiver with every table, all free, as the login read them.
    TableFakeReceiver* forwardingReceiver()
    {
        // The receiver is built with the ids it supports; CamCommandsOnModelsWithoutCamFunctions
        // shows that leaving ids out makes commands refuse. The pointer goes to logInTo and is
        // returned so tests can inspect it.
        auto* receiver = new TableFakeReceiver({PID, RAW_FORWARD_FLAG, DESTINATION_MASK, PID_DESTINATION_IP,
                                                PID_DESTINATION_PORT, PROGRAM_NUMBER, PMT_PID, CA_PROGRAM_NUMBER,
                                                CA_PROGRAM_STATUS, SIZE_PID_LIST, SIZE_DESTINATION_LIST,
                                                SIZE_MINI_PAT_LIST, SIZE_CA_PROGRAM_LIST, PID_COUNT, CAM_STATUS,
                                                CAM_WATCHDOG_INTERVAL});
        // Sizes are held as text, like every value the fake returns; the watchdog interval starts
        // at 10.
        receiver->set(SIZE_PID_LIST, std::to_string(kPidEntries))
            .set(SIZE_DESTINATION_LIST, std::to_string(kDestinations))
            .set(SIZE_MINI_PAT_LIST, std::to_string(kPatEntries))
            .set(SIZE_CA_PROGRAM_LIST, std::to_string(kCaEntries))
            .set(CAM_WATCHDOG_INTERVAL, "10");
        receiver->list(PID, repeated("8191", kPidEntries))
            .list(RAW_FORWARD_FLAG, repeated("1", kPidEntries))
            .list(DESTINATION_MASK, repeated("0", kPidEntries))
            .list(PID_DESTINATION_IP, repeated("0.0.0.0", kDestinations))
            .list(PID_DESTINATION_PORT, repeated("0", kDestinations))
            .list(PROGRAM_NUMBER, repeated("0", kPatEntries))
            .list(PMT_PID, repeated("0", kPatEntries))
            .list(CA_PROGRAM_NUMBER, repeated("0", kCaEntries))
            .list(CA_PROGRAM_STATUS, repeated("0", kCaEntries));
        // Login comes after every list is filled so the commands find the tables already read;
        // passing false to list, as FailedTableReadStagesNothing does, marks a table as unread.
        logInTo(receiver);
        return receiver;
    }

    // Entries of the PID table: PID, raw flag, mask; the rest stay free.
    static void pidTable(TableFakeReceiver* receiver, const std::vector<Texts>& rows)
    {
        // The three lists are rebuilt in full, so entries left over from an earlier call go back
        // to free; ShowPidsSortsEachGroupFiveToALine relies on this when it passes no rows.
        Texts pids = repeated("8191", kPidEntries);
        Texts raw = repeated("1", kPidEntries);
        Texts masks = repeated("0", kPidEntries);
        // Rows fill entries from index 0 without bounds checks, so each row needs three texts and
        // there may be at most kPidEntries rows.
        for (size_t i = 0; i < rows.size(); ++i) {
            pids[i] = rows[i][0];
            raw[i] = rows[i][1];
            masks[i] = rows[i][2];
        }
        receiver->list(PID, pids).list(RAW_FORWARD_FLAG, raw).list(DESTINATION_MASK, masks);
    }

    static void destinations(TableFakeReceiver* receiver, const Texts& ips, const Texts& ports)
    {
        Texts allIps = repeated("0.0.0.0", kDestinations);
        Texts allPorts = repeated("0", kDestinations);
        // std::copy writes from index 0 with no bound, so ips and ports may hold at most
        // kDestinations texts; MapRefusals fills exactly 16.
        std::copy(ips.begin(), ips.end(), allIps.begin());
        std::copy(ports.begin(), ports.end(), allPorts.begin());
        receiver->list(PID_DESTINATION_IP, allIps).list(PID_DESTINATION_PORT, allPorts);
    }

    static std::string pending(TableFakeReceiver* receiver, int id, int index)
    {
        // Tests read this as the value a commit would write next. After a refused command it must
        // still show the free value, proving the staged change was dropped.
        return receiver->getListValue(id, index, 1)->text;
    }
};

// --- MPE PIDs ---

TEST_F(TableCommandTest, AddedPidTakesTheFirstFreeEntryAsMpe)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    // Entry 0 already holds PID 50, so 100 takes entry 1 as MPE (raw flag 0, mask 0). The repeated
    // 100 is reported after the save, yet the call still returns 0.
    pidTable(receiver, {{"50", "0", "0"}});
    const int pids[] = {100, 100};
    EXPECT_EQ(addMpePids(pids, 2), 0);
    EXPECT_EQ(capture.take(), "PID list saved successfully.\n\nPID 100 already in list.\n");
    ASSERT_EQ(receiver->tableCommits.size(), 1u);
    EXPECT_EQ(receiver->tableCommits[0], (Texts{"PID[1]=100", "RAW_FORWARD_FLAG[1]=0", "DESTINATION_MASK[1]=0"}));
    EXPECT_EQ(receiver->device(PID, 1), "100");
}

TEST_F(TableCommandTest, InvalidPidIsReportedAndTheNextOneStillAdded)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    // 9000 and -1 fall outside 0..8190; each prints its own error and the loop goes on. 8191
    // counts as already listed because free entries hold 8191. Only 200 is staged, at entry 0, and
    // one commit carries it.
    const int pids[] = {9000, -1, 8191, 200};
    EXPECT_EQ(addMpePids(pids, 4), 0);
    EXPECT_EQ(capture.take(), "\nPID 9000 is an invalid identifier.  It must be between 0 and 8190.\n"
                              "\nError saving PID list.\n"
                              "\nPID -1 is an invalid identifier.  It must be between 0 and 8190.\n"
                              "\nError saving PID list.\n"
                              "\nPID 8191 already in list.\n"
                              "PID list saved successfully.\n");
    ASSERT_EQ(receiver->tableCommits.size(), 1u);
    EXPECT_EQ(receiver->tableCommits[0][0], "PID[0]=200");
}

TEST_F(TableCommandTest, FullPidTableStopsTheAdditions)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    std::vector<Texts> rows;
    // PIDs 1000..1007 fill all 8 entries. The first addition hits the full table and returns -1,
    // and 200 is never tried, since only one message appears.
    for (int i = 0; i < kPidEntries; ++i) {
        rows.push_back({std::to_string(1000 + i), "0", "0"});
    }
    pidTable(receiver, rows);
    const int pids[] = {100, 200};
    EXPECT_EQ(addMpePids(pids, 2), -1);
    EXPECT_EQ(capture.take(), "\nPID list is full.  100 not added.\n");
    EXPECT_TRUE(receiver->tableCommits.empty());
}

// A model whose PID table holds only PIDs (all MPE) gets only the PID staged.
TEST_F(TableCommandTest, ModelWithoutRawFlagsGetsOnlyThePid)
{
    // Only the PID list and its sizes exist here, so adding stages only PID[0]=300 and deleting
    // restores 8191. The staged list keeps both commands' lines.
    auto* receiver = new TableFakeReceiver({PID, SIZE_PID_LIST, PID_COUNT});
    receiver->set(SIZE_PID_LIST, "4");
    receiver->list(PID, repeated("8191", 4));
    logInTo(receiver);
    const int add[] = {300};
    EXPECT_EQ(addMpePids(add, 1), 0);
    const int remove[] = {300};
    EXPECT_EQ(deleteMpePids(remove, 1), 0);
    EXPECT_EQ(receiver->staged, (Texts{"PID[0]=300", "PID[0]=8191"}));
}

TEST_F(TableCommandTest, DeleteFreesMpeEntriesOnlyAndCommitsOnce)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    // Entry 1 (PID 200) has raw flag 1, so it is left alone as a non-MPE PID. The first 100 is
    // freed, the second finds nothing, and 300 was never listed. One commit covers the whole call
    // and carries only the freed entry.
    pidTable(receiver, {{"100", "0", "0"}, {"200", "1", "32768"}});
    const int pids[] = {200, 100, 100, 300};
    EXPECT_EQ(deleteMpePids(pids, 4), 0);
    EXPECT_EQ(capture.take(), "\nPID 200 not deleted as it is not an MPE PID.\n"
                              "\nRemoved pid 100\n"
                              "\nCould not remove pid 100\n"
                              "\nCould not remove pid 300\n");
    ASSERT_EQ(receiver->tableCommits.size(), 1u);
    EXPECT_EQ(receiver->tableCommits[0], (Texts{"PID[0]=8191", "RAW_FORWARD_FLAG[0]=1", "DESTINATION_MASK[0]=0"}));
}

TEST_F(TableCommandTest, ShowPidsSortsEachGroupFiveToALine)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    // Six MPE PIDs print in ascending order, five per line, with the sixth on a line indented by
    // five tabs. Raw PID 700 is printed as its own group.
    pidTable(receiver, {{"300", "0", "0"},
                        {"100", "0", "0"},
                        {"700", "1", "32768"},
                        {"200", "0", "0"},
                        {"400", "0", "0"},
                        {"500", "0", "0"},
                        {"600", "0", "0"}});
    EXPECT_EQ(showPids(), 0);
    EXPECT_EQ(capture.take(), "\n\tMPE PIDs being processed:\t100\t200\t300\t400\t500\n\t\t\t\t\t600\n"
                              "\n\tPIDs being forwarded raw:\t700\n");

    // No rows leaves every entry at 8191, which reads as an empty list.
    pidTable(receiver, {});
    EXPECT_EQ(showPids(), 0);
    EXPECT_EQ(capture.take(), "\n\tPacket Stream Identifier (PID) list is empty.\n");
}

// One lost table read must not turn unread entries into PID 0 on the next write.
TEST_F(TableCommandTest, FailedTableReadStagesNothing)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    // Every table read fails from here, so each of the four commands prints the not-responding
    // text once and returns -1.
    receiver->tablesReadable = false;
    const int pids[] = {100};
    EXPECT_EQ(addMpePids(pids, 1), -1);
    EXPECT_EQ(deleteMpePids(pids, 1), -1);
    EXPECT_EQ(showPids(), -1);
    EXPECT_EQ(showPat(), -1);
    EXPECT_EQ(capture.take(), std::string(kNotResponding) + kNotResponding + kNotResponding + kNotResponding);

    // Tables the login never read are read before a map; a failed read stops it.
    receiver->list(PID, repeated("8191", kPidEntries), false);
    // Reads still fail, so both commands stop before staging and nothing reaches staged or
    // tableCommits.
    EXPECT_EQ(mapPid(100, "127.0.0.5", 5000, true), -1);
    EXPECT_EQ(addPatEntry(5, 100, true), -1);
    EXPECT_EQ(capture.take(), std::string(kNotResponding) + kNotResponding);
    EXPECT_TRUE(receiver->staged.empty());
    EXPECT_TRUE(receiver->tableCommits.empty());

    receiver->tablesReadable = true;
    // With reads working again the same map succeeds and stages PID 100 in free entry 0.
    EXPECT_EQ(mapPid(100, "127.0.0.5", 5000, true), 0);
    EXPECT_EQ(receiver->staged[0], "PID[0]=100");
}

// --- destination map ---

TEST_F(TableCommandTest, MapStagesPidDestinationAndTheUnsignedMask)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    // The first map uses free PID entry 0 and free destination entry 0. Destination 0 gets mask
    // bit 32768, and the PID is staged with raw flag 1.
    EXPECT_EQ(mapPid(256, "127.0.0.5", 5000, true), 0);
    EXPECT_EQ(capture.take(), "PID mapped successfully.\n");
    ASSERT_EQ(receiver->tableCommits.size(), 1u);
    EXPECT_EQ(receiver->tableCommits[0],
              (Texts{"PID[0]=256", "RAW_FORWARD_FLAG[0]=1", "PID_DESTINATION_IP[0]=127.0.0.5",
                     "PID_DESTINATION_PORT[0]=5000", "DESTINATION_MASK[0]=32768"}));

    // The same destination is reused; a new one takes the next entry and bit.
    EXPECT_EQ(mapPid(257, "127.0.0.5", 5000, true), 0);
    // Destination 0 is matched, so no address or port is staged; the new PID entry 1 gets only the
    // same bit 32768.
    EXPECT_EQ(receiver->tableCommits[1],
              (Texts{"PID[1]=257", "RAW_FORWARD_FLAG[1]=1", "DESTINATION_MASK[1]=32768"}));
    EXPECT_EQ(mapPid(256, "127.0.0.6", 65535, true), 0);
    // A new destination takes entry 1 and bit 16384. PID 256 keeps entry 0, so only its mask is
    // staged, as 32768 | 16384 = 49152.
    EXPECT_EQ(receiver->tableCommits[2], (Texts{"PID_DESTINATION_IP[1]=127.0.0.6", "PID_DESTINATION_PORT[1]=65535",
                                                "DESTINATION_MASK[0]=49152"}));
    // Mapping again to the same destination stages the same mask again.
    EXPECT_EQ(mapPid(256, "127.0.0.6", 65535, true), 0);
    EXPECT_EQ(receiver->tableCommits[3], (Texts{"DESTINATION_MASK[0]=49152"}));
}

TEST_F(TableCommandTest, MapRefusals)
{
    // Each case pairs the map arguments with the exact text expected.
    struct Case {
        int pid;
        const char* ip;
        int port;
        const char* text;
    };
    const Case cases[] = {
        {8191, "127.0.0.5", 5000, "\nInvalid PID value specified for map pid command.\n"},
        {-1, "127.0.0.5", 5000, "\nInvalid PID value specified for map pid command.\n"},
        {100, "0.1.2.3", 5000, "\nInvalid IP address destination specified for map pid command.\n"},
        {100, nullptr, 5000, "\nInvalid IP address destination specified for map pid command.\n"},
        {100, "127.0.0.5", 0, "\nInvalid port destination specified for map pid command.\n"},
        {100, "127.0.0.5", 65536, "\nInvalid port destination specified for map pid command.\n"},
        {50, "127.0.1.1", 7000, "\nPID 50 is already specified as an MPE PID and cannot be mapped.\n\a"},
        {51, "127.0.0.9", 5000,
         "\nDestination IP map table is full (max 16 entries).\nCan't create map to new destination.\n"},
    };
    TableFakeReceiver* receiver = forwardingReceiver();
    pidTable(receiver, {{"50", "0", "0"}});
    Texts ips;
    Texts ports;
    for (int i = 0; i < kDestinations; ++i) {
        ips.push_back("127.0.1." + std::to_string(i + 1));
        ports.push_back("7000");
    }
    destinations(receiver, ips, ports);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(mapPid(c.pid, c.ip, c.port, true), -1);
        EXPECT_EQ(capture.take(), c.text);
    }
    // No refused case staged anything, so each check comes before staging.
    EXPECT_TRUE(receiver->staged.empty());
    // A destination already in the full table still takes PIDs.
    EXPECT_EQ(mapPid(51, "127.0.1.16", 7000, true), 0);
    EXPECT_EQ(pending(receiver, DESTINATION_MASK, 1), "1");
}

TEST_F(TableCommandTest, UnmapFreesThePidEntryAndTheDestinationWithTheirLastMapping)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    // PID 256 (entry 0) goes to both destinations (49152), and PID 257 (entry 1) goes only to
    // destination 0 (32768).
    pidTable(receiver, {{"256", "1", "49152"}, {"257", "1", "32768"}});
    destinations(receiver, {"127.0.0.5", "127.0.0.6"}, {"5000", "6000"});

    // Removing destination 1 from PID 256 clears bit 16384. Destination 1 is then used by no PID,
    // so its address and port are reset in the same commit.
    EXPECT_EQ(unmapPid(256, "127.0.0.6", 6000, true), 0);
    EXPECT_EQ(receiver->tableCommits.back(), (Texts{"DESTINATION_MASK[0]=32768", "PID_DESTINATION_IP[1]=0.0.0.0",
                                                    "PID_DESTINATION_PORT[1]=0"}));
    // This was 256's last destination, so its PID entry is freed. Destination 0 stays because 257
    // still uses it.
    EXPECT_EQ(unmapPid(256, "127.0.0.5", 5000, true), 0);
    EXPECT_EQ(receiver->tableCommits.back(),
              (Texts{"PID[0]=8191", "RAW_FORWARD_FLAG[0]=1", "DESTINATION_MASK[0]=0"}));
    // This was the last mapping of both the PID and destination 0, so all five fields are freed in
    // one commit.
    EXPECT_EQ(unmapPid(257, "127.0.0.5", 5000, true), 0);
    EXPECT_EQ(receiver->tableCommits.back(),
              (Texts{"PID[1]=8191", "RAW_FORWARD_FLAG[1]=1", "DESTINATION_MASK[1]=0", "PID_DESTINATION_IP[0]=0.0.0.0",
                     "PID_DESTINATION_PORT[0]=0"}));
    EXPECT_EQ(capture.take(), "Map entry successfully removed.\nMap entry successfully removed.\n"
                              "Map entry successfully removed.\n");

    // Port 0 finds the first free destination, which no PID is mapped to.
    EXPECT_EQ(unmapPid(257, "127.0.0.5", 0, true), -1);
    EXPECT_EQ(capture.take(), "\nPID not currently mapped to given destination.\n");
    EXPECT_EQ(unmapPid(257, "127.0.0.5", 5000, true), -1);
    EXPECT_EQ(capture.take(), "\nNo destination for the given IP address and port exists.\n");
}

// Nothing a failed command staged may ride along with a later commit.
TEST_F(TableCommandTest, RefusedCommitOrStagingLeavesNothingPending)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    // The map stages its fields, but the commit is refused. The pending values afterwards show the
    // staged PID and port were discarded, not kept for later.
    receiver->commitAccepted = false;
    EXPECT_EQ(mapPid(256, "127.0.0.5", 5000, true), -1);
    EXPECT_EQ(capture.take(), "\nError mapping PID.\n");
    EXPECT_EQ(pending(receiver, PID, 0), "8191");
    EXPECT_EQ(pending(receiver, PID_DESTINATION_PORT, 0), "0");

    receiver->commitAccepted = true;
    // Counts from the current number of staging calls, so the refusal hits the second call of this
    // map. The PID staged before it must be rolled back too.
    receiver->refuseStagingNumber = receiver->stagingCalls + 2; // the destination address
    EXPECT_EQ(mapPid(256, "127.0.0.5", 5000, true), -1);
    EXPECT_EQ(capture.take(), "\nError mapping PID.\n");
    EXPECT_EQ(pending(receiver, PID, 0), "8191");
    EXPECT_FALSE(receiver->isPendingChanged(PID));

    // An unrelated setting commits only its own id, so nothing from either failed map rides along
    // with it.
    EXPECT_EQ(setCamWatchdogInterval(20), 0);
    ASSERT_EQ(receiver->tableCommits.size(), 1u); // only the refused one carried table entries
    EXPECT_EQ(receiver->commits.back(), std::vector<int>{CAM_WATCHDOG_INTERVAL});
}

// --- mini PAT and CAM list ---

TEST_F(TableCommandTest, ProgramNumbersAreUnsignedSixteenBitValues)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    // Each value is outside 1..65535, and all four commands check the range first, with the same
    // message and nothing staged.
    for (int program : {0, -1, 65536, 70000}) {
        SCOPED_TRACE(program);
        const std::string text = "\nProgram number " + std::to_string(program) +
                                 " is invalid.  It must be between 1 and 65535.\n";
        EXPECT_EQ(addPatEntry(program, 100, true), -1);
        EXPECT_EQ(capture.take(), text);
        EXPECT_EQ(deletePatEntry(program, true), -1);
        EXPECT_EQ(capture.take(), text);
        EXPECT_EQ(addCamProgram(program, true), -1);
        EXPECT_EQ(capture.take(), text);
        EXPECT_EQ(deleteCamProgram(program, true), -1);
        EXPECT_EQ(capture.take(), text);
    }
    EXPECT_TRUE(receiver->staged.empty());

    // Above 32767 a number is found, listed and deleted again as itself.
    EXPECT_EQ(addPatEntry(5, 50, true), 0);
    EXPECT_EQ(addPatEntry(40000, 300, true), 0);
    EXPECT_EQ(addPatEntry(40000, 301, true), 0);
    EXPECT_EQ(addCamProgram(40000, true), 0);
    EXPECT_EQ(addCamProgram(40000, true), 0);
    EXPECT_EQ(capture.take(), "Program entry added to PAT\nProgram entry added to PAT\n"
                              "\nProgram Association Table already has an entry for program number 40000.\n"
                              "Program number added to CAM processing list.\n"
                              "\nProgram number 40000 already in CAM list.\n");
    EXPECT_EQ(showPat(), 0);
    EXPECT_EQ(capture.take(), "\nProgram Association Table Contents:\n\n\tProgram\t\t  PMT PID\n"
                              "\t   5\t\t   50\n\t   40000\t\t   300\n");
    EXPECT_EQ(deletePatEntry(40000, true), 0);
    EXPECT_EQ(deleteCamProgram(40000, true), 0);
    // Program 40000 sat at PAT entry 1 and CA entry 0, so the deletes free exactly those.
    EXPECT_EQ(receiver->device(PROGRAM_NUMBER, 1), "0");
    EXPECT_EQ(receiver->device(CA_PROGRAM_NUMBER, 0), "0");
}

TEST_F(TableCommandTest, PatAndCamRefusals)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    // All four PAT and CAM entries are taken, so additions with valid values meet full tables.
    receiver->list(PROGRAM_NUMBER, {"1", "2", "3", "4"}).list(PMT_PID, {"10", "20", "30", "40"});
    receiver->list(CA_PROGRAM_NUMBER, {"1", "2", "3", "4"});
    // Program 1 already exists, yet the message is about PMT PID 8191, so the PMT PID is checked
    // before the table is searched.
    EXPECT_EQ(addPatEntry(1, 8191, true), -1);
    EXPECT_EQ(addPatEntry(5, 100, true), -1);
    EXPECT_EQ(deletePatEntry(6, true), -1);
    EXPECT_EQ(addCamProgram(5, true), -1);
    EXPECT_EQ(deleteCamProgram(6, true), -1);
    // 255 and -1 both fall outside 0..254.
    EXPECT_EQ(setCamWatchdogInterval(255), -1);
    EXPECT_EQ(setCamWatchdogInterval(-1), -1);
    EXPECT_EQ(capture.take(), "\nPMT PID 8191 is an invalid identifier.  It must be between 0 and 8190.\n"
                              "\nProgram Association Table is full.  New entry not created.\n"
                              "\nNo entry in PAT for program number 6.\n"
                              "\nCAM processing list is full.  Program number 5 not added.\n"
                              "\nProgram number 6 not in CAM list.\n"
                              "\nInvalid CAM watchdog interval specified.  Must be between 0 and 254 seconds.\n"
                              "\nInvalid CAM watchdog interval specified.  Must be between 0 and 254 seconds.\n");
    EXPECT_TRUE(receiver->staged.empty());
    // Both bounds are accepted, and the last value is read back as 254.
    EXPECT_EQ(setCamWatchdogInterval(0), 0);
    EXPECT_EQ(setCamWatchdogInterval(254), 0);
    EXPECT_EQ(receiver->getValue(CAM_WATCHDOG_INTERVAL, 0)->text, "254");
}

TEST_F(TableCommandTest, CamCommandsOnModelsWithoutCamFunctions)
{
    // The receiver reports a CAM list size but has no CA_PROGRAM_NUMBER list, so the CAM commands
    // say the device lacks CAM functions.
    auto* withoutNumbers = new TableFakeReceiver({SIZE_CA_PROGRAM_LIST});
    withoutNumbers->set(SIZE_CA_PROGRAM_LIST, "4");
    logInTo(withoutNumbers);
    EXPECT_EQ(showCam(), -1);
    EXPECT_EQ(addCamProgram(5, true), -1);
    EXPECT_EQ(deleteCamProgram(5, true), -1);
    EXPECT_EQ(capture.take(), "\nDevice does not support CAM functions.\n"
                              "\nError adding program number.  Device does not support CAM functions.\n"
                              "\nError deleting program number.  Device does not support CAM functions.\n");

    // A second login replaces the receiver. With none of the size ids present, the CAM, PAT and
    // watchdog commands each print that the command is not available.
    logInTo(new TableFakeReceiver({PID}));
    EXPECT_EQ(showCam(), -1);
    EXPECT_EQ(addCamProgram(5, true), -1);
    EXPECT_EQ(showPat(), -1);
    EXPECT_EQ(setCamWatchdogInterval(5), -1);
    const std::string notAvailable = "\nCommand not available for this receiver model.\n";
    EXPECT_EQ(capture.take(), notAvailable + notAvailable + notAvailable + notAvailable);
}

// --- video forwarding ---

TEST_F(TableCommandTest, ScrambledVideoIsStagedWholeAndCommittedOnce)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    // A scrambled program 7 stages its CAM entry, then its PAT entry with PMT PID 100, then maps
    // 100, 101 and 102. The repeated 101 and the 0 add no fourth map. Everything goes out in one
    // commit, in that order.
    EXPECT_EQ(addVideo("127.0.0.5", 5000, 7, true, 100, 101, 102, 101, 0), 0);
    EXPECT_EQ(capture.take(), "Program number added to CAM processing list.\nProgram entry added to PAT\n"
                              "PID mapped successfully.\nPID mapped successfully.\nPID mapped successfully.\n"
                              "Add Video command processed successfully.\n");
    ASSERT_EQ(receiver->tableCommits.size(), 1u);
    EXPECT_EQ(receiver->tableCommits[0],
              (Texts{"CA_PROGRAM_NUMBER[0]=7", "PROGRAM_NUMBER[0]=7", "PMT_PID[0]=100", "PID[0]=100",
                     "RAW_FORWARD_FLAG[0]=1", "PID_DESTINATION_IP[0]=127.0.0.5", "PID_DESTINATION_PORT[0]=5000",
                     "DESTINATION_MASK[0]=32768", "PID[1]=101", "RAW_FORWARD_FLAG[1]=1", "DESTINATION_MASK[1]=32768",
                     "PID[2]=102", "RAW_FORWARD_FLAG[2]=1", "DESTINATION_MASK[2]=32768"}));

    // A clear program with its own PCR and a teletext PID leaves the CAM list alone.
    EXPECT_EQ(addVideo("127.0.0.6", 6000, 8, false, 200, 201, 202, 203, 204), 0);
    ASSERT_EQ(receiver->tableCommits.size(), 2u);
    EXPECT_EQ(receiver->tableCommits[1].front(), "PROGRAM_NUMBER[1]=8");
    EXPECT_EQ(receiver->tableCommits[1].back(), "DESTINATION_MASK[7]=16384");
}

TEST_F(TableCommandTest, FailedVideoStepSendsNothing)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    // Entry 0 holds PID 102 as MPE, so the third map fails after two successes, and the command
    // reports which step failed.
    pidTable(receiver, {{"102", "0", "0"}});
    const int readsBefore = receiver->listReads;
    EXPECT_EQ(addVideo("127.0.0.5", 5000, 7, true, 100, 101, 102, 101, 0), -1);
    EXPECT_EQ(capture.take(), "Program number added to CAM processing list.\nProgram entry added to PAT\n"
                              "PID mapped successfully.\nPID mapped successfully.\n"
                              "\nPID 102 is already specified as an MPE PID and cannot be mapped.\n\a"
                              "Error mapping audio PID.\n");
    // Nothing is committed. The CAM entry and the PIDs staged in entries 1 and 2 are discarded.
    // The test also requires at least one table read during the call.
    EXPECT_TRUE(receiver->tableCommits.empty());
    EXPECT_GT(receiver->listReads, readsBefore);
    EXPECT_EQ(pending(receiver, CA_PROGRAM_NUMBER, 0), "0");
    EXPECT_EQ(pending(receiver, PID, 1), "8191");
    EXPECT_FALSE(receiver->isPendingChanged(PID));
}

// The program's PAT entry must name the PMT PID that is forwarded, or the
// destination would get a stream it cannot play.
TEST_F(TableCommandTest, VideoWhosePatEntryNamesAnotherPmtPidIsRefused)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    // Program 7 is already in the PAT with PMT PID 90. An add naming PMT PID 100 is refused before
    // any PID is mapped.
    receiver->list(PROGRAM_NUMBER, {"7", "0", "0", "0"}).list(PMT_PID, {"90", "0", "0", "0"});
    EXPECT_EQ(addVideo("127.0.0.5", 5000, 7, false, 100, 101, 102, 101, 0), -1);
    EXPECT_EQ(capture.take(), "\nProgram Association Table already has an entry for program number 7.\n"
                              "Error creating PAT entry.\n");
    EXPECT_TRUE(receiver->tableCommits.empty());

    // With its own PMT PID the existing entry is fine.
    EXPECT_EQ(addVideo("127.0.0.5", 5000, 7, false, 90, 101, 102, 101, 0), 0);
}

TEST_F(TableCommandTest, AddVideoNeedsALogin)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    // The fixture's login flag is cleared, so the command refuses before staging anything.
    loggedIn = false;
    EXPECT_EQ(addVideo("127.0.0.5", 5000, 7, false, 100, 101, 102, 101, 0), -1);
    EXPECT_EQ(capture.take(), "\nError: Not logged in to any device.  Use LOGIN command.\n");
    EXPECT_TRUE(receiver->staged.empty());
}

// Two programs on one destination, program 1 also forwarded to a second
// destination: deleting the first destination unmaps every PID forwarded
// there, and drops the CAM and PAT entries of the given program only when its
// own PMT PID went there alone, whatever order the PID table lists them in.
TEST_F(TableCommandTest, DeletedDestinationDropsTheProgramsEntriesByItsOwnPmtPid)
{
    struct Case {
        std::vector<Texts> pidRows;
        int program;
        bool entriesDropped;
    };
    // The same four PIDs in two orders. PID 100 goes to both destinations (49152); 101, 200 and
    // 201 go only to destination 0.
    const std::vector<Texts> program1First = {
        {"100", "1", "49152"}, {"101", "1", "32768"}, {"200", "1", "32768"}, {"201", "1", "32768"}};
    const std::vector<Texts> program2First = {
        {"200", "1", "32768"}, {"201", "1", "32768"}, {"100", "1", "49152"}, {"101", "1", "32768"}};
    const Case cases[] = {
        {program1First, 1, false},
        {program2First, 1, false},
        {program1First, 2, true},
        {program2First, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "program " << c.program << " PID 100 at " << (c.pidRows[0][0] == "100"));
        TableFakeReceiver* receiver = forwardingReceiver();
        pidTable(receiver, c.pidRows);
        destinations(receiver, {"127.0.0.5", "127.0.0.6"}, {"5000", "6000"});
        // Program 1 has PMT PID 100 at PAT index 0 and program 2 has PMT PID 200 at index 1. The
        // CA list holds them the other way round.
        receiver->list(PROGRAM_NUMBER, {"1", "2", "0", "0"}).list(PMT_PID, {"100", "200", "0", "0"});
        receiver->list(CA_PROGRAM_NUMBER, {"2", "1", "0", "0"});

        // Program 1's PMT PID 100 still reaches destination 1, so its entries stay. Program 2's
        // PMT PID 200 went only to destination 0, so its PAT and CA entries are cleared, whichever
        // order the PIDs are listed in.
        EXPECT_EQ(deleteVideoDestination("127.0.0.5", 5000, c.program), 0);
        capture.take();
        ASSERT_EQ(receiver->tableCommits.size(), 1u);
        // Program 1 maps to PAT index 0 and CA index 1; program 2 maps to PAT index 1 and CA index
        // 0.
        const int patIndex = c.program - 1;
        const int caIndex = c.program == 2 ? 0 : 1;
        EXPECT_EQ(receiver->device(PROGRAM_NUMBER, patIndex), c.entriesDropped ? "0" : std::to_string(c.program));
        EXPECT_EQ(receiver->device(CA_PROGRAM_NUMBER, caIndex), c.entriesDropped ? "0" : std::to_string(c.program));
        // The other program's PAT entry is untouched; for program 1 this reads index 1 and expects
        // "2".
        EXPECT_EQ(receiver->device(PROGRAM_NUMBER, 1 - patIndex), std::to_string(2 - patIndex));
        // Every PID left the destination; PID 100 still goes to the second one.
        for (int i = 0; i < 4; ++i) {
            // Only the entry holding PID 100 keeps bit 16384 for destination 1; the others end
            // with mask 0.
            const bool stays = c.pidRows[static_cast<size_t>(i)][0] == "100";
            EXPECT_EQ(receiver->device(DESTINATION_MASK, i), stays ? "16384" : "0");
        }
        // Destination 0 is freed (port 0), and destination 1 keeps port 6000.
        EXPECT_EQ(receiver->device(PID_DESTINATION_PORT, 0), "0");
        EXPECT_EQ(receiver->device(PID_DESTINATION_PORT, 1), "6000");
    }
}

TEST_F(TableCommandTest, DeleteVideoRefusals)
{
    TableFakeReceiver* receiver = forwardingReceiver();
    // The address, the port and then the program number are each checked and refused before any
    // lookup. The last call is valid but names a destination that does not exist, and none of the
    // four commits anything.
    EXPECT_EQ(deleteVideoDestination("0.0.0.1", 5000, 1), -1);
    EXPECT_EQ(deleteVideoDestination("127.0.0.5", 0, 1), -1);
    EXPECT_EQ(deleteVideoDestination("127.0.0.5", 5000, 70000), -1);
    EXPECT_EQ(deleteVideoDestination("127.0.0.5", 5000, 1), -1);
    EXPECT_EQ(capture.take(), "\nInvalid IP address destination specified for delete video commands.\n"
                              "\nInvalid port destination specified for delete video command.\n"
                              "\nProgram number 70000 is invalid.  It must be between 1 and 65535.\n"
                              "\nError deleting video program.  IP destination not currently mapped.\n");
    EXPECT_TRUE(receiver->tableCommits.empty());
}

} // namespace
