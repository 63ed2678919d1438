// What the ways of taking song files away do when the disk refuses a step at
// the worst moment: the original stays whole and is not counted as gone.
// The refusals come from tests/support/FailingCalls.cpp, linked in front of
// the C library.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "FailingCalls.h"
#include "TempTree.h"
#include "core/SongDeletion.h"
#include "core/SongFiles.h"
#include "core/SongMove.h"
#include "core/SongTrash.h"
#include "tests/support/DeleteSongFile.h"
#include "tests/support/ScratchMount.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::string bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Through the deletion pass's own checks, the folder opened once.
bool disposeAt(const vaskord::DisposeSongFile& action, const QString& path) {
    const QByteArray encoded = QFile::encodeName(path);
    const QByteArray folder = encoded.left(encoded.lastIndexOf('/'));
    const std::string name = encoded.mid(encoded.lastIndexOf('/') + 1).toStdString();
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    const bool done = vaskord::disposeSongFileAt(fd, name, action) == vaskord::Disposal::Done;
    ::close(fd);
    return done;
}

const QByteArray kSong(64 * 1024, 'S');

// ------------------------------------------------------------------ unlink

TEST(FailingUnlink, RefusedUnlinkIsNoDeletion) {
    TempTree t;
    ASSERT_TRUE(t.isValid());
    t.file(u"歌曲/10023.mpg"_s, kSong);
    const FailingCalls readOnlyDisk("unlinkat", EROFS, "/歌曲/10023.mpg");
    EXPECT_FALSE(vaskord::test::deleteSongFile(t.path(u"歌曲/10023.mpg"_s)));
    EXPECT_EQ(contentOf(t.path(u"歌曲/10023.mpg"_s)), kSong);
}

// ---------------------------------------------------------------- listing

// A folder whose listing breaks off (a disk error mid-read) is not taken as
// holding only what was read so far: its songs are still found, one test each.
TEST(FailingListing, FolderWhoseReadingFailsIsTestedPerRow) {
    TempTree t;
    ASSERT_TRUE(t.isValid());
    t.file(u"歌曲/50000.mpg"_s);
    t.file(u"歌曲/50001.mpg"_s);
    const FailingCalls badDisk("readdir", EIO, bytes(t.path(u"歌曲"_s)));
    vaskord::SongFileFinder finder({t.path(u"歌曲/"_s)});
    for (int i = 0; i < 100; ++i) {
        finder.find(QString::number(i));
    }
    EXPECT_EQ(finder.find(u"50000"_s), t.path(u"歌曲/50000.mpg"_s));
    EXPECT_EQ(finder.find(u"50001"_s), t.path(u"歌曲/50001.mpg"_s));
}

// -------------------------------------------------------------------- move

enum class Disk { Same, Other };

struct MoveFault {
    const char* name;
    Disk disk;
    const char* call;
    int error;
    enum Where { KeptFolder, Record, Original } where;
};

void PrintTo(const MoveFault& row, std::ostream* os) {
    *os << row.name;
}

class FailingMove : public testing::TestWithParam<MoveFault> {};

TEST_P(FailingMove, LeavesTheOriginalWholeAndNoSongInTheKeepingFolder) {
    const MoveFault& c = GetParam();
    TempTree t;
    ASSERT_TRUE(t.isValid());
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    const QString song = t.path(u"歌曲 一/10023.mpg"_s);
    const QString keep = t.path(u"保存"_s);
    const QString keptFolder = keep + t.path(u"歌曲 一"_s);
    QDir().mkpath(keptFolder);
    ScratchMount mount;
    if (c.disk == Disk::Other && !mount.mount(keptFolder, 4 << 20)) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
    }
    vaskord::SongMover mover(keep);
    const std::string where = c.where == MoveFault::KeptFolder ? bytes(keptFolder)
                              : c.where == MoveFault::Record   ? vaskord::kMoveRecordName
                                                               : '^' + bytes(song);
    bool moved = false;
    bool refusedByThrow = false;
    {
        const FailingCalls fault(c.call, c.error, where);
        try {
            moved = disposeAt(mover.action(), song);
        } catch (const std::exception& error) {
            // A platform fault may end the pass; the file must stay all the same.
            EXPECT_STRNE(error.what(), "");
            refusedByThrow = true;
        }
    }
    EXPECT_FALSE(moved);
    EXPECT_TRUE(refusedByThrow || !mover.failureReason().isEmpty()) << "the operator is told why";
    EXPECT_EQ(contentOf(song), kSong) << "the original stays whole";
    EXPECT_FALSE(QFileInfo::exists(keptFolder + u"/10023.mpg"_s))
        << "no song is left in the keeping folder that the record does not vouch for";
    EXPECT_TRUE(contentOf(keep + u'/' + QLatin1String(vaskord::kMoveRecordName)).endsWith('\n'))
        << "a line is whole or not there";
    QList<vaskord::RestoredSong> reported;
    vaskord::restoreMovedSongs(keep, [&](const vaskord::RestoredSong& s) { reported << s; });
    EXPECT_TRUE(reported.isEmpty()) << "every line of a move that failed is cut back or undone";
}

const MoveFault kMoveFaults[] = {
    {"CopyNotOnDisk", Disk::Other, "syncfs", EIO, MoveFault::KeptFolder},
    {"RecordLineNotOnDisk", Disk::Same, "fsync", EIO, MoveFault::Record},
    {"RecordLineNotOnDiskBeforeTheCopysOriginalGoes", Disk::Other, "fsync", EIO, MoveFault::Record},
    // A short write, then a full disk: a batch's lines not written.
    {"RecordLineNotWrittenBeforeTheCopysOriginalGoes", Disk::Other, "write", ENOSPC,
     MoveFault::Record},
    {"RecordLineNotWritten", Disk::Same, "write", ENOSPC, MoveFault::Record},
    {"RenameRefused", Disk::Same, "renameat2", EIO, MoveFault::Original},
    {"OriginalCannotGoAfterTheCopy", Disk::Other, "unlinkat", EROFS, MoveFault::Original},
};

INSTANTIATE_TEST_SUITE_P(Cases, FailingMove, testing::ValuesIn(kMoveFaults),
                         [](const auto& row) { return std::string(row.param.name); });

// Between the check of the song and the opening of its copy's source,
// another program puts a file of its own, or a FIFO, under the song's name:
// neither is copied and taken (the file was never listed or checked), and
// the FIFO does not hang the move.
TEST(RacingMove, WhatTakesTheSongsNameBeforeItsCopyIsNotTaken) {
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a file");
        TempTree t;
        ASSERT_TRUE(t.isValid());
        t.file(u"歌曲 一/10023.mpg"_s, kSong);
        t.file(u"歌曲 一/新歌.tmp"_s, "newer");
        const QString song = t.path(u"歌曲 一/10023.mpg"_s);
        const QString keep = t.path(u"保存"_s);
        const QString keptFolder = keep + t.path(u"歌曲 一"_s);
        QDir().mkpath(keptFolder);
        ScratchMount mount;
        ASSERT_TRUE(mount.mount(keptFolder, 4 << 20)) << "a second file system needs root";
        vaskord::SongMover mover(keep);
        // The keeping folder is looked through once the song is checked.
        beforeCall("readdir", bytes(keptFolder), [&] {
            ASSERT_EQ(::unlink(bytes(song).c_str()), 0);
            if (fifo) {
                ASSERT_EQ(::mkfifo(bytes(song).c_str(), 0644), 0);
            } else {
                ASSERT_EQ(
                    ::rename(bytes(t.path(u"歌曲 一/新歌.tmp"_s)).c_str(), bytes(song).c_str()), 0);
            }
        });
        ::alarm(20);  // a hang ends the test instead of the suite
        const bool moved = disposeAt(mover.action(), song);
        ::alarm(0);
        beforeCall("readdir", {}, {});
        EXPECT_FALSE(moved);
        EXPECT_FALSE(mover.failureReason().isEmpty());
        struct stat st {};
        ASSERT_EQ(::lstat(bytes(song).c_str(), &st), 0);
        if (fifo) {
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
        } else {
            EXPECT_EQ(contentOf(song), "newer");
        }
        EXPECT_FALSE(QFileInfo::exists(keptFolder + u"/10023.mpg"_s));
    }
}

// Another program renames a new song over the original once the copy is on
// the keeping disk and before the original goes: the new song is not the file
// copied, so it stays, and so does nothing in the keeping folder.
TEST(RacingMove, SongRenamedOverTheOriginalAfterTheCopyStays) {
    TempTree t;
    ASSERT_TRUE(t.isValid());
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    t.file(u"歌曲 一/新歌.tmp"_s, "newer");
    const QString song = t.path(u"歌曲 一/10023.mpg"_s);
    const QString keep = t.path(u"保存"_s);
    const QString keptFolder = keep + t.path(u"歌曲 一"_s);
    QDir().mkpath(keptFolder);
    ScratchMount mount;
    if (!mount.mount(keptFolder, 4 << 20)) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
    }
    vaskord::SongMover mover(keep);
    beforeCall("syncfs", bytes(keptFolder), [&t, &song] {
        std::thread other([&t, &song] {
            EXPECT_EQ(::rename(QFile::encodeName(t.path(u"歌曲 一/新歌.tmp"_s)).constData(),
                               QFile::encodeName(song).constData()),
                      0);
        });
        other.join();
    });
    const bool moved = disposeAt(mover.action(), song);
    beforeCall("syncfs", {}, {});
    EXPECT_FALSE(moved);
    EXPECT_EQ(mover.failureReason(), u"复制期间原文件被改动，原文件已保留"_s);
    EXPECT_EQ(contentOf(song), "newer");
    EXPECT_FALSE(QFileInfo::exists(keptFolder + u"/10023.mpg"_s));
}

// A file that takes the song's name in the keeping folder while the song is
// on its way is not overwritten: on one disk by the rename that moves the
// song, across disks by the one that names its copy. The song stays, and so
// does that file.
TEST(RacingMove, FileThatTakesTheKeptNameMeanwhileIsNotOverwritten) {
    for (const Disk disk : {Disk::Same, Disk::Other}) {
        SCOPED_TRACE(disk == Disk::Same ? "one disk" : "across disks");
        TempTree t;
        ASSERT_TRUE(t.isValid());
        t.file(u"歌曲 一/10023.mpg"_s, kSong);
        const QString song = t.path(u"歌曲 一/10023.mpg"_s);
        const QString keep = t.path(u"保存"_s);
        const QString keptFolder = keep + t.path(u"歌曲 一"_s);
        QDir().mkpath(keptFolder);
        ScratchMount mount;
        if (disk == Disk::Other && !mount.mount(keptFolder, 4 << 20)) {
            GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
        }
        vaskord::SongMover mover(keep);
        const QString kept = keptFolder + u"/10023.mpg"_s;
        beforeCall("renameat2", bytes(disk == Disk::Same ? song : keptFolder), [&kept] {
            QFile other(kept);
            EXPECT_TRUE(other.open(QIODevice::WriteOnly));
            other.write("another");
        });
        const bool moved = disposeAt(mover.action(), song);
        beforeCall("renameat2", {}, {});
        EXPECT_FALSE(moved);
        EXPECT_EQ(contentOf(song), kSong);
        EXPECT_EQ(contentOf(kept), "another");
    }
}

// Whether some process waits for a lock on the file `inode` (/proc/locks
// marks a waiter with "->").
bool lockAwaited(ino_t inode) {
    std::ifstream locks("/proc/locks");
    const std::string tail = ':' + std::to_string(inode) + ' ';
    for (std::string line; std::getline(locks, line);) {
        if (line.find("->") != std::string::npos && line.find(tail) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Two runs on one keeping folder: the second moves a song while the first is
// writing its line, which then fails (a full disk, after a short write). The
// first cuts back only its own part: the second run's line stays, and so
// every song is once, whole, at its place or restorable.
TEST(TwoRuns, FailedRecordWriteNeverCutsAnotherRunsLine) {
    TempTree t;
    ASSERT_TRUE(t.isValid());
    t.file(u"歌曲/10023.mpg"_s, kSong);
    t.file(u"歌曲/10024.mpg"_s, "second");
    const QString keep = t.path(u"保存"_s);
    QDir().mkpath(keep);
    vaskord::SongMover first(keep);
    const QString record = keep + u'/' + QLatin1String(vaskord::kMoveRecordName);
    struct stat recordStat {};
    ASSERT_EQ(::stat(bytes(record).c_str(), &recordStat), 0);
    pid_t second = -1;
    beforeCall("write", vaskord::kMoveRecordName, [&] {
        second = ::fork();
        if (second == 0) {
            vaskord::SongMover mover(keep);
            ::_exit(disposeAt(mover.action(), t.path(u"歌曲/10024.mpg"_s)) ? 0 : 1);
        }
        // The second run either is done or waits for its turn at the record.
        for (;;) {
            siginfo_t info{};
            if (::waitid(P_PID, static_cast<id_t>(second), &info, WEXITED | WNOHANG | WNOWAIT) !=
                    0 ||
                info.si_pid != 0 || lockAwaited(recordStat.st_ino)) {
                break;
            }
            std::this_thread::yield();
        }
        ::setenv("VASKORD_FAIL_CALLS", "write:28:vaskord-moves.tsv", 1);
    });
    bool moved = false;
    try {
        moved = disposeAt(first.action(), t.path(u"歌曲/10023.mpg"_s));
    } catch (const std::runtime_error&) {
    }
    ::unsetenv("VASKORD_FAIL_CALLS");
    beforeCall("write", {}, {});
    ASSERT_GT(second, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(second, &status, 0), second);
    EXPECT_FALSE(moved);
    EXPECT_EQ(contentOf(t.path(u"歌曲/10023.mpg"_s)), kSong);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second run moved its song";

    QList<vaskord::RestoredSong> reported;
    const vaskord::RestoreCounts counts =
        vaskord::restoreMovedSongs(keep, [&](const vaskord::RestoredSong& s) { reported << s; });
    EXPECT_EQ(counts.restored, 1);
    EXPECT_TRUE(counts.complete()) << "no line of either run is cut";
    EXPECT_EQ(contentOf(t.path(u"歌曲/10024.mpg"_s)), "second");
}

// A copy takes the song's name only once it is on the keeping disk: when that
// disk cannot sync, no copy was ever named, so no crash could leave a name
// over a copy that never reached the disk.
TEST(FailingSync, CopyIsNotNamedBeforeItIsOnDisk) {
    TempTree t;
    ASSERT_TRUE(t.isValid());
    t.file(u"歌曲 一/10023.mpg"_s, kSong);
    const QString song = t.path(u"歌曲 一/10023.mpg"_s);
    const QString keep = t.path(u"保存"_s);
    const QString keptFolder = keep + t.path(u"歌曲 一"_s);
    QDir().mkpath(keptFolder);
    ScratchMount mount;
    if (!mount.mount(keptFolder, 4 << 20)) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
    }
    vaskord::SongMover mover(keep);
    bool named = false;
    beforeCall("renameat2", bytes(keptFolder), [&named] { named = true; });
    bool moved = false;
    {
        const FailingCalls fault("syncfs", EIO, bytes(keptFolder));
        moved = disposeAt(mover.action(), song);
    }
    beforeCall("renameat2", {}, {});
    EXPECT_FALSE(moved);
    EXPECT_FALSE(named);
    EXPECT_EQ(contentOf(song), kSong);
    EXPECT_FALSE(QFileInfo::exists(keptFolder + u"/10023.mpg"_s));
}

// A restore across disks whose copy cannot be made durable brings nothing
// back: the kept song stays where the record says, with no copy beside the
// original's place.
TEST(FailingRestore, CopyOrItsNameNotOnDiskKeepsTheKeptSong) {
    for (const bool name : {false, true}) {
        SCOPED_TRACE(name ? "the copy's name" : "the copy");
        TempTree t;
        ASSERT_TRUE(t.isValid());
        t.file(u"歌曲 一/10023.mpg"_s, kSong);
        const QString song = t.path(u"歌曲 一/10023.mpg"_s);
        const QString keep = t.path(u"保存"_s);
        const QString keptFolder = keep + t.path(u"歌曲 一"_s);
        QDir().mkpath(keptFolder);
        ScratchMount mount;
        if (!mount.mount(keptFolder, 4 << 20)) {
            GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
        }
        {
            vaskord::SongMover mover(keep);
            ASSERT_TRUE(disposeAt(mover.action(), song));
        }
        QList<vaskord::RestoredSong> reported;
        {
            // The copy's data, or the song folder that holds its name.
            const FailingCalls fault("fsync", EIO,
                                     name ? bytes(t.path(u"歌曲 一"_s)) + '$' : ".10023.mpg.");
            vaskord::restoreMovedSongs(keep,
                                       [&](const vaskord::RestoredSong& s) { reported << s; });
        }
        ASSERT_EQ(reported.size(), 1);
        EXPECT_EQ(reported[0].result, vaskord::RestoredSong::Result::Failed);
        EXPECT_FALSE(reported[0].reason.isEmpty());
        EXPECT_EQ(contentOf(keptFolder + u"/10023.mpg"_s), kSong);
        EXPECT_EQ(QDir(t.path(u"歌曲 一"_s))
                      .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
    }
}

// ------------------------------------------------------------ killed runs

// A run killed just before a chosen step of a move or restore across disks,
// then the next restore and move: every song once, whole, at its place or
// restorable, and nothing left in the keeping folder or beside the songs.
enum class Run { Move, Restore };

struct KillCase {
    const char* name;
    Run run;
    const char* call;
    enum Where { KeptTemporary, Original, SecondOriginal, Kept, SongTemporary } where;
};

void PrintTo(const KillCase& row, std::ostream* os) {
    *os << row.name;
}

class KilledRun : public testing::TestWithParam<KillCase> {};

TEST_P(KilledRun, LeavesNothingInTheWayOfTheNextMoveAndRestore) {
    const KillCase& c = GetParam();
    TempTree t;
    ASSERT_TRUE(t.isValid());
    const QStringList names = {u"10023.mpg"_s, u"10024.mpg"_s};
    const QString songs = t.path(u"歌曲 一"_s);
    for (const QString& name : names) {
        t.file(u"歌曲 一/"_s + name, kSong + name.toLatin1());
    }
    const QString keep = t.path(u"保存"_s);
    const QString keptFolder = keep + songs;
    QDir().mkpath(keptFolder);
    ScratchMount mount;
    ASSERT_TRUE(mount.mount(keptFolder, 4 << 20)) << "a second file system needs root";
    const auto moveAll = [&] {
        vaskord::SongMover mover(keep);
        const int fd = ::open(bytes(songs).c_str(), O_RDONLY | O_DIRECTORY);
        for (const QString& name : names) {
            struct stat st {};
            ::fstatat(fd, bytes(name).c_str(), &st, AT_SYMLINK_NOFOLLOW);
            mover.disposeInBatch(fd, bytes(name), st);
        }
        int done = 0;
        for (const auto& settled : mover.settle(true)) {
            done += settled.outcome == vaskord::Disposal::Done ? 1 : 0;
        }
        ::close(fd);
        return done;
    };
    const auto restoreAll = [&] {
        return vaskord::restoreMovedSongs(keep, [](const vaskord::RestoredSong&) {});
    };
    if (c.run == Run::Restore) {
        ASSERT_EQ(moveAll(), 2);
    }
    const std::string where = c.where == KillCase::KeptTemporary    ? bytes(keptFolder + u"/.1"_s)
                              : c.where == KillCase::Original       ? bytes(songs + u"/10023.mpg"_s)
                              : c.where == KillCase::SecondOriginal ? bytes(songs + u"/10024.mpg"_s)
                              : c.where == KillCase::Kept ? bytes(keptFolder + u"/10023.mpg"_s)
                                                          : bytes(songs + u"/.1"_s);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        beforeCall(c.call, where, [] { ::kill(::getpid(), SIGKILL); });
        if (c.run == Run::Move) {
            moveAll();
        } else {
            restoreAll();
        }
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run was not killed at that step";

    const auto everySongInPlace = [&] {
        for (const QString& name : names) {
            EXPECT_EQ(contentOf(songs + u'/' + name), kSong + name.toLatin1()) << qPrintable(name);
        }
        const auto entries = [](const QString& folder) {
            return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        };
        EXPECT_EQ(entries(songs), names) << "no copy or temporary beside the songs";
        EXPECT_EQ(entries(keptFolder), QStringList()) << "nothing left in the keeping folder";
    };
    const vaskord::RestoreCounts counts = restoreAll();
    EXPECT_TRUE(counts.complete()) << counts.failed << " failed, " << counts.broken << " broken";
    everySongInPlace();
    EXPECT_EQ(moveAll(), 2) << "the next move is not blocked";
    EXPECT_EQ(restoreAll().restored, 2);
    everySongInPlace();
}

const KillCase kKillCases[] = {
    {"MoveBeforeTheCopiesAreNamed", Run::Move, "renameat2", KillCase::KeptTemporary},
    {"MoveBeforeTheOriginalsGo", Run::Move, "unlinkat", KillCase::Original},
    {"MoveAfterTheFirstOriginalWent", Run::Move, "unlinkat", KillCase::SecondOriginal},
    {"RestoreBeforeTheCopyIsNamed", Run::Restore, "renameat2", KillCase::SongTemporary},
    {"RestoreBeforeTheKeptFileGoes", Run::Restore, "unlinkat", KillCase::Kept},
};

INSTANTIATE_TEST_SUITE_P(Cases, KilledRun, testing::ValuesIn(kKillCases),
                         [](const auto& row) { return std::string(row.param.name); });

// ------------------------------------------------------------------- trash

// The tree on a file system of its own, so that a restore, which looks in
// the trash at the top of the songs' file system, reads a trash this test
// made, never one of the machine's disk.
class TrashHome : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(t.isValid());
        m_ownDisk = m_treeMount.mount(t.root(), 16 << 20);
        t.folder(u"家"_s);
        m_saved = qgetenv("XDG_DATA_HOME");
        m_had = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(t.path(u"家/数据"_s)));
    }
    void TearDown() override {
        if (m_had) {
            qputenv("XDG_DATA_HOME", m_saved);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
    }
    bool ownDisk() const { return m_ownDisk; }

    TempTree t;

private:
    ScratchMount m_treeMount;  // after t: unmounted before the tree is removed
    bool m_ownDisk = false;
    QByteArray m_saved;
    bool m_had = false;
};

TEST_F(TrashHome, InfoFileNotOnDiskKeepsTheSong) {
    t.file(u"歌曲/10023.mpg"_s, kSong);
    vaskord::SongTrash trash;
    // The info file's data, then its name in the info folder.
    for (const std::string& where :
         {std::string(".trashinfo"), bytes(t.path(u"家/数据/Trash/info$"_s))}) {
        SCOPED_TRACE(where);
        const FailingCalls fault("fsync", EIO, where);
        EXPECT_FALSE(disposeAt(trash.action(), t.path(u"歌曲/10023.mpg"_s)));
    }
    EXPECT_EQ(contentOf(t.path(u"歌曲/10023.mpg"_s)), kSong);
    EXPECT_FALSE(QFileInfo::exists(t.path(u"家/数据/Trash/files/10023.mpg"_s)));
    EXPECT_FALSE(QFileInfo::exists(t.path(u"家/数据/Trash/info/10023.mpg.trashinfo"_s)))
        << "no info file for a song that never went";
}

// A trash whose listing breaks off is not taken as holding only what was read
// so far: the restore stops and says so, and the song stays in the trash.
TEST_F(TrashHome, TrashThatCannotBeListedStopsTheRestore) {
    if (!ownDisk()) {
        ASSERT_NE(::geteuid(), 0U) << "root, yet no tmpfs could be mounted";
        GTEST_SKIP() << "cannot mount a tmpfs here (not root): a restore would read the "
                        "trash at the top of a disk this test did not make";
    }
    t.file(u"歌曲/10023.mpg"_s, kSong);
    vaskord::SongTrash trash;
    ASSERT_TRUE(disposeAt(trash.action(), t.path(u"歌曲/10023.mpg"_s)));
    const FailingCalls badDisk("readdir", EIO, bytes(t.path(u"家/数据/Trash/info"_s)));
    try {
        vaskord::restoreTrashedSongs({t.path(u"歌曲"_s)}, {}, [](const vaskord::RestoredSong&) {});
        ADD_FAILURE() << "a trash that could not be listed was taken as read";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(u"无法读取回收站 "_s))
            << error.what();
    }
    EXPECT_EQ(contentOf(t.path(u"家/数据/Trash/files/10023.mpg"_s)), kSong);
}

// A file that takes the song's name in the trash after that name was found
// free is not overwritten: the song goes in under the next name.
TEST_F(TrashHome, FileThatTakesTheTrashNameMeanwhileIsNotOverwritten) {
    t.file(u"歌曲/10023.mpg"_s, kSong);
    vaskord::SongTrash trash;
    const QString taken = t.path(u"家/数据/Trash/files/10023.mpg"_s);
    beforeCall("renameat2", bytes(t.path(u"歌曲/10023.mpg"_s)), [&taken] {
        QFile other(taken);
        EXPECT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("another");
    });
    const bool trashed = disposeAt(trash.action(), t.path(u"歌曲/10023.mpg"_s));
    beforeCall("renameat2", {}, {});
    EXPECT_TRUE(trashed);
    EXPECT_EQ(contentOf(taken), "another");
    EXPECT_EQ(contentOf(t.path(u"家/数据/Trash/files/10023.2.mpg"_s)), kSong);
}

// A $topdir/.Trash-$uid or $topdir/.Trash/$uid that belongs to another
// account is not ours: a song put there would be handed to that account.
TEST_F(TrashHome, AnotherAccountsTrashOnTheSongsDiskIsNotUsed) {
    ScratchMount mount;
    t.folder(u"盘"_s);
    if (!mount.mount(t.path(u"盘"_s), 4 << 20)) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
    }
    t.file(u"盘/歌曲/10023.mpg"_s, kSong);
    const QString uid = QString::number(::getuid());
    const QStringList planted = {t.path(u"盘/.Trash-"_s) + uid, t.path(u"盘/.Trash/"_s) + uid};
    const uid_t other = ::getuid() == 65534 ? 0 : 65534;
    for (const QString& folder : planted) {
        ASSERT_TRUE(QDir().mkpath(folder + u"/files"_s));
        ASSERT_TRUE(QDir().mkpath(folder + u"/info"_s));
        for (const char* part : {"", "/files", "/info"}) {
            if (::chown((bytes(folder) + part).c_str(), other, other) != 0) {
                GTEST_SKIP() << "cannot give a folder to another account (not root?)";
            }
        }
    }
    t.setMode(u"盘/.Trash"_s, 01777);  // a shared trash as it should be

    vaskord::SongTrash trash;
    EXPECT_FALSE(disposeAt(trash.action(), t.path(u"盘/歌曲/10023.mpg"_s)));
    EXPECT_EQ(contentOf(t.path(u"盘/歌曲/10023.mpg"_s)), kSong);
    for (const QString& folder : planted) {
        EXPECT_TRUE(QDir(folder + u"/files"_s).isEmpty()) << qPrintable(folder);
        EXPECT_TRUE(QDir(folder + u"/info"_s).isEmpty()) << qPrintable(folder);
    }
}

}  // namespace
