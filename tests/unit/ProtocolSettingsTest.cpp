/*
 * Tests how protocol settings load from a key file, named either by the QVTS_PROTOCOL_KEYS
 * variable or passed straight to loadProtocolSettingsFile. The settings are process-wide and read
 * back through protocolSettings(), so the fixture resets them before and after every test and
 * gives each test its own temporary directory. A good file changes only the values it names. A
 * file with any bad line is refused as a whole. The error message gives "path:line:" and the
 * setting's name but never the value that was refused. A missing, directory or FIFO path fails
 * without changing anything.
 */
#include "receiver/ProtocolSettings.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/KillDeadline.h"

namespace {

class ProtocolSettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An earlier test may have left loaded values behind, so each test starts from the
        // built-in defaults.
        resetProtocolSettings();
        // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array, not a
        // string literal.
        char pattern[] = "/tmp/qvts-settings-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override
    {
        // The environment variable is also process-wide and would otherwise reach the next test's
        // loadProtocolSettings.
        resetProtocolSettings();
        unsetenv("QVTS_PROTOCOL_KEYS");
        // Files go first, because rmdir only removes an empty directory.
        for (const std::string& file : written)
            std::remove(file.c_str());
        rmdir(dir.c_str());
    }

    // The temporary ofstream is destroyed at the end of the statement, which flushes and closes
    // the file before any load reads it. Each path is recorded for TearDown.
    std::string write(const std::string& name, const std::string& text)
    {
        std::string path = dir + "/" + name;
        std::ofstream(path) << text;
        written.push_back(path);
        return path;
    }

    // Compares every field with the built-in values. The tests use it to show that a refused file
    // applied none of its lines.
    static bool sameAsDefaults(const ProtocolSettings& s)
    {
        const uint8_t key[16] = {0x3a, 0x5c, 0x19, 0xe4, 0x7b, 0x20, 0xd6, 0xf1,
                                 0x94, 0xe8, 0x02, 0x7c, 0x1d, 0xb3, 0xa9, 0x5f};
        const uint8_t start[16] = {0x0f, 0x1e, 0x2d, 0x3c, 0x4b, 0x5a, 0x69, 0x78,
                                   0x87, 0x96, 0xa5, 0xb4, 0xc3, 0xd2, 0xe1, 0xf0};
        const uint8_t reboot[4] = {0xa5, 0x5a, 0xc3, 0x3c};
        const uint8_t reset[4] = {0x5a, 0xa5, 0x3c, 0xc3};
        return std::memcmp(s.passwordChangeKey, key, 16) == 0 && std::memcmp(s.fixedKeyStart, start, 16) == 0
            && s.fixedKeyStep == 0x01020305u && std::memcmp(s.rebootGuard, reboot, 4) == 0
            && std::memcmp(s.factoryResetGuard, reset, 4) == 0 && std::string(s.downloadTag) == "CODELOAD1";
    }

    std::string dir;
    std::vector<std::string> written;
};

TEST_F(ProtocolSettingsFile, DefaultsWithoutTheVariable)
{
    unsetenv("QVTS_PROTOCOL_KEYS");
    std::string error;
    EXPECT_TRUE(loadProtocolSettings(&error));
    EXPECT_TRUE(sameAsDefaults(protocolSettings()));
}

TEST_F(ProtocolSettingsFile, FileOverridesNamedValuesOnly)
{
    // This file mixes comment lines, a blank line, a CRLF ending and spaces around "=". The tag's
    // outer spaces are trimmed and its inner space is kept, so "LOAD CODE" is nine characters like
    // the default.
    const std::string path = write("site.keys",
        "# our receivers\n"
        "\n"
        "  fixed-key-step = 9e3779b9\r\n"
        "reboot-guard=01 02 03 04\n"
        "   # trailing comment line\n"
        "download-tag =  LOAD CODE  \n");
    setenv("QVTS_PROTOCOL_KEYS", path.c_str(), 1);
    std::string error;
    ASSERT_TRUE(loadProtocolSettings(&error)) << error;

    const ProtocolSettings& s = protocolSettings();
    EXPECT_EQ(s.fixedKeyStep, 0x9e3779b9u);
    const uint8_t reboot[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(s.rebootGuard, reboot, 4), 0);
    EXPECT_STREQ(s.downloadTag, "LOAD CODE");

    // The three named fields are set back to their defaults in a copy. If the rest then equals the
    // defaults, nothing the file left unnamed was touched.
    ProtocolSettings rest = s;
    rest.fixedKeyStep = 0x01020305u;
    const uint8_t defaultReboot[4] = {0xa5, 0x5a, 0xc3, 0x3c};
    std::memcpy(rest.rebootGuard, defaultReboot, 4);
    std::strcpy(rest.downloadTag, "CODELOAD1");
    EXPECT_TRUE(sameAsDefaults(rest));
}

TEST_F(ProtocolSettingsFile, EveryValueCanBeSet)
{
    // Hex may be upper or lower case and split into space-separated groups of any size, as long as
    // the bytes add up to the field's length.
    const std::string path = write("all.keys",
        "password-change-key = 00112233 44556677 8899aabb ccddeeff\n"
        "fixed-key-start = FFEEDDCCBBAA99887766554433221100\n"
        "fixed-key-step = 00000001\n"
        "reboot-guard = deadbeef\n"
        "factory-reset-guard = cafe babe\n"
        "download-tag = ABCDEFGHI\n");
    std::string error;
    ASSERT_TRUE(loadProtocolSettingsFile(path, &error)) << error;
    const ProtocolSettings& s = protocolSettings();
    EXPECT_EQ(s.passwordChangeKey[0], 0x00);
    EXPECT_EQ(s.passwordChangeKey[15], 0xff);
    EXPECT_EQ(s.fixedKeyStart[0], 0xff);
    EXPECT_EQ(s.fixedKeyStart[15], 0x00);
    EXPECT_EQ(s.fixedKeyStep, 1u);
    EXPECT_EQ(s.rebootGuard[0], 0xde);
    EXPECT_EQ(s.factoryResetGuard[3], 0xbe);
    EXPECT_STREQ(s.downloadTag, "ABCDEFGHI");
}

TEST_F(ProtocolSettingsFile, MalformedFilesChangeNothing)
{
    // Even a comment line is refused when it is too long, so the limit applies before the line is
    // parsed.
    const std::string overlong = "# " + std::string(5000, 'x') + "\n";
    // Some files open with a valid line, so a half-applied file would show.
    struct Case {
        const char* name;
        const char* text;
        int line;             // 0: no line (the file itself)
        const char* setting;  // named in the message, or nullptr
        const char* secret;   // must not appear in the message, or nullptr
    } cases[] = {
        {"unknown", "# ok\nreboot-guard = 01020304\nreboot-gaurd = 01020304\n", 3, "reboot-gaurd", nullptr},
        {"case", "Reboot-Guard = 01020304\n", 1, "Reboot-Guard", nullptr},
        {"badhex", "\nfixed-key-step = 0102030g\n", 2, "fixed-key-step", "0102030g"},
        {"short", "password-change-key = 3a5c19e4 7b20d6f1 94e8027c 1db3a9\n", 1, "password-change-key", "1db3a9"},
        {"long", "reboot-guard = 0102030405\n", 1, "reboot-guard", "0102030405"},
        {"halfbyte", "reboot-guard = 010 20304\n", 1, "reboot-guard", "20304"},
        {"empty", "factory-reset-guard =\n", 1, "factory-reset-guard", nullptr},
        {"taglong", "download-tag = CODELOAD12\n", 1, "download-tag", "CODELOAD12"},
        {"tagshort", "download-tag = CODELOAD\n", 1, "download-tag", "CODELOAD"},
        {"tagctrl", "download-tag = CODE\tLOAD\n", 1, "download-tag", nullptr},
        {"noequals", "fixed-key-step 01020305\n", 1, nullptr, "01020305"},
        {"twice", "fixed-key-step = 01020305\nfixed-key-step = 01020306\n", 2, "fixed-key-step", "01020306"},
        {"toolong", overlong.c_str(), 1, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write(c.name, c.text);
        std::string error;
        EXPECT_FALSE(loadProtocolSettingsFile(path, &error));
        EXPECT_NE(error.find(path + ":" + std::to_string(c.line) + ":"), std::string::npos) << error;
        if (c.setting) {
            EXPECT_NE(error.find(c.setting), std::string::npos) << error;
        }
        if (c.secret) {
            EXPECT_EQ(error.find(c.secret), std::string::npos) << error;
        }
        // Several cases start with a valid line, so this check shows that the whole file is
        // refused and not applied up to the bad line.
        EXPECT_TRUE(sameAsDefaults(protocolSettings()));
    }
}

TEST_F(ProtocolSettingsFile, FailedLoadKeepsEarlierSettings)
{
    std::string error;
    ASSERT_TRUE(loadProtocolSettingsFile(write("good", "fixed-key-step = 00000007\n"), &error)) << error;
    // The bad file's valid first line would set rebootGuard, and its second line is unknown. The
    // checks below show the earlier load survives and the first line never applies.
    EXPECT_FALSE(loadProtocolSettingsFile(write("bad", "reboot-guard = 11223344\nbogus = 1\n"), &error));
    EXPECT_EQ(protocolSettings().fixedKeyStep, 7u);
    EXPECT_EQ(protocolSettings().rebootGuard[0], 0xa5);
}

TEST_F(ProtocolSettingsFile, MissingOrUnreadableFileIsAnError)
{
    const std::string fifo = dir + "/fifo.keys";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    written.push_back(fifo);
    const KillDeadline deadline(30); // a FIFO without a writer must not hold the load
    // The three paths are a file that does not exist, a directory, and a FIFO with no writer.
    for (const std::string& path : {dir + "/absent.keys", dir, fifo}) {
        SCOPED_TRACE(path);
        setenv("QVTS_PROTOCOL_KEYS", path.c_str(), 1);
        std::string error;
        EXPECT_FALSE(loadProtocolSettings(&error));
        // rfind with position 0 only matches at the start, so this checks that the message begins
        // with the path and a colon.
        EXPECT_EQ(error.rfind(path + ":", 0), 0u) << error;
        EXPECT_TRUE(sameAsDefaults(protocolSettings()));
    }
}

} // namespace
