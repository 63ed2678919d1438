#pragma once

// File-system steps shared by moving song files away and bringing them back:
// everything works relative to open folder handles, and names are bytes.

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "base/Files.h"

namespace vaskord::files {

// Opens, and with `create` makes, the chain of folders `names` below `base`.
// No link is followed on the way, so a link planted inside cannot send a file
// elsewhere. Invalid on failure, errno set.
Fd openFolderChain(int base, const std::vector<std::string>& names, bool create, mode_t mode);

enum class MoveResult {
    Moved,
    Clash,   // something of the new name is there; nothing was replaced
    Failed,  // the original is where it was (errno of the step that failed in error)
};

// A copy across file systems, from its temporary name to the original's
// unlink (rule 6 of core/SafetyRules.h). Holds its own handles of both
// folders, so it outlives the caller's.
struct Copy {
    Fd from;
    Fd to;
    std::string name;       // in `from`
    std::string temp;       // in `to`, until named
    std::string final;      // in `to`
    struct stat source {};  // the original when the copy began
    struct stat kept {};    // the copy as its disk holds it, once named
    bool named = false;
};

// Copies fromDir/name (a regular file or a link, described by `st`) into
// toDir under a temporary name, with the original's rights, owner and times;
// with `sync` the copy is on disk when this returns, else the caller syncs
// the file system before naming it. 0 or the errno of the failed step, after
// removing what it made.
int copyToTemporary(int fromDir, const std::string& name, const struct stat& st, int toDir,
                    const std::string& toName, bool sync, Copy* copy);
// Gives a durable copy its name, never replacing anything (where the disk has
// no RENAME_NOREPLACE, as rule 5 of core/SafetyRules.h says), and reads back
// what its disk holds of it into `kept`: 0, EEXIST or errno; the temporary is
// removed unless named.
int nameCopy(Copy& copy);
// Unlinks the original if it is still the file that was copied: 0, ESTALE
// when it changed meanwhile, or errno. The original stays on any error.
int unlinkOriginal(const Copy& copy);
// Removes the copy under whichever name it has.
void dropCopy(Copy& copy);
// Removes from the folder `dir` the temporaries (rule 6) of runs that are
// gone: a temporary's name carries the process id of the run that made it,
// and one whose run is still alive (or whose id is taken again) stays.
void removeDeadTemporaries(int dir);
// Whether dirA/nameA and dirB/nameB are regular files of one size holding
// the same bytes; opened without following a link or waiting on a FIFO.
bool identicalFiles(int dirA, const std::string& nameA, int dirB, const std::string& nameB);
// Renames `from` to `to` on one disk, never replacing anything (rule 5), in
// the first way the disk has: RENAME_NOREPLACE; else a hard link, then the
// old name's unlink; else the new name claimed empty with O_EXCL and renamed
// over while it is still that claim. 0, EEXIST or the errno of the failed step.
int renameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to);
// Removes `name` if it is an empty regular file of ours: on a disk without
// RENAME_NOREPLACE and links, what renameNoReplace leaves of a claim when the
// run dies between claiming and renaming. Holds nothing, so takes nothing.
void dropDeadClaim(int dir, const std::string& name);
// One syncfs per file system among the open handles `fds`, or on a disk where
// syncfs does not reach the disk, an fsync of each: 0 or errno.
int syncFileSystems(const std::vector<int>& fds);
// False on a disk where only an fsync of each file makes it durable (FUSE):
// there copies are synced one by one as they are written.
bool syncfsReachesDisk(int fd);
// fstatat of the entry, its size and mtime as its disk holds them (asked of
// a FUSE driver anew): 0, or -1 with errno.
int storedStat(int dir, const std::string& name, struct stat* st);

// Moves fromDir/name (described by st) to toDir/toName, never replacing
// anything. On one file system a rename; across file systems a copy made as
// rule 6 says, then the original's unlink. `beforeOriginalGoes` runs once the
// move is certain to be attempted and before the original can disappear; if it
// throws, the original stays and any copy is removed.
MoveResult moveFileAt(int fromDir, const std::string& name, const struct stat& st, int toDir,
                      const std::string& toName, const std::function<void()>& beforeOriginalGoes,
                      int* error);

// Bytes of a path as a text field: '%', control bytes and DEL as %XX, the rest
// as they are. Keeps tabs and line ends out of one-line records.
std::string escapeField(const std::string& bytes);
// As the freedesktop trash wants a path: everything but unreserved URI
// characters and '/' as %XX.
std::string escapeUriPath(const std::string& bytes);
// Undoes either; a '%' not followed by two hex digits stays as it is.
std::string unescape(const std::string& text);

// The folder part and the name of a path; "/a/b.mpg" -> {"/a", "b.mpg"},
// "/b.mpg" -> {"/", "b.mpg"}.
std::pair<std::string, std::string> splitPath(const std::string& path);

// The path the kernel has for an open folder, without links or "..";
// empty when it cannot tell.
std::string folderRealPath(int folderFd);

}  // namespace vaskord::files
