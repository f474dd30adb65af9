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
// An earlier file is replaced only where the user may write it as it stands:
// one that is read-only to them is refused, though the folder would let a
// rename replace it. Where they may write the file but no temporary file can
// be made beside it (a folder that is not theirs to change), or the folder
// will not let the temporary file take the name (another user's file in a
// sticky folder such as /tmp, a file mounted on its own), the new contents
// are written over the earlier file in place; this is the one case in which
// a write that fails on the way leaves the file cut short. A new file in a
// folder that is not theirs to change is refused.
//
// `write` may be called twice: once for the temporary file and, where the
// rename is refused, once more for the file in place.
//
// The name must be a regular file or nothing yet; a FIFO, a directory or a
// device there is refused before anything is opened or written. A symbolic
// link is followed: the file it leads to is replaced and the link stays, as
// when the file was written through the link; a link that leads nowhere is
// refused.
//
// A new file gets the permissions that creating it would give (0666 less the
// umask); a replaced file keeps its permissions and, where the system lets
// us, its owner; a file written in place keeps both.
//
// `write` fills the open stream and answers whether it wrote everything.
bool replaceFile(const std::string& name, const std::function<bool(FILE*)>& write);

// Removes the temporary file of a replacement under way, if there is one.
// Async-signal-safe: a handler of a signal that ends the program calls it,
// so that no half-written temporary file outlives the program.
void removeUnfinishedReplacement();
