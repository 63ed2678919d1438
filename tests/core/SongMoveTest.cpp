#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <QDir>
#include <QRegularExpression>

#include <array>
#include <csignal>
#include <functional>
#include <stdexcept>

#include "TempTree.h"
#include "core/SafetyRules.h"
#include "core/SongMove.h"
#include "tests/CaseName.h"
#include "tests/support/DiskImage.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/Unprivileged.h"

using namespace Qt::StringLiterals;
using vaskord::RestoredSong;

namespace {

const QByteArray kSong = [] {
    QByteArray bytes(256 * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 4096);
    }
    return bytes;
}();

struct stat statOf(const QString& path) {
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st;
}

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QByteArray> recordLines(const QString& dir) {
    QList<QByteArray> lines =
        contentOf(dir + u'/' + QLatin1String(vaskord::kMoveRecordName)).split('\n');
    lines.removeAll(QByteArray());
    return lines;
}

// A file named by bytes that need not be UTF-8, made with its folder.
void makeFile(const QByteArray& path, const QByteArray& content) {
    ::mkdir(path.left(path.lastIndexOf('/')).constData(), 0755);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, content.constData(), static_cast<size_t>(content.size())),
              content.size());
    ::close(fd);
}

QByteArray readFile(const QByteArray& path) {
    QByteArray content;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0) {
        return content;
    }
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) {
        content.append(buffer, got);
    }
    ::close(fd);
    return content;
}

// Hands a file to a disposal through the deletion pass's own checks, its
// folder opened once, as the pass does; `moved` gets the length taken away.
bool disposeAt(vaskord::SongDisposal& disposal, const QByteArray& path, qint64* moved = nullptr) {
    const QByteArray folder = path.left(path.lastIndexOf('/'));
    const std::string name = path.mid(path.lastIndexOf('/') + 1).toStdString();
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    struct stat entry {};
    ::fstatat(fd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW);
    const bool done =
        vaskord::disposeSongFileAt(fd, name, disposal.action()) == vaskord::Disposal::Done;
    ::close(fd);
    if (done && moved != nullptr && S_ISREG(entry.st_mode)) {
        *moved += entry.st_size;
    }
    return done;
}

bool moveSong(vaskord::SongMover& mover, const QString& path, qint64* freed = nullptr) {
    return disposeAt(mover, QFile::encodeName(path), freed);
}

// Where the file lands when the keeping folder is `dir`: the song folder's
// path repeated below it.
QString keptPath(const QString& dir, const QString& songPath) {
    return dir + songPath;
}

// A song folder and a keeping folder in one temporary tree.
class MoveTree : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(t.isValid()); }

    QString songs() const { return t.path(u"歌曲 一"_s); }
    QString song(const QString& name = u"10023.mpg"_s) const { return songs() + u'/' + name; }
    QString keep() const { return t.path(u"保存"_s); }
    QString keptSong(const QString& name = u"10023.mpg"_s) const {
        return keptPath(keep(), song(name));
    }

    // Puts a second file system where the song's copy will land, or says why not.
    bool mountAtKeptFolder(ScratchMount& mount, qint64 bytes, bool readOnly) {
        const QString at = QFileInfo(keptSong()).path();
        QDir().mkpath(at);
        return mount.mount(at, bytes, readOnly);
    }

    TempTree t;
};

enum class Destination { SameFileSystem, OtherFileSystem, FullFileSystem, ReadOnlyFileSystem };
enum class Song { Writable, ReadOnly, ClashesWithAKeptFile };

struct MoveCase {
    const char* name;
    Destination destination;
    Song song;
    bool moved;
};

class Move : public MoveTree, public testing::WithParamInterface<MoveCase> {};

TEST_P(Move, MovesOrLeavesTheOriginalWhole) {
    const MoveCase& c = GetParam();
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    t.file(u"歌曲 一/10024.mpg"_s, "neighbour");
    t.folder(u"保存"_s);
    ScratchMount mount;
    bool acrossFileSystems = false;
    if (c.destination != Destination::SameFileSystem) {
        const bool full = c.destination == Destination::FullFileSystem;
        const bool readOnly = c.destination == Destination::ReadOnlyFileSystem;
        acrossFileSystems = mountAtKeptFolder(mount, full ? 64 * 1024 : 4 << 20, readOnly);
        if (!acrossFileSystems && c.destination != Destination::OtherFileSystem) {
            GTEST_SKIP() << ScratchMount::whyNot();
        }
        if (!acrossFileSystems) {
            // Note: without a second file system this row only shows the move
            // into a second folder; CI (root) mounts a tmpfs.
            RecordProperty("note", "no tmpfs: second folder on the same file system");
        }
    }
    if (c.song == Song::ReadOnly) {
        t.setMode(u"歌曲 一/10023.mpg"_s, 0444);
    }
    if (c.song == Song::ClashesWithAKeptFile) {
        QDir().mkpath(QFileInfo(keptSong()).path());
        QFile older(keptSong());
        ASSERT_TRUE(older.open(QIODevice::WriteOnly));
        older.write("older");
    }
    const struct stat before = statOf(song());

    vaskord::SongMover mover(keep());
    qint64 bytes = 0;
    EXPECT_EQ(moveSong(mover, song(), &bytes), c.moved);

    const QList<QByteArray> lines = recordLines(keep());
    ASSERT_GE(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith('#')) << "the record explains its columns";
    EXPECT_TRUE(t.holds(u"歌曲 一/10024.mpg"_s));
    if (c.moved) {
        EXPECT_FALSE(t.holds(u"歌曲 一/10023.mpg"_s));
        EXPECT_EQ(contentOf(keptSong()), kSong);
        const struct stat after = statOf(keptSong());
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
        // A rename keeps the inode; a copy cannot.
        if (acrossFileSystems) {
            EXPECT_NE(after.st_dev, before.st_dev);
        } else {
            EXPECT_EQ(after.st_ino, before.st_ino);
        }
        EXPECT_EQ(bytes, kSong.size());
        EXPECT_EQ(lines.size(), 2);
        EXPECT_TRUE(mover.failureReason().isEmpty());
    } else {
        EXPECT_EQ(contentOf(song()), kSong) << "the original stays whole";
        EXPECT_EQ(statOf(song()).st_ino, before.st_ino);
        EXPECT_EQ(bytes, 0);
        if (c.song == Song::ClashesWithAKeptFile) {
            EXPECT_EQ(contentOf(keptSong()), "older") << "never overwritten";
        } else {
            EXPECT_FALSE(QFileInfo::exists(keptSong())) << "no partial copy is left";
        }
        EXPECT_EQ(lines.size(), 1) << "no record of a move that did not happen";
        if (c.song != Song::ReadOnly) {  // the pass refuses those before any move
            EXPECT_FALSE(mover.failureReason().isEmpty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Move,
    testing::Values(MoveCase{"SameFileSystemRenames", Destination::SameFileSystem, Song::Writable,
                             true},
                    MoveCase{"AcrossFileSystemsCopiesThenUnlinks", Destination::OtherFileSystem,
                             Song::Writable, true},
                    MoveCase{"ClashIsAFailureNeverAnOverwrite", Destination::SameFileSystem,
                             Song::ClashesWithAKeptFile, false},
                    MoveCase{"ClashAcrossFileSystems", Destination::OtherFileSystem,
                             Song::ClashesWithAKeptFile, false},
                    MoveCase{"CopyFailingOnAFullDiskLeavesTheOriginal", Destination::FullFileSystem,
                             Song::Writable, false},
                    MoveCase{"ReadOnlyDestinationLeavesTheOriginal",
                             Destination::ReadOnlyFileSystem, Song::Writable, false},
                    MoveCase{"ReadOnlySongStaysEvenForRoot", Destination::SameFileSystem,
                             Song::ReadOnly, false},
                    MoveCase{"ReadOnlySongStaysAcrossFileSystems", Destination::OtherFileSystem,
                             Song::ReadOnly, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MoveTree, RecordLineHasOriginalKeptPathAndTime) {
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    t.folder(u"保存"_s);
    vaskord::SongMover mover(keep());
    ASSERT_TRUE(moveSong(mover, song()));
    const QList<QByteArray> lines = recordLines(keep());
    ASSERT_EQ(lines.size(), 2);
    const QList<QByteArray> fields = lines[1].split('\t');
    ASSERT_EQ(fields.size(), 7) << lines[1].constData();
    EXPECT_EQ(fields[0], QFile::encodeName(song()));
    // Relative to the keeping folder, so the folder can itself be moved.
    EXPECT_EQ(fields[1], QFile::encodeName(song()).mid(1));
    EXPECT_TRUE(
        QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)$"_s)
            .match(QString::fromLatin1(fields[2]))
            .hasMatch())
        << fields[2].constData();
    // What a restore checks the kept file against, and the time it puts back.
    EXPECT_EQ(fields[3], QByteArray::number(kSong.size()));
    const struct stat kept = statOf(keptSong());
    EXPECT_EQ(fields[4],
              QByteArray::number(qint64(kept.st_mtim.tv_sec)) + '.' +
                  QByteArray::number(qint64(kept.st_mtim.tv_nsec)).rightJustified(9, '0'));
    EXPECT_EQ(fields[5], "file") << "a link moved as a link says \"link\"";
    EXPECT_EQ(fields[6], fields[4]) << "a rename keeps the time";
}

// A song that is a link is moved as that link and comes back as it; a kept
// file swapped for a link of the recorded size and mtime (here to a secret)
// is no song of ours, and neither is a kept link swapped for a file.
enum class Swap { Nothing, FileForALink, LinkForAFile };

struct LinkCase {
    const char* name;
    bool songIsALink;
    Swap swap;
    QString reason;  // empty: restored
};

class KeptLink : public MoveTree, public testing::WithParamInterface<LinkCase> {};

TEST_P(KeptLink, ComesBackOnlyWhereALinkWasMoved) {
    const LinkCase& c = GetParam();
    t.file(u"秘密"_s, "secret");
    t.file(u"歌曲 一/真的.mpg"_s, "abc");
    if (c.songIsALink) {
        t.link(u"歌曲 一/10023.mpg"_s, u"真的.mpg"_s);
    } else {
        t.file(u"歌曲 一/10023.mpg"_s, "012345678");  // as long as "../秘密"
    }
    t.folder(u"保存"_s);
    {
        vaskord::SongMover mover(keep());
        ASSERT_TRUE(moveSong(mover, song())) << qPrintable(mover.failureReason());
    }
    const QByteArray kept = QFile::encodeName(keptSong());
    const struct stat moved = statOf(keptSong());
    if (c.swap != Swap::Nothing) {
        ASSERT_EQ(::unlink(kept.constData()), 0);
        if (c.swap == Swap::FileForALink) {
            ASSERT_EQ(::symlink("../秘密", kept.constData()), 0);
        } else {
            makeFile(kept, QByteArray(moved.st_size, 'x'));
        }
        const timespec times[2] = {moved.st_atim, moved.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, kept.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
        ASSERT_EQ(statOf(keptSong()).st_size, moved.st_size);
    }

    QList<RestoredSong> reported;
    vaskord::restoreMovedSongs(keep(), [&](const RestoredSong& s) { reported << s; });
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].reason, c.reason);
    if (c.reason.isEmpty()) {
        EXPECT_TRUE(S_ISLNK(statOf(song()).st_mode) == c.songIsALink);
        EXPECT_EQ(contentOf(song()), c.songIsALink ? "abc" : "012345678");
    } else {
        EXPECT_FALSE(t.holds(u"歌曲 一/10023.mpg"_s)) << "nothing was put back";
    }
}

const QString kKindDiffers = u"保存的文件与移走时记录的种类（文件或链接）不符，不予恢复"_s;

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptLink,
    testing::Values(LinkCase{"LinkMovedComesBackAsALink", true, Swap::Nothing, {}},
                    LinkCase{"FileSwappedForALinkStays", false, Swap::FileForALink, kKindDiffers},
                    LinkCase{"LinkSwappedForAFileStays", true, Swap::LinkForAFile, kKindDiffers}),
    [](const auto& row) { return std::string(row.param.name); });

// A record line of an earlier version holds the original's time, which the
// keeping disk may hold only to the second (FAT to two): such a line is met by
// that time rounded down, a line of this version only by the time it holds.
struct KeptTimeCase {
    const char* name;
    const char* after;    // the fields after the mtime: "\tfile\tMTIME" now,
                          // "" or "\tfile" in earlier versions (the original's time)
    QByteArray recorded;  // seconds.nanoseconds
    bool restored;
};

class KeptTime : public MoveTree, public testing::WithParamInterface<KeptTimeCase> {};

TEST_P(KeptTime, IsJudgedAtWhatItsDiskHolds) {
    const KeptTimeCase& c = GetParam();
    t.folder(u"歌曲 一"_s);
    t.file(u"保存"_s + song(), kSong);
    const std::array<timespec, 2> kept = {timespec{1765458598, 0}, timespec{1765458598, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(keptSong()).constData(), kept.data(), 0), 0);
    const QByteArray path = QFile::encodeName(song());
    t.file(u"保存/"_s + QLatin1String(vaskord::kMoveRecordName),
           path + '\t' + path.mid(1) + "\t2026-12-12T10:00:00+08:00\t" +
               QByteArray::number(kSong.size()) + '\t' + c.recorded + c.after + '\n');

    QList<RestoredSong> reported;
    vaskord::restoreMovedSongs(keep(), [&](const RestoredSong& s) { reported << s; });

    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].result == RestoredSong::Result::Restored, c.restored)
        << qPrintable(reported[0].reason);
    if (c.restored) {
        EXPECT_EQ(contentOf(song()), kSong);
        if (QByteArray(c.after).size() > 5) {
            EXPECT_EQ(statOf(song()).st_mtim.tv_nsec, 123456789) << "the song's own time is back";
        }
    } else {
        EXPECT_EQ(reported[0].reason, u"保存的文件与移走时记录的大小或修改时间不符，不予恢复"_s);
        EXPECT_EQ(contentOf(keptSong()), kSong);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeptTime,
    testing::Values(
        KeptTimeCase{"EarlierLineHeldToTheSecond", "\tfile", "1765458598.999999999", true},
        KeptTimeCase{"EarlierLineHeldToTwoSeconds", "", "1765458599.123456789", true},
        KeptTimeCase{"EarlierLineKeptTwoSecondsBefore", "\tfile", "1765458600.000000000", false},
        KeptTimeCase{"EarlierLineKeptLater", "", "1765458597.999999999", false},
        KeptTimeCase{"LineAsTheDiskHoldsIt", "\tfile\t1765458599.123456789", "1765458598.000000000",
                     true},
        KeptTimeCase{"LineANanosecondOff", "\tfile\t1765458599.123456789", "1765458598.000000001",
                     false}),
    [](const auto& row) { return std::string(row.param.name); });

// A run that died between claiming a song's name (on a disk without
// RENAME_NOREPLACE or links) and renaming its copy over the claim left an
// empty file there; the next move takes its place. A kept file with content
// is a clash (ClashIsAFailureNeverAnOverwrite).
TEST_F(MoveTree, EmptyClaimOfADeadRunIsNoClash) {
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    t.file(u"保存"_s + song(), {});
    ASSERT_TRUE(QFileInfo::exists(keptSong()));
    vaskord::SongMover mover(keep());
    EXPECT_TRUE(moveSong(mover, song())) << qPrintable(mover.failureReason());
    EXPECT_EQ(contentOf(keptSong()), kSong);
}

TEST_F(MoveTree, SongsOfTwoFoldersWithOneNumberNeverMeet) {
    t.file(u"歌曲 一/10023.mpg"_s, "one");
    t.file(u"歌曲二/10023.mpg"_s, "two");
    t.folder(u"保存"_s);
    vaskord::SongMover mover(keep());
    EXPECT_TRUE(moveSong(mover, song()));
    EXPECT_TRUE(moveSong(mover, t.path(u"歌曲二/10023.mpg"_s)));
    EXPECT_EQ(contentOf(keptSong()), "one");
    EXPECT_EQ(contentOf(keptPath(keep(), t.path(u"歌曲二/10023.mpg"_s))), "two");
}

TEST_F(MoveTree, NoRecordNoMove) {
    // The keeping folder, its record and the song share one small file
    // system that is full once the record is open: the line cannot be
    // written, so the song must not leave.
    t.folder(u"盘"_s);
    ScratchMount mount;
    if (!mount.mount(t.path(u"盘"_s), 64 * 1024)) {
        GTEST_SKIP() << ScratchMount::whyNot();
    }
    t.file(u"盘/歌曲/10023.mpg"_s, "song");
    // A record that fills its page exactly, so the next line needs a new one.
    t.file(u"盘/保存/"_s + QLatin1String(vaskord::kMoveRecordName), QByteArray(4095, '#') + '\n');
    vaskord::SongMover mover(t.path(u"盘/保存"_s));
    t.file(u"盘/填满"_s, QByteArray(128 * 1024, 'f'));
    EXPECT_THROW(moveSong(mover, t.path(u"盘/歌曲/10023.mpg"_s)), std::runtime_error);
    EXPECT_EQ(contentOf(t.path(u"盘/歌曲/10023.mpg"_s)), "song");
    EXPECT_EQ(contentOf(t.path(u"盘/保存/"_s + QLatin1String(vaskord::kMoveRecordName))),
              QByteArray(4095, '#') + '\n')
        << "no part of the line stays";
    EXPECT_FALSE(QFileInfo::exists(keptPath(t.path(u"盘/保存"_s), t.path(u"盘/歌曲/10023.mpg"_s))));
}

// Each refusal names the folder in the operator's terms and says what to do:
// the cause alone ("文件或文件夹不存在") does not tell which of two folders.
TEST_F(MoveTree, UnusableKeepingFolderStopsBeforeAnyFile) {
    t.file(u"歌曲 一/10023.mpg"_s, "song");
    const QString missing = t.path(u"没有的文件夹"_s);
    const auto refusal = [](const std::function<void()>& body) {
        try {
            body();
        } catch (const std::runtime_error& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    };
    EXPECT_EQ(refusal([&] { vaskord::SongMover mover(missing); }),
              u"保存文件夹 "_s + missing + u" 不存在；请先建立它，或指定一个已有的保存文件夹。"_s);
    EXPECT_EQ(refusal([&] { vaskord::restoreMovedSongs(missing, [](const RestoredSong&) {}); }),
              u"保存文件夹 "_s + missing + u" 不存在；请指定移走歌曲时用的保存文件夹。"_s);
    // A folder without a record has nothing to restore: most likely the wrong one.
    EXPECT_EQ(refusal([&] {
                  vaskord::restoreMovedSongs(t.path(u"歌曲 一"_s), [](const RestoredSong&) {});
              }),
              u"文件夹 "_s + t.path(u"歌曲 一"_s) +
                  u" 中没有移动记录，不是移走歌曲时用的保存文件夹；请指定移走时用的保存文件夹。"_s);
}

// --- restore ---------------------------------------------------------------------

enum class Meanwhile { Nothing, OriginalTaken, FolderGone, KeptFileGone, RestoredBefore };

struct RestoreCase {
    const char* name;
    Meanwhile meanwhile;
    RestoredSong::Result result;
};

class Restore : public MoveTree, public testing::WithParamInterface<RestoreCase> {};

TEST_P(Restore, PutsBackWhatItCanAndReportsEachFile) {
    const RestoreCase& c = GetParam();
    // Names a line-based record could mangle: a tab, a percent sign, a line
    // end, and a byte that is no UTF-8.
    const QByteArray odd = QFile::encodeName(t.root()) + "歌\t曲%41\n\xff/10023.mpg";
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    makeFile(odd, "odd");
    t.folder(u"保存"_s);
    {
        vaskord::SongMover mover(keep());
        ASSERT_TRUE(moveSong(mover, song()));
        ASSERT_TRUE(disposeAt(mover, odd));
        ASSERT_EQ(recordLines(keep()).size(), 3) << "one line per file, whatever its name";
    }
    switch (c.meanwhile) {
        case Meanwhile::OriginalTaken:
            t.file(u"歌曲 一/10023.mpg"_s, "newer");
            break;
        case Meanwhile::FolderGone:
            QDir(songs()).removeRecursively();
            break;
        case Meanwhile::KeptFileGone:
            QFile::remove(keptSong());
            break;
        case Meanwhile::RestoredBefore:
            vaskord::restoreMovedSongs(keep(), [](const RestoredSong&) {});
            break;
        case Meanwhile::Nothing:
            break;
    }

    QList<RestoredSong> reported;
    const vaskord::RestoreCounts counts =
        vaskord::restoreMovedSongs(keep(), [&](const RestoredSong& s) { reported << s; });

    ASSERT_EQ(reported.size(), 2);
    // The latest move comes back first: the odd folder's song.
    EXPECT_EQ(reported[0].original, odd.toStdString());
    EXPECT_EQ(reported[1].original, QFile::encodeName(song()).toStdString());
    EXPECT_EQ(reported[1].keptAt, QFile::encodeName(keptSong()).toStdString());
    EXPECT_EQ(reported[1].result, c.result);
    EXPECT_EQ(reported[1].reason.isEmpty(), c.result == RestoredSong::Result::Restored);
    if (c.meanwhile != Meanwhile::RestoredBefore) {
        EXPECT_EQ(reported[0].result, RestoredSong::Result::Restored);
        EXPECT_EQ(readFile(odd), "odd");
    }
    EXPECT_EQ(counts.restored + counts.failed + counts.inPlace, 2);

    // The temporary folder's removal reads names as text; take the odd ones away.
    const QByteArray oddFolder = odd.left(odd.lastIndexOf('/'));
    EXPECT_EQ(::unlink(odd.constData()), 0);
    EXPECT_EQ(::rmdir(oddFolder.constData()), 0);
    EXPECT_EQ(::rmdir((QFile::encodeName(keep()) + oddFolder).constData()), 0)
        << "the kept file was in the odd folder's own subfolder";

    switch (c.meanwhile) {
        case Meanwhile::Nothing:
        case Meanwhile::RestoredBefore:
            EXPECT_EQ(contentOf(song()), kSong);
            EXPECT_FALSE(QFileInfo::exists(keptSong()));
            break;
        case Meanwhile::OriginalTaken:
            EXPECT_EQ(contentOf(song()), "newer") << "never overwritten";
            EXPECT_EQ(contentOf(keptSong()), kSong) << "and the kept file stays";
            break;
        case Meanwhile::FolderGone:
            EXPECT_FALSE(QFileInfo::exists(songs())) << "a vanished folder is not made up";
            EXPECT_EQ(contentOf(keptSong()), kSong);
            break;
        case Meanwhile::KeptFileGone:
            EXPECT_FALSE(QFileInfo::exists(song()));
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Restore,
    testing::Values(
        RestoreCase{"Back", Meanwhile::Nothing, RestoredSong::Result::Restored},
        RestoreCase{"OriginalTakenMeanwhile", Meanwhile::OriginalTaken,
                    RestoredSong::Result::Failed},
        RestoreCase{"SongFolderGone", Meanwhile::FolderGone, RestoredSong::Result::Failed},
        RestoreCase{"KeptFileGone", Meanwhile::KeptFileGone, RestoredSong::Result::Failed},
        RestoreCase{"SecondRestoreFindsItInPlace", Meanwhile::RestoredBefore,
                    RestoredSong::Result::AlreadyInPlace}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MoveTree, RestoreAcrossFileSystemsCopiesBack) {
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    t.folder(u"保存"_s);
    ScratchMount mount;
    if (!mountAtKeptFolder(mount, 4 << 20, false)) {
        GTEST_SKIP() << ScratchMount::whyNot();
    }
    vaskord::SongMover mover(keep());
    ASSERT_TRUE(moveSong(mover, song()));
    ASSERT_NE(statOf(keptSong()).st_dev, statOf(songs()).st_dev);
    const vaskord::RestoreCounts counts =
        vaskord::restoreMovedSongs(keep(), [](const RestoredSong&) {});
    EXPECT_EQ(counts.restored, 1);
    EXPECT_EQ(contentOf(song()), kSong);
    EXPECT_FALSE(QFileInfo::exists(keptSong()));
}

// --- what a restore refuses ------------------------------------------------------

// A record line written by hand: the kept file is put where the line says,
// so only the line decides.
enum class Kept { AtMirroredPath, AtOtherPath, Truncated, Touched, LineOfAnEarlierVersion };

struct DistrustCase {
    const char* name;
    QByteArray original;  // "@" stands for the tree's root
    Kept kept;
    QString reason;
};

class RestoreDistrust : public MoveTree, public testing::WithParamInterface<DistrustCase> {};

TEST_P(RestoreDistrust, RefusesWhatNoMoveOfOursWrote) {
    const DistrustCase& c = GetParam();
    QByteArray original = c.original;
    original.replace('@', QFile::encodeName(t.root()).chopped(1));
    const QByteArray relative = c.kept == Kept::AtOtherPath
                                    ? QByteArray("别处/10023.mpg")
                                    : (original.startsWith('/') ? original.mid(1) : original);
    t.folder(u"歌曲 一"_s);
    QDir().mkpath(keptPath(keep(), songs()));  // so that "歌曲 一/.." resolves
    t.file(u"保存/"_s + QFile::decodeName(relative), kSong);
    const struct stat kept = statOf(keep() + u'/' + QFile::decodeName(relative));
    const QByteArray size =
        QByteArray::number(c.kept == Kept::Truncated ? kSong.size() + 1 : kSong.size());
    const qint64 seconds = kept.st_mtim.tv_sec + (c.kept == Kept::Touched ? 60 : 0);
    const QByteArray mtime =
        QByteArray::number(seconds) + '.' +
        QByteArray::number(qint64(kept.st_mtim.tv_nsec)).rightJustified(9, '0');
    // Lines of earlier versions end after the time, or after the mtime.
    const QByteArray checks =
        c.kept == Kept::LineOfAnEarlierVersion ? QByteArray() : '\t' + size + '\t' + mtime;
    t.file(u"保存/"_s + QLatin1String(vaskord::kMoveRecordName),
           original + '\t' + relative + "\t2026-12-12T10:00:00+08:00" + checks + '\n');

    QList<RestoredSong> reported;
    const vaskord::RestoreCounts counts =
        vaskord::restoreMovedSongs(keep(), [&](const RestoredSong& s) { reported << s; });

    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].result, RestoredSong::Result::Failed);
    EXPECT_EQ(reported[0].reason, c.reason);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(contentOf(keep() + u'/' + QFile::decodeName(relative)), kSong)
        << "the kept file stays";
    if (original.startsWith('/')) {
        struct stat there {};
        EXPECT_NE(::lstat(original.constData(), &there), 0) << "nothing was put there";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RestoreDistrust,
    testing::Values(
        DistrustCase{"NoSongName", "@/歌曲 一/passwd", Kept::AtMirroredPath,
                     u"记录的原路径不是歌曲文件（.mpg），不予恢复"_s},
        DistrustCase{"RelativePath", "歌曲 一/10023.mpg", Kept::AtMirroredPath,
                     u"记录的原路径不是绝对路径，不予恢复"_s},
        DistrustCase{"ClimbsUp", "@/歌曲 一/../10023.mpg", Kept::AtMirroredPath,
                     u"记录的原路径含有空的、“.” 或 “..” 部分，不予恢复"_s},
        DistrustCase{"KeptElsewhere", "@/歌曲 一/10023.mpg", Kept::AtOtherPath,
                     u"移动记录中保存的路径与原路径不对应，不予恢复"_s},
        DistrustCase{"SizeDiffers", "@/歌曲 一/10023.mpg", Kept::Truncated,
                     u"保存的文件与移走时记录的大小或修改时间不符，不予恢复"_s},
        DistrustCase{"MtimeDiffers", "@/歌曲 一/10023.mpg", Kept::Touched,
                     u"保存的文件与移走时记录的大小或修改时间不符，不予恢复"_s},
        // Such lines vouched for copies cut short by the versions
        // that wrote them.
        DistrustCase{"NoSizeOrMtime", "@/歌曲 一/10023.mpg", Kept::LineOfAnEarlierVersion,
                     u"移动记录中这一行由旧版本写成，没有大小和修改时间，无法核对保存的文件是否完"
                     u"整，不予恢复；请核对保存的文件后手动移回原处"_s}),
    [](const auto& row) { return std::string(row.param.name); });

// The song folder swapped for a link after the move: the file would land
// wherever the link points while the report names the recorded path.
TEST_F(MoveTree, RestoreFollowsNoLinkInTheRecordedFolder) {
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    t.folder(u"保存"_s);
    t.folder(u"别处"_s);
    vaskord::SongMover mover(keep());
    ASSERT_TRUE(moveSong(mover, song()));
    ASSERT_TRUE(QDir(songs()).removeRecursively());
    t.link(u"歌曲 一"_s, t.path(u"别处"_s));

    QList<RestoredSong> reported;
    vaskord::restoreMovedSongs(keep(), [&](const RestoredSong& s) { reported << s; });
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].result, RestoredSong::Result::Failed);
    EXPECT_EQ(reported[0].reason, u"原路径中有链接或不是文件夹的部分，不予恢复"_s);
    EXPECT_FALSE(t.holds(u"别处/10023.mpg"_s));
    EXPECT_EQ(contentOf(keptSong()), kSong);
}

// A link planted in the keeping folder, where the song's folder is mirrored,
// once the move has begun: the song is not diverted through it, it stays.
TEST_F(MoveTree, LinkPlantedInTheKeepingFolderDivertsNoSong) {
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    t.folder(u"保存"_s);
    t.folder(u"别处"_s);
    vaskord::SongMover mover(keep());
    const QString mirrored = QFileInfo(keptSong()).path();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(mirrored).path()));
    ASSERT_EQ(::symlink(QFile::encodeName(t.path(u"别处"_s)).constData(),
                        QFile::encodeName(mirrored).constData()),
              0);

    EXPECT_FALSE(moveSong(mover, song()));
    EXPECT_EQ(contentOf(song()), kSong);
    EXPECT_EQ(
        QDir(t.path(u"别处"_s)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

// A link put in the keeping folder after the move, where the song's folder
// is mirrored: the restore says a link stands in the way, not that the kept
// file is gone, and takes nothing through it.
TEST_F(MoveTree, LinkInTheKeptPathIsNamedAsSuch) {
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    t.folder(u"保存"_s);
    t.folder(u"别处"_s);
    {
        vaskord::SongMover mover(keep());
        ASSERT_TRUE(moveSong(mover, song()));
    }
    const QString mirrored = QFileInfo(keptSong()).path();
    ASSERT_TRUE(QDir().rename(mirrored, t.path(u"别处/歌曲 一"_s)));
    t.link(QDir(t.root()).relativeFilePath(mirrored), t.path(u"别处/歌曲 一"_s));

    QList<RestoredSong> reported;
    vaskord::restoreMovedSongs(keep(), [&](const RestoredSong& s) { reported << s; });
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].result, RestoredSong::Result::Failed);
    EXPECT_EQ(reported[0].reason,
              u"保存文件夹中通往这个文件的路径上有链接或不是文件夹的部分，不予恢复"_s);
    EXPECT_FALSE(t.holds(u"歌曲 一/10023.mpg"_s));
    EXPECT_EQ(contentOf(t.path(u"别处/歌曲 一/10023.mpg"_s)), kSong);
}

// A full keeping disk once cut a line short; the next run's line must not be
// glued to it, and the reader passes over the broken line, saying so.
TEST_F(MoveTree, BrokenRecordLineIsPassedOverWithAWarning) {
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    t.folder(u"保存"_s);
    const QByteArray cut = QFile::encodeName(song(u"10099.mpg"_s)) + "\t" +
                           QFile::encodeName(song(u"10099.mpg"_s)).mid(1) + "\t2026-12";
    t.file(u"保存/"_s + QLatin1String(vaskord::kMoveRecordName), QByteArray("# header\n") + cut);
    {
        vaskord::SongMover mover(keep());
        ASSERT_TRUE(moveSong(mover, song()));
    }
    const QList<QByteArray> lines = recordLines(keep());
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], cut) << "the broken line stands alone";

    QList<RestoredSong> reported;
    const vaskord::RestoreCounts counts =
        vaskord::restoreMovedSongs(keep(), [&](const RestoredSong& s) { reported << s; });
    ASSERT_EQ(reported.size(), 2);
    EXPECT_TRUE(reported[0].brokenRecord);
    EXPECT_EQ(reported[0].reason, u"移动记录第 2 行不完整或有误，已跳过"_s);
    EXPECT_EQ(reported[1].result, RestoredSong::Result::Restored);
    EXPECT_EQ(counts.restored, 1);
    EXPECT_EQ(counts.failed, 0);
    EXPECT_EQ(counts.broken, 1);
    EXPECT_FALSE(counts.complete()) << "a skipped line may have left a song behind";
    EXPECT_EQ(contentOf(song()), kSong);
}

// A run killed mid-write leaves its last line without a line end, and the
// part written can look whole (a size cut short is still digits): only a
// line end vouches for a line.
TEST_F(MoveTree, LastLineWithoutALineEndIsBroken) {
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    t.folder(u"保存"_s);
    {
        vaskord::SongMover mover(keep());
        ASSERT_TRUE(moveSong(mover, song()));
    }
    const QString recordPath = keep() + u'/' + QLatin1String(vaskord::kMoveRecordName);
    t.file(u"保存/"_s + QLatin1String(vaskord::kMoveRecordName), contentOf(recordPath).chopped(1));

    QList<RestoredSong> reported;
    const vaskord::RestoreCounts counts =
        vaskord::restoreMovedSongs(keep(), [&](const RestoredSong& s) { reported << s; });
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].brokenRecord);
    EXPECT_EQ(counts.restored, 0);
    EXPECT_EQ(contentOf(keptSong()), kSong);
}

// A Windows editor or a Samba client saves the record with "\r\n": every
// line, the undone marks too, still reads as written.
TEST_F(MoveTree, RecordSavedWithCrLfLineEndsIsReadWhole) {
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    t.file(u"歌曲 一/10024.mpg"_s, "second");
    t.folder(u"保存"_s);
    {
        vaskord::SongMover mover(keep());
        ASSERT_TRUE(moveSong(mover, song()));
        ASSERT_TRUE(moveSong(mover, song(u"10024.mpg"_s)));
    }
    // The second move undone by hand: its song is back, its line cancelled.
    ASSERT_TRUE(QFile::rename(keptSong(u"10024.mpg"_s), song(u"10024.mpg"_s)));
    const QString recordPath = keep() + u'/' + QLatin1String(vaskord::kMoveRecordName);
    QByteArray record = contentOf(recordPath);
    const QByteArray second = QFile::encodeName(song(u"10024.mpg"_s));
    record += QByteArray(vaskord::kUndoneMark) + '\t' + second + '\t' + second.mid(1) + '\n';
    record.replace("\n", "\r\n");
    t.file(u"保存/"_s + QLatin1String(vaskord::kMoveRecordName), record);

    QList<RestoredSong> reported;
    const vaskord::RestoreCounts counts =
        vaskord::restoreMovedSongs(keep(), [&](const RestoredSong& s) { reported << s; });
    ASSERT_EQ(reported.size(), 1);
    EXPECT_FALSE(reported[0].brokenRecord) << qPrintable(reported[0].reason);
    EXPECT_EQ(reported[0].result, RestoredSong::Result::Restored);
    EXPECT_TRUE(counts.complete());
    EXPECT_EQ(contentOf(song()), kSong);
}

// A record is anyone's text: a size or time too large for its field once
// threw out of the reader and ended the whole restore; it breaks only its
// own line.
TEST_F(MoveTree, NumbersThatDoNotFitBreakOnlyTheirLine) {
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    t.folder(u"保存"_s);
    {
        vaskord::SongMover mover(keep());
        ASSERT_TRUE(moveSong(mover, song()));
    }
    const qsizetype goodLines = recordLines(keep()).size();
    const QByteArray path = QFile::encodeName(song(u"10099.mpg"_s));
    const QByteArray start = path + "\t" + path.mid(1) + "\t2026-12-11T13:09:59Z\t";
    QFile record(keep() + u'/' + QLatin1String(vaskord::kMoveRecordName));
    ASSERT_TRUE(record.open(QIODevice::Append));
    record.write(start + "9999999999999999999\t1765458599.000000000\n");  // size
    record.write(start + "4\t9999999999999999999.000000000\n");           // seconds
    record.close();

    QList<RestoredSong> reported;
    const vaskord::RestoreCounts counts =
        vaskord::restoreMovedSongs(keep(), [&](const RestoredSong& s) { reported << s; });
    ASSERT_EQ(reported.size(), 3);
    for (int broken = 0; broken < 2; ++broken) {
        EXPECT_TRUE(reported[broken].brokenRecord);
        EXPECT_EQ(reported[broken].reason, u"移动记录第 "_s +
                                               QString::number(goodLines + 1 + broken) +
                                               u" 行不完整或有误，已跳过"_s);
    }
    EXPECT_EQ(reported[2].result, RestoredSong::Result::Restored);
    EXPECT_EQ(counts.restored, 1);
    EXPECT_EQ(contentOf(song()), kSong);
}

// What the record is, or what stands in the keeping folder's way, must be
// refused at once, never waited on.
enum class RecordIs { Fifo, Folder };

struct RecordPlaceCase {
    const char* name;
    RecordIs what;
    QString moveError;
};

class RecordPlace : public MoveTree, public testing::WithParamInterface<RecordPlaceCase> {};

TEST_P(RecordPlace, IsRefusedAtOnce) {
    const RecordPlaceCase& c = GetParam();
    t.folder(u"保存"_s);
    const QString record = keep() + u'/' + QLatin1String(vaskord::kMoveRecordName);
    if (c.what == RecordIs::Fifo) {
        ASSERT_EQ(::mkfifo(QFile::encodeName(record).constData(), 0644), 0);
    } else {
        t.folder(u"保存/"_s + QLatin1String(vaskord::kMoveRecordName));
    }
    ::alarm(20);  // a hang ends the test instead of the suite
    try {
        vaskord::SongMover mover(keep());
        FAIL() << "the record must be refused";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), u"无法写入移动记录 "_s + record + c.moveError);
    }
    try {
        vaskord::restoreMovedSongs(keep(), [](const RestoredSong&) {});
        FAIL() << "the record must be refused";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(u"无法读取移动记录 "_s + record))
            << error.what();
    }
    ::alarm(0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordPlace,
    testing::Values(RecordPlaceCase{"Fifo", RecordIs::Fifo, u"：不是普通文件。"_s},
                    RecordPlaceCase{"Folder", RecordIs::Folder, u"：这是一个文件夹，不是文件。"_s}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(MoveTree, FifoInTheKeepingFoldersWayIsRefusedAtOnce) {
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    t.folder(u"保存"_s);
    // The first piece of the mirrored path, taken by a FIFO.
    const QString piece = keep() + u'/' + songs().section(u'/', 1, 1);
    ASSERT_EQ(::mkfifo(QFile::encodeName(piece).constData(), 0644), 0);
    ::alarm(20);
    vaskord::SongMover mover(keep());
    EXPECT_FALSE(moveSong(mover, song()));
    ::alarm(0);
    EXPECT_TRUE(mover.failureReason().startsWith(u"无法在保存文件夹中建立子文件夹"_s))
        << qPrintable(mover.failureReason());
    EXPECT_EQ(contentOf(song()), kSong);
}

// --- what no way takes ----------------------------------------------------------

// A FIFO or a device under a song's name, or a link to one, is no song: no
// way of taking files touches it (a FIFO would hang a copy, a device's
// "content" is endless).
enum class Odd { Fifo, Device, LinkToAFifo };

struct OddCase {
    const char* name;
    vaskord::rules::Way way;
    Odd odd;
};

class OddEntry : public MoveTree, public testing::WithParamInterface<OddCase> {};

TEST_P(OddEntry, IsNotTaken) {
    const OddCase& c = GetParam();
    t.folder(u"歌曲 一"_s);
    const QByteArray path = QFile::encodeName(song());
    const QByteArray fifo = QFile::encodeName(song(u"fifo"_s));
    switch (c.odd) {
        case Odd::Fifo:
            ASSERT_EQ(::mkfifo(path.constData(), 0666), 0);
            break;
        case Odd::Device:
            ASSERT_EQ(::mknod(path.constData(), S_IFCHR | 0666, makedev(1, 3)), 0)
                << "making a device needs root";
            break;
        case Odd::LinkToAFifo:
            ASSERT_EQ(::mkfifo(fifo.constData(), 0666), 0);
            ASSERT_EQ(::symlink("fifo", path.constData()), 0);
            break;
    }
    const int fd = ::open(QFile::encodeName(songs()).constData(), O_RDONLY | O_DIRECTORY);
    const vaskord::rules::Checked checked = vaskord::rules::check(c.way, fd, "10023.mpg");
    ::close(fd);
    EXPECT_EQ(checked.refusal, u"不是普通文件"_s);
}

using vaskord::rules::Way;

INSTANTIATE_TEST_SUITE_P(Cases, OddEntry,
                         testing::Values(OddCase{"UnlinkFifo", Way::Unlink, Odd::Fifo},
                                         OddCase{"MoveFifo", Way::Move, Odd::Fifo},
                                         OddCase{"TrashFifo", Way::Trash, Odd::Fifo},
                                         OddCase{"UnlinkDevice", Way::Unlink, Odd::Device},
                                         OddCase{"MoveDevice", Way::Move, Odd::Device},
                                         OddCase{"TrashDevice", Way::Trash, Odd::Device},
                                         OddCase{"MoveLinkToAFifo", Way::Move, Odd::LinkToAFifo},
                                         OddCase{"TrashLinkToAFifo", Way::Trash, Odd::LinkToAFifo}),
                         [](const auto& row) { return std::string(row.param.name); });

// Temporaries in the keeping folder whose run is gone go when a move next
// comes there; one of a run still alive, and any other name, stays.
TEST_F(MoveTree, TemporariesOfDeadRunsGoWhenTheFolderIsNextUsed) {
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    t.folder(u"保存"_s);
    const pid_t gone = ::fork();
    ASSERT_GE(gone, 0);
    if (gone == 0) {
        ::_exit(0);
    }
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    const QString kept = QFileInfo(keptSong()).path() + u'/';
    const QString dead = u".10099.mpg.vaskord-"_s + QString::number(gone) + u"-1"_s;
    const QString alive =
        u".10098.mpg.vaskord-"_s + QString::number(::getpid() == 1 ? ::getppid() : 1) + u"-3"_s;
    for (const QString& name : {dead, alive, u".10097.mpg.vaskord-x"_s, u"notes.txt"_s}) {
        t.file(QDir(t.root()).relativeFilePath(kept + name), "left");
    }
    vaskord::SongMover mover(keep());
    ASSERT_TRUE(moveSong(mover, song()));
    EXPECT_FALSE(QFileInfo::exists(kept + dead));
    for (const QString& name : {alive, u".10097.mpg.vaskord-x"_s, u"notes.txt"_s}) {
        EXPECT_TRUE(QFileInfo::exists(kept + name)) << qPrintable(name);
    }
}

// --- across file systems: the original goes last ---------------------------------

enum class Change { Appended, RewrittenSameSize, ModeChanged, Replaced, RewrittenAsALinkWent };

struct ChangeCase {
    const char* name;
    Change change;
};

class ChangedDuringCopy : public MoveTree, public testing::WithParamInterface<ChangeCase> {};

// A write to the original between the copy and the unlink would be lost with
// it: the original stays, the copy goes, and its record line is undone.
TEST_P(ChangedDuringCopy, KeepsTheOriginal) {
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    t.folder(u"保存"_s);
    ScratchMount mount;
    if (!mountAtKeptFolder(mount, 4 << 20, false)) {
        GTEST_SKIP() << ScratchMount::whyNot();
    }
    vaskord::SongMover mover(keep());
    const QByteArray folder = QFile::encodeName(songs());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    const struct stat before = statOf(song());
    ASSERT_EQ(mover.disposeInBatch(fd, "10023.mpg", before), vaskord::Disposal::Pending);

    QByteArray expected = kSong;
    switch (GetParam().change) {
        case Change::Appended: {
            QFile f(song());
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write("more");
            expected += "more";
            break;
        }
        case Change::RewrittenSameSize: {
            ::usleep(10 * 1000);
            QFile f(song());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.write("X");
            expected[0] = 'X';
            break;
        }
        case Change::ModeChanged:
            ::usleep(10 * 1000);
            t.setMode(u"歌曲 一/10023.mpg"_s, 0600);
            break;
        case Change::Replaced:
            ASSERT_TRUE(QFile::remove(song()));
            t.file(u"歌曲 一/10023.mpg"_s, kSong);
            break;
        case Change::RewrittenAsALinkWent: {
            // Written with its mtime put back, and another name of it gone:
            // only the bytes tell this from a hard link moved before it.
            const QByteArray other = QFile::encodeName(song(u"10024.mpg"_s));
            ASSERT_EQ(::link(QFile::encodeName(song()).constData(), other.constData()), 0);
            ::usleep(10 * 1000);
            QFile f(song());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(kSong.size() - 1);
            f.write("X");
            f.close();
            expected[kSong.size() - 1] = 'X';
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(song()).constData(), times, 0), 0);
            ASSERT_EQ(::unlink(other.constData()), 0);
            break;
        }
    }
    const std::vector<vaskord::SongDisposal::Settled> settled = mover.settle(true);
    ::close(fd);
    ASSERT_EQ(settled.size(), 1u);
    EXPECT_EQ(settled[0].outcome, vaskord::Disposal::Refused);
    EXPECT_FALSE(settled[0].reason.isEmpty());
    EXPECT_EQ(contentOf(song()), expected);
    EXPECT_FALSE(QFileInfo::exists(keptSong()));
    EXPECT_EQ(QDir(QFileInfo(keptSong()).path())
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "no copy under any name";
    // The record says nothing was moved.
    QList<RestoredSong> reported;
    vaskord::restoreMovedSongs(keep(), [&](const RestoredSong& s) { reported << s; });
    EXPECT_TRUE(reported.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cases, ChangedDuringCopy,
                         testing::Values(ChangeCase{"Appended", Change::Appended},
                                         ChangeCase{"RewrittenSameSize", Change::RewrittenSameSize},
                                         ChangeCase{"ModeChanged", Change::ModeChanged},
                                         ChangeCase{"Replaced", Change::Replaced},
                                         ChangeCase{"RewrittenAsALinkWent",
                                                    Change::RewrittenAsALinkWent}),
                         [](const auto& row) { return std::string(row.param.name); });

// Two names of one song (hard links) moved across disks in one batch: the
// first one's unlink changes the second's link count and ctime, not its bytes,
// so the second goes too.
TEST_F(MoveTree, HardLinksOfOneSongBothMoveAcrossDisks) {
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    ASSERT_EQ(::link(QFile::encodeName(song()).constData(),
                     QFile::encodeName(song(u"10024.mpg"_s)).constData()),
              0);
    t.folder(u"保存"_s);
    ScratchMount mount;
    if (!mountAtKeptFolder(mount, 4 << 20, false)) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
    }
    vaskord::SongMover mover(keep());
    const int fd = ::open(QFile::encodeName(songs()).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (const char* name : {"10023.mpg", "10024.mpg"}) {
        ASSERT_EQ(mover.disposeInBatch(fd, name, statOf(song())), vaskord::Disposal::Pending);
    }
    const std::vector<vaskord::SongDisposal::Settled> settled = mover.settle(true);
    ::close(fd);
    ASSERT_EQ(settled.size(), 2u);
    for (const vaskord::SongDisposal::Settled& one : settled) {
        EXPECT_EQ(one.outcome, vaskord::Disposal::Done) << qPrintable(one.reason);
    }
    EXPECT_EQ(contentOf(keptSong()), kSong);
    EXPECT_EQ(contentOf(keptSong(u"10024.mpg"_s)), kSong);
    EXPECT_FALSE(t.holds(u"歌曲 一/10023.mpg"_s));
    EXPECT_FALSE(t.holds(u"歌曲 一/10024.mpg"_s));
}

// A kill in the middle of a copy to another file system: nothing under the
// song's name in the keeping folder but a whole song, the original whole, the
// next move goes through, and restore brings back the whole file.
enum class KeepingDisk { Tmpfs, ExFat };

struct KillCase {
    const char* name;
    KeepingDisk disk;
    qint64 songBytes;
};

class KillMidCopy : public MoveTree, public testing::WithParamInterface<KillCase> {};

TEST_P(KillMidCopy, LeavesNoFragmentUnderASongsName) {
    const qint64 kLarge = GetParam().songBytes;
    t.folder(u"保存"_s);
    t.folder(u"歌曲 一"_s);
    {
        QFile f(song());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray block(1 << 20, '\0');
        for (qint64 at = 0; at < kLarge; at += block.size()) {
            block[0] = static_cast<char>(at >> 20);
            ASSERT_EQ(f.write(block), block.size());
        }
    }
    const QByteArray whole = contentOf(song());
    ScratchMount mount;
    DiskImage disk;
    if (GetParam().disk == KeepingDisk::Tmpfs) {
        if (!mountAtKeptFolder(mount, 2 * kLarge, false)) {
            GTEST_SKIP() << ScratchMount::whyNot();
        }
    } else {
        if (!vaskord::test::runningAsRoot()) {
            GTEST_SKIP() << "mounting a disk image needs root (CI runs as root)";
        }
        const QString at = QFileInfo(keptSong()).path();
        QDir().mkpath(at);
        ASSERT_TRUE(disk.mount(at, DiskKind::ExFat, int(2 * kLarge >> 20)))
            << qPrintable(disk.why());
    }
    // An earlier move and restore of the same song leaves a line naming the
    // kept path, which once brought a fragment back.
    {
        vaskord::SongMover mover(keep());
        ASSERT_TRUE(moveSong(mover, song()));
        ASSERT_EQ(vaskord::restoreMovedSongs(keep(), [](const RestoredSong&) {}).restored, 1);
    }
    const QDir kept(QFileInfo(keptSong()).path());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        vaskord::SongMover mover(keep());
        ::_exit(moveSong(mover, song()) ? 0 : 1);
    }
    // Kill once the copy has begun and before it can be whole.
    bool seen = false;
    for (int i = 0; i < 200000 && !seen; ++i) {
        for (const QFileInfo& entry : kept.entryInfoList(QDir::Files | QDir::Hidden)) {
            if (entry.size() > 0 && entry.size() < kLarge) {
                seen = true;
            }
        }
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(seen) << "the copy was not caught in the middle";

    for (const QFileInfo& entry : kept.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (entry.fileName().endsWith(u".mpg"_s)) {
            EXPECT_EQ(entry.size(), kLarge) << "only a whole song bears a song's name";
        }
    }
    if (QFileInfo::exists(song())) {
        EXPECT_EQ(contentOf(song()) == whole, true) << "the original is whole";
    }
    QList<RestoredSong> reported;
    vaskord::restoreMovedSongs(keep(), [&](const RestoredSong& s) { reported << s; });
    EXPECT_EQ(contentOf(song()) == whole, true) << "back whole, or never gone";
    for (const RestoredSong& s : reported) {
        EXPECT_NE(s.result == RestoredSong::Result::Failed &&
                      s.reason == u"原处已有同名文件，未覆盖"_s && !QFileInfo::exists(song()),
                  true);
    }
    // The next move is not blocked by anything left behind.
    vaskord::SongMover mover(keep());
    EXPECT_TRUE(moveSong(mover, song())) << qPrintable(mover.failureReason());
    EXPECT_EQ(contentOf(keptSong()) == whole, true);
}

// exFAT has neither RENAME_NOREPLACE nor hard links, and its driver is a
// FUSE one, where only an fsync of each file reaches the disk.
INSTANTIATE_TEST_SUITE_P(
    Cases, KillMidCopy,
    testing::Values(KillCase{"OntoATmpfs", KeepingDisk::Tmpfs, qint64(192) << 20},
                    KillCase{"OntoAnExFatDisk", KeepingDisk::ExFat, qint64(64) << 20}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
