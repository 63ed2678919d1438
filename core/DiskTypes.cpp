// Telling which kind of disk a folder is on. The mount table says the file
// system type; a FUSE mount says only "fuseblk" or "fuse", so its device or
// image is asked: the first sector of FAT, exFAT and NTFS names the format.

#include "core/DiskTypes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/Files.h"
#include "base/SystemErrors.h"
#include "core/Texts.h"

using namespace Qt::StringLiterals;

namespace vaskord::disks {

namespace {

// Mount table fields escape blanks, tabs, line ends and '\' as \ooo.
std::string unescapeMountField(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '3') {
            out += static_cast<char>((text[i + 1] - '0') * 64 + (text[i + 2] - '0') * 8 +
                                     (text[i + 3] - '0'));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}

// The format a FUSE driver serves, read from the boot sector of its device
// or image; only a block device or a regular file is opened, never waited on.
QString formatOnDevice(const std::string& source) {
    files::Fd fd(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 ||
        !(S_ISBLK(st.st_mode) || S_ISREG(st.st_mode))) {
        return {};
    }
    std::array<char, 512> sector{};
    if (::pread(fd.get(), sector.data(), sector.size(), 0) != ssize_t(sector.size())) {
        return {};
    }
    const auto at = [&](size_t offset, const char* text) {
        return std::memcmp(sector.data() + offset, text, std::strlen(text)) == 0;
    };
    if (at(3, "NTFS    ")) {
        return u"NTFS"_s;
    }
    if (at(3, "EXFAT   ")) {
        return u"exFAT"_s;
    }
    if (at(82, "FAT32") || at(54, "FAT1")) {
        return u"FAT"_s;
    }
    return {};
}

QString friendlyName(const QString& type) {
    if (type == u"vfat"_s || type == u"msdos"_s || type == u"fuse.fusefat"_s) {
        return u"FAT"_s;
    }
    if (type == u"exfat"_s || type == u"fuse.exfat"_s) {
        return u"exFAT"_s;
    }
    if (type == u"ntfs"_s || type == u"ntfs3"_s || type.startsWith(u"fuse.ntfs"_s)) {
        return u"NTFS"_s;
    }
    return type;
}

// The file system type, source and options of the mount holding `fd`.
struct Mount {
    QString type;
    std::string source;
    QByteArray options;
};

bool mountOf(int fd, Mount* mount) {
    struct statx sx {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 ||
        (sx.stx_mask & STATX_MNT_ID) == 0) {
        return false;
    }
    QFile table(u"/proc/self/mountinfo"_s);
    if (!table.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray id = QByteArray::number(qulonglong(sx.stx_mnt_id)) + ' ';
    for (const QByteArray& line : table.readAll().split('\n')) {
        if (!line.startsWith(id)) {
            continue;
        }
        const qsizetype dash = line.indexOf(" - ");
        if (dash < 0) {
            return false;
        }
        const QList<QByteArray> fields = line.mid(dash + 3).split(' ');
        if (fields.size() < 3) {
            return false;
        }
        mount->type = QString::fromUtf8(fields[0]);
        mount->source = unescapeMountField(fields[1].toStdString());
        mount->options = ',' + fields[2] + ',';
        return true;
    }
    return false;
}

QString typeOf(const Mount& mount) {
    if (mount.type == u"fuseblk"_s || mount.type == u"fuse"_s) {
        const QString format = formatOnDevice(mount.source);
        if (!format.isEmpty()) {
            return format;
        }
    }
    return friendlyName(mount.type);
}

}  // namespace

QString typeOf(int fd) {
    Mount mount;
    return mountOf(fd, &mount) ? typeOf(mount) : QString();
}

bool keepsOwners(int fd) {
    Mount mount;
    if (!mountOf(fd, &mount)) {
        return true;
    }
    const QString type = typeOf(mount);
    if (type == u"FAT"_s || type == u"exFAT"_s) {
        return false;
    }
    // ntfs-3g has the kernel check rights only where it keeps owners.
    return type != u"NTFS"_s || mount.type == u"ntfs3"_s ||
           mount.options.contains(",default_permissions,");
}

bool isDiskLack(int error, int fd) {
    if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EXDEV) {
        return true;
    }
    if (error != EPERM) {
        return false;
    }
    const QString type = typeOf(fd);
    return type == u"FAT"_s || type == u"exFAT"_s || type == u"NTFS"_s;
}

QString errorText(int error, int fd, Side side) {
    if (!isDiskLack(error, fd)) {
        return systemErrorText(error);
    }
    QString type = typeOf(fd);
    if (type.isEmpty()) {
        type = texts::kUnknownDiskType;
    }
    return (side == Side::KeepingFolder ? texts::kKeepingDiskLacks : texts::kSongDiskLacks)
        .arg(type);
}

}  // namespace vaskord::disks
