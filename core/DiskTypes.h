#pragma once

// What kind of disk a folder is on, in the words operators know it by (FAT,
// exFAT, NTFS, ext4, ...), and the refusals of such disks told as what the
// disk does not support rather than as a missing right or an error number.

#include <QString>
#include <QtGlobal>

namespace vaskord::disks {

// The largest file FAT holds: 4 GiB less a byte.
inline constexpr qint64 kFatLargestFile = (qint64(4) << 30) - 1;

// The kind of the disk holding the open folder `fd`: the mount's file system
// type, and for a FUSE driver the file system its device or image holds.
// Empty when it cannot tell.
QString typeOf(int fd);

// False for a disk that keeps no owners and shows every file as one account's
// (FAT, exFAT, NTFS through ntfs-3g without its "permissions"): an owner seen
// there says nothing about who made the file.
bool keepsOwners(int fd);

// True for errors that on such a disk mean "this disk has no such thing":
// EINVAL, ENOSYS, EOPNOTSUPP and EXDEV anywhere, EPERM where the disk keeps
// no owners (FAT, exFAT, NTFS through a driver), which says it for links and
// names it cannot hold.
bool isDiskLack(int error, int fd);

enum class Side { KeepingFolder, SongFolder };

// The reason for `error` met on the disk of `fd`: what the disk does not
// support, naming the disk's kind, or the system's words for any other error.
QString errorText(int error, int fd, Side side);

}  // namespace vaskord::disks
