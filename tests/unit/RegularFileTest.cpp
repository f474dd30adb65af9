/*
 * Checks that RegularFile::open accepts only regular files. A plain file is read back through
 * stream(). A FIFO, a directory, /dev/null, a symlink to a FIFO and an absent path each get a
 * refusal code, and the object is left with no open stream. OpenWatch is used to show that the
 * refused path itself is never opened.
 */
#include "receiver/RegularFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "tests/support/KillDeadline.h"
#include "tests/support/OpenWatch.h"
#include "tests/support/TestFiles.h"

namespace {

TEST(RegularFile, OpensARegularFileForReading)
{
    TempDirectory files;
    const std::string path = files.file("code.bin");
    writeFile(path, "abc");
    RegularFile file;
    ASSERT_EQ(file.open(path), RegularFile::Opened::Yes);
    char bytes[8] = {};
    // Eight bytes are asked for but only three were written, so fread returns 3. Because the
    // buffer was zero-filled, the std::string built from it stops after "abc".
    EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file.stream()), 3u);
    EXPECT_EQ(std::string(bytes), "abc");
    file.close();
    EXPECT_FALSE(file.isOpen());
}

TEST(RegularFile, RefusesAtOnceWhatIsNoRegularFile)
{
    TempDirectory files;
    const std::string fifo = files.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        RegularFile::Opened expected;
    } cases[] = {
        {fifo, RegularFile::Opened::NotRegular},  // no writer: an open that waited would never return
        {files.path(), RegularFile::Opened::NotRegular},
        {"/dev/null", RegularFile::Opened::NotRegular},
        {files.path() + "/absent", RegularFile::Opened::Missing},
    };
    // The FIFO has no writer, so an open that blocked would hang the loop. The deadline bounds the
    // whole loop to 30 seconds.
    const KillDeadline deadline(30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RegularFile file;
        EXPECT_EQ(file.open(c.path), c.expected);
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.stream(), nullptr);
    }
}

TEST(RegularFile, NeverOpensWhatIsNoRegularFile)
{
    TempDirectory files;
    const std::string fifo = files.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string toFifo = files.file("to-fifo");
    // The link target is relative, so it resolves against the link's own directory, where the FIFO
    // sits.
    ASSERT_EQ(symlink("fifo", toFifo.c_str()), 0);
    const std::string folder = files.file("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);

    const struct {
        std::string path;
        std::string watched;
    } cases[] = {{fifo, fifo}, {toFifo, fifo}, {folder, folder}};
    const KillDeadline deadline(30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // For the symlink case the watch is on the FIFO it points to, not on the link. Following
        // the link to the FIFO must still count as no open.
        const OpenWatch watch(c.watched);
        ASSERT_TRUE(watch.watching());
        RegularFile file;
        EXPECT_EQ(file.open(c.path), RegularFile::Opened::NotRegular);
        EXPECT_FALSE(watch.opened());
    }
}

} // namespace
