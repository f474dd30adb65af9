#pragma once

// A test of command implementations: their texts are captured, and a fake
// receiver can be made the logged-in one. Every login ends with the test.

#include <gtest/gtest.h>

#include "frontend/LoginState.h"
#include "tests/support/CommandCapture.h"
#include "tests/support/FakeReceiver.h"

class CommandTest : public ::testing::Test {
protected:
    ~CommandTest() override
    {
        endCurrentLogin();
        currentReceiverIp[0] = '\0';
        setReceiverLookup({nullptr, nullptr});
    }

    // Makes `receiver` (owned by the login from now on) the logged-in one.
    FakeReceiver* logInTo(FakeReceiver* receiver)
    {
        endCurrentLogin();
        currentReceiver = receiver;
        loggedIn = true;
        return receiver;
    }

    CommandCapture capture;
};
