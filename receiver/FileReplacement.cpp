#include "receiver/FileReplacement.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits.h>

#include "receiver/RegularFile.h"

namespace {

// A file of the save's own that must not outlive an unfinished save: its
// temporary file, and a new file that its open made under the name. A
// signal handler reads them, so each is a fixed buffer and a flag set last;
// the device and inode tell that the name still leads to that very file.
struct OwnFile {
    char name[PATH_MAX];
    dev_t device;
    ino_t inode;
    volatile sig_atomic_t noted;
};

OwnFile temporaryFile;
OwnFile createdFile;

void note(OwnFile& file, const std::string& name, int fd)
{
    struct stat info {};
    if (name.size() >= sizeof file.name || fstat(fd, &info) != 0)
        return;
    std::memcpy(file.name, name.c_str(), name.size() + 1);
    file.device = info.st_dev;
    file.inode = info.st_ino;
    file.noted = 1;
}

void forget(OwnFile& file)
{
    file.noted = 0;
}

// Only async-signal-safe calls: lstat, unlink.
void removeIfNoted(OwnFile& file)
{
    if (!file.noted)
        return;
    file.noted = 0;
    struct stat info {};
    if (lstat(file.name, &info) == 0 && info.st_dev == file.device && info.st_ino == file.inode)
        unlink(file.name);
}

// While it lives, no signal is handled: one that ends the program between
// the making of a file of the save's own and the note of it would leave the
// file behind, and one between its rename or removal and forgetting it would
// remove a name that is no longer ours. It waits until then.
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

// The temporary file's name in the target's folder, the X's filled in by
// mkstemp: short, so that it fits wherever the target's name fits.
constexpr char kTemporaryName[] = ".qvts-XXXXXX";

// The file that takes the new contents, as the save's own open reached it.
struct Target {
    Target() = default;
    ~Target()
    {
        if (fd >= 0)
            close(fd);
    }
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    std::string path;     // where it stands: the name, or where its link leads
    int fd = -1;          // open for writing
    bool created = false; // made by that open
    struct stat info {};  // of the descriptor
};

bool isSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the target's path still leads to the file that the open reached:
// only that file is replaced.
bool pathLeadsToTarget(const Target& target)
{
    struct stat entry {};
    return lstat(target.path.c_str(), &entry) == 0 && S_ISREG(entry.st_mode) && isSameFile(entry, target.info);
}

// Opens the name as the kernel lets a save open it, before anything else is
// done, and finds where the file it reached stands; false when nothing may
// be written there.
bool openTarget(const std::string& name, Target* target)
{
    {
        const SignalsHeld held;
        target->fd = RegularFile::openForSaving(name, &target->created);
        if (target->fd >= 0 && target->created)
            note(createdFile, name, target->fd);
    }
    if (target->fd < 0 || fstat(target->fd, &target->info) != 0)
        return false;
    target->path = name;
    struct stat entry {};
    if (lstat(name.c_str(), &entry) != 0)
        return false;
    // The kernel followed the link; the file it leads to is replaced and the
    // link stays, as when the file was written through the link.
    if (S_ISLNK(entry.st_mode)) {
        char* resolved = realpath(name.c_str(), nullptr);
        if (resolved == nullptr)
            return false;
        target->path = resolved;
        std::free(resolved);
    }
    return pathLeadsToTarget(*target);
}

// A file that this save made and could not complete goes again.
void removeCreated(const Target& target)
{
    if (target.created) {
        const SignalsHeld held;
        removeIfNoted(createdFile);
    }
}

// The temporary file's name beside `path` (in the current folder when the
// path names none).
std::string temporaryBeside(const std::string& path)
{
    return path.substr(0, path.rfind('/') + 1) + kTemporaryName;
}

// Fills the temporary file behind fd and closes it; true only when every
// step went through. It takes the target's permissions, which for a file
// that the save made are those that creating it gave.
bool fill(int fd, const Target& target, const std::function<bool(FILE*)>& write)
{
    // Only the superuser may hand a file to another owner; anyone else's
    // save leaves the file theirs, as an editor's save does.
    const bool owned = fchown(fd, target.info.st_uid, target.info.st_gid) == 0 || errno == EPERM;
    FILE* stream = owned && fchmod(fd, target.info.st_mode & 07777) == 0 ? fdopen(fd, "w") : nullptr;
    if (stream == nullptr) {
        close(fd);
        return false;
    }
    bool ok = write(stream);
    ok = std::fflush(stream) == 0 && ok;
    ok = fsync(fileno(stream)) == 0 && ok;
    return std::fclose(stream) == 0 && ok;
}

// Why no temporary file could be made, when the cause is the folder itself:
// the user may not change it, it is immutable, or it is mounted read-only
// while the file is not. A full disk or quota is no such cause: the file
// would not take the new contents in place either.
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

// What `write` puts in a stream, in memory.
bool render(const std::function<bool(FILE*)>& write, std::string* contents)
{
    char* buffer = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&buffer, &size);
    if (stream == nullptr)
        return false;
    const bool written = write(stream);
    const bool closed = std::fclose(stream) == 0;
    if (buffer != nullptr) {
        contents->assign(buffer, size);
        std::free(buffer);
    }
    return written && closed;
}

// Whether the file-size limit (ulimit -f) lets the file hold `size` bytes.
bool withinSizeLimit(size_t size)
{
    rlimit limit {};
    return getrlimit(RLIMIT_FSIZE, &limit) == 0 &&
           (limit.rlim_cur == RLIM_INFINITY || size <= static_cast<size_t>(limit.rlim_cur));
}

// Room on the disk for the file's first `size` bytes, taken before any of
// them is written and without changing what the file holds. A file system
// that cannot reserve space in advance is written without.
bool reserveSpace(int fd, size_t size)
{
    if (size == 0)
        return true;
    int reserved;
    do
        reserved = fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
    while (reserved != 0 && errno == EINTR);
    return reserved == 0 || errno == EOPNOTSUPP || errno == ENOSYS;
}

bool writeAll(int fd, const std::string& contents)
{
    size_t done = 0;
    while (done < contents.size()) {
        const ssize_t written = pwrite(fd, contents.data() + done, contents.size() - done, static_cast<off_t>(done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}

// The new contents over the file where it stands. They are known whole and
// their room on the disk is reserved before the first byte is written, so
// that what cannot fit (a file-size limit, a full disk or quota) is refused
// with the file as it was; from the first byte until the file is on the
// disk no signal is taken, so that one that ends the program finds the file
// whole. Only an input/output error on the way can leave it half written.
bool writeInPlace(Target& target, const std::function<bool(FILE*)>& write)
{
    std::string contents;
    if (!render(write, &contents) || !withinSizeLimit(contents.size()) || !reserveSpace(target.fd, contents.size()))
        return false;
    bool written;
    {
        const SignalsHeld held;
        written = writeAll(target.fd, contents) && ftruncate(target.fd, static_cast<off_t>(contents.size())) == 0 &&
                  fsync(target.fd) == 0;
        if (written)
            forget(createdFile);
    }
    const bool closed = close(target.fd) == 0;
    target.fd = -1;
    return written && closed;
}

// A new temporary file beside the target, noted for removal; -1 with errno
// when none could be made.
int makeTemporary(std::string* temporary)
{
    const SignalsHeld held;
    const int fd = mkstemp(temporary->data());
    if (fd >= 0)
        note(temporaryFile, *temporary, fd);
    return fd;
}

// The temporary file takes the target's name; the file that the save made
// there, if it did, is gone with it.
bool renameOver(const std::string& temporary, const Target& target)
{
    const SignalsHeld held;
    const bool renamed = rename(temporary.c_str(), target.path.c_str()) == 0;
    if (renamed) {
        forget(temporaryFile);
        forget(createdFile);
    }
    return renamed;
}

void removeTemporary()
{
    const SignalsHeld held;
    removeIfNoted(temporaryFile);
}

bool replaceTarget(Target& target, const std::function<bool(FILE*)>& write)
{
    std::string temporary = temporaryBeside(target.path);
    const int fd = makeTemporary(&temporary);
    if (fd < 0) {
        const int error = errno;
        return folderTakesNoNewFile(error) && writeInPlace(target, write);
    }
    // Only the file the open reached is replaced, should its path lead
    // elsewhere by now.
    if (!fill(fd, target, write) || !pathLeadsToTarget(target)) {
        removeTemporary();
        return false;
    }
    if (renameOver(temporary, target))
        return true;
    const int error = errno;
    removeTemporary();
    return nameKeptInPlace(error) && writeInPlace(target, write);
}

} // namespace

bool replaceFile(const std::string& name, const std::function<bool(FILE*)>& write)
{
    Target target;
    const bool replaced = openTarget(name, &target) && replaceTarget(target, write);
    if (!replaced)
        removeCreated(target);
    return replaced;
}

void removeUnfinishedReplacement()
{
    removeIfNoted(temporaryFile);
    removeIfNoted(createdFile);
}
