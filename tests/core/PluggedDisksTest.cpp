// The way back on the disks operators plug in: FAT32, exFAT and NTFS sticks
// and drives, and an ext4 that keeps times to the second. Each lacks
// something Linux's own disks have (no-replace renames, hard links, owners and
// modes, nanosecond times); every song must come back whole all the same. The
// disk is unplugged and plugged in again between taking and restoring, so the
// restore sees what the disk holds.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <array>

#include "TempTree.h"
#include "core/SongMove.h"
#include "core/SongTrash.h"
#include "tests/CaseName.h"
#include "tests/support/DiskImage.h"
#include "tests/support/Unprivileged.h"

using namespace Qt::StringLiterals;
using vaskord::RestoredSong;

namespace {

QByteArray songBytes(int kilobytes, int seed) {
    QByteArray bytes(kilobytes * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * seed + i / 4096);
    }
    return bytes;
}

// Sizes that end inside a cluster, on one and across many.
const QList<std::pair<QString, QByteArray>> kSongs = {
    {u"10001.mpg"_s, songBytes(1, 3)},
    {u"10002.mpg"_s, songBytes(300, 5)},
    {u"10003.mpg"_s, songBytes(2048, 7)},
};

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool disposeAt(vaskord::SongDisposal& disposal, const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    const QByteArray folder = bytes.left(bytes.lastIndexOf('/'));
    const std::string name = bytes.mid(bytes.lastIndexOf('/') + 1).toStdString();
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    const bool done =
        vaskord::disposeSongFileAt(fd, name, disposal.action()) == vaskord::Disposal::Done;
    ::close(fd);
    return done;
}

// Where the songs are, where they are kept, and by which way.
enum class Arrangement {
    KeptOnTheDisk,   // songs on the machine's disk, the keeping folder on the plugged one
    SongsOnTheDisk,  // the other way round
    BothOnTheDisk,   // one disk: a rename, never a copy
    TrashOnTheDisk,  // songs on the plugged disk, trashed into the trash at its top
};

struct DiskCase {
    const char* name;
    DiskKind kind;
    Arrangement arrangement;
    // Shows every file as another account's, as a desktop shows a stick
    // mounted for its user to root.
    bool showsAnotherOwner = false;
};

class PluggedDisk : public testing::TestWithParam<DiskCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(t.isValid());
        if (!vaskord::test::runningAsRoot()) {
            GTEST_SKIP() << "mounting a disk image needs root (CI runs as root)";
        }
        t.folder(u"disk"_s);
        ASSERT_TRUE(disk.mount(
            t.path(u"disk"_s), GetParam().kind, 64,
            GetParam().showsAnotherOwner ? int(vaskord::test::unprivilegedAccount().uid) : -1))
            << qPrintable(disk.why());
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        m_hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        t.folder(u"家"_s);
        qputenv("XDG_DATA_HOME", QFile::encodeName(t.path(u"家/数据"_s)));
    }
    void TearDown() override {
        if (m_hadDataHome) {
            qputenv("XDG_DATA_HOME", m_savedDataHome);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
    }

    TempTree t;
    DiskImage disk;

private:
    QByteArray m_savedDataHome;
    bool m_hadDataHome = false;
};

TEST_P(PluggedDisk, EverySongComesBackWhole) {
    const Arrangement arrangement = GetParam().arrangement;
    const bool songsOnDisk = arrangement != Arrangement::KeptOnTheDisk;
    // fusefat takes ASCII names only; the keeping folder mirrors the songs' path.
    const QString folder = GetParam().kind == DiskKind::Fat32 ? u"ktv songs"_s : u"歌曲 一"_s;
    const QString songs = t.path(songsOnDisk ? u"disk/"_s + folder : folder);
    const QString keep =
        t.path(arrangement == Arrangement::SongsOnTheDisk ? u"保存"_s : u"disk/keep"_s);
    QDir().mkpath(songs);
    QDir().mkpath(keep);
    for (const auto& [name, bytes] : kSongs) {
        QFile f(songs + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(f.fileName());
        ASSERT_EQ(f.write(bytes), bytes.size());
        f.close();
        // An odd second and nanoseconds: what no disk here holds as it is.
        const std::array<timespec, 2> times = {timespec{1765458599, 123456789},
                                               timespec{1765458599, 123456789}};
        ASSERT_EQ(
            ::utimensat(AT_FDCWD, QFile::encodeName(f.fileName()).constData(), times.data(), 0), 0);
    }

    if (arrangement == Arrangement::TrashOnTheDisk) {
        vaskord::SongTrash trash;
        for (const auto& [name, bytes] : kSongs) {
            EXPECT_TRUE(disposeAt(trash, songs + u'/' + name))
                << qPrintable(name) << ": " << qPrintable(trash.failureReason());
        }
    } else {
        vaskord::SongMover mover(keep);
        for (const auto& [name, bytes] : kSongs) {
            EXPECT_TRUE(disposeAt(mover, songs + u'/' + name))
                << qPrintable(name) << ": " << qPrintable(mover.failureReason());
        }
    }
    ASSERT_TRUE(disk.remount()) << qPrintable(disk.why());

    QStringList failures;
    const auto report = [&](const RestoredSong& song) {
        if (song.result != RestoredSong::Result::Restored) {
            failures << QString::fromStdString(song.original) + u": "_s + song.reason;
        }
    };
    const vaskord::RestoreCounts counts = arrangement == Arrangement::TrashOnTheDisk
                                              ? vaskord::restoreTrashedSongs({songs}, {}, report)
                                              : vaskord::restoreMovedSongs(keep, report);
    EXPECT_EQ(counts.restored, kSongs.size()) << qPrintable(failures.join(u'\n'));
    for (const auto& [name, bytes] : kSongs) {
        EXPECT_TRUE(contentOf(songs + u'/' + name) == bytes) << qPrintable(name) << " back whole";
    }
    ASSERT_TRUE(disk.remount()) << qPrintable(disk.why());
    for (const auto& [name, bytes] : kSongs) {
        EXPECT_TRUE(contentOf(songs + u'/' + name) == bytes)
            << qPrintable(name) << " still whole on the disk itself";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PluggedDisk,
    testing::Values(DiskCase{"Fat32KeepsMovedSongs", DiskKind::Fat32, Arrangement::KeptOnTheDisk},
                    DiskCase{"Fat32SongsMovedOff", DiskKind::Fat32, Arrangement::SongsOnTheDisk},
                    DiskCase{"Fat32MovesWithin", DiskKind::Fat32, Arrangement::BothOnTheDisk},
                    DiskCase{"Fat32Trash", DiskKind::Fat32, Arrangement::TrashOnTheDisk},
                    DiskCase{"Fat32TrashShowingAnotherOwner", DiskKind::Fat32,
                             Arrangement::TrashOnTheDisk, true},
                    DiskCase{"ExFatKeepsMovedSongs", DiskKind::ExFat, Arrangement::KeptOnTheDisk},
                    DiskCase{"ExFatSongsMovedOff", DiskKind::ExFat, Arrangement::SongsOnTheDisk},
                    DiskCase{"ExFatMovesWithin", DiskKind::ExFat, Arrangement::BothOnTheDisk},
                    DiskCase{"ExFatTrash", DiskKind::ExFat, Arrangement::TrashOnTheDisk},
                    DiskCase{"ExFatTrashShowingAnotherOwner", DiskKind::ExFat,
                             Arrangement::TrashOnTheDisk, true},
                    DiskCase{"NtfsKeepsMovedSongs", DiskKind::Ntfs, Arrangement::KeptOnTheDisk},
                    DiskCase{"NtfsSongsMovedOff", DiskKind::Ntfs, Arrangement::SongsOnTheDisk},
                    DiskCase{"NtfsMovesWithin", DiskKind::Ntfs, Arrangement::BothOnTheDisk},
                    DiskCase{"NtfsTrash", DiskKind::Ntfs, Arrangement::TrashOnTheDisk},
                    DiskCase{"Ext4SecondTimesKeepsMovedSongs", DiskKind::Ext4SecondTimes,
                             Arrangement::KeptOnTheDisk},
                    DiskCase{"Ext4SecondTimesSongsMovedOff", DiskKind::Ext4SecondTimes,
                             Arrangement::SongsOnTheDisk},
                    DiskCase{"Ext4SecondTimesMovesWithin", DiskKind::Ext4SecondTimes,
                             Arrangement::BothOnTheDisk},
                    DiskCase{"Ext4SecondTimesTrash", DiskKind::Ext4SecondTimes,
                             Arrangement::TrashOnTheDisk}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace

namespace {

// What a disk cannot hold is refused before anything is copied, saying which
// disk does not support it, never "没有权限" or an error number.
struct LackCase {
    const char* name;
    DiskKind kind;
    QString folder;  // of the song, on the machine's disk
    bool songIsALink;
    QString reason;
    qint64 songBytes = 4096;  // holes beyond the first bytes
};

class DiskLack : public testing::TestWithParam<LackCase> {
protected:
    TempTree t;
    DiskImage disk;
};

TEST_P(DiskLack, IsNamedAndTheSongStays) {
    const LackCase& c = GetParam();
    ASSERT_TRUE(t.isValid());
    if (!vaskord::test::runningAsRoot()) {
        GTEST_SKIP() << "mounting a disk image needs root (CI runs as root)";
    }
    t.folder(u"disk"_s);
    ASSERT_TRUE(disk.mount(t.path(u"disk"_s), c.kind, 64)) << qPrintable(disk.why());
    const QString song = t.path(c.folder + u"/10001.mpg"_s);
    t.file(c.folder + u"/真的.mpg"_s, songBytes(4, 3));
    if (c.songIsALink) {
        t.link(c.folder + u"/10001.mpg"_s, u"真的.mpg"_s);
    } else {
        t.file(c.folder + u"/10001.mpg"_s, songBytes(4, 5));
        ASSERT_EQ(::truncate(QFile::encodeName(t.path(c.folder + u"/10001.mpg"_s)).constData(),
                             c.songBytes),
                  0);
    }
    struct stat before {};
    ASSERT_EQ(::lstat(QFile::encodeName(song).constData(), &before), 0);

    t.folder(u"disk/keep"_s);
    vaskord::SongMover mover(t.path(u"disk/keep"_s));
    EXPECT_FALSE(disposeAt(mover, song));
    EXPECT_EQ(mover.failureReason(), c.reason);
    struct stat after {};
    ASSERT_EQ(::lstat(QFile::encodeName(song).constData(), &after), 0) << "the song stays";
    EXPECT_EQ(after.st_ino, before.st_ino);
    QList<RestoredSong> reported;
    vaskord::restoreMovedSongs(t.path(u"disk/keep"_s),
                               [&](const RestoredSong& s) { reported << s; });
    EXPECT_TRUE(reported.isEmpty()) << "nothing recorded, nothing to restore";
}

const QString kKeepingSubfolder = u"无法在保存文件夹中建立子文件夹（%1）"_s;
const QString kLacks = u"保存文件夹所在的磁盘（%1）不支持该操作（如链接、文件名中的某些字符）"_s;

INSTANTIATE_TEST_SUITE_P(
    Cases, DiskLack,
    testing::Values(
        LackCase{"Fat32HoldsNoLink", DiskKind::Fat32, u"songs"_s, true, kLacks.arg(u"FAT"_s)},
        LackCase{"ExFatHoldsNoLink", DiskKind::ExFat, u"songs"_s, true, kLacks.arg(u"exFAT"_s)},
        // fusefat takes no name beyond ASCII, NTFS as Windows names no ':'.
        LackCase{"Fat32HoldsNoChineseName", DiskKind::Fat32, u"歌曲"_s, false,
                 kKeepingSubfolder.arg(kLacks.arg(u"FAT"_s))},
        LackCase{"Fat32HoldsNoFileOf4GiB", DiskKind::Fat32, u"songs"_s, false,
                 u"保存文件夹所在的磁盘（FAT）不能存放 4 GiB 及以上的文件，未复制"_s,
                 qint64(4) << 30},
        LackCase{"NtfsHoldsNoColon", DiskKind::Ntfs, u"ktv:songs"_s, false,
                 kKeepingSubfolder.arg(kLacks.arg(u"NTFS"_s))}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
