#include "receiver/FileReplacement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits.h>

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
    std::string path;   // the file that takes the new contents
    bool exists = false;
    struct stat info {};  // of the earlier file, when it exists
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
    if (stat(target->path.c_str(), &target->info) != 0 || !S_ISREG(target->info.st_mode))
        return false;
    target->exists = true;
    return true;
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

// Fills the temporary file behind fd and closes it; true only when every
// step went through.
bool fill(int fd, const Target& target, const std::function<bool(FILE*)>& write)
{
    // Only the superuser may hand a file to another owner; anyone else's
    // save leaves the file theirs, as an editor's save does.
    const bool owned = !target.exists || fchown(fd, target.info.st_uid, target.info.st_gid) == 0 || errno == EPERM;
    const mode_t mode = target.exists ? target.info.st_mode & 07777 : creationMode();
    FILE* stream = owned && fchmod(fd, mode) == 0 ? fdopen(fd, "w") : nullptr;
    if (stream == nullptr) {
        close(fd);
        return false;
    }
    bool ok = write(stream);
    ok = std::fflush(stream) == 0 && ok;
    ok = fsync(fileno(stream)) == 0 && ok;
    ok = std::fclose(stream) == 0 && ok;
    return ok;
}

} // namespace

bool replaceFile(const std::string& name, const std::function<bool(FILE*)>& write)
{
    Target target;
    if (!findTarget(name, &target))
        return false;
    std::string temporary = temporaryBeside(target.path);
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    noteUnfinished(temporary);
    const bool replaced = fill(fd, target, write) && rename(temporary.c_str(), target.path.c_str()) == 0;
    if (!replaced)
        unlink(temporary.c_str());
    forgetUnfinished();
    return replaced;
}

void removeUnfinishedReplacement()
{
    if (haveUnfinished) {
        haveUnfinished = 0;
        unlink(unfinishedName);
    }
}
