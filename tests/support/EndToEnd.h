#pragma once

// qvts run as a program against qvts-sim run as a program: what end-to-end
// tests need to start the stand-in, run qvts to its end and read what the
// stand-in received.

#include <cstdint>
#include <string>
#include <vector>

#include "support/Process.h"

// Generous: qvts runs under the sanitizers and ctest runs many tests at once.
constexpr int kRunDeadlineMs = 60000;
constexpr int kReadyDeadlineMs = 10000;
constexpr int kStopDeadlineMs = 10000;

// The contents of a file in tests/fixtures.
std::string fixture(const std::string& name);

// qvts-sim as a child process, ready once it said so; stopped with SIGTERM.
class SimProcess {
public:
    SimProcess(const std::string& model, const std::string& address, std::vector<std::string> extra = {});
    ~SimProcess();

    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool ready() const { return ready_; }
    std::string output() const { return process_.out() + process_.err(); }

    // Stops the receiver (it writes its log then) and answers whether it
    // ended on its own accord.
    bool stop();

    struct Received {
        uint16_t port;
        std::vector<uint8_t> bytes;
    };

    // The datagrams it received on `port` (0: on any port), in order, from
    // the log it writes when stopped.
    std::vector<Received> received(uint16_t port) const;

private:
    Process process_;
    std::string logPath_;
    bool ready_ = false;
};

// One qvts run to its end (killed at the deadline).
struct QvtsRun {
    std::string out;
    std::string err;
    int status = -1;
    bool ended = false;
    long long elapsedMs = 0;
};

QvtsRun runQvts(const std::vector<std::string>& arguments, int deadlineMs = kRunDeadlineMs);

// As runQvts, with the qvts at `program` run by the ordinary user of
// OrdinaryUser.h.
QvtsRun runQvtsAsOrdinaryUser(const std::string& program, const std::vector<std::string>& arguments);

#define ASSERT_READY(sim) ASSERT_TRUE((sim).ready()) << (sim).output()
