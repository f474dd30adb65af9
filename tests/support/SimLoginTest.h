#pragma once

// A test against one stand-in receiver on 127.0.0.2 that the client found,
// connected to and logged in to as a login does. The stand-in sends no
// periodic status; its log starts empty after the login.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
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

    // Every reply a status poll must not take: one of another length (each
    // of `lengthDeltas` bytes longer), from another MAC, of another model.
    // Each poll fails after its four requests and leaves the caller's
    // buffer, the stored status and the current values as they were, though
    // the receiver reports another symbol rate meanwhile; a clean poll works
    // again afterwards.
    void expectForeignStatusRepliesRejected(std::initializer_list<int> lengthDeltas = {-1, 1})
    {
        std::vector<std::pair<std::string, SimFaults>> cases;
        for (int delta : lengthDeltas) {
            SimFaults faults;
            faults.replyLengthDelta = delta;
            cases.push_back({"length " + std::to_string(delta), faults});
        }
        SimFaults otherMac;
        otherMac.wrongMac = true;
        cases.push_back({"another MAC", otherMac});
        SimFaults otherModel;
        otherModel.wrongModel = true;
        cases.push_back({"another model byte", otherModel});

        const std::string shownRate = current(SYMBOL_RATE);
        const std::string reportedRate = sim->state().value(SYMBOL_RATE);
        for (const auto& [what, faults] : cases) {
            SCOPED_TRACE(what);
            sim->state().setValue(SYMBOL_RATE, "1111");
            sim->setFaults(faults);
            sim->clearLog();
            std::array<uint8_t, STATUS_PACKET_SIZE> before;
            std::memcpy(before.data(), receiver->lastStatusPacket(), before.size());

            uint8_t buffer[STATUS_PACKET_SIZE];
            std::memset(buffer, 0xAB, sizeof buffer);
            EXPECT_FALSE(receiver->pollStatus(buffer, 300));
            EXPECT_EQ(datagramsOn(SIM_STATUS_REQUEST_PORT).size(), 4u);
            EXPECT_EQ(buffer[0], 0xAB);
            EXPECT_EQ(buffer[STATUS_PACKET_SIZE - 1], 0xAB);

            EXPECT_FALSE(receiver->waitForStatus());
            receiver->decodeStatus();
            EXPECT_EQ(current(SYMBOL_RATE), shownRate);
            EXPECT_EQ(std::memcmp(before.data(), receiver->lastStatusPacket(), before.size()), 0);

            sim->setFaults(SimFaults());
            sim->state().setValue(SYMBOL_RATE, reportedRate);
        }
        uint8_t buffer[STATUS_PACKET_SIZE];
        EXPECT_TRUE(receiver->pollStatus(buffer, 1000));
    }

    std::unique_ptr<SimReceiver> sim;
    std::unique_ptr<Model> receiver;
};
