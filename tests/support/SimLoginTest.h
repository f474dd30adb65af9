#pragma once

// A test against one stand-in receiver on 127.0.0.2 that the client found,
// connected to and logged in to as a login does. The stand-in sends no
// periodic status; its log starts empty after the login.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "receiver/Receiver.h"
#include "receiver/ReceiverSearch.h"
#include "sim/SimModel.h"
#include "sim/SimReceiver.h"

template <class Model>
class SimLoginTest : public ::testing::Test {
protected:
    // Call through ASSERT_NO_FATAL_FAILURE: a step that fails ends the test.
    // `beforeStart`, when given, sets the stand-in up further before it serves.
    template <class BeforeStart>
    void startAndLogIn(std::unique_ptr<SimModel> model, const char* password, BeforeStart beforeStart)
    {
        sim.reset(new SimReceiver(std::move(model), "127.0.0.2"));
        sim->state().lock()->password = password;
        sim->setPeriodicStatus(false);
        beforeStart();
        std::string error;
        ASSERT_TRUE(sim->start(&error)) << error;

        // As a login finds it: a direct query, then the factory.
        std::unique_ptr<Receiver> found(ReceiverSearch().queryReceiver("127.0.0.2", 1000, 4));
        ASSERT_NE(dynamic_cast<Model*>(found.get()), nullptr);
        receiver.reset(static_cast<Model*>(found.release()));
        int connectError = 0;
        ASSERT_TRUE(receiver->connect(4000, &connectError, false));
        // Every message the tests send is signed with what the login leaves behind.
        ASSERT_TRUE(receiver->checkPassword(password));
        sim->clearLog();
    }
    void startAndLogIn(std::unique_ptr<SimModel> model, const char* password)
    {
        startAndLogIn(std::move(model), password, [] {});
    }

    void TearDown() override
    {
        if (receiver)
            receiver->disconnect();
        receiver.reset();
        sim.reset();
    }

    std::vector<SimDatagram> datagramsOn(uint16_t port) const
    {
        std::vector<SimDatagram> found;
        for (const SimDatagram& d : sim->log())
            if (d.port == port)
                found.push_back(d);
        return found;
    }

    std::string current(int id) { return receiver->getValue(id, 0)->text; }

    // The next status, decoded.
    void refresh()
    {
        ASSERT_TRUE(receiver->waitForStatus());
        receiver->decodeStatus();
    }

    std::unique_ptr<SimReceiver> sim;
    std::unique_ptr<Model> receiver;
};
