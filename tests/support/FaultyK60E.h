#pragma once

// A K60E stand-in that fails where a test says: it leaves the tuner messages
// unanswered, as a receiver whose acknowledgement never arrives, or it goes
// elsewhere than the address its network message named.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/SimModel.h"
#include "sim/SimModelRegistry.h"

class FaultyK60E : public SimModel {
public:
    static constexpr uint16_t kTunerPort = 6531;

    FaultyK60E() : inner_(createSimModel("k60e")) {}

    std::atomic<bool> tunerDeaf{false};
    void moveInsteadTo(const std::string& address)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        moveInstead_ = address;
    }

    const char* name() const override { return inner_->name(); }
    std::vector<uint16_t> commandPorts() const override { return inner_->commandPorts(); }
    void initState(SimStateData& state) const override { inner_->initState(state); }
    std::vector<uint8_t> statusPacket(const SimStateData& state) override { return inner_->statusPacket(state); }
    SimResponse handleDatagram(const SimRequest& request, SimState& state) override
    {
        if (request.port == kTunerPort && tunerDeaf)
            return SimResponse();
        SimResponse response = inner_->handleDatagram(request, state);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!response.moveTo.empty() && !moveInstead_.empty())
            response.moveTo = moveInstead_;
        return response;
    }

private:
    std::unique_ptr<SimModel> inner_;
    std::mutex mutex_;
    std::string moveInstead_;
};
