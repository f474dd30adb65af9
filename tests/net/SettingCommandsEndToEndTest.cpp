// The setting commands against qvts-sim: what goes on the wire, what the
// receiver reports afterwards, and that a command that failed leaves nothing
// behind for the next one to send.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "frontend/DvbS2Commands.h"
#include "frontend/LoginCommands.h"
#include "frontend/LoginState.h"
#include "frontend/NetworkCommands.h"
#include "frontend/NetworkReceiverLookup.h"
#include "frontend/TunerCommands.h"
#include "receiver/sha1.h"
#include "sim/SimModelRegistry.h"
#include "sim/SimReceiver.h"
#include "support/CommandCapture.h"
#include "support/Process.h"
#include "support/EndToEnd.h"
#include "support/SilentAtNewAddress.h"
#include "support/WaitFor.h"

namespace {

// Each simulator is started with this password, and withLogin passes the same one to every run.
const char* const kPassword = "k60pass";
// The receivers' ports, as the tests read the protocol.
constexpr uint16_t kNetworkPort = 6517;
// Tuner settings arrive on this port; each test filters the simulator's received datagrams by it
// to see what a run sent.
constexpr uint16_t kTunerPort = 6531;
constexpr uint16_t kCipherSaberPort = 39065;
// Every tuner message to a K60E or K40ZB has this size, whatever the setting, because each one
// carries all tuner values.
constexpr size_t kTunerLength = 30;
constexpr size_t kDvbS2TunerLength = 40;   // the K80's
// A Cipher Saber write is laid out as a type word, then 64 key bytes from offset 2, then the
// iteration count word at offset 66.
constexpr size_t kCipherSaberLength = 90;
// These are type words at offset 0 of a Cipher Saber datagram; cipherWrites treats 0 as a read and
// keeps every other type.
constexpr uint16_t kCipherKeyWrite = 1;
constexpr uint16_t kCipherCountWrite = 2;
// A change to an address where nothing answers waits out status polls of
// four attempts of 2 s each, at the new address and at the old one.
constexpr int kSilentAddressRunMs = 4 * 8000 + kRunDeadlineMs;

// Reads a big-endian 16-bit value, so bytes 0x56 0xCE give 22222. at() throws std::out_of_range
// when at + 1 is past the end rather than reading beyond the buffer.
uint16_t wordAt(const std::vector<uint8_t>& bytes, size_t at)
{
    return static_cast<uint16_t>(bytes.at(at) << 8 | bytes.at(at + 1));
}

std::vector<std::string> withLogin(const std::string& address, std::vector<std::string> switches)
{
    std::vector<std::string> argv = {"-ip", address, "-pw", kPassword};
    argv.insert(argv.end(), switches.begin(), switches.end());
    return argv;
}

// The Cipher Saber writes among the group's datagrams (reads are type 0).
std::vector<std::vector<uint8_t>> cipherWrites(const SimProcess& sim)
{
    std::vector<std::vector<uint8_t>> writes;
    for (const SimProcess::Received& r : sim.received(kCipherSaberPort)) {
        // The size check keeps wordAt from throwing on a datagram shorter than a type word; such a
        // datagram is skipped.
        if (r.bytes.size() >= 2 && wordAt(r.bytes, 0) != 0)
            writes.push_back(r.bytes);
    }
    return writes;
}

// A key file: 64 key bytes, then their SHA-1 digest (`good`) or a wrong one.
std::string writeKeyFile(const std::string& name, bool good)
{
    uint8_t key[64];
    // Key byte i is i * 7 + 3 cut to 8 bits. The first byte is 3, which the key write check looks
    // for, and byte 63 is 444 - 256 = 188.
    for (int i = 0; i < 64; ++i)
        key[i] = static_cast<uint8_t>(i * 7 + 3);
    sha1 hasher;
    hasher.digest(key, sizeof key);
    uint8_t digest[20];
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<uint8_t>(hasher.hashValue[i] ^ (good ? 0 : 0xff));
    // The process id in the name keeps test processes that run at the same time from writing to
    // the same file.
    const std::string path = testing::TempDir() + "qvts-" + std::to_string(getpid()) + "-" + name;
    // The stream closes when the function returns, so both writes are in the file before any run
    // opens the path.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(key), sizeof key);
    out.write(reinterpret_cast<const char*>(digest), sizeof digest);
    return path;
}

// Stops the test when a run did not end and prints its stdout and stderr; the checks that follow
// need a finished run.
#define ASSERT_ENDED(run) ASSERT_TRUE((run).ended) << (run).out << (run).err

TEST(SettingCommandsEndToEnd, TunerSettingsOfAK60EOnTheWireAndInItsStatus)
{
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);

    QvtsRun set = runQvts(withLogin("127.0.0.2", {"-sym", "22.2222", "-rfreq", "1234.5", "-lnbpwr", "on", "-lnbv",
                                                  "21v", "-lnblc", "on", "-lnbpol", "horizontal", "-lnbt", "on",
                                                  "-lnbtf", "44khz", "-recm", "dvb-s2"}));
    ASSERT_ENDED(set);
    EXPECT_EQ(0, set.status);
    EXPECT_EQ("", set.err);
    // The displays run before the settings in one run, so they get one of their own.
    QvtsRun shown = runQvts(withLogin("127.0.0.2", {"-shlnb", "-shsat"}));
    ASSERT_ENDED(shown);
    // The output of both runs, joined by a separator line, must match the stored fixture exactly.
    EXPECT_EQ(fixture("switch-mode-k60e-tuner.txt"), set.out + "----\n" + shown.out);

    // The received log is read only after the simulator has stopped; a failed stop prints the
    // simulator's output.
    ASSERT_TRUE(sim.stop()) << sim.output();
    const std::vector<SimProcess::Received> tuner = sim.received(kTunerPort);
    // One message per setting, each carrying every tuner value.
    ASSERT_EQ(9u, tuner.size());
    for (const SimProcess::Received& message : tuner)
        ASSERT_EQ(kTunerLength, message.bytes.size());
    EXPECT_EQ(22222, wordAt(tuner[0].bytes, 0));   // ksym/s, six significant digits cut to whole ones
    EXPECT_EQ(22222, wordAt(tuner[1].bytes, 0));
    EXPECT_EQ(12350, wordAt(tuner[1].bytes, 2));   // 100 kHz units of the rounded MHz
    // The ninth message comes from -recm, yet it still carries the rate and frequency set by the
    // first two, so each message starts from the values already set.
    EXPECT_EQ(22222, wordAt(tuner[8].bytes, 0));
    EXPECT_EQ(12350, wordAt(tuner[8].bytes, 2));
}

TEST(SettingCommandsEndToEnd, AutomaticRateAndModeAreRefusedByAK60E)
{
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);

    // A K60E refuses all three values: 0 lies below 0.128 MSPS, 949.9 lies below 950 MHz, and auto
    // is not a K60E mode. The messages come in the order rate, frequency, mode, not in the order
    // the switches were given.
    QvtsRun run = runQvts(withLogin("127.0.0.2", {"-sym", "0", "-recm", "auto", "-rfreq", "949.9"}));
    ASSERT_ENDED(run);
    EXPECT_EQ("\nInvalid symbol rate specified.  Valid range is 0.128 to 45.0 MSPS.\n"
              "\nInvalid frequency specified.  Valid range is 950 to 2150 MHz.\n"
              "\nError: Invalid receiver mode specified.  AUTO not supported on this model.\n"
              "\n",
              run.out);
    ASSERT_TRUE(sim.stop()) << sim.output();
    // Refused values send nothing, so no tuner message arrived.
    EXPECT_TRUE(sim.received(kTunerPort).empty());
}

TEST(SettingCommandsEndToEnd, LanSettingsAndStatusPorts)
{
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);

    // 6517 is not among the allowed broadcast ports, and both addresses are refused. The gateway
    // message comes first even though -gway is given last.
    QvtsRun refused = runQvts(withLogin("127.0.0.2", {"-bsp", "6517", "-usa", "0.0.0.0", "-gway", "10.0.0.0"}));
    ASSERT_ENDED(refused);
    EXPECT_EQ("Invalid gateway IP address specified.\n"
              "\nInvalid port specified.  Must be one of:\n\t6516 8309 8565 8821 9077 9333 13429 17525 17781 18037 \n"
              "Invalid unicast status IP address specified.\n"
              "\n",
              refused.out);

    QvtsRun changed = runQvts(withLogin("127.0.0.2", {"-shlan", "-gway", "127.0.0.1", "-igmp", "on", "-usp", "9077",
                                                      "-usa", "127.0.0.1", "-bsp", "8309"}));
    ASSERT_ENDED(changed);
    QvtsRun shown = runQvts(withLogin("127.0.0.2", {"-shlan"}));
    ASSERT_ENDED(shown);
    EXPECT_EQ(fixture("switch-mode-k60e-lan.txt"), changed.out + "----\n" + shown.out);

    ASSERT_TRUE(sim.stop()) << sim.output();
    // There are five network messages in all, one for each setting of the accepted run.
    EXPECT_EQ(5u, sim.received(kNetworkPort).size());
}

TEST(SettingCommandsEndToEnd, AcceptedAddressChangeEndsTheLoginAndTheReceiverAnswersThere)
{
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);

    QvtsRun moved = runQvts(withLogin("127.0.0.2", {"-setip", "127.0.0.7", "255.255.0.0", "-shlan"}));
    ASSERT_ENDED(moved);
    // The -shlan after -setip prints nothing, because the accepted change ends the login and only
    // the configuration line appears.
    EXPECT_EQ("\nIP address configuration OK \n", moved.out);

    // A new run must log in at the new address, and its status reports the address and mask set by
    // the previous run.
    QvtsRun there = runQvts(withLogin("127.0.0.7", {"-shlan"}));
    ASSERT_ENDED(there);
    EXPECT_NE(std::string::npos, there.out.find("\n\tReceiver IP:\t\t\t127.0.0.7")) << there.out;
    EXPECT_NE(std::string::npos, there.out.find("\n\tReceiver Subnet Mask:\t\t255.255.0.0")) << there.out;
}

// The receiver echoes the change but is not heard at the address it was
// given: the change failed, and the run ends as any run does.
TEST(SettingCommandsEndToEnd, AddressChangeToWhereTheReceiverIsSilentFails)
{
    SilentAtNewAddress receiver(kPassword);
    std::string error;
    ASSERT_TRUE(receiver.start(&error)) << error;

    // The longer deadline covers the status polls the run waits out at both addresses.
    QvtsRun run = runQvts(withLogin("127.0.0.2", {"-setip", "127.0.0.7", "255.0.0.0"}), kSilentAddressRunMs);
    ASSERT_ENDED(run);
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("\nIP address configuration failed.\a \n", run.out);
    EXPECT_EQ("", run.err);
    // The receiver ended up at neither address the run knew, yet the run still polled the address
    // it had given.
    EXPECT_EQ("127.0.0.8", receiver.sim.address());
    EXPECT_TRUE(receiver.wasAskedAtTheNewAddress());
}

TEST(SettingCommandsEndToEnd, CipherSaberKeyFileOfAK60G)
{
    SimProcess sim("k60g", "127.0.0.3", {"--password", kPassword});
    ASSERT_READY(sim);
    const std::string good = writeKeyFile("good.key", true);
    const std::string bad = writeKeyFile("bad.key", false);

    // A file that cannot be opened is refused before anything is sent; the count of writes at the
    // end shows that no write came from it.
    QvtsRun missing = runQvts(withLogin("127.0.0.3", {"-setcipherkey", "/nonexistent/qvts.key"}));
    ASSERT_ENDED(missing);
    EXPECT_EQ("\n\nInvalid key file provided for Cipher Saber encryption.\n", missing.out);

    // The bad file fails at the commit; the count after it still goes out.
    QvtsRun refused = runQvts(withLogin("127.0.0.3", {"-setcipherkey", bad, "-setcipheriter", "4", "-shcipher"}));
    ASSERT_ENDED(refused);
    EXPECT_EQ("\n\n\aError changing Cipher Saber encryption key.\n"
              "\nCipher Saber iteration count changed successfully.\n"
              "\nCipher Saber iteration count is 4.\n",
              refused.out);

    // The count shown is still 4 from the previous run, so the receiver keeps it across logins.
    QvtsRun accepted = runQvts(withLogin("127.0.0.3", {"-setcipherkey", good, "-shcipher"}));
    ASSERT_ENDED(accepted);
    EXPECT_EQ("\n\nCipher Saber encrpytion key changed successfully.\n"
              "\nCipher Saber iteration count is 4.\n",
              accepted.out);

    ASSERT_TRUE(sim.stop()) << sim.output();
    const std::vector<std::vector<uint8_t>> writes = cipherWrites(sim);
    // There are only two writes: the count from the second run, then the good key from the third.
    // The bad key would have come before the count, so it sent no write.
    ASSERT_EQ(2u, writes.size());
    EXPECT_EQ(kCipherSaberLength, writes[0].size());
    EXPECT_EQ(kCipherCountWrite, wordAt(writes[0], 0));
    // Offset 66 lies just past the type word and the 64 key bytes.
    EXPECT_EQ(4, wordAt(writes[0], 66));
    EXPECT_EQ(kCipherSaberLength, writes[1].size());
    EXPECT_EQ(kCipherKeyWrite, wordAt(writes[1], 0));
    EXPECT_EQ(3, writes[1][2]);    // the key's first byte
    // The key write carries the count too, still 4, so each write holds both values.
    EXPECT_EQ(4, wordAt(writes[1], 66));
    std::remove(good.c_str());
    std::remove(bad.c_str());
}

uint32_t longAt(const std::vector<uint8_t>& bytes, size_t at)
{
    // Joins two big-endian words with the high one first, so bytes 00 00 04 D2 give 1234.
    return static_cast<uint32_t>(wordAt(bytes, at)) << 16 | wordAt(bytes, at + 2);
}

TEST(SettingCommandsEndToEnd, TunerAndDvbS2SettingsOfAK80)
{
    SimProcess sim("k80", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);

    // These are seven settings in one run, one tuner message each; together with the later -sym 0
    // run they make the eight counted below.
    QvtsRun set = runQvts(withLogin("127.0.0.2", {"-sym", "33.3333", "-rfreq", "1234.5", "-recm", "auto",
                                                  "-goldcode", "1234", "-isi", "on", "-setisi", "77", "-modcod",
                                                  "3/4", "8PSK"}));
    ASSERT_ENDED(set);
    EXPECT_EQ("\nSymbol rate set.\n"
              "\nReceive frequency set.\n"
              "Receiver mode changed successfully.\n"
              "\n"
              "\nModulator gold code changed successfully.\n"
              "\nInput Stream Identifier filtering turned on.\n"
              "\nInput Stream Identifier changed successfully.\n"
              "MODCOD changed successfully.\n",
              set.out);
    // 0 Msps: the automatic rate, which only the K80 has.
    QvtsRun automatic = runQvts(withLogin("127.0.0.2", {"-sym", "0"}));
    ASSERT_ENDED(automatic);
    EXPECT_EQ("\nSymbol rate set.\n\n", automatic.out);
    QvtsRun shown = runQvts(withLogin("127.0.0.2", {"-shsat"}));
    ASSERT_ENDED(shown);
    EXPECT_NE(std::string::npos, shown.out.find("\tReceiver Mode:\t\tDVBS2 (Auto)\n")) << shown.out;
    EXPECT_NE(std::string::npos, shown.out.find("\tModCod:\t\t\t3/4 8PSK\n\tGold code:\t\t1234\n"
                                                "\tInput Stream Filter:\tOn\n\tInput Stream ID:\t77\n"))
        << shown.out;

    ASSERT_TRUE(sim.stop()) << sim.output();
    const std::vector<SimProcess::Received> tuner = sim.received(kTunerPort);
    ASSERT_EQ(8u, tuner.size());
    for (const SimProcess::Received& message : tuner)
        ASSERT_EQ(kDvbS2TunerLength, message.bytes.size());
    EXPECT_EQ(33333, wordAt(tuner[0].bytes, 0));
    EXPECT_EQ(12350, wordAt(tuner[1].bytes, 2));
    // The eighth message comes from the -sym 0 run, yet it still carries every DVB-S2 value set by
    // the first run.
    const std::vector<uint8_t>& last = tuner[7].bytes;
    EXPECT_EQ(0, wordAt(last, 0));            // automatic rate
    EXPECT_EQ(12350, wordAt(last, 2));
    EXPECT_EQ(1234u, longAt(last, 8));        // gold code
    EXPECT_EQ(77, wordAt(last, 12));          // input stream
    EXPECT_EQ(14, wordAt(last, 16));          // 3/4 8PSK
}

TEST(SettingCommandsEndToEnd, TunerSettingsOfAK40ZB)
{
    SimProcess sim("k40zb", "127.0.0.3", {"--password", kPassword});
    ASSERT_READY(sim);

    // A K40ZB takes rate, frequency and LNB voltage, and each sends one tuner message.
    QvtsRun set = runQvts(withLogin("127.0.0.3", {"-sym", "22.2222", "-rfreq", "1234.5", "-lnbv", "13-18v"}));
    ASSERT_ENDED(set);
    EXPECT_EQ("\nSymbol rate set.\n\nReceive frequency set.\n\nLNB voltage range changed to 13-18v.\n\n", set.out);
    // On a K40ZB, 0 is out of range as it is on a K60E, but -recm is refused as a command rather
    // than for its value.
    QvtsRun refused = runQvts(withLogin("127.0.0.3", {"-sym", "0", "-recm", "auto"}));
    ASSERT_ENDED(refused);
    EXPECT_EQ("\nInvalid symbol rate specified.  Valid range is 0.128 to 45.0 MSPS.\n"
              "\nCommand not available for this receiver model.\n\n",
              refused.out);

    ASSERT_TRUE(sim.stop()) << sim.output();
    const std::vector<SimProcess::Received> tuner = sim.received(kTunerPort);
    // Only the first run's three settings reached the tuner; the refused run sent none.
    ASSERT_EQ(3u, tuner.size());
    for (const SimProcess::Received& message : tuner)
        ASSERT_EQ(kTunerLength, message.bytes.size());
    EXPECT_EQ(22222, wordAt(tuner[0].bytes, 0));
    // The third message still carries the rate set by the first.
    EXPECT_EQ(22222, wordAt(tuner[2].bytes, 0));
    EXPECT_EQ(12350, wordAt(tuner[2].bytes, 2));
}

} // namespace
