#pragma once

#include <sys/types.h>

#include <QString>
#include <QTemporaryDir>

#include "tests/support/ScratchMount.h"

// The disks operators plug in, made for one test: an image file in a tmpfs of
// its own, formatted by the system's mkfs and mounted through the driver a
// Linux desktop uses for it, in the test process's own mount namespace (see
// ScratchMount). The driver runs under a warden process that ends it when
// the test ends, however it ends, so a crash leaves neither a mount nor a
// process behind. Needs root.
namespace vaskord::test {

enum class DiskKind {
    Fat32,            // fusefat on the image file
    ExFat,            // exfat-fuse on a loop device
    Ntfs,             // ntfs-3g on a loop device, with Windows' name rules as desktops mount it
    Ext4SecondTimes,  // the kernel's ext4 with 128-byte inodes: times to the second
};

class DiskImage {
public:
    DiskImage() = default;
    ~DiskImage();
    DiskImage(const DiskImage&) = delete;
    DiskImage& operator=(const DiskImage&) = delete;

    // Makes an empty disk of `kind`, `megabytes` large, and mounts it on the
    // existing folder `path`; a disk without owners shows each file as
    // `shownOwner`'s where one is given, as desktops show it as the user's.
    // False, with why(), when it cannot.
    bool mount(const QString& path, DiskKind kind, int megabytes, int shownOwner = -1);
    // Unmounts and mounts it again, as when the disk is unplugged and plugged
    // in: what is read then is what the disk holds, not what the driver kept.
    bool remount();
    void unmount();

    QString why() const { return m_why; }

private:
    bool format(int megabytes);
    bool attach();
    bool failed(const QString& why);

    DiskKind m_kind = DiskKind::Fat32;
    int m_shownOwner = -1;
    QString m_path;
    QTemporaryDir m_store;
    ScratchMount m_storeMount;
    QByteArray m_image;
    pid_t m_warden = -1;
    pid_t m_driver = -1;
    int m_hold = -1;  // the warden's pipe: closing it ends the driver
    bool m_mounted = false;
    QString m_why;
};

}  // namespace vaskord::test

using vaskord::test::DiskImage;
using vaskord::test::DiskKind;
