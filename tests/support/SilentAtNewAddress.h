#pragma once

// A K60E stand-in on 127.0.0.2 that echoes an address change to 127.0.0.7
// but is then heard at neither address: it goes to 127.0.0.8 instead, and at
// 127.0.0.7 a socket takes the status requests and never answers.

#include <cstdint>
#include <memory>
#include <string>

#include "receiver/UdpSocket.h"
#include "sim/SimReceiver.h"
#include "support/FaultyK60E.h"

class SilentAtNewAddress {
public:
    static constexpr char kOldAddress[] = "127.0.0.2";
    static constexpr char kNewAddress[] = "127.0.0.7";
    static constexpr char kElsewhere[] = "127.0.0.8";
    static constexpr uint16_t kStatusRequestPort = 8209;

    explicit SilentAtNewAddress(const std::string& password) : sim(makeModel(), kOldAddress)
    {
        sim.state().lock()->password = password;
        sim.setPeriodicStatus(false);
    }

    // Serves the stand-in and opens the silent socket.
    bool start(std::string* error)
    {
        if (!sim.start(error))
            return false;
        if (!mute.open() || !mute.bind(kNewAddress, kStatusRequestPort)) {
            *error = "no socket at the new address";
            return false;
        }
        return true;
    }

    // True when the new address was asked (and got no answer); forgets the
    // requests.
    bool wasAskedAtTheNewAddress() { return mute.drain() > 0; }

    SimReceiver sim;

private:
    static std::unique_ptr<SimModel> makeModel()
    {
        auto model = std::make_unique<FaultyK60E>();
        model->moveInsteadTo(kElsewhere);
        return model;
    }

    UdpSocket mute;
};
