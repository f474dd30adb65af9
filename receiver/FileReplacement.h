#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Writes a file so that an earlier one survives any failure: the new contents
// go to a temporary file beside it, created for this write alone, and take the
// earlier file's name only once every byte is written, on the disk and
// closed. A write that fails on the way (a full disk, a file-size limit)
// leaves the earlier file as it was and no temporary file behind. The
// temporary file has a short name of its own, so that it fits in the folder
// wherever the file's own name fits.
//
// Before anything else, the name is opened for writing as a shell's
// `> name` opens it, though without cutting anything off, so that the kernel
// refuses the save wherever it would refuse that: a link it will not follow
// (fs.protected_symlinks, a mount without link following), another user's
// file in a sticky folder (fs.protected_regular), a file that is read-only
// to the user (the superuser may write one), a new file in a folder that is
// not theirs to change. Only the file that this open reached is replaced or
// written; a file that it made and that the save could not complete is
// removed again.
//
// Where the user may write the file but no temporary file can be made beside
// it (a folder that is not theirs to change), or the folder will not let the
// temporary file take the name (another user's file in a sticky folder such
// as /tmp, a file mounted on its own), the new contents are written over the
// file in place. They are then known whole, and their room on the disk
// reserved, before the first byte is written: what cannot fit (a file-size
// limit, a full disk or quota) is refused with the file as it was, and a
// signal that ends the program takes effect only once the file is whole. An
// input/output error in the middle of that write is the one failure that can
// leave the file half written.
//
// `write` may be called twice: once for the temporary file and, where the
// rename is refused, once more for the contents written in place.
//
// The name must be a regular file or nothing yet; a FIFO, a directory or a
// device there is refused before anything is opened or written. A symbolic
// link that the kernel follows leads to the file that is replaced, and the
// link stays, as when the file was written through the link; a link that
// leads nowhere is refused.
//
// A new file gets the permissions that creating it gives (0666 less the
// umask); a replaced file keeps its permissions and, where the system lets
// us, its owner; a file written in place keeps both.
//
// `write` fills the open stream and answers whether it wrote everything.
bool replaceFile(const std::string& name, const std::function<bool(FILE*)>& write);

// Removes what a replacement under way would leave unfinished: its temporary
// file, and a new file that it made under the name. Async-signal-safe: a
// handler of a signal that ends the program calls it, so that no
// half-written file of the save's own outlives the program.
void removeUnfinishedReplacement();
