#pragma once

// RULES FOR TAKING SONG FILES AWAY AND BRINGING THEM BACK
//
// Five ways touch song files: unlinking, moving into a keeping folder, moving
// into the trash, restoring from a keeping folder's record and restoring from
// a trash. They all keep the rules below, and all of them ask check() before
// they touch a file. The code cites the rules by number ("rule 6").
//
// (1) Handles, not paths. A song file is taken through its folder's open
//     handle by one name: no '/', no NUL, neither "." nor "..". A path read
//     from a record is walked one folder at a time from "/" (or from the top
//     of its trash) with O_NOFOLLOW|O_DIRECTORY; where a link stands in the
//     way, nothing is restored there.
// (2) Files only. Only regular files are taken. A link counts as its target
//     for every check, and only the link itself is taken. A restore brings
//     back regular files only (from a keeping folder also a link, where the
//     record line says a link was moved); never a folder, a FIFO or a
//     device. The trash takes no link: its info file cannot say that a link
//     was put there, so its restore could not tell ours from a planted one.
// (3) A write-protected song stays. A file without any write right is never
//     taken away, though Linux would let its folder's owner (and root) do it.
// (4) The open library stays, known by device and inode, whatever its name.
// (5) Nothing is overwritten. A new name is claimed with O_EXCL,
//     RENAME_NOREPLACE or linkat; a clash is a refusal. Where the disk has
//     neither of the last two (exFAT, FAT, many FUSE and network disks) the
//     new name is claimed empty with O_EXCL and the file renamed over that
//     claim while it is still ours (same inode, empty); see rule 12.
// (6) The original goes last. Across file systems the copy is written under
//     a temporary name, made durable (fsync, or one syncfs for a batch) and
//     only then given its name. The original is unlinked after that, and only
//     while it is still the file that was copied: same device, inode, size,
//     mtime and ctime as when the copy began. Where only its link count and
//     ctime changed (another name of it went, a hard link moved before it),
//     only while it holds the same bytes as its copy. A temporary name never ends in
//     ".mpg" and is never taken for a song.
// (7) The record comes first and whole. The record line or .trashinfo saying
//     where a file went is durable before the file leaves its folder. A line
//     is written whole or cut back to the last line end; a line of a move
//     that then failed is marked undone. Runs sharing a keeping folder take
//     turns at its record (a lock for the time of a write), so cutting back
//     never cuts another run's line. A reader skips a broken line and
//     says so.
// (8) A restore trusts no record. It brings back only what a move of ours
//     could have written: an absolute path of a ".mpg" name, without NUL or
//     empty, "." or ".." parts. From a keeping folder only from the path that
//     mirrors the original, and only while the kept file has the size,
//     mtime and kind (file or link) recorded when it was moved; a line of
//     an earlier version without them is refused, saying how to restore by
//     hand. What is recorded is the kept file as its own disk holds it, read
//     back once it is durable: FAT holds times to 2 s, exFAT to 10 ms (1 s
//     through exfat-fuse), NTFS to 100 ns, some ext4 to 1 s. Lines of
//     earlier versions (five or six fields) hold the original's time
//     instead: they are met by a kept time no later than it and less than
//     2 s earlier, with the size exact. The original's own time is recorded
//     too (seventh field) and put back.
// (9) Nothing waits. Records and info files are opened O_NONBLOCK|O_NOFOLLOW
//     and read or appended only when they are regular files; a stop signal
//     ends a run that has not touched a file yet at once.
// (10) Space is counted as given back: the blocks (st_blocks) of a regular
//     file whose last link went. The length of what was moved is counted
//     apart, for the ways that move.
// (11) Every refusal says why, in the operator's words.
// (12) A dead run's leftovers are cleared by the next run that comes there.
//     A run killed at any step, or a machine that went down, leaves at most:
//     - a temporary copy (".NAME.vaskord-PID-N") in a mirror folder of the
//       keeping folder or, from a restore, beside the song: the next move or
//       restore that comes into that folder removes it once no process PID
//       is alive (one still alive, or a PID taken again, keeps it);
//     - a record line without its line end: the reader skips it, saying so,
//       and the next write ends it first (rule 7);
//     - from a move across disks, the batch's record lines (written before
//       any copy is named) and copies under their songs' names beside the
//       originals; from a restore across disks, the song back at its place
//       beside the kept file. The next restore, or the next move of that
//       song, removes the kept one once both are proven regular files of one
//       size and the same bytes; else it refuses, keeping both;
//     - from the trash, an info file describing nothing, passed over.
//     A run naming copies holds its turn at the record until their
//     originals are gone, and a restore holds it for its whole run, so no
//     run takes another's work in progress for leftovers.
// (13) Each disk is taken as it is. What a disk lacks is learned once per disk
//     (core/FileMoves.cpp) and the rule it would have served is kept another
//     way: no RENAME_NOREPLACE, then a hard link (rule 5); no hard links
//     either, then the claimed empty name (rule 5: a crash between claim and
//     rename leaves at most an empty file under the name, never a part of a
//     song, and the original still in place; the next move into a keeping
//     folder removes such an empty file of ours under a song's name); a FUSE disk, where syncfs
//     reaches no disk, gets an fsync of each copy as it is written and of
//     each folder after naming (rules 6 and 7); a disk that keeps no rights
//     (FAT) gives the copy its own (the original's rights are no condition
//     of any rule); a driver that dates a file anew when it is renamed
//     (fusefat) has the time put back, so the record still describes it
//     (rule 8). The trash of a disk without owners (FAT, exFAT, NTFS through
//     ntfs-3g) is $topdir/.Trash-$uid by its name alone, since such a disk
//     shows every folder as the account it was mounted for and cannot mark a
//     shared .Trash sticky; where owners exist, .Trash-$uid must be ours.

#include <sys/stat.h>

#include <QString>
#include <string>
#include <vector>

#include "base/SystemErrors.h"
#include "core/FileMoves.h"
#include "core/SongFolderHandles.h"

namespace vaskord::rules {

enum class Way {
    Unlink,
    Move,
    Trash,
    RestoreMoved,
    RestoreTrashed,
};

// What check() found: the entry itself and the file it stands for (the same
// but for a link, where `file` is the target's).
struct Checked {
    QString refusal;  // empty: the way may go on
    struct stat entry {};
    struct stat file {};

    bool allowed() const { return refusal.isEmpty(); }
};

// Checks the entry `name` of the folder open as `folder` before `way` takes
// it: rules 1 to 4 for the taking ways, rules 1, 2 and 8 for the restores,
// where `original` is the path the record names for it. `keep` lists files
// never taken (rule 4).
Checked check(Way way, int folder, const std::string& name, const std::string& original = {},
              const std::vector<FileId>& keep = {});

// Rule 8 on a path alone; empty when a move of ours could have written it.
QString originalPathRefusal(const std::string& path);

// Rule 1 on a name alone.
bool isPlainName(const std::string& name);

// Rule 10: the bytes the file system gets back when this entry goes.
qint64 freedBytes(const struct stat& entry);

// Rule 1 for a path: opens its folders from "/" (or from `base` for a
// relative path) one at a time, following no link. Returns the open folder
// holding the last part, or an invalid handle with errno (ELOOP or ENOTDIR
// where a link or a non-folder stands).
files::Fd openParentNoLinks(const std::string& path, int base = -1);

}  // namespace vaskord::rules
