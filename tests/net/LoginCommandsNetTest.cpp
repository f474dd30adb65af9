// The login and the liveness test connect the receiver's sockets; the fake
// receiver has no command ports, so only its status socket is opened, on a
// port the system chooses.

#include <gtest/gtest.h>

#include <string>

#include "frontend/CommandSupport.h"
#include "frontend/LoginCommands.h"
#include "frontend/ShowCommands.h"
#include "tests/support/CommandTestFixture.h"

namespace {

// Hand-off with answerWithFake: the receiver the next lookup returns, and the arguments of the
// last lookup.
FakeReceiver* answeringReceiver = nullptr;
std::string queriedAddress;
int queriedTimeoutMs = 0;
int queriedAttempts = 0;

// Records its arguments and hands out answeringReceiver once, then nulls it. The fixture's
// destructor therefore deletes only a receiver that no lookup took.
Receiver* answerWithFake(const std::string& ip, int timeoutMs, int attempts)
{
    queriedAddress = ip;
    queriedTimeoutMs = timeoutMs;
    queriedAttempts = attempts;
    Receiver* answer = answeringReceiver;
    answeringReceiver = nullptr;
    return answer;
}

class LoginNetTest : public CommandTest {
protected:
    // Installed before each test, so every login in this file resolves through answerWithFake.
    LoginNetTest() { setReceiverLookup({answerWithFake, nullptr}); }
    ~LoginNetTest() override
    {
        delete answeringReceiver;
        answeringReceiver = nullptr;
    }

    // The next lookup returns a receiver that knows only RECEIVER_IP, set to ip.
    FakeReceiver* receiverAt(const std::string& ip)
    {
        answeringReceiver = new FakeReceiver({RECEIVER_IP});
        answeringReceiver->set(RECEIVER_IP, ip);
        return answeringReceiver;
    }
};

TEST_F(LoginNetTest, SwitchModeLoginStoresAddressAndReadsStatusAndLists)
{
    FakeReceiver* receiver = receiverAt("127.0.0.1");
    EXPECT_EQ(loginToReceiver("127.0.0.1", 5000, false, "secret"), 0);
    EXPECT_EQ(capture.take(), "");
    EXPECT_EQ(queriedAddress, "127.0.0.1");
    EXPECT_EQ(queriedTimeoutMs, 5000);
    // Login asks the lookup for four attempts, with the timeout passed to loginToReceiver.
    EXPECT_EQ(queriedAttempts, 4);
    EXPECT_EQ(currentReceiver, receiver);
    EXPECT_TRUE(loggedIn);
    EXPECT_STREQ(currentReceiverIp, "127.0.0.1");
    // Exactly one list read on login, and at least one wait for status.
    EXPECT_EQ(receiver->listReads, 1);
    EXPECT_GE(receiver->statusWaits, 1);
}

TEST_F(LoginNetTest, AddressTextIsCutTo19Characters)
{
    receiverAt("127.000.000.001.extra");
    EXPECT_EQ(loginToReceiver("127.0.0.1", 5000, false, "secret"), 0);
    EXPECT_STREQ(currentReceiverIp, "127.000.000.001.ext");
}

TEST_F(LoginNetTest, RefusedPasswordInSwitchModeIsSilentAndKeepsTheReceiver)
{
    FakeReceiver* receiver = receiverAt("127.0.0.1");
    // In switch mode a refused password returns -1 with no output and no prompt. The receiver
    // stays current but the address is not stored.
    EXPECT_EQ(loginToReceiver("127.0.0.1", 5000, false, "wrong"), -1);
    EXPECT_EQ(capture.take(), "");
    EXPECT_EQ(currentReceiver, receiver);
    EXPECT_FALSE(loggedIn);
    EXPECT_STREQ(currentReceiverIp, "");
    EXPECT_TRUE(capture.promptsShown().empty());
    // Found but not logged in: commands still refuse.
    EXPECT_EQ(showTraffic(), -1);
    EXPECT_EQ(capture.take(), "\nError: Not logged in to any device.  Use LOGIN command.\n");
}

TEST_F(LoginNetTest, InteractiveLoginPromptsUpToThreeTimes)
{
    receiverAt("127.0.0.1");
    capture.answerPrompts({"no", "nope", "never"});
    // The given password fails first (3 attempts left), then each of the three prompted answers
    // fails, down to 0.
    EXPECT_EQ(loginToReceiver("127.0.0.1", 4000, true, "wrong"), -1);
    EXPECT_EQ(capture.take(), "\nInvalid password. 3 attempts left\n"
                              "\nInvalid password. 2 attempts left\n"
                              "\nInvalid password. 1 attempts left\n"
                              "\nInvalid password. 0 attempts left\n");
    EXPECT_EQ(capture.promptsShown().size(), 3u);
    EXPECT_FALSE(loggedIn);
}

TEST_F(LoginNetTest, InteractiveLoginAcceptsARightAnswerByItsFirstEightCharacters)
{
    FakeReceiver* receiver = receiverAt("127.0.0.1");
    receiver->password = "secret12";
    capture.answerPrompts({"bad", "secret12345"});
    // With no password given there is no first try, so the first prompted failure already reports
    // 2 attempts left.
    EXPECT_EQ(loginToReceiver("127.0.0.1", 4000, true, nullptr), 0);
    EXPECT_EQ(capture.take(), "\nInvalid password. 2 attempts left\n");
    // The eleven-character answer reaches the receiver as its first eight characters.
    EXPECT_EQ(receiver->lastCheckedPassword, "secret12");
    EXPECT_EQ(capture.promptsShown().size(), 2u);
    EXPECT_EQ(capture.promptsShown()[0], "Password: ");
    EXPECT_TRUE(loggedIn);
}

TEST_F(LoginNetTest, ReceiverThatDoesNotAnswerIsNotRespondingForEveryCommand)
{
    struct Case {
        const char* what;
        const char* address; // null: none, so the reconnection fails
        int statusWaits;     // -1: any
    };
    const Case cases[] = {
        {"no answer, no reconnection", nullptr, 0},
        // Every socket is made again but no status comes: the old values
        // must not pass for the receiver's answer.
        {"reconnected without a status", "127.0.0.1", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Logged in first, then made unresponsive with one command port, so every command has to
        // try to reconnect.
        FakeReceiver* receiver = logInTo(new FakeReceiver({RECEIVER_IP, LBAND_FREQUENCY}));
        if (c.address != nullptr) {
            receiver->set(RECEIVER_IP, c.address);
        }
        receiver->responding = false;
        receiver->commandPorts = 1;
        for (int (*command)() :
             {showDeviceInfo, showSatelliteSettings, showLnbSettings, showTraffic, rebootReceiver}) {
            EXPECT_EQ(command(), -1);
            EXPECT_EQ(capture.take(), "\nDevice is not responding.\n");
        }
        EXPECT_EQ(changePassword("newpass"), -1);
        EXPECT_EQ(capture.take(), "\nDevice is not responding.\n");
        // Neither the reboot nor the new password reaches a receiver that does not answer.
        EXPECT_EQ(receiver->reboots, 0);
        EXPECT_TRUE(receiver->newPassword.empty());
        if (c.statusWaits >= 0) {
            EXPECT_EQ(receiver->statusWaits, c.statusWaits);
        }
    }
}

TEST_F(LoginNetTest, ReceiverThatReconnectsAndSendsItsStatusIsServed)
{
    FakeReceiver* receiver = logInTo(new FakeReceiver({RECEIVER_IP}));
    receiver->set(RECEIVER_IP, "127.0.0.1");
    receiver->responding = false;
    receiver->statusArrives = true;
    receiver->commandPorts = 1;
    // Once the reconnection brings a status, the reboot is carried out and reported as complete.
    EXPECT_EQ(rebootReceiver(), 0);
    EXPECT_EQ(capture.take(), "\nReceiver reboot is complete.\n");
}

} // namespace
