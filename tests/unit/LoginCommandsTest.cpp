/*
 * Drives the login, logout, listing, reboot and password-change commands against fake receivers
 * from the CommandTest fixture, comparing captured output text for text. Each test swaps in the
 * receiver lookup with free functions that either count direct queries or hand over a prepared
 * list of receivers. These functions share file-level state: the fixture constructor resets it and
 * the destructor frees receivers left unhanded. Wiping of credentials is checked by scanning the
 * shared AuthContext byte by byte for zeros.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <list>

#include "frontend/LoginCommands.h"
#include "receiver/MessageAuth.h"
#include "receiver/ProtocolSettings.h"
#include "receiver/ReceiverSearch.h"
#include "tests/support/CommandTestFixture.h"

namespace {

// Counts the direct lookups made through nobodyAnswers. Tests expect it to stay 0 when an address
// is rejected before any query.
int queriesMade = 0;
// Receivers the fake search will hand out. Ownership leaves this list on splice, and whatever
// remains is deleted by the fixture destructor.
std::list<Receiver*> receiversOnSubnet;
// End state the fake search reports, so a test can make the search look as if it stopped at a
// limit.
int searchEnd = ReceiverSearch::SEARCH_SETTLED;

Receiver* nobodyAnswers(const std::string&, int, int)
{
    ++queriesMade;
    return nullptr;
}

int hearReceiversOnSubnet(std::list<Receiver*>& found)
{
    found.splice(found.end(), receiversOnSubnet);
    return searchEnd;
}

// Reads the shared record as raw bytes, so every field must be zero for it to return true.
bool sharedContextIsZero()
{
    const AuthContext* context = sharedAuthContext();
    const auto* bytes = reinterpret_cast<const uint8_t*>(context);
    for (size_t i = 0; i < sizeof(AuthContext); ++i) {
        if (bytes[i] != 0) {
            return false;
        }
    }
    return true;
}

class LoginCommandsTest : public CommandTest {
protected:
    // Resets the file-level state so one test's counts and search end cannot carry into the next.
    LoginCommandsTest()
    {
        queriesMade = 0;
        searchEnd = ReceiverSearch::SEARCH_SETTLED;
    }
    // Frees only receivers a test prepared that no listing took, since the ones handed out were
    // deleted by the command.
    ~LoginCommandsTest() override
    {
        for (Receiver* receiver : receiversOnSubnet) {
            delete receiver;
        }
        receiversOnSubnet.clear();
    }
    // Receivers given its address report deletions here. Tests expect one increment per receiver
    // the commands delete.
    int deletions = 0;
};

// Each malformed address fails with -1 before any lookup, shown by queriesMade staying 0. The
// current receiver is still deleted, the login ended and the shared credentials zeroed.
TEST_F(LoginCommandsTest, InvalidAddressEndsTheCurrentLoginAndAsksNobody)
{
    setReceiverLookup({nobodyAnswers, nullptr});
    for (const char* address : {"10.0.0.0", "300.1.1.1"}) {
        // Every pass logs in a fresh fake and dirties the shared password, so both the deletion
        // and the wipe are checked anew; two passes give deletions 2.
        logInTo(new FakeReceiver({}))->deletions = &deletions;
        sharedAuthContext()->password[0] = 'x';
        EXPECT_EQ(loginToReceiver(address, 5000, false, "pw"), -1);
        EXPECT_EQ(capture.take(), std::string("Invalid receiver IP address specified: ") + address + ".\n");
        EXPECT_EQ(currentReceiver, nullptr);
        EXPECT_FALSE(loggedIn);
        EXPECT_TRUE(sharedContextIsZero());
    }
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(queriesMade, 0);
}

// A lookup returning nullptr is reported as error code -1 after exactly one query. It also clears
// currentReceiverIp and leaves no current receiver.
TEST_F(LoginCommandsTest, NoAnswerReportsErrorCodeMinusOne)
{
    setReceiverLookup({nobodyAnswers, nullptr});
    strcpy(currentReceiverIp, "10.1.1.1");
    EXPECT_EQ(loginToReceiver("10.0.0.9", 60, false, "pw"), -1);
    EXPECT_EQ(capture.take(), "Unable to communicate with receiver at IP address 10.0.0.9\n.Error code: -1\n.");
    EXPECT_EQ(queriesMade, 1);
    EXPECT_EQ(currentReceiver, nullptr);
    EXPECT_STREQ(currentReceiverIp, "");
}

// Logout deletes the receiver and zeroes the shared credentials but keeps the address text,
// returning 0 silently. A second logout with nothing current is also 0 and silent.
TEST_F(LoginCommandsTest, LogoutDeletesTheReceiverWipesCredentialsKeepsAddressText)
{
    logInTo(new FakeReceiver({}))->deletions = &deletions;
    strcpy(currentReceiverIp, "192.168.1.20");
    sharedAuthContext()->mac[0] = 0x02;
    EXPECT_EQ(logoutReceiver(), 0);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(currentReceiver, nullptr);
    EXPECT_FALSE(loggedIn);
    EXPECT_TRUE(sharedContextIsZero());
    EXPECT_STREQ(currentReceiverIp, "192.168.1.20");
    EXPECT_EQ(capture.take(), "");
    // Nothing current: still fine, still silent.
    EXPECT_EQ(logoutReceiver(), 0);
    EXPECT_EQ(capture.take(), "");
}

// With nothing prepared, the listing prints the not-found line. Two receivers with type codes "20"
// and "9" then print in the order found, each as a model name, IP and MAC separated by tabs. Both
// are deleted afterwards, and neither becomes current.
TEST_F(LoginCommandsTest, ListingShowsEveryReceiverFoundAndReleasesThem)
{
    setReceiverLookup({nullptr, hearReceiversOnSubnet});
    EXPECT_EQ(listLocalReceivers(), 0);
    EXPECT_EQ(capture.take(), "No local receivers found.\n");

    for (const char* type : {"20", "9"}) {
        auto* receiver = new FakeReceiver({DEVICE_TYPE, RECEIVER_IP, RECEIVER_MAC});
        receiver->set(DEVICE_TYPE, type).set(RECEIVER_IP, std::string("10.0.0.") + type);
        receiver->set(RECEIVER_MAC, std::string("02-14-37-00-00-") + type);
        receiver->deletions = &deletions;
        receiversOnSubnet.push_back(receiver);
    }
    EXPECT_EQ(listLocalReceivers(), 0);
    EXPECT_EQ(capture.take(), "K60E\tIP address: 10.0.0.20\tMAC: 02-14-37-00-00-20\n"
                              "K40N\tIP address: 10.0.0.9\tMAC: 02-14-37-00-00-9\n");
    EXPECT_EQ(deletions, 2);
    EXPECT_EQ(currentReceiver, nullptr);
}

// A search cut short by one of its limits lists what it found as ever, and
// says on standard error that the list may be incomplete.
TEST_F(LoginCommandsTest, ListingCutShortSaysSoOnStandardError)
{
    // Pairs each search end state with the exact notice expected on standard error; a settled
    // search prints none.
    struct Case {
        int searchEnd;
        const char* notice;
    };
    const Case cases[] = {
        {ReceiverSearch::SEARCH_SETTLED, ""},
        {ReceiverSearch::SEARCH_TIME_LIMIT_REACHED, "Search stopped after 60 seconds; the list may be incomplete.\n"},
        {ReceiverSearch::SEARCH_RECEIVER_LIMIT_REACHED,
         "Search stopped after 4096 receivers; the list may be incomplete.\n"},
    };
    setReceiverLookup({nullptr, hearReceiversOnSubnet});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.searchEnd);
        // A fresh receiver is prepared on every pass because the previous listing deleted the one
        // before.
        auto* receiver = new FakeReceiver({DEVICE_TYPE, RECEIVER_IP, RECEIVER_MAC});
        receiver->set(DEVICE_TYPE, "27").set(RECEIVER_IP, "10.0.0.8").set(RECEIVER_MAC, "02-14-37-00-00-08");
        receiversOnSubnet.push_back(receiver);
        searchEnd = c.searchEnd;
        testing::internal::CaptureStderr();
        EXPECT_EQ(listLocalReceivers(), 0);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.notice);
        EXPECT_EQ(capture.take(), "K80\tIP address: 10.0.0.8\tMAC: 02-14-37-00-00-08\n");
    }
}

// Without a login, reboot fails with -1. Once logged in it returns 0 whether or not the fake
// acknowledges; only the message differs. Both attempts reach the receiver, and the login stays
// open.
TEST_F(LoginCommandsTest, RebootReportsTheAnswerAndSucceedsEitherWay)
{
    EXPECT_EQ(rebootReceiver(), -1);
    EXPECT_EQ(capture.take(), "\nError: Not logged in to any device.  Use LOGIN command.\n");

    FakeReceiver* receiver = logInTo(new FakeReceiver({}));
    EXPECT_EQ(rebootReceiver(), 0);
    EXPECT_EQ(capture.take(), "\nReceiver reboot is complete.\n");
    receiver->rebootAcknowledged = false;
    EXPECT_EQ(rebootReceiver(), 0);
    EXPECT_EQ(capture.take(), "\nReceiver is not responding.\n");
    EXPECT_EQ(receiver->reboots, 2);
    EXPECT_TRUE(loggedIn);
}

// Given text, the change succeeds without prompting and passes the whole text and
// protocolSettings().passwordChangeKey to the receiver. Empty text fails with -1 before reaching
// the receiver. A receiver that does not acknowledge also gives -1.
TEST_F(LoginCommandsTest, PasswordChangeWithGivenText)
{
    EXPECT_EQ(changePassword("newpass"), -1);
    EXPECT_EQ(capture.take(), "\nError: Not logged in to any device.  Use LOGIN command.\n");

    FakeReceiver* receiver = logInTo(new FakeReceiver({}));
    EXPECT_EQ(changePassword("a-long-new-password"), 0);
    EXPECT_EQ(capture.take(), "\nPassword changed successfully.\n");
    // The whole text goes to the model, which keeps what the receiver compares.
    EXPECT_EQ(receiver->newPassword, "a-long-new-password");
    EXPECT_EQ(0, memcmp(receiver->passwordKey, protocolSettings().passwordChangeKey, 16));
    EXPECT_TRUE(capture.promptsShown().empty());

    receiver->newPassword.clear();
    EXPECT_EQ(changePassword(""), -1);
    EXPECT_EQ(capture.take(), "\n\aError changing password.\n");
    EXPECT_EQ(receiver->newPassword, "");

    receiver->passwordChangeAcknowledged = false;
    EXPECT_EQ(changePassword("refused"), -1);
    EXPECT_EQ(capture.take(), "\n\aError changing password.\n");
}

// With nullptr the command prompts twice. "password1" and "password2" match because only eight
// characters are compared, and the receiver gets "password". "abc" against "abd" differs within
// those eight, so it prints the mismatch, returns -1 and sends nothing.
TEST_F(LoginCommandsTest, PasswordChangePromptsTwiceAndComparesEightCharacters)
{
    FakeReceiver* receiver = logInTo(new FakeReceiver({}));
    capture.answerPrompts({"password1", "password2"});
    EXPECT_EQ(changePassword(nullptr), 0);
    EXPECT_EQ(capture.take(), "\nPassword changed successfully.\n");
    EXPECT_EQ(receiver->newPassword, "password");
    ASSERT_EQ(capture.promptsShown().size(), 2u);
    EXPECT_EQ(capture.promptsShown()[0], "New password: ");
    EXPECT_EQ(capture.promptsShown()[1], "Re-enter new password: ");

    receiver->newPassword.clear();
    capture.answerPrompts({"abc", "abd"});
    EXPECT_EQ(changePassword(nullptr), -1);
    EXPECT_EQ(capture.take(), "\nPasswords do not match.\n\aError changing password.\n");
    EXPECT_EQ(receiver->newPassword, "");
}

} // namespace
