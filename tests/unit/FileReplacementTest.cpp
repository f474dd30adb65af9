#include "receiver/FileReplacement.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>

#include "tests/support/FileSizeLimit.h"
#include "tests/support/KillDeadline.h"
#include "tests/support/OpenWatch.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/PrivateTmpfs.h"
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

// Whether a protection of the kernel's (a file under /proc/sys/fs) is on on
// this machine. Tests do not turn one on: they are the machine's own.
bool protectionOn(const char* name)
{
    std::ifstream setting(std::string("/proc/sys/fs/") + name);
    int value = 0;
    return setting >> value && value > 0;
}

// Takes all the room left on the file system that `path` is on.
void fillUp(const std::string& path)
{
    FILE* filler = std::fopen(path.c_str(), "wb");
    if (filler == nullptr)
        return;
    const std::string chunk(4096, 'f');
    while (std::fwrite(chunk.data(), 1, chunk.size(), filler) == chunk.size() && std::fflush(filler) == 0) {
    }
    std::fclose(filler);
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

// The save's open makes a new file under the name before anything is
// written; a save that cannot complete takes it away again.
TEST_F(FileReplacementTest, ANewFileThatCannotBeCompletedIsRemovedAgain)
{
    const auto failingWriter = [](FILE* stream) {
        writeNew(stream);
        return false;
    };
    const struct {
        const char* what;
        std::function<bool(FILE*)> write;
        rlim_t sizeLimit;  // 0: none
    } cases[] = {
        {"the writer's own failure", failingWriter, 0},
        {"a write beyond the file-size limit", writeNew, 1024},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<FileSizeLimit> limit;
        if (c.sizeLimit != 0) {
            limit.emplace(c.sizeLimit);
            ASSERT_TRUE(limit->set());
        }
        EXPECT_FALSE(replaceFile(target, c.write));
        limit.reset();
        EXPECT_EQ(directoryEntries(files.path()), (std::set<std::string>{".", ".."}));
    }
}

// Only the file that the save's open reached is replaced: one that took its
// name meanwhile is left alone, and the save fails.
TEST_F(FileReplacementTest, AFileThatTookTheNameMeanwhileIsNotReplaced)
{
    writeFile(target, kEarlier);
    const std::string other = files.file("other.xml");
    const auto swapped = [&](FILE* stream) {
        writeFile(other, "another file");
        return std::rename(other.c_str(), target.c_str()) == 0 && writeNew(stream);
    };
    EXPECT_FALSE(replaceFile(target, swapped));
    EXPECT_EQ(readFile(target), "another file");
    EXPECT_EQ(directoryEntries(files.path()), (std::set<std::string>{".", "..", "a.xml"}));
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

// A link is followed only where the kernel follows it: on a file system
// mounted without link following, the save through it is refused and the
// file it names is left alone.
TEST(FileReplacementThroughALink, ALinkTheKernelWillNotFollowIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a file system of the test's own needs root";
    TempDirectory elsewhere;
    const std::string named = elsewhere.file("a.xml");
    writeFile(named, kEarlier);
    const PrivateTmpfs noLinks(MS_NOSYMFOLLOW, "size=1m");
    ASSERT_TRUE(noLinks.mounted());
    const std::string link = noLinks.path() + "/link.xml";
    ASSERT_EQ(symlink(named.c_str(), link.c_str()), 0);

    EXPECT_FALSE(replaceFile(link, writeNew));
    EXPECT_EQ(readFile(named), kEarlier) << "byte for byte";
    EXPECT_TRUE(S_ISLNK(modeOf(link)));
    EXPECT_EQ(directoryEntries(noLinks.path()), (std::set<std::string>{".", "..", "link.xml"}));
    EXPECT_EQ(directoryEntries(elsewhere.path()), (std::set<std::string>{".", "..", "a.xml"}));
}

// Where the machine has the kernel's protections for sticky folders that
// anyone may write (/tmp) on, root's save refuses what they refuse to a
// shell's `>`: a link that another user planted there, and another user's
// file. Off, the case is skipped; tests never change them.
TEST(FileReplacementUnderTheKernelsProtections, WhatTheyProtectInAStickyFolderIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can plant a link or a file of another user's";
    TempDirectory sticky;
    ASSERT_EQ(chmod(sticky.path().c_str(), 01777), 0);
    TempDirectory elsewhere;
    const std::string named = elsewhere.file("a.xml");
    writeFile(named, kEarlier);
    const std::string planted = sticky.file("planted.xml");
    ASSERT_TRUE(UserFolders::placeLink(planted, named));
    const std::string theirs = sticky.file("theirs.xml");
    writeFile(theirs, kEarlier);
    ASSERT_TRUE(UserFolders::give(theirs, 0666));
    const std::set<std::string> before = directoryEntries(sticky.path());

    const struct {
        const char* protection;
        std::string name;
        std::string holder;  // the file that would take the contents
    } cases[] = {
        {"protected_symlinks", planted, named},
        {"protected_regular", theirs, theirs},
    };
    int tested = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protection);
        if (!protectionOn(c.protection))
            continue;
        ++tested;
        const ino_t inode = inodeOf(c.holder);
        EXPECT_FALSE(replaceFile(c.name, writeNew));
        EXPECT_EQ(contentsOf(c.holder), "the earlier contents");
        EXPECT_EQ(inodeOf(c.holder), inode);
    }
    if (tested == 0)
        GTEST_SKIP() << "fs.protected_symlinks and fs.protected_regular are off on this machine";
    EXPECT_TRUE(S_ISLNK(modeOf(planted)));
    EXPECT_EQ(directoryEntries(sticky.path()), before);
    EXPECT_EQ(directoryEntries(elsewhere.path()), (std::set<std::string>{".", "..", "a.xml"}));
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
// /tmp: the folder lets no one else rename over it, so the ordinary user's
// save writes it in place, as a save over it always was.
class FileReplacementInAStickyFolder : public testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "only root can give the file to another user than the one who saves";
        ASSERT_EQ(chmod(files.path().c_str(), 01777), 0);
        writeFile(theirs, kEarlier);
        ASSERT_EQ(chmod(theirs.c_str(), 0666), 0);
        before = directoryEntries(files.path());
    }

    TempDirectory files;
    const std::string theirs = files.file("theirs.xml");
    std::set<std::string> before;
};

TEST_F(FileReplacementInAStickyFolder, AnotherUsersWritableFileIsWrittenInPlace)
{
    const ino_t inode = inodeOf(theirs);
    EXPECT_EQ(runAsOrdinaryUser([&] { return replaceFile(theirs, writeNew); }), std::optional<bool>(true));
    EXPECT_EQ(contentsOf(theirs), "the new contents");
    EXPECT_EQ(inodeOf(theirs), inode);
    EXPECT_EQ(modeOf(theirs), S_IFREG | 0666);
    EXPECT_EQ(directoryEntries(files.path()), before) << "no temporary file left";
}

// Written in place, no file of the save's own is left to remove: a signal
// handler's removal then removes nothing, not even a file of the user's that
// took the name the temporary file had before its rename was refused. The
// user may remove what they made in a sticky folder, so a removal would show.
TEST_F(FileReplacementInAStickyFolder, AWriteInPlaceLeavesNothingToRemove)
{
    int calls = 0;
    std::string temporary;
    const auto interrupted = [&](FILE* stream) {
        if (++calls == 1) {
            for (const std::string& name : directoryEntries(files.path()))
                if (before.count(name) == 0)
                    temporary = files.path() + "/" + name;
        } else {
            writeFile(temporary, "the user's own");
            removeUnfinishedReplacement();
        }
        return writeNew(stream);
    };
    EXPECT_EQ(runAsOrdinaryUser([&] { return replaceFile(theirs, interrupted); }), std::optional<bool>(true));
    EXPECT_EQ(contentsOf(theirs), "the new contents");
    const std::set<std::string> after = directoryEntries(files.path());
    ASSERT_EQ(after.size(), before.size() + 1) << "the user's own file beside theirs.xml";
    for (const std::string& name : after) {
        if (before.count(name) == 0) {
            EXPECT_EQ(readFile(files.path() + "/" + name), "the user's own");
            std::remove((files.path() + "/" + name).c_str());
        }
    }
}

// Written in place, what cannot fit is refused before the first byte: the
// file stays as it was, byte for byte.
TEST_F(FileReplacementAsUser, AWriteInPlaceBeyondTheFileSizeLimitLeavesTheFileAsItWas)
{
    const std::string lockedFile = folders.inLocked("a.xml");
    ASSERT_TRUE(folders.placeFile(lockedFile, kEarlier, 0644));
    const std::set<std::string> before = directoryEntries(folders.locked());
    {
        const FileSizeLimit limit(1024);
        ASSERT_TRUE(limit.set());
        EXPECT_EQ(saveAsUser(lockedFile), std::optional<bool>(false)) << "a write beyond the file-size limit";
    }
    EXPECT_EQ(readFile(lockedFile), kEarlier) << "byte for byte";
    EXPECT_EQ(saveAsUser(lockedFile), std::optional<bool>(true)) << "the same save without the limit";
    EXPECT_EQ(contentsOf(lockedFile), "the new contents");
    EXPECT_EQ(directoryEntries(folders.locked()), before);
}

TEST(FileReplacementOnAFullDisk, AWriteInPlaceThatCannotFitLeavesTheFileAsItWas)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a file system of the test's own needs root";
    const PrivateTmpfs disk(0, "size=64k");
    ASSERT_TRUE(disk.mounted());
    // The in-place case on it: the user's file in a folder they may not change.
    const std::string locked = disk.path() + "/locked";
    const std::string file = locked + "/a.xml";
    ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
    writeFile(file, kEarlier);
    ASSERT_TRUE(UserFolders::give(file, 0644));
    ASSERT_TRUE(UserFolders::give(locked, 0555));
    fillUp(disk.path() + "/filler");

    // More pages than the earlier file has and the disk has left.
    const std::string larger(16 * 1024, 'n');
    const auto writeLarger = [&](FILE* stream) {
        return std::fwrite(larger.data(), 1, larger.size(), stream) == larger.size();
    };
    EXPECT_EQ(runAsOrdinaryUser([&] { return replaceFile(file, writeLarger); }), std::optional<bool>(false));
    EXPECT_EQ(readFile(file), kEarlier) << "byte for byte";
    EXPECT_EQ(directoryEntries(locked), (std::set<std::string>{".", "..", "a.xml"}));

    std::remove((disk.path() + "/filler").c_str());
    EXPECT_EQ(runAsOrdinaryUser([&] { return replaceFile(file, writeLarger); }), std::optional<bool>(true))
        << "the same save with room for it";
    EXPECT_EQ(readFile(file), larger);
}

} // namespace
