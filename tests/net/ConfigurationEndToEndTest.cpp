// Saving, loading and the XML status against qvts-sim, as an operator runs
// them: files written and read back, what the receiver keeps, and that a
// load that fails sends nothing.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "support/EndToEnd.h"
#include "support/FileSizeLimit.h"
#include "support/PrivateTmpfs.h"
#include "support/TestFiles.h"
#include "support/UserFolders.h"

namespace {

const char* const kPassword = "k60pass";
// The receiver's ports, as the tests read the protocol.
constexpr uint16_t kNetworkPort = 6517;
constexpr uint16_t kTunerPort = 6531;
// The first word of a group message that writes a table.
constexpr uint8_t kGroupWrite[] = {0x00, 0x02};

// Whether the receiver got anything that changes a setting: a network or
// tuner message, or a table write.
bool anythingWritten(const SimProcess& sim)
{
    for (const SimProcess::Received& datagram : sim.received(0)) {
        if (datagram.port == kNetworkPort || datagram.port == kTunerPort)
            return true;
        if (datagram.bytes.size() >= 2 && datagram.bytes[0] == kGroupWrite[0] && datagram.bytes[1] == kGroupWrite[1])
            return true;
    }
    return false;
}

// `from` replaced by `to`, which must be there.
std::string edited(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// A copy of qvts that the ordinary user may run: the build's own folder may
// be closed to them, as a checkout under a folder only root may enter is.
class QvtsForOrdinaryUser {
public:
    QvtsForOrdinaryUser()
    {
        std::error_code error;
        ready_ = std::filesystem::copy_file(QVTS_BINARY, path_, error) && chmod(folder_.path().c_str(), 0755) == 0 &&
                 chmod(path_.c_str(), 0755) == 0;
    }

    bool ready() const { return ready_; }
    const std::string& path() const { return path_; }

private:
    TempDirectory folder_;
    const std::string path_ = folder_.file("qvts");
    bool ready_ = false;
};

class ConfigurationEndToEnd : public testing::Test {
protected:
    std::string file(const std::string& name) { return files_.file(name); }

    QvtsRun run(const std::string& address, std::vector<std::string> switches)
    {
        std::vector<std::string> argv = {"-ip", address, "-pw", kPassword};
        argv.insert(argv.end(), switches.begin(), switches.end());
        return runQvts(argv);
    }

    // Save, load an edited copy, load the saved file again: the receiver
    // ends where it began, at its own address throughout.
    void roundTrip(const std::string& model, const std::string& address, const std::string& rfFrom,
                   const std::string& rfTo)
    {
        SimProcess sim(model, address, {"--password", kPassword});
        ASSERT_READY(sim);
        const std::string a = file("a.xml");
        QvtsRun saved = run(address, {"-save", a});
        ASSERT_TRUE(saved.ended) << saved.out << saved.err;
        EXPECT_EQ(saved.out, "\nConfiguration saved to " + a + ".\n\n");
        const std::string original = readFile(a);
        ASSERT_NE(original.find("<K40_CONFIG>"), std::string::npos) << original;
        EXPECT_NE(original.find("ReceiverIP=\"" + address + "\""), std::string::npos) << original;
        EXPECT_EQ(original.find(kPassword), std::string::npos) << "no password in the file";

        // Another frequency, another address, netmask and gateway.
        std::string changed = edited(original, "RF=\"" + rfFrom + "\"", "RF=\"" + rfTo + "\"");
        changed = edited(changed, "ReceiverIP=\"" + address + "\"", "ReceiverIP=\"10.20.30.40\"");
        changed = edited(changed, "SubnetMask=\"255.0.0.0\"", "SubnetMask=\"255.255.0.0\"");
        changed = edited(changed, "DefaultGateway=\"127.0.0.1\"", "DefaultGateway=\"10.20.0.1\"");
        const std::string b = file("b.xml");
        writeFile(b, changed);
        QvtsRun loaded = run(address, {"-load", b});
        ASSERT_TRUE(loaded.ended) << loaded.out << loaded.err;
        EXPECT_EQ(loaded.out, "\nConfiguration loaded.\n\n");

        const std::string c = file("c.xml");
        QvtsRun after = run(address, {"-save", c});
        ASSERT_TRUE(after.ended) << after.out << after.err;
        EXPECT_EQ(readFile(c), edited(original, "RF=\"" + rfFrom + "\"", "RF=\"" + rfTo + "\""))
            << "the new frequency, the receiver's own address, netmask and gateway";

        QvtsRun back = run(address, {"-load", a});
        EXPECT_EQ(back.out, "\nConfiguration loaded.\n\n");
        const std::string d = file("d.xml");
        run(address, {"-save", d});
        EXPECT_EQ(readFile(d), original);
    }

    TempDirectory files_;
};

TEST_F(ConfigurationEndToEnd, K60ELoadRestoresWhatWasSaved)
{
    roundTrip("k60e", "127.0.0.2", "1234", "1300");
}

TEST_F(ConfigurationEndToEnd, K80LoadRestoresWhatWasSaved)
{
    roundTrip("k80", "127.0.0.3", "1234", "1300");
}

TEST_F(ConfigurationEndToEnd, K40ZBLoadRestoresWhatWasSaved)
{
    roundTrip("k40zb", "127.0.0.4", "1234", "1300");
}

TEST_F(ConfigurationEndToEnd, XmlStatusPrintsTheStatusDocument)
{
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);
    QvtsRun shown = run("127.0.0.2", {"-xmlstatus"});
    ASSERT_TRUE(shown.ended) << shown.out << shown.err;
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.out.rfind("\n<RECEIVER_STATUS TIME_STAMP=\"", 0), 0u) << shown.out;
    EXPECT_NE(shown.out.find("\n    <DEVICE_TYPE>K60E</DEVICE_TYPE>\n    <RECEIVER_MAC>"), std::string::npos)
        << shown.out;
    EXPECT_NE(shown.out.find("<SIGNAL_LOCK>Locked</SIGNAL_LOCK>"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("</RECEIVER_STATUS>\n"), std::string::npos) << shown.out;
}

TEST_F(ConfigurationEndToEnd, ASaveThatFailsKeepsTheEarlierFile)
{
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);
    const std::string a = file("a.xml");
    const std::string earlier = "<K40_CONFIG>\n    <NETWORK ReceiverIP=\"10.9.8.7\" />\n</K40_CONFIG>\n";
    writeFile(a, earlier);
    const std::set<std::string> before = directoryEntries(files_.path());

    QvtsRun failed;
    {
        // Room for the earlier file, not for the receiver's configuration;
        // qvts starts with SIGXFSZ at its default action.
        const FileSizeLimit limit(earlier.size() + 16);
        ASSERT_TRUE(limit.set());
        failed = run("127.0.0.2", {"-save", a});
    }
    ASSERT_TRUE(failed.ended) << failed.out << failed.err;
    EXPECT_EQ(failed.out, "\nError saving configuration.\n\n");
    EXPECT_EQ(readFile(a), earlier) << "byte for byte";
    EXPECT_EQ(directoryEntries(files_.path()), before) << "no temporary file left behind";

    QvtsRun saved = run("127.0.0.2", {"-save", a});
    EXPECT_EQ(saved.out, "\nConfiguration saved to " + a + ".\n\n");
    EXPECT_NE(readFile(a).find("ReceiverIP=\"127.0.0.2\""), std::string::npos) << "the same save without the limit";
    EXPECT_EQ(directoryEntries(files_.path()), before);
}

TEST_F(ConfigurationEndToEnd, AnOrdinaryUserSavesOnlyWhatTheyMayWrite)
{
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);
    const QvtsForOrdinaryUser qvts;
    ASSERT_TRUE(qvts.ready());
    UserFolders folders;
    ASSERT_TRUE(folders.ready());
    const std::string readOnly = folders.inWritable("read-only.xml");
    const std::string lockedFile = folders.inLocked("a.xml");
    const std::string lockedNew = folders.inLocked("new.xml");
    const std::string earlier = "<K40_CONFIG>\n    <NETWORK ReceiverIP=\"10.9.8.7\" />\n</K40_CONFIG>\n";
    ASSERT_TRUE(folders.placeFile(readOnly, earlier, 0444));
    ASSERT_TRUE(folders.placeFile(lockedFile, earlier, 0644));
    const std::set<std::string> writableBefore = directoryEntries(folders.writable());
    const std::set<std::string> lockedBefore = directoryEntries(folders.locked());

    const struct {
        const char* what;
        std::string name;
        bool saved;
        size_t sizeLimit;  // 0: none
    } cases[] = {
        {"a read-only file", readOnly, false, 0},
        // Refused before the first byte: the file stays byte for byte.
        {"a file written in place beyond the file-size limit", lockedFile, false, earlier.size() + 16},
        {"a file in a folder the user may not write: written in place", lockedFile, true, 0},
        {"a new file in a folder the user may not write", lockedNew, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = readFile(c.name);
        std::optional<FileSizeLimit> limit;
        if (c.sizeLimit != 0) {
            limit.emplace(c.sizeLimit);
            ASSERT_TRUE(limit->set());
        }
        const QvtsRun saved =
            runQvtsAsOrdinaryUser(qvts.path(), {"-ip", "127.0.0.2", "-pw", kPassword, "-save", c.name});
        limit.reset();
        ASSERT_TRUE(saved.ended) << saved.out << saved.err;
        EXPECT_EQ(saved.err, "");
        if (c.saved) {
            EXPECT_EQ(saved.out, "\nConfiguration saved to " + c.name + ".\n\n");
            EXPECT_NE(readFile(c.name).find("ReceiverIP=\"127.0.0.2\""), std::string::npos);
        } else {
            EXPECT_EQ(saved.out, "\nError saving configuration.\n\n");
            EXPECT_EQ(readFile(c.name), before) << "byte for byte";
        }
    }
    EXPECT_EQ(directoryEntries(folders.writable()), writableBefore);
    EXPECT_EQ(directoryEntries(folders.locked()), lockedBefore) << "nothing made in the locked folder";
}

// A save through a link that the kernel will not follow (here a mount
// without link following) is refused, as the kernel refuses a shell's `>`
// through it: the file the link names is left as it was.
TEST_F(ConfigurationEndToEnd, ASaveThroughALinkTheKernelWillNotFollowIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a file system of the test's own needs root";
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);
    const std::string named = file("a.xml");
    const std::string earlier = "<K40_CONFIG>\n    <NETWORK ReceiverIP=\"10.9.8.7\" />\n</K40_CONFIG>\n";
    writeFile(named, earlier);
    const std::set<std::string> before = directoryEntries(files_.path());
    const PrivateTmpfs noLinks(MS_NOSYMFOLLOW, "size=1m");
    ASSERT_TRUE(noLinks.mounted());
    const std::string link = noLinks.path() + "/cfg.xml";
    ASSERT_EQ(symlink(named.c_str(), link.c_str()), 0);

    const QvtsRun saved = run("127.0.0.2", {"-save", link});
    ASSERT_TRUE(saved.ended) << saved.out << saved.err;
    EXPECT_EQ(saved.out, "\nError saving configuration.\n\n");
    EXPECT_EQ(saved.status, 0);
    EXPECT_EQ(readFile(named), earlier) << "byte for byte";
    EXPECT_EQ(directoryEntries(files_.path()), before);
    EXPECT_EQ(directoryEntries(noLinks.path()), (std::set<std::string>{".", "..", "cfg.xml"}));
}

TEST_F(ConfigurationEndToEnd, AFailedLoadSendsNothing)
{
    SimProcess sim("k60e", "127.0.0.2", {"--password", kPassword});
    ASSERT_READY(sim);
    const std::string a = file("a.xml");
    run("127.0.0.2", {"-save", a});
    const std::string original = readFile(a);

    const std::string broken[] = {
        edited(edited(original, "<CONTENT>", "<CONTENTS>"), "</CONTENT>", "</CONTENTS>"),
        edited(original, "RF=\"1234\"", "RF=\"12 34\""),
        edited(original, "RF=\"1234\"", "RF=\"8000\""),
        edited(original, " RF=\"1234\"", ""),
        edited(original, "SymbolRate=\"27500\"", "SymbolRate=\"70000\""),
        edited(original, "Power=\"ON\"", "Power=\"on\""),
        edited(original, "StatusDestinationIP=\"0.0.0.0\"", "StatusDestinationIP=\"1-2-3-4\""),
        edited(original, "<SIGNAL", "<SIGNAL" + manyAttributes(0, 60000)),
        deeplyNestedConfiguration(40000),
        original + "<!--" + std::string(1 << 20, ' ') + "-->",
    };
    for (const std::string& text : broken) {
        const std::string b = file("b.xml");
        writeFile(b, text);
        QvtsRun failed = run("127.0.0.2", {"-load", b});
        ASSERT_TRUE(failed.ended) << failed.out << failed.err;
        EXPECT_EQ(failed.out, "\nError loading configuration from file.\n\n");
        // Switch mode ends normally after a failed action.
        EXPECT_EQ(failed.status, 0) << failed.err;
    }
    QvtsRun missing = run("127.0.0.2", {"-load", file("missing.xml")});
    EXPECT_EQ(missing.out, "\nError loading configuration from file.\n\n");

    ASSERT_TRUE(sim.stop());
    EXPECT_FALSE(anythingWritten(sim));
}

} // namespace
