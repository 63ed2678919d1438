#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QRegularExpression>
#include <functional>
#include <stdexcept>

#include "tests/support/ScratchMount.h"
#include "TempTree.h"
#include "core/SongMove.h"
#include "tests/CaseName.h"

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
// folder opened once, as the pass does.
bool disposeAt(vaskord::SongDisposal& disposal, const QByteArray& path, qint64* freed = nullptr) {
    const QByteArray folder = path.left(path.lastIndexOf('/'));
    const std::string name = path.mid(path.lastIndexOf('/') + 1).toStdString();
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    qint64 ignored = 0;
    const bool done =
        vaskord::disposeSongFileAt(
            fd, name, vaskord::countingFreedBytes(disposal.action(), freed ? freed : &ignored)) ==
        vaskord::Disposal::Done;
    ::close(fd);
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
            GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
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
    ASSERT_EQ(fields.size(), 3) << lines[1].constData();
    EXPECT_EQ(fields[0], QFile::encodeName(song()));
    // Relative to the keeping folder, so the folder can itself be moved.
    EXPECT_EQ(fields[1], QFile::encodeName(song()).mid(1));
    EXPECT_TRUE(
        QRegularExpression(u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)$"_s)
            .match(QString::fromLatin1(fields[2]))
            .hasMatch())
        << fields[2].constData();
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
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
    }
    t.file(u"盘/歌曲/10023.mpg"_s, "song");
    // A record that fills its page exactly, so the next line needs a new one.
    t.file(u"盘/保存/"_s + QLatin1String(vaskord::kMoveRecordName), QByteArray(4095, '#') + '\n');
    vaskord::SongMover mover(t.path(u"盘/保存"_s));
    t.file(u"盘/填满"_s, QByteArray(128 * 1024, 'f'));
    EXPECT_THROW(moveSong(mover, t.path(u"盘/歌曲/10023.mpg"_s)), std::runtime_error);
    EXPECT_EQ(contentOf(t.path(u"盘/歌曲/10023.mpg"_s)), "song");
    EXPECT_FALSE(QFileInfo::exists(keptPath(t.path(u"盘/保存"_s), t.path(u"盘/歌曲/10023.mpg"_s))));
}

TEST_F(MoveTree, UnusableKeepingFolderStopsBeforeAnyFile) {
    t.file(u"歌曲 一/10023.mpg"_s, "song");
    try {
        vaskord::SongMover mover(t.path(u"没有的文件夹"_s));
        FAIL() << "a missing folder must be refused";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(u"无法打开目标文件夹"_s))
            << error.what();
    }
    EXPECT_THROW(vaskord::restoreMovedSongs(t.path(u"歌曲 一"_s), [](const RestoredSong&) {}),
                 std::runtime_error)
        << "a folder without a record has nothing to restore";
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
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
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

}  // namespace
