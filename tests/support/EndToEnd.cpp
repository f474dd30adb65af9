#include "support/EndToEnd.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

std::string fixture(const std::string& name)
{
    // A file that cannot be opened gives an empty string, because nothing is inserted into `text`.
    std::ifstream in(std::string(QVTS_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

SimProcess::SimProcess(const std::string& model, const std::string& address, std::vector<std::string> extra)
{
    // The process id and the address both go into the name, so tests running at once with
    // different addresses write different logs.
    logPath_ = testing::TempDir() + "qvts-sim-" + std::to_string(getpid()) + "-" + address + ".log";
    std::vector<std::string> argv = {QVTS_SIM_BINARY, "--model", model, "--address", address, "--log", logPath_};
    argv.insert(argv.end(), extra.begin(), extra.end());
    ready_ = process_.start(argv) && process_.waitForOutput("ready", kReadyDeadlineMs);
}

SimProcess::~SimProcess()
{
    stop();
    std::remove(logPath_.c_str());
}

bool SimProcess::stop()
{
    if (!process_.running())
        return process_.exitedNormally() && process_.exitStatus() == 0;
    return process_.stop(SIGTERM, kStopDeadlineMs) && process_.exitedNormally() && process_.exitStatus() == 0;
}

std::vector<SimProcess::Received> SimProcess::received(uint16_t port) const
{
    std::vector<Received> found;
    std::ifstream in(logPath_);
    unsigned long inPort = 0;
    std::string from;
    std::string hex;
    // Each log record is port, sender and hex bytes; reading stops at the first record that does
    // not parse as these three.
    while (in >> inPort >> from >> hex) {
        if (port != 0 && inPort != port)
            continue;
        Received r{static_cast<uint16_t>(inPort), {}};
        // Two hex digits per byte, so "a0ff" gives {0xa0, 0xff}; a trailing odd digit is dropped.
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            r.bytes.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        found.push_back(r);
    }
    return found;
}

namespace {

QvtsRun runToTheEnd(const std::string& program, const std::vector<std::string>& arguments, int deadlineMs,
                    bool asOrdinaryUser)
{
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    Process qvts;
    if (asOrdinaryUser)
        qvts.runAsOrdinaryUser();
    QvtsRun run;
    // A program that cannot be started returns the defaults: status -1, ended false, no output.
    if (!qvts.start(argv))
        return run;
    // False both when the deadline passed and when a signal ended the program; status and output
    // are still filled in.
    run.ended = qvts.wait(deadlineMs) && qvts.exitedNormally();
    run.status = qvts.exitStatus();
    run.out = qvts.out();
    run.err = qvts.err();
    run.elapsedMs = qvts.elapsedMs();
    return run;
}

} // namespace

QvtsRun runQvts(const std::vector<std::string>& arguments, int deadlineMs)
{
    return runToTheEnd(QVTS_BINARY, arguments, deadlineMs, false);
}

QvtsRun runQvtsAsOrdinaryUser(const std::string& program, const std::vector<std::string>& arguments)
{
    return runToTheEnd(program, arguments, kRunDeadlineMs, true);
}
