#include "receiver/FileReplacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits.h>

#include "receiver/RegularFile.h"

namespace {

// The temporary file while it exists, for removeUnfinishedReplacement; a
// signal handler reads it, so it is a fixed buffer and a flag set last.
char unfinishedName[PATH_MAX];
volatile sig_atomic_t haveUnfinished = 0;

void noteUnfinished(const std::string& name)
{
    if (name.size() >= sizeof unfinishedName)
        return;
    std::memcpy(unfinishedName, name.c_str(), name.size() + 1);
    haveUnfinished = 1;
}

void forgetUnfinished()
{
    haveUnfinished = 0;
}

// The temporary file's name in the target's folder, the X's filled in by
// mkstemp: short, so that it fits wherever the target's name fits.
constexpr char kTemporaryName[] = ".qvts-XXXXXX";

struct Target {
    std::string path;     // the file that takes the new contents
    RegularFile earlier;  // open for writing, when there is an earlier file
    struct stat info {};  // of the earlier file
};

// Where a write to `name` lands, or false when nothing may be written there.
bool findTarget(const std::string& name, Target* target)
{
    target->path = name;
    struct stat entry {};
    if (lstat(name.c_str(), &entry) != 0)
        return errno == ENOENT;
    if (S_ISLNK(entry.st_mode)) {
        char* resolved = realpath(name.c_str(), nullptr);
        if (resolved == nullptr)
            return false;
        target->path = resolved;
        std::free(resolved);
    }
    // A rename replaces a file whatever its own permissions say; opening it
    // for writing, as a save over it once did, is what shows that the user
    // may write it (the superuser may write a read-only file). A save in
    // place then writes through this very descriptor.
    return target->earlier.openForWriting(target->path) == RegularFile::Opened::Yes &&
           fstat(fileno(target->earlier.stream()), &target->info) == 0;
}

// The temporary file's name beside `path` (in the current folder when the
// path names none).
std::string temporaryBeside(const std::string& path)
{
    return path.substr(0, path.rfind('/') + 1) + kTemporaryName;
}

mode_t creationMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Fills `stream` and puts it on the disk; true only when every step went
// through.
bool writeOut(FILE* stream, const std::function<bool(FILE*)>& write)
{
    bool ok = write(stream);
    ok = std::fflush(stream) == 0 && ok;
    return fsync(fileno(stream)) == 0 && ok;
}

// Fills the temporary file behind fd and closes it; true only when every
// step went through.
bool fill(int fd, const Target& target, const std::function<bool(FILE*)>& write)
{
    const bool exists = target.earlier.isOpen();
    // Only the superuser may hand a file to another owner; anyone else's
    // save leaves the file theirs, as an editor's save does.
    const bool owned = !exists || fchown(fd, target.info.st_uid, target.info.st_gid) == 0 || errno == EPERM;
    const mode_t mode = exists ? target.info.st_mode & 07777 : creationMode();
    FILE* stream = owned && fchmod(fd, mode) == 0 ? fdopen(fd, "w") : nullptr;
    if (stream == nullptr) {
        close(fd);
        return false;
    }
    const bool ok = writeOut(stream, write);
    return std::fclose(stream) == 0 && ok;
}

// Why no temporary file could be made, when the cause is the folder itself:
// the user may not change it, it is immutable, or it is mounted read-only
// while the file is not. A full disk or quota is no such cause: written in
// place on it, the file would be cut short.
bool folderTakesNoNewFile(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// Why a file the user may write could not be replaced under its name: it
// stands in a sticky folder (/tmp) and is another user's, or it is mounted
// on its own. The file itself still takes the new contents where it stands.
bool nameKeptInPlace(int error)
{
    return error == EPERM || error == EBUSY;
}

// The new contents over the earlier file where it stands.
bool writeInPlace(Target& target, const std::function<bool(FILE*)>& write)
{
    FILE* stream = target.earlier.stream();
    const bool ok = ftruncate(fileno(stream), 0) == 0 && writeOut(stream, write);
    return target.earlier.close() && ok;
}

// While it lives, no signal is handled: one that ends the program between
// the making of the temporary file and the note of it would leave the file
// behind, and one between its rename or removal and forgetting it would
// remove a name that is no longer ours. It waits the one call until then.
class SignalsHeld {
public:
    SignalsHeld()
    {
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, &earlier_);
    }
    // The held call's errno outlives the hold: the caller reads it after.
    ~SignalsHeld()
    {
        const int error = errno;
        sigprocmask(SIG_SETMASK, &earlier_, nullptr);
        errno = error;
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t earlier_;
};

// A new temporary file beside the target, noted for removal; -1 with errno
// when none could be made.
int makeTemporary(std::string* temporary)
{
    const SignalsHeld held;
    const int fd = mkstemp(temporary->data());
    if (fd >= 0)
        noteUnfinished(*temporary);
    return fd;
}

bool renameOver(const std::string& temporary, const std::string& path)
{
    const SignalsHeld held;
    const bool renamed = rename(temporary.c_str(), path.c_str()) == 0;
    if (renamed)
        forgetUnfinished();
    return renamed;
}

void removeTemporary(const std::string& temporary)
{
    const SignalsHeld held;
    unlink(temporary.c_str());
    forgetUnfinished();
}

} // namespace

bool replaceFile(const std::string& name, const std::function<bool(FILE*)>& write)
{
    Target target;
    if (!findTarget(name, &target))
        return false;
    std::string temporary = temporaryBeside(target.path);
    const int fd = makeTemporary(&temporary);
    if (fd < 0) {
        const int error = errno;
        return target.earlier.isOpen() && folderTakesNoNewFile(error) && writeInPlace(target, write);
    }
    if (!fill(fd, target, write)) {
        removeTemporary(temporary);
        return false;
    }
    if (renameOver(temporary, target.path))
        return true;
    const int error = errno;
    removeTemporary(temporary);
    return target.earlier.isOpen() && nameKeptInPlace(error) && writeInPlace(target, write);
}

void removeUnfinishedReplacement()
{
    if (haveUnfinished) {
        haveUnfinished = 0;
        unlink(unfinishedName);
    }
}
