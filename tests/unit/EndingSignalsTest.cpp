#include "frontend/EndingSignals.h"

#include <gtest/gtest.h>

#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "receiver/FileReplacement.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/OrdinaryUser.h"
#include "tests/support/ProcessState.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UserFolders.h"
#include "tests/support/WaitFor.h"

namespace {

constexpr int kChildDeadlineMs = 60000;

const std::string kEarlier = "<K40_CONFIG>\n    the file saved before\n</K40_CONFIG>\n";
const std::string kNew(64 * 1024, 'n');

bool writeNew(FILE* stream)
{
    return std::fwrite(kNew.data(), 1, kNew.size(), stream) == kNew.size();
}

// Deep enough to overflow any stack; the array keeps every call's frame, and
// the addition after the call keeps it a call.
int descend(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    return depth == 0 ? 0 : descend(depth - 1) + frame[0];
}

// In a traced child stopped by its own SIGSTOP: lets it run to the entry of
// system call `number`, sends it `signalNumber` there and lets it go on. The
// signal takes effect once that call returns.
bool signalAtSystemCall(pid_t child, long number, int signalNumber)
{
    int status = 0;
    const auto stops = [&] { return waitpid(child, &status, WNOHANG) == child && WIFSTOPPED(status); };
    if (!waitFor(stops, kChildDeadlineMs) ||
        ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0)
        return false;
    long passOn = 0;
    for (;;) {
        if (ptrace(PTRACE_SYSCALL, child, nullptr, passOn) != 0 || !waitFor(stops, kChildDeadlineMs))
            return false;
        passOn = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80))
            passOn = WSTOPSIG(status);
        else if (systemCallOf(child) == number)
            break;
    }
    return kill(child, signalNumber) == 0 && ptrace(PTRACE_DETACH, child, nullptr, 0) == 0;
}

// A save in a child with the program's handlers installed, ended by a signal
// on its way: the earlier file stays byte for byte and no temporary file is
// left beside it.
class EndingSignalsTest : public testing::Test {
protected:
    void SetUp() override
    {
        writeFile(target, kEarlier);
        before = directoryEntries(files.path());
    }

    // As the program starts: the signal at its default action, as an
    // operator's shell leaves it, then the handlers.
    static void installAtStart(int signalNumber)
    {
        signal(signalNumber, SIG_DFL);
        EndingSignals::install();
    }

    void expectTheEarlierFileAlone()
    {
        EXPECT_EQ(readFile(target), kEarlier) << "byte for byte";
        EXPECT_EQ(directoryEntries(files.path()), before) << "no temporary file left behind";
    }

    TempDirectory files;
    const std::string target = files.file("a.xml");
    std::set<std::string> before;
};

// Over the earlier file, and to a new name: the new file that the save's
// open made goes with the temporary file.
TEST_F(EndingSignalsTest, ASignalInTheMiddleOfTheWriteLeavesNoUnfinishedFile)
{
    const std::string fresh = files.file("new.xml");
    // Ctrl-C, a kill, a hang-up, Ctrl-\, a reader gone from a pipe.
    for (const std::string& name : {target, fresh}) {
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) {
            SCOPED_TRACE(name + ", " + strsignal(signalNumber));
            ForkedChild child([&] {
                installAtStart(signalNumber);
                replaceFile(name, [&](FILE* stream) {
                    // Half of it on the disk, then the signal.
                    std::fwrite(kNew.data(), 1, kNew.size() / 2, stream);
                    std::fflush(stream);
                    kill(getpid(), signalNumber);
                    return writeNew(stream);
                });
            });
            ASSERT_TRUE(child.started());
            ASSERT_TRUE(child.wait(kChildDeadlineMs));
            EXPECT_TRUE(child.killedBy(signalNumber)) << child.status();
            expectTheEarlierFileAlone();
        }
    }
}

TEST_F(EndingSignalsTest, ASignalDuringTheFsyncLeavesNoTemporaryFile)
{
    ForkedChild child([&] {
        installAtStart(SIGTERM);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
        replaceFile(target, writeNew);
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(signalAtSystemCall(child.pid(), SYS_fsync, SIGTERM)) << strerror(errno);
    ASSERT_TRUE(child.wait(kChildDeadlineMs));
    EXPECT_TRUE(child.killedBy(SIGTERM)) << child.status();
    expectTheEarlierFileAlone();
}

TEST_F(EndingSignalsTest, AStackOverflowInTheMiddleOfTheWriteLeavesNoTemporaryFile)
{
    ForkedChild child([&] {
        // A small stack overflows soon, whatever the limit the tests run under.
        rlimit stack {};
        getrlimit(RLIMIT_STACK, &stack);
        stack.rlim_cur = std::min(stack.rlim_cur, rlim_t{1 << 20});
        setrlimit(RLIMIT_STACK, &stack);
        // SIGSEGV as the program finds it: the default action, or in a test
        // build the sanitizer's report.
        EndingSignals::install();
        replaceFile(target, [](FILE* stream) {
            std::fwrite(kNew.data(), 1, kNew.size() / 2, stream);
            std::fflush(stream);
            return descend(1 << 30) == 0;
        });
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.wait(kChildDeadlineMs));
    EXPECT_TRUE(child.killedBy(SIGSEGV) || (child.exited() && child.exitStatus() != 0))
        << child.status();
    expectTheEarlierFileAlone();
}

// Written in place (the user's file in a folder they may not change), a
// signal that arrives once the first byte is written takes effect when the
// file is whole and on the disk: it holds the new contents, complete.
TEST(EndingSignalsInPlace, ASignalDuringTheWriteFindsTheFileWhole)
{
    UserFolders folders;
    ASSERT_TRUE(folders.ready());
    const std::string lockedFile = folders.inLocked("a.xml");
    // Longer than the new contents: a cut to the new length is part of the write.
    const std::string earlier(kNew.size() + 4096, 'e');
    for (const long systemCall : {long{SYS_pwrite64}, long{SYS_ftruncate}, long{SYS_fsync}}) {
        SCOPED_TRACE(systemCall);
        ASSERT_TRUE(folders.placeFile(lockedFile, earlier, 0644));
        ForkedChild child([&] {
            signal(SIGTERM, SIG_DFL);
            EndingSignals::install();
            if (!becomeOrdinaryUser())
                _exit(2);
            ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
            raise(SIGSTOP);
            replaceFile(lockedFile, writeNew);
        });
        ASSERT_TRUE(child.started());
        ASSERT_TRUE(signalAtSystemCall(child.pid(), systemCall, SIGTERM)) << strerror(errno);
        ASSERT_TRUE(child.wait(kChildDeadlineMs));
        EXPECT_TRUE(child.killedBy(SIGTERM)) << child.status();
        const std::string after = readFile(lockedFile);
        EXPECT_TRUE(after == kNew) << after.size() << " bytes, not the new contents";
        EXPECT_EQ(directoryEntries(folders.locked()), (std::set<std::string>{".", "..", "a.xml"}));
    }
}

} // namespace
