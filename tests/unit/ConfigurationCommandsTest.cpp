/*
 * Tests the commands that save a receiver's configuration to an XML file, load one back, and print
 * the XML status document, each against a logged-in fake receiver. Saving reads the receiver's
 * tables before writing. Loading keeps the receiver's own address settings and sends the other
 * values in one commit. Every failure prints one error line, returns -1 and leaves no parameter
 * pending. Most tests save first and then edit the saved text, so each load starts from a file the
 * save command produced. Each fixture works in its own temporary directory.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <regex>
#include <string>

#include "frontend/ConfigurationCommands.h"
#include "tests/support/CommandTestFixture.h"
#include "tests/support/TestFiles.h"

namespace {

// Expected messages, including their leading and trailing newlines.
const char kSaveError[] = "\nError saving configuration.\n";
const char kLoadError[] = "\nError loading configuration from file.\n";
const char kNotLoggedIn[] = "\nError: Not logged in to any device.  Use LOGIN command.\n";

// A receiver whose table read can fail.
class ListReadingReceiver : public FakeReceiver {
public:
    using FakeReceiver::FakeReceiver;
    // Sets what readLists reports. The base read still runs, so listReads counts every attempt.
    bool listsReadable = true;
    bool readLists() override
    {
        FakeReceiver::readLists();
        return listsReadable;
    }
};

ListReadingReceiver* networkReceiver()
{
    auto* r = new ListReadingReceiver({RECEIVER_IP, SUBNET_MASK, DEFAULT_GATEWAY_IP, UNICAST_STATUS_IP,
                                       UNICAST_STATUS_PORT, BROADCAST_STATUS_PORT, IGMP_ENABLE, LBAND_FREQUENCY,
                                       SYMBOL_RATE});
    r->set(RECEIVER_IP, "10.1.2.3")
        .set(SUBNET_MASK, "255.255.255.0")
        .set(DEFAULT_GATEWAY_IP, "10.1.2.1")
        .set(UNICAST_STATUS_IP, "10.1.2.50")
        .set(UNICAST_STATUS_PORT, "6000")
        .set(BROADCAST_STATUS_PORT, "6516")
        .set(IGMP_ENABLE, "0")
        .set(LBAND_FREQUENCY, "1210")
        .set(SYMBOL_RATE, "27500");
    // The set calls leave pending changes behind. Clearing them means no parameter starts out
    // pending, which the isPendingChanged loops below depend on.
    r->discardPendingChanges();
    return r;
}

// Members are initialised in declaration order. files must stay first because directory and file
// are built from it.
class ConfigurationCommandsTest : public CommandTest {
protected:
    TempDirectory files;
    const std::string& directory = files.path();
    const std::string file = files.file("a.xml");
};

// With no login, each of the three commands prints the same message and returns -1.
TEST_F(ConfigurationCommandsTest, EveryCommandNeedsALogin)
{
    EXPECT_EQ(-1, saveReceiverConfiguration("a.xml"));
    EXPECT_EQ(-1, loadReceiverConfiguration("a.xml"));
    EXPECT_EQ(-1, showXmlStatus());
    EXPECT_EQ(capture.take(), std::string(kNotLoggedIn) + kNotLoggedIn + kNotLoggedIn);
}

TEST_F(ConfigurationCommandsTest, SaveReadsTheTablesAndReportsWhatFails)
{
    ListReadingReceiver* r = networkReceiver();
    logInTo(r);
    EXPECT_EQ(0, saveReceiverConfiguration(file.c_str()));
    EXPECT_EQ(capture.take(), "\nConfiguration saved to " + file + ".\n");
    // A save reads the tables exactly once.
    EXPECT_EQ(r->listReads, 1);
    EXPECT_NE(readFile(file).find("ReceiverIP=\"10.1.2.3\""), std::string::npos);
    // Removing the file lets the failed-read check below prove that no new file was written.
    std::remove(file.c_str());

    // A null name and a path inside a missing directory both fail with the save error.
    EXPECT_EQ(-1, saveReceiverConfiguration(nullptr));
    EXPECT_EQ(capture.take(), kSaveError);
    EXPECT_EQ(-1, saveReceiverConfiguration((directory + "/missing/a.xml").c_str()));
    EXPECT_EQ(capture.take(), kSaveError);

    r->listsReadable = false;
    EXPECT_EQ(-1, saveReceiverConfiguration(file.c_str()));
    EXPECT_EQ(capture.take(), kSaveError);
    EXPECT_NE(0, access(file.c_str(), F_OK)) << "no file from unread tables";
}

TEST_F(ConfigurationCommandsTest, LoadKeepsTheReceiversAddressAndSendsTheRest)
{
    ListReadingReceiver* r = networkReceiver();
    logInTo(r);
    ASSERT_EQ(0, saveReceiverConfiguration(file.c_str()));
    capture.take();
    std::string text = readFile(file);
    // Changes the receiver IP, the first "1210" (the frequency) and the subnet mask in the saved
    // text.
    for (const auto& change : {std::make_pair("10.1.2.3", "10.7.7.7"), std::make_pair("1210", "1300"),
                               std::make_pair("255.255.255.0", "255.0.0.0")})
        text.replace(text.find(change.first), std::string(change.first).size(), change.second);
    writeFile(file, text);

    EXPECT_EQ(0, loadReceiverConfiguration(file.c_str()));
    EXPECT_EQ(capture.take(), "\nConfiguration loaded.\n");
    // The load is sent as a single commit. The IP and mask keep their old values despite the
    // edits, while the frequency takes 1300.
    ASSERT_EQ(r->commits.size(), 1u);
    EXPECT_EQ(r->getValue(RECEIVER_IP, 0)->text, "10.1.2.3");
    EXPECT_EQ(r->getValue(SUBNET_MASK, 0)->text, "255.255.255.0");
    EXPECT_EQ(r->getValue(DEFAULT_GATEWAY_IP, 0)->text, "10.1.2.1");
    EXPECT_EQ(r->getValue(LBAND_FREQUENCY, 0)->text, "1300");
    EXPECT_EQ(r->getValue(BROADCAST_STATUS_PORT, 0)->text, "6516");
}

TEST_F(ConfigurationCommandsTest, ARefusedOrImpossibleLoadIsReportedAndLeavesNothingStaged)
{
    ListReadingReceiver* r = networkReceiver();
    logInTo(r);
    ASSERT_EQ(0, saveReceiverConfiguration(file.c_str()));
    capture.take();

    // The refused commit is still recorded, so the count is 1, and nothing stays pending
    // afterwards.
    r->commitAccepted = false;
    EXPECT_EQ(-1, loadReceiverConfiguration(file.c_str()));
    EXPECT_EQ(capture.take(), kLoadError);
    EXPECT_EQ(r->commits.size(), 1u);
    for (int id = 1; id < MAX_RECEIVER_PARAM; ++id)
        EXPECT_FALSE(r->isPendingChanged(id)) << parameterName(id);

    r->commitAccepted = true;
    // A null name, a missing file and a directory all fail to load. No commit is attempted for any
    // of them.
    for (const char* name : {static_cast<const char*>(nullptr), "/no/such/file.xml", "/tmp"}) {
        EXPECT_EQ(-1, loadReceiverConfiguration(name));
        EXPECT_EQ(capture.take(), kLoadError);
    }
    EXPECT_EQ(r->commits.size(), 1u) << "nothing is sent for a file that could not be read";
}

// `from` replaced by `to`, which must be there.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // A missing `from` fails the test but returns the text unchanged, so the caller keeps running.
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST_F(ConfigurationCommandsTest, AFileTheReceiverCannotTakeIsRefusedAndNothingIsSent)
{
    ListReadingReceiver* r = networkReceiver();
    logInTo(r);
    ASSERT_EQ(0, saveReceiverConfiguration(file.c_str()));
    capture.take();
    const std::string saved = readFile(file);

    // The saved file with an out-of-range frequency, with the frequency removed, or with a port
    // above 65535, plus a 40000-level nested document and a 1 MiB (1 << 20 spaces) comment. Each
    // must be refused.
    const std::string refused[] = {
        replaced(saved, "RF=\"1210\"", "RF=\"8000\""),
        replaced(saved, " RF=\"1210\"", ""),
        replaced(saved, "StatusDestinationPort=\"6000\"", "StatusDestinationPort=\"65536\""),
        deeplyNestedConfiguration(40000),
        saved + "<!--" + std::string(1 << 20, ' ') + "-->",
    };
    for (const std::string& text : refused) {
        writeFile(file, text);
        EXPECT_EQ(-1, loadReceiverConfiguration(file.c_str()));
        EXPECT_EQ(capture.take(), kLoadError);
        for (int id = 1; id < MAX_RECEIVER_PARAM; ++id)
            EXPECT_FALSE(r->isPendingChanged(id)) << parameterName(id);
    }
    // Every refusal happens before anything is sent.
    EXPECT_TRUE(r->commits.empty());

    // The unedited file still loads, so the refusals came from the edits.
    writeFile(file, saved);
    EXPECT_EQ(0, loadReceiverConfiguration(file.c_str()));
    EXPECT_EQ(capture.take(), "\nConfiguration loaded.\n");
}

TEST_F(ConfigurationCommandsTest, XmlStatusPrintsTheStatusDocument)
{
    logInTo(networkReceiver());
    EXPECT_EQ(0, showXmlStatus());
    const std::string text = capture.take();
    // This receiver has no identity or status parameters: the root alone.
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(<RECEIVER_STATUS TIME_STAMP="[0-9/ :.]+" />\n)"))) << text;
}

} // namespace
