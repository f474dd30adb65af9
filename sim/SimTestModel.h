#pragma once

#include <atomic>

#include "sim/SimModel.h"

// A receiver with no protocol of its own, for exercising the transport: its
// status packet has the shared fields (model byte at 32, version at 33, MAC at
// 34-39), LBAND_FREQUENCY at 40 and a sequence number at 44; every datagram
// on a command port is echoed back unchanged, which acknowledges it.
class SimTestModel : public SimModel {
public:
    static constexpr uint8_t kModelByte = 0xE0;
    static constexpr uint8_t kVersionByte = 0x10;
    static constexpr size_t kDefaultStatusLength = 200;
    static constexpr size_t kLbandFrequency = 40; // 32 bits, kHz
    static constexpr size_t kSequence = 44;       // 32 bits, counts status packets

    SimTestModel();

    const char* name() const override { return "test"; }
    std::vector<uint16_t> commandPorts() const override;
    void initState(SimStateData& state) const override;
    std::vector<uint8_t> statusPacket(const SimStateData& state) override;
    SimResponse handleDatagram(const SimRequest& request, SimState& state) override;

    // Any length from 48 (the fields above) to 1500.
    void setStatusLength(size_t length);

private:
    std::atomic<size_t> statusLength_;
    // Status packets are made on the serving thread and by tests on theirs.
    std::atomic<uint32_t> sequence_{0};
};
