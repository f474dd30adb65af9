// -updatefirmware as an operator runs it: qvts against qvts-sim, each a
// process of its own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "support/EndToEnd.h"

namespace {

const char* const kPassword = "fwpass";
constexpr uint16_t kRequestPort = 6493;
constexpr uint16_t kConnectPort = 6490;
constexpr uint16_t kBlockPort = 6486;
constexpr uint16_t kStartCheckPort = 6488;

class CodeFile {
public:
    explicit CodeFile(size_t size)
        : path_(testing::TempDir() + "qvts-e2e-code-" + std::to_string(getpid()) + ".bin")
    {
        for (size_t i = 0; i < size; ++i)
            bytes_.push_back(static_cast<uint8_t>(i * 13 + 5));
        std::ofstream out(path_, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
    }
    ~CodeFile() { std::remove(path_.c_str()); }

    const std::string& path() const { return path_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::string path_;
    std::vector<uint8_t> bytes_;
};

class FirmwareUpdateEndToEnd : public testing::TestWithParam<const char*> {};

TEST_P(FirmwareUpdateEndToEnd, LoadsTheCodeThenShowsTheDevice)
{
    SimProcess sim(GetParam(), "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);
    const CodeFile code(2500);

    const QvtsRun device = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-shdev"});
    ASSERT_TRUE(device.ended) << device.out << device.err;
    // -shdev, then the line break after the reboot row.
    ASSERT_EQ('\n', device.out.back());
    const std::string deviceText = device.out.substr(0, device.out.size() - 1);

    const QvtsRun run = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-updatefirmware", code.path()});
    ASSERT_TRUE(run.ended) << run.out << run.err;
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.err);
    EXPECT_EQ("\n\nLoading: " + code.path() + "\nDownload complete.  Please wait...\nStarting new firmware ...\n"
                  + deviceText,
              run.out);

    ASSERT_TRUE(sim.stop()) << sim.output();
    std::vector<uint8_t> received;
    for (const SimProcess::Received& block : sim.received(kBlockPort))
        received.insert(received.end(), block.bytes.begin() + 6, block.bytes.end());
    EXPECT_EQ(code.bytes(), received);
    EXPECT_EQ(1u, sim.received(kStartCheckPort).size());
}

// The two models that take new firmware over the network.
INSTANTIATE_TEST_SUITE_P(CodeDownloadModels, FirmwareUpdateEndToEnd, testing::Values("k60n", "k80"));

struct RefusalCase {
    const char* model;
    bool fileExists;
    const char* text;
};

TEST(FirmwareUpdateRefusal, RefusalsSendNothingToTheDownloadPorts)
{
    const RefusalCase cases[] = {
        {"k60e", true, "\nCommand not available for this receiver model.\n"},
        {"k60n", false, "\nInvalid code file provided for firmware update.\n"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.model);
        SimProcess sim(c.model, "127.0.0.2", {"--password", kPassword});
        ASSERT_READY(sim);
        const CodeFile code(100);
        const std::string path = c.fileExists ? code.path() : code.path() + ".missing";

        const QvtsRun run = runQvts({"-ip", "127.0.0.2", "-pw", kPassword, "-updatefirmware", path});
        ASSERT_TRUE(run.ended) << run.out << run.err;
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(std::string("\n") + c.text, run.out);

        ASSERT_TRUE(sim.stop()) << sim.output();
        for (uint16_t port : {kRequestPort, kConnectPort, kBlockPort})
            EXPECT_TRUE(sim.received(port).empty()) << port;
    }
}

} // namespace
