#include "receiver/FileReplacement.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>

#include "tests/support/FileSizeLimit.h"
#include "tests/support/KillDeadline.h"
#include "tests/support/OpenWatch.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UserFolders.h"

namespace {

const std::string kEarlier = "<K40_CONFIG>\n    the file saved before\n</K40_CONFIG>\n";
const std::string kNew(4096, 'n');

bool writeNew(FILE* stream)
{
    return std::fwrite(kNew.data(), 1, kNew.size(), stream) == kNew.size();
}

mode_t modeOf(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode : 0;
}

// What a file holds, in words: a failure then reads in a line instead of a
// diff of thousands of bytes. What is no regular file is not opened.
std::string contentsOf(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return "no file";
    if (!S_ISREG(info.st_mode))
        return "no regular file";
    const std::string text = readFile(path);
    if (text == kNew)
        return "the new contents";
    if (text == kEarlier)
        return "the earlier contents";
    return std::to_string(text.size()) + " other bytes";
}

// The file a name leads to (0: none), to tell a file written in place from
// one put there anew.
ino_t inodeOf(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A reader on a FIFO, so that a writer's open of it would go through and
// show.
class FifoReader {
public:
    explicit FifoReader(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {}
    ~FifoReader()
    {
        if (fd_ >= 0)
            close(fd_);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    bool reading() const { return fd_ >= 0; }

private:
    int fd_;
};

class FileReplacementTest : public testing::Test {
protected:
    TempDirectory files;
    const std::string target = files.file("a.xml");
};

TEST_F(FileReplacementTest, ANewFileGetsTheModeCreationGives)
{
    for (mode_t mask : {mode_t{022}, mode_t{077}}) {
        SCOPED_TRACE(mask);
        const mode_t earlierMask = umask(mask);
        const bool replaced = replaceFile(target, writeNew);
        umask(earlierMask);
        ASSERT_TRUE(replaced);
        EXPECT_EQ(readFile(target), kNew);
        EXPECT_EQ(modeOf(target), S_IFREG | (0666 & ~mask));
        EXPECT_EQ(directoryEntries(files.path()), (std::set<std::string>{".", "..", "a.xml"}));
        std::remove(target.c_str());
    }
}

TEST_F(FileReplacementTest, AReplacedFileKeepsItsModeAndALinkToItStays)
{
    writeFile(target, kEarlier);
    ASSERT_EQ(chmod(target.c_str(), 0604), 0);
    ASSERT_TRUE(replaceFile(target, writeNew));
    EXPECT_EQ(readFile(target), kNew);
    EXPECT_EQ(modeOf(target), S_IFREG | 0604);

    const std::string link = files.file("link.xml");
    ASSERT_EQ(symlink("a.xml", link.c_str()), 0);
    ASSERT_TRUE(replaceFile(link, [](FILE* stream) { return std::fputs("through the link", stream) >= 0; }));
    EXPECT_TRUE(S_ISLNK(modeOf(link)));
    EXPECT_EQ(readFile(target), "through the link");
    EXPECT_EQ(modeOf(target), S_IFREG | 0604);
    EXPECT_EQ(directoryEntries(files.path()), (std::set<std::string>{".", "..", "a.xml", "link.xml"}));
}

TEST_F(FileReplacementTest, AFailedWriteKeepsTheEarlierFileByteForByte)
{
    writeFile(target, kEarlier);
    const auto failingWriter = [](FILE* stream) {
        writeNew(stream);
        return false;
    };
    EXPECT_FALSE(replaceFile(target, failingWriter)) << "the writer's own failure";
    EXPECT_EQ(readFile(target), kEarlier);
    EXPECT_EQ(directoryEntries(files.path()), (std::set<std::string>{".", "..", "a.xml"}));

    // The new contents are larger than the limit, the earlier file smaller.
    {
        const FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.set());
        EXPECT_FALSE(replaceFile(target, writeNew)) << "a write beyond the file-size limit";
    }
    EXPECT_EQ(readFile(target), kEarlier);
    EXPECT_EQ(directoryEntries(files.path()), (std::set<std::string>{".", "..", "a.xml"}));

    EXPECT_TRUE(replaceFile(target, writeNew)) << "the same write without the limit";
    EXPECT_EQ(readFile(target), kNew);
}

TEST_F(FileReplacementTest, WhatIsNoRegularFileIsRefusedAndLeftAsItWas)
{
    const std::string fifo = files.file("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string dangling = files.file("dangling");
    ASSERT_EQ(symlink("nowhere.xml", dangling.c_str()), 0);
    const std::string toFifo = files.file("to-fifo");
    ASSERT_EQ(symlink("fifo", toFifo.c_str()), 0);
    const std::set<std::string> before = directoryEntries(files.path());

    const FifoReader reader(fifo);
    ASSERT_TRUE(reader.reading());
    const OpenWatch watch(fifo);
    ASSERT_TRUE(watch.watching());
    const KillDeadline deadline(30);
    for (const std::string& name : {fifo, toFifo, files.path(), std::string("/dev/null"), dangling}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(replaceFile(name, writeNew));
    }
    EXPECT_FALSE(watch.opened());
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
    EXPECT_TRUE(S_ISLNK(modeOf(dangling)));
    EXPECT_EQ(directoryEntries(files.path()), before);
}

TEST_F(FileReplacementTest, TheTemporaryFileGoesWhereverTheFileMay)
{
    const std::string longest = files.file(std::string(NAME_MAX - 4, 'n') + ".xml");
    ASSERT_TRUE(replaceFile(longest, writeNew)) << "a name of the longest length";
    EXPECT_EQ(contentsOf(longest), "the new contents");
    writeFile(longest, kEarlier);
    ASSERT_TRUE(replaceFile(longest, writeNew)) << "the same over an earlier file";
    EXPECT_EQ(contentsOf(longest), "the new contents");
    std::remove(longest.c_str());

    char* folder = getcwd(nullptr, 0);
    ASSERT_NE(folder, nullptr);
    ASSERT_EQ(chdir(files.path().c_str()), 0);
    const bool replaced = replaceFile("a.xml", writeNew);
    EXPECT_EQ(chdir(folder), 0);
    std::free(folder);
    EXPECT_TRUE(replaced) << "a name without a folder";
    EXPECT_EQ(contentsOf(target), "the new contents");
    EXPECT_EQ(directoryEntries(files.path()), (std::set<std::string>{".", "..", "a.xml"})) << "no temporary file left";
}

TEST_F(FileReplacementTest, TheSuperuserMayReplaceAReadOnlyFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root";
    writeFile(target, kEarlier);
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    ASSERT_TRUE(replaceFile(target, writeNew));
    EXPECT_EQ(contentsOf(target), "the new contents");
    EXPECT_EQ(modeOf(target), S_IFREG | 0444);
}

// As a handler of a signal that ends the program removes it.
TEST_F(FileReplacementTest, TheTemporaryFileCanBeRemovedOnTheWay)
{
    writeFile(target, kEarlier);
    std::set<std::string> during;
    std::set<std::string> removed;
    const auto interrupted = [&](FILE* stream) {
        writeNew(stream);
        during = directoryEntries(files.path());
        removeUnfinishedReplacement();
        removed = directoryEntries(files.path());
        return false;
    };
    EXPECT_FALSE(replaceFile(target, interrupted));
    EXPECT_EQ(during.size(), 4u) << "a temporary file beside a.xml";
    EXPECT_EQ(removed, (std::set<std::string>{".", "..", "a.xml"}));
    EXPECT_EQ(contentsOf(target), "the earlier contents");
}

// An ordinary user's save, in folders of theirs that they may and may not
// write.
class FileReplacementAsUser : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folders.ready()); }

    std::optional<bool> saveAsUser(const std::string& name)
    {
        return runAsOrdinaryUser([&name] { return replaceFile(name, writeNew); });
    }

    UserFolders folders;
};

TEST_F(FileReplacementAsUser, WhatTheUserMayWriteIsSavedAndNothingElse)
{
    const std::string readOnly = folders.inWritable("read-only.xml");
    const std::string link = folders.inWritable("link.xml");
    const std::string longest = folders.inWritable(std::string(NAME_MAX - 4, 'n') + ".xml");
    const std::string lockedReadOnly = folders.inLocked("read-only.xml");
    const std::string lockedFile = folders.inLocked("a.xml");
    const std::string linkedFile = folders.inLocked("b.xml");
    const std::string lockedNew = folders.inLocked("new.xml");
    const std::string lockedFifo = folders.inLocked("fifo");
    ASSERT_TRUE(folders.placeFile(readOnly, kEarlier, 0444));
    ASSERT_TRUE(folders.placeFile(lockedReadOnly, kEarlier, 0444));
    ASSERT_TRUE(folders.placeFile(lockedFile, kEarlier, 0644));
    ASSERT_TRUE(folders.placeFile(linkedFile, kEarlier, 0644));
    ASSERT_TRUE(UserFolders::placeLink(link, linkedFile));
    ASSERT_TRUE(folders.placeFifo(lockedFifo));
    const std::set<std::string> writableBefore = directoryEntries(folders.writable());
    const std::set<std::string> lockedBefore = directoryEntries(folders.locked());

    const struct {
        const char* what;
        std::string name;
        std::string holder;  // the file that takes the contents
        bool saved;
    } cases[] = {
        {"a read-only file", readOnly, readOnly, false},
        {"a read-only file in a folder the user may not write", lockedReadOnly, lockedReadOnly, false},
        {"a file in a folder the user may not write: written in place", lockedFile, lockedFile, true},
        {"a link to such a file", link, linkedFile, true},
        {"a new file in a folder the user may not write", lockedNew, lockedNew, false},
        {"a FIFO in a folder the user may not write", lockedFifo, lockedFifo, false},
        {"the longest name a file may have", longest, longest, true},
    };
    const FifoReader reader(lockedFifo);
    ASSERT_TRUE(reader.reading());
    const OpenWatch watch(lockedFifo);
    ASSERT_TRUE(watch.watching());
    const KillDeadline deadline(30);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string earlier = contentsOf(c.holder);
        const mode_t mode = modeOf(c.holder);
        const ino_t inode = inodeOf(c.holder);
        EXPECT_EQ(saveAsUser(c.name), std::optional<bool>(c.saved));
        EXPECT_EQ(contentsOf(c.holder), c.saved ? "the new contents" : earlier);
        if (inode != 0) {
            EXPECT_EQ(inodeOf(c.holder), inode) << "the same file, refused or written in place";
            EXPECT_EQ(modeOf(c.holder), mode);
        }
    }
    EXPECT_FALSE(watch.opened());
    EXPECT_TRUE(S_ISLNK(modeOf(link)));
    std::set<std::string> writableAfter = writableBefore;
    writableAfter.insert(longest.substr(folders.writable().size() + 1));
    EXPECT_EQ(directoryEntries(folders.writable()), writableAfter) << "the new file and no temporary one";
    EXPECT_EQ(directoryEntries(folders.locked()), lockedBefore);
}

// Another user's file that anyone may write, in a sticky folder such as
// /tmp: the folder lets no one else rename over it, so it is written in
// place, as a save over it always was.
TEST(FileReplacementInAStickyFolder, AnotherUsersWritableFileIsWrittenInPlace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give the file to another user than the one who saves";
    TempDirectory files;
    ASSERT_EQ(chmod(files.path().c_str(), 01777), 0);
    const std::string theirs = files.file("theirs.xml");
    writeFile(theirs, kEarlier);
    ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
    const ino_t inode = inodeOf(theirs);
    const std::set<std::string> before = directoryEntries(files.path());

    EXPECT_EQ(runAsOrdinaryUser([&] { return replaceFile(theirs, writeNew); }), std::optional<bool>(true));
    EXPECT_EQ(contentsOf(theirs), "the new contents");
    EXPECT_EQ(inodeOf(theirs), inode);
    EXPECT_EQ(modeOf(theirs), S_IFREG | 0666);
    EXPECT_EQ(directoryEntries(files.path()), before) << "no temporary file left";
}

// Written in place, there is no temporary file, and a signal handler's
// removal of one removes nothing.
TEST_F(FileReplacementAsUser, AWriteInPlaceLeavesNothingToRemove)
{
    const std::string lockedFile = folders.inLocked("a.xml");
    ASSERT_TRUE(folders.placeFile(lockedFile, kEarlier, 0644));
    const std::set<std::string> before = directoryEntries(folders.locked());
    const auto interrupted = [](FILE* stream) {
        removeUnfinishedReplacement();
        return writeNew(stream);
    };
    EXPECT_EQ(runAsOrdinaryUser([&] { return replaceFile(lockedFile, interrupted); }), std::optional<bool>(true));
    EXPECT_EQ(contentsOf(lockedFile), "the new contents");
    EXPECT_EQ(directoryEntries(folders.locked()), before);
}

// The one case in which a failure on the way leaves the file cut short: it
// is at least reported.
TEST_F(FileReplacementAsUser, AWriteInPlaceThatFailsIsReported)
{
    const std::string lockedFile = folders.inLocked("a.xml");
    ASSERT_TRUE(folders.placeFile(lockedFile, kEarlier, 0644));
    {
        const FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.set());
        EXPECT_EQ(saveAsUser(lockedFile), std::optional<bool>(false)) << "a write beyond the file-size limit";
    }
    EXPECT_EQ(saveAsUser(lockedFile), std::optional<bool>(true)) << "the same save without the limit";
    EXPECT_EQ(contentsOf(lockedFile), "the new contents");
}

} // namespace
