#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <cstdlib>
#include <cstring>

#include "TempTree.h"
#include "core/SongTrash.h"
#include "tests/CaseName.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/Unprivileged.h"

using namespace Qt::StringLiterals;
using vaskord::RestoredSong;

namespace {

QByteArray contentOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Hands a file to the trash through the deletion pass's own checks, its
// folder opened once, as the pass does.
bool trashAt(vaskord::SongTrash& trash, const QString& path) {
    const QByteArray bytes = QFile::encodeName(path);
    const QByteArray folder = bytes.left(bytes.lastIndexOf('/'));
    const std::string name = bytes.mid(bytes.lastIndexOf('/') + 1).toStdString();
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY);
    const bool done =
        vaskord::disposeSongFileAt(fd, name, trash.action()) == vaskord::Disposal::Done;
    ::close(fd);
    return done;
}

QString uid() {
    return QString::number(::getuid());
}

// A home of its own for each test (XDG_DATA_HOME inside the temporary tree),
// song folders on the home's file system, and a second file system for
// songs whose trash is at the top of their own file system.
class TrashTree : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(t.isValid());
        // The tree on a file system of its own, so that the trash at the top
        // of the songs' file system is one this test made, never the one of
        // the machine's disk.
        m_ownDisk = m_treeMount.mount(t.root(), 16 << 20);
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        m_hadDataHome = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome()));
        t.folder(u"家"_s);
    }
    void TearDown() override {
        if (m_hadDataHome) {
            qputenv("XDG_DATA_HOME", m_savedDataHome);
        } else {
            qunsetenv("XDG_DATA_HOME");
        }
    }

    // The data home does not exist yet, only the folder that holds it: the
    // trash makes it.
    QString dataHome() const { return t.path(u"家/数据"_s); }
    QString homeTrash() const { return dataHome() + u"/Trash"_s; }
    QString disk() const { return t.path(u"盘"_s); }

    bool mountDisk(ScratchMount& mount) {
        t.folder(u"盘"_s);
        return mount.mount(disk(), 4 << 20);
    }

    // A restore looks in the trash at the top of the songs' file system.
    bool ownDisk() const { return m_ownDisk; }

    TempTree t;

private:
    ScratchMount m_treeMount;
    bool m_ownDisk = false;
    QByteArray m_savedDataHome;
    bool m_hadDataHome = false;
};

enum class Where { Home, OtherDisk };
enum class SharedTrash { None, Sticky, NotSticky, Link };

struct TrashCase {
    const char* name;
    Where where;
    SharedTrash shared;
    QString trashFolder;  // relative to the home's data folder or the disk's top
    bool readOnly = false;
};

class Trash : public TrashTree, public testing::WithParamInterface<TrashCase> {};

TEST_P(Trash, WritesAnEntryAnyTrashCanRead) {
    const TrashCase& c = GetParam();
    ScratchMount mount;
    QString top = dataHome();
    QString songFolder = t.path(u"歌曲 一"_s);
    if (c.where == Where::OtherDisk) {
        if (!mountDisk(mount)) {
            GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
        }
        top = disk();
        songFolder = disk() + u"/歌曲 一"_s;
        switch (c.shared) {
            case SharedTrash::Sticky:
                t.folder(u"盘/.Trash"_s);
                t.setMode(u"盘/.Trash"_s, 01777);
                break;
            case SharedTrash::NotSticky:
                t.folder(u"盘/.Trash"_s);
                t.setMode(u"盘/.Trash"_s, 0777);
                break;
            case SharedTrash::Link:
                t.folder(u"盘/别处"_s);
                t.setMode(u"盘/别处"_s, 01777);
                t.link(u"盘/.Trash"_s, disk() + u"/别处"_s);
                break;
            case SharedTrash::None:
                break;
        }
    }
    const QString song = songFolder + u"/10023 伴奏.mpg"_s;
    t.file(QDir(t.root()).relativeFilePath(song), "song");
    if (c.readOnly) {
        ::chmod(QFile::encodeName(song).constData(), 0444);
    }
    const QString trash = top + u'/' + QString(c.trashFolder).replace(u"$uid"_s, uid());

    vaskord::SongTrash trasher;
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const bool trashed = trashAt(trasher, song);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    if (c.readOnly) {
        EXPECT_FALSE(trashed);
        EXPECT_EQ(contentOf(song), "song") << "a protected song stays, even for root";
        EXPECT_FALSE(QFileInfo::exists(trash + u"/info/10023 伴奏.mpg.trashinfo"_s));
        return;
    }
    ASSERT_TRUE(trashed) << qPrintable(trasher.failureReason());
    EXPECT_FALSE(QFileInfo::exists(song));
    EXPECT_EQ(contentOf(trash + u"/files/10023 伴奏.mpg"_s), "song");
    const QFileInfo trashInfo(trash);
    EXPECT_TRUE(trashInfo.isDir() && !trashInfo.isSymLink());
    EXPECT_EQ(trashInfo.ownerId(), ::getuid());
    if (c.shared != SharedTrash::Sticky) {
        EXPECT_EQ(QFile::permissions(trash) & 0x0077, 0) << "a trash of one's own is private";
    }

    // The info file, field by field.
    const QByteArray info = contentOf(trash + u"/info/10023 伴奏.mpg.trashinfo"_s);
    ASSERT_TRUE(info.endsWith('\n'));
    const QList<QByteArray> lines = info.chopped(1).split('\n');
    ASSERT_EQ(lines.size(), 3) << info.constData();
    EXPECT_EQ(lines[0], "[Trash Info]");
    ASSERT_TRUE(lines[1].startsWith("Path="));
    const QByteArray path = lines[1].mid(5);
    // The home trash names the file by its full path; a trash at the top of a
    // file system by the path from that top, so it survives another mount point.
    const QByteArray original = c.where == Where::Home
                                    ? QFile::encodeName(song)
                                    : QFile::encodeName(QDir(top).relativeFilePath(song));
    EXPECT_EQ(path, original.toPercentEncoding("/")) << "percent-encoded as a URI path";
    EXPECT_EQ(QByteArray::fromPercentEncoding(path), original);
    EXPECT_FALSE(path.contains(' ') || path.contains("歌"));
    ASSERT_TRUE(lines[2].startsWith("DeletionDate="));
    const QString date = QString::fromLatin1(lines[2].mid(13));
    EXPECT_EQ(date.size(), 19) << "local time, to the second, no zone";
    const QDateTime when = QDateTime::fromString(date, u"yyyy-MM-ddTHH:mm:ss"_s);
    ASSERT_TRUE(when.isValid()) << qPrintable(date);
    EXPECT_GE(when, before.addMSecs(-before.time().msec()));
    EXPECT_LE(when, after);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Trash,
    testing::Values(
        TrashCase{"HomeFileSystem", Where::Home, SharedTrash::None, u"Trash"_s},
        TrashCase{"OtherDiskOwnTrash", Where::OtherDisk, SharedTrash::None, u".Trash-$uid"_s},
        TrashCase{"OtherDiskSharedStickyTrash", Where::OtherDisk, SharedTrash::Sticky,
                  u".Trash/$uid"_s},
        TrashCase{"SharedTrashWithoutStickyBitIsPassedOver", Where::OtherDisk,
                  SharedTrash::NotSticky, u".Trash-$uid"_s},
        TrashCase{"SharedTrashThatIsALinkIsPassedOver", Where::OtherDisk, SharedTrash::Link,
                  u".Trash-$uid"_s},
        TrashCase{"ReadOnlySongStaysAtHome", Where::Home, SharedTrash::None, u"Trash"_s, true},
        TrashCase{"ReadOnlySongStaysOnOtherDisk", Where::OtherDisk, SharedTrash::None,
                  u".Trash-$uid"_s, true}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(TrashTree, SecondFileOfOneNameGetsANameOfItsOwn) {
    t.file(u"歌曲/10023.mpg"_s, "first");
    vaskord::SongTrash trasher;
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲/10023.mpg"_s)));
    t.file(u"歌曲/10023.mpg"_s, "second");
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲/10023.mpg"_s)));
    EXPECT_EQ(contentOf(homeTrash() + u"/files/10023.mpg"_s), "first");
    EXPECT_EQ(contentOf(homeTrash() + u"/files/10023.2.mpg"_s), "second");
    EXPECT_TRUE(QFileInfo::exists(homeTrash() + u"/info/10023.2.mpg.trashinfo"_s));
}

// A song folder that gives nothing up is the cause, not the trash: the
// reason sends the operator to the folder that needs the right.
TEST_F(TrashTree, ReadOnlySongFolderIsNamedNotTheTrash) {
    t.file(u"歌曲/10023.mpg"_s, "song");
    t.file(u"歌曲/10024.mpg"_s, "song");
    vaskord::SongTrash trasher;
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲/10024.mpg"_s))) << "the trash itself takes files";
    ASSERT_EQ(::chmod(QFile::encodeName(t.path(u"歌曲"_s)).constData(), 0555), 0);
    {
        const vaskord::test::KeepingToFileRights asAnOperator;
        EXPECT_FALSE(trashAt(trasher, t.path(u"歌曲/10023.mpg"_s)));
    }
    ::chmod(QFile::encodeName(t.path(u"歌曲"_s)).constData(), 0755);
    EXPECT_EQ(trasher.failureReason(), u"没有从歌曲文件夹 "_s +
                                           QFileInfo(t.path(u"歌曲"_s)).canonicalFilePath() +
                                           u" 移出文件的权限，未能移入回收站"_s);
    EXPECT_TRUE(t.holds(u"歌曲/10023.mpg"_s));
    EXPECT_FALSE(QFileInfo::exists(homeTrash() + u"/info/10023.mpg.trashinfo"_s))
        << "the claim on the name goes with the file that stayed";
}

// A data home whose folders are missing is made, private (the XDG base-directory
// rules); a home that is not there is never made up, and each
// refusal says which it is.
TEST_F(TrashTree, DataHomeIsMadeAMissingHomeIsNot) {
    t.file(u"歌曲/10023.mpg"_s, "song");
    t.file(u"歌曲/10024.mpg"_s, "song");
    qputenv("XDG_DATA_HOME", QFile::encodeName(t.path(u"新家/数据"_s)));
    {
        vaskord::SongTrash trasher;
        EXPECT_TRUE(trashAt(trasher, t.path(u"歌曲/10023.mpg"_s)))
            << qPrintable(trasher.failureReason());
        EXPECT_TRUE(t.holds(u"新家/数据/Trash/files/10023.mpg"_s));
        EXPECT_EQ(QFileInfo(t.path(u"新家/数据"_s)).permissions() & 0x0077, 0)
            << "nobody else may look into it";
    }
    qunsetenv("XDG_DATA_HOME");
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(t.path(u"没有的家"_s)));
    {
        vaskord::SongTrash trasher;
        EXPECT_FALSE(trashAt(trasher, t.path(u"歌曲/10024.mpg"_s)));
        EXPECT_EQ(trasher.failureReason(),
                  u"主文件夹 "_s + t.path(u"没有的家"_s) + u" 不存在，不能使用回收站"_s);
    }
    qunsetenv("HOME");
    {
        vaskord::SongTrash trasher;
        EXPECT_FALSE(trashAt(trasher, t.path(u"歌曲/10024.mpg"_s)));
        EXPECT_EQ(trasher.failureReason(),
                  u"没有设置主文件夹（HOME），不能使用回收站；请设置 HOME 后再试"_s);
    }
    qputenv("HOME", home);
    EXPECT_TRUE(t.holds(u"歌曲/10024.mpg"_s));
    EXPECT_FALSE(t.holds(u"没有的家"_s));
}

// trash-list reads the trash at the top of every file system in the mount
// table. It runs chrooted into the test's own file system, the system's
// programs bound in read-only and a mount table naming that file system
// alone, so the only trashes it can read are this test's: the home trash and
// the (absent) one at the top of the test's disk. Only this child sees the
// binds, and they end with it.
struct SealedView {
    QByteArray root;
    QList<std::pair<QByteArray, QByteArray>> binds;  // the system's, the view's
};

bool prepareSealedView(TempTree& t, SealedView& view) {
    view.root = QFile::encodeName(t.root());
    for (const char* top : {"usr", "bin", "sbin", "lib", "lib32", "lib64", "libx32"}) {
        const QByteArray system = QByteArray("/") + top;
        struct stat st {};
        if (::lstat(system.constData(), &st) != 0) {
            continue;
        }
        if (S_ISLNK(st.st_mode)) {  // a merged /usr: the same link in the view
            char target[256];
            const ssize_t size = ::readlink(system.constData(), target, sizeof target);
            if (size <= 0 || size == sizeof target) {
                return false;
            }
            t.link(QString::fromLatin1(top), QFile::decodeName(QByteArray(target, size)));
        } else {
            t.folder(QString::fromLatin1(top));
            view.binds.append({system, view.root + top});
        }
    }
    t.file(u"dev/null"_s);
    view.binds.append({"/dev/null", view.root + "dev/null"});
    t.file(u"etc/mtab"_s, "tmpfs / tmpfs rw 0 0\n");  // no /proc in the view
    return QFile::copy(u"/etc/ld.so.cache"_s, t.path(u"etc/ld.so.cache"_s));
}

// Runs in the child between fork and exec: system calls only.
void enterSealedView(const SealedView& view) {
    auto fail = [](const char* what) {
        // Nothing more to do if even this fails: the exit status says it.
        [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, what, std::strlen(what));
        ::_exit(125);
    };
    if (::unshare(CLONE_NEWNS) != 0) {
        fail("unshare failed\n");
    }
    for (const auto& [system, inView] : view.binds) {
        if (::mount(system.constData(), inView.constData(), nullptr, MS_BIND | MS_REC, nullptr) !=
                0 ||
            ::mount(nullptr, inView.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                    nullptr) != 0) {
            fail("bind mount failed\n");
        }
    }
    if (::chroot(view.root.constData()) != 0 || ::chdir("/") != 0) {
        fail("chroot failed\n");
    }
}

// Another implementation of the same trash must list what we put there.
TEST_F(TrashTree, AnotherTrashProgramListsTheEntry) {
    const QString lister = QStandardPaths::findExecutable(u"trash-list"_s);
    if (lister.isEmpty()) {
        GTEST_SKIP() << "trash-list (Debian package trash-cli) is not installed";
    }
    if (!ownDisk()) {
        ASSERT_NE(::geteuid(), 0U) << "root, yet no tmpfs could be mounted";
        GTEST_SKIP() << "cannot mount a tmpfs here (not root): trash-list would read the "
                        "trash at the top of every disk";
    }
    t.file(u"歌曲 一/10023.mpg"_s, "song");
    vaskord::SongTrash trasher;
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲 一/10023.mpg"_s)));
    SealedView view;
    ASSERT_TRUE(prepareSealedView(t, view));
    QProcess list;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_DATA_HOME"_s, u'/' + QDir(t.root()).relativeFilePath(dataHome()));
    list.setProcessEnvironment(environment);
    list.setChildProcessModifier([&view] { enterSealedView(view); });
    list.start(lister, {});
    ASSERT_TRUE(list.waitForFinished(30000));
    EXPECT_EQ(list.exitCode(), 0) << list.readAllStandardError().constData();
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split(u'\n');
    // "yyyy-MM-dd HH:mm:ss /original/path"
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        return line.size() > 20 && line.mid(20) == t.path(u"歌曲 一/10023.mpg"_s);
    })) << qPrintable(lines.join(u'\n'));
}

// --- restore ---------------------------------------------------------------------

QList<RestoredSong> restore(const QStringList& folders, const QStringList& originals,
                            vaskord::RestoreCounts* counts = nullptr) {
    QList<RestoredSong> reported;
    const vaskord::RestoreCounts c = vaskord::restoreTrashedSongs(
        folders, originals, [&](const RestoredSong& s) { reported << s; });
    if (counts != nullptr) {
        *counts = c;
    }
    return reported;
}

std::string bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

TEST_F(TrashTree, RestorePutsBackFromEveryTrashAndRemovesTheInfo) {
    if (!ownDisk()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?): a restore would read the "
                        "trash at the top of a disk this test did not make";
    }
    ScratchMount mount;
    const bool otherDisk = mountDisk(mount);
    t.file(u"歌曲 一/10023.mpg"_s, "home");
    const QString far = otherDisk ? disk() + u"/歌曲/10024.mpg"_s : t.path(u"歌曲 二/10024.mpg"_s);
    t.file(QDir(t.root()).relativeFilePath(far), "far");
    t.file(u"文档/notes.txt"_s, "not a song");
    vaskord::SongTrash trasher;
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲 一/10023.mpg"_s)));
    ASSERT_TRUE(trashAt(trasher, far));
    ASSERT_TRUE(trashAt(trasher, t.path(u"文档/notes.txt"_s)));

    vaskord::RestoreCounts counts;
    const QList<RestoredSong> reported =
        restore({t.path(u"歌曲 一"_s), QFileInfo(far).path(), t.path(u"文档"_s)}, {}, &counts);

    QStringList originals;
    for (const RestoredSong& s : reported) {
        EXPECT_EQ(s.result, RestoredSong::Result::Restored) << s.original;
        originals << QFile::decodeName(QByteArray::fromStdString(s.original));
    }
    EXPECT_TRUE(originals.contains(t.path(u"歌曲 一/10023.mpg"_s)));
    EXPECT_TRUE(originals.contains(far));
    EXPECT_FALSE(originals.contains(t.path(u"文档/notes.txt"_s))) << "only song files";
    EXPECT_EQ(contentOf(t.path(u"歌曲 一/10023.mpg"_s)), "home");
    EXPECT_EQ(contentOf(far), "far");
    EXPECT_FALSE(QFileInfo::exists(homeTrash() + u"/info/10023.mpg.trashinfo"_s));
    EXPECT_TRUE(QFileInfo::exists(homeTrash() + u"/info/notes.txt.trashinfo"_s));
    EXPECT_EQ(counts.failed, 0);
}

// A FIFO among the info files is passed over at once, not waited on, and the
// songs beside it come back.
TEST_F(TrashTree, FifoAmongTheInfoFilesIsPassedOverAtOnce) {
    if (!ownDisk()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?): a restore would read the "
                        "trash at the top of a disk this test did not make";
    }
    t.file(u"歌曲 一/10023.mpg"_s, "song");
    vaskord::SongTrash trasher;
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲 一/10023.mpg"_s)));
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(homeTrash() + u"/info/10024.mpg.trashinfo"_s).constData(), 0600),
        0);
    ::alarm(20);
    const QList<RestoredSong> reported = restore({t.path(u"歌曲 一"_s)}, {});
    ::alarm(0);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].result, RestoredSong::Result::Restored);
    EXPECT_EQ(contentOf(t.path(u"歌曲 一/10023.mpg"_s)), "song");
}

TEST_F(TrashTree, RestoreOfNamedFilesNeverOverwrites) {
    if (!ownDisk()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?): a restore would read the "
                        "trash at the top of a disk this test did not make";
    }
    t.file(u"歌曲/10023.mpg"_s, "older");
    vaskord::SongTrash trasher;
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲/10023.mpg"_s)));
    t.file(u"歌曲/10023.mpg"_s, "newer");
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲/10023.mpg"_s)));
    t.file(u"歌曲/10025.mpg"_s, "kept in the trash");
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲/10025.mpg"_s)));

    // Relative to the current folder, as a shell hands it over.
    const QString current = QDir::currentPath();
    QDir::setCurrent(t.path(u"歌曲"_s));
    vaskord::RestoreCounts counts;
    const QList<RestoredSong> reported = restore({}, {u"10023.mpg"_s, u"10024.mpg"_s}, &counts);
    QDir::setCurrent(current);

    ASSERT_EQ(reported.size(), 3);
    // The latest comes back; the older one would overwrite it and stays.
    EXPECT_EQ(reported[0].result, RestoredSong::Result::Restored);
    EXPECT_EQ(reported[0].keptAt, bytes(homeTrash() + u"/files/10023.2.mpg"_s));
    EXPECT_EQ(reported[1].result, RestoredSong::Result::Failed);
    EXPECT_EQ(reported[1].reason, u"原处已有同名文件，未覆盖"_s);
    EXPECT_EQ(reported[2].original, bytes(t.path(u"歌曲/10024.mpg"_s)));
    EXPECT_EQ(reported[2].reason, u"回收站中没有这个歌曲文件"_s);
    EXPECT_EQ(counts.restored, 1);
    EXPECT_EQ(counts.failed, 2);
    EXPECT_EQ(contentOf(t.path(u"歌曲/10023.mpg"_s)), "newer");
    EXPECT_EQ(contentOf(homeTrash() + u"/files/10023.mpg"_s), "older");
    EXPECT_TRUE(QFileInfo::exists(homeTrash() + u"/info/10023.mpg.trashinfo"_s));
    EXPECT_FALSE(QFileInfo::exists(t.path(u"歌曲/10025.mpg"_s))) << "not asked for";
}

// What another program put in the trash comes back as well.
TEST_F(TrashTree, RestoresWhatAnotherTrashProgramTrashed) {
    if (!ownDisk()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?): a restore would read the "
                        "trash at the top of a disk this test did not make";
    }
    const QString gio = QStandardPaths::findExecutable(u"gio"_s);
    if (gio.isEmpty()) {
        GTEST_SKIP() << "gio (Debian package libglib2.0-bin) is not installed";
    }
    t.file(u"歌曲 一/10023.mpg"_s, "song");
    QDir().mkpath(homeTrash());
    QProcess put;
    // GLib judges the home's disk by $HOME: the test's home is on the test's
    // own file system.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"HOME"_s, t.path(u"家"_s));
    put.setProcessEnvironment(environment);
    put.start(gio, {u"trash"_s, t.path(u"歌曲 一/10023.mpg"_s)});
    ASSERT_TRUE(put.waitForFinished(30000));
    if (put.exitCode() != 0) {
        // GLib judges the home's disk by $HOME, not by XDG_DATA_HOME, and
        // keeps no trash on some system mounts (/tmp on a tmpfs, say).
        GTEST_SKIP() << "gio trash cannot trash here: " << put.readAllStandardError().constData();
    }
    ASSERT_FALSE(QFileInfo::exists(t.path(u"歌曲 一/10023.mpg"_s)));

    const QList<RestoredSong> reported = restore({}, {t.path(u"歌曲 一/10023.mpg"_s)});
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].result, RestoredSong::Result::Restored) << qPrintable(reported[0].reason);
    EXPECT_EQ(contentOf(t.path(u"歌曲 一/10023.mpg"_s)), "song");
}

// Entries written by hand into the home trash: only a regular song file
// whose Path is an absolute path of a song comes back; the rest is refused
// and reported, and nothing is created anywhere.
enum class Entry { Song, Folder, Fifo };

struct EntryCase {
    const char* name;
    QByteArray path;  // the Path line's value; "@" is the song folder
    Entry kept;
    QString reason;
};

class TrashDistrust : public TrashTree, public testing::WithParamInterface<EntryCase> {};

TEST_P(TrashDistrust, RefusesWhatNoTrashingOfASongWrote) {
    if (!ownDisk()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?): a restore would read the "
                        "trash at the top of a disk this test did not make";
    }
    const EntryCase& c = GetParam();
    t.folder(u"歌曲"_s);
    t.folder(u"家/数据/Trash/files"_s);
    QByteArray path = c.path;
    path.replace('@', QFile::encodeName(t.path(u"歌曲"_s)).toPercentEncoding("/"));
    t.file(u"家/数据/Trash/info/10023.mpg.trashinfo"_s,
           "[Trash Info]\nPath=" + path + "\nDeletionDate=2026-12-12T10:00:00\n");
    const QString kept = homeTrash() + u"/files/10023.mpg"_s;
    switch (c.kept) {
        case Entry::Song:
            t.file(u"家/数据/Trash/files/10023.mpg"_s, "song");
            break;
        case Entry::Folder:
            t.folder(u"家/数据/Trash/files/10023.mpg"_s);
            break;
        case Entry::Fifo:
            ASSERT_EQ(::mkfifo(QFile::encodeName(kept).constData(), 0644), 0);
            break;
    }
    const QStringList before = QDir(t.path(u"歌曲"_s)).entryList(QDir::AllEntries | QDir::System);

    vaskord::RestoreCounts counts;
    ::alarm(20);
    const QList<RestoredSong> reported = restore({t.path(u"歌曲"_s)}, {}, &counts);
    ::alarm(0);

    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].result, RestoredSong::Result::Failed);
    EXPECT_EQ(reported[0].reason, c.reason);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_EQ(QDir(t.path(u"歌曲"_s)).entryList(QDir::AllEntries | QDir::System), before);
    EXPECT_TRUE(t.holds(u"家/数据/Trash/files/10023.mpg"_s));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TrashDistrust,
    testing::Values(EntryCase{"NulCutsTheName", "@/evil%00.mpg", Entry::Song,
                              u"记录的原路径含有空字符，不予恢复"_s},
                    EntryCase{"ClimbsUp", "@/../10023.mpg", Entry::Song,
                              u"记录的原路径含有空的、“.” 或 “..” 部分，不予恢复"_s},
                    EntryCase{"FolderOfASongsName", "@/10023.mpg", Entry::Folder,
                              u"保存的不是普通文件，不予恢复"_s},
                    EntryCase{"FifoOfASongsName", "@/10023.mpg", Entry::Fifo,
                              u"保存的不是普通文件，不予恢复"_s}),
    [](const auto& row) { return std::string(row.param.name); });

// A relative Path in the home trash names no place: nothing to restore.
TEST_F(TrashTree, RelativePathInTheHomeTrashIsNoSong) {
    if (!ownDisk()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?): a restore would read the "
                        "trash at the top of a disk this test did not make";
    }
    t.folder(u"歌曲"_s);
    t.file(u"家/数据/Trash/files/10023.mpg"_s, "song");
    t.file(u"家/数据/Trash/info/10023.mpg.trashinfo"_s,
           "[Trash Info]\nPath=10023.mpg\nDeletionDate=2026-12-12T10:00:00\n");
    // Made absolute from "/", this one would name the song folder itself.
    t.file(u"家/数据/Trash/files/10024.mpg"_s, "song");
    t.file(u"家/数据/Trash/info/10024.mpg.trashinfo"_s,
           "[Trash Info]\nPath=" + QFile::encodeName(t.path(u"歌曲/10024.mpg"_s)).mid(1) +
               "\nDeletionDate=2026-12-12T10:00:00\n");
    const QString current = QDir::currentPath();
    QDir::setCurrent(t.path(u"歌曲"_s));
    vaskord::RestoreCounts counts;
    const QList<RestoredSong> reported = restore({t.path(u"歌曲"_s)}, {}, &counts);
    QDir::setCurrent(current);
    EXPECT_TRUE(reported.isEmpty());
    EXPECT_FALSE(t.holds(u"歌曲/10023.mpg"_s)) << "not restored into the working folder";
    EXPECT_FALSE(t.holds(u"歌曲/10024.mpg"_s)) << "nor below \"/\"";
}

// The song folder swapped for a link after trashing: the file would land
// wherever the link points.
TEST_F(TrashTree, RestoreFollowsNoLinkInTheRecordedFolder) {
    if (!ownDisk()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?): a restore would read the "
                        "trash at the top of a disk this test did not make";
    }
    t.file(u"歌曲 一/10023.mpg"_s, "song");
    t.folder(u"别处"_s);
    vaskord::SongTrash trasher;
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲 一/10023.mpg"_s)));
    ASSERT_TRUE(QDir(t.path(u"歌曲 一"_s)).removeRecursively());
    t.link(u"歌曲 一"_s, t.path(u"别处"_s));

    const QList<RestoredSong> reported = restore({}, {t.path(u"歌曲 一/10023.mpg"_s)});
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].result, RestoredSong::Result::Failed);
    EXPECT_EQ(reported[0].reason, u"原路径中有链接或不是文件夹的部分，不予恢复"_s);
    EXPECT_FALSE(t.holds(u"别处/10023.mpg"_s));
    EXPECT_TRUE(QFileInfo::exists(homeTrash() + u"/files/10023.mpg"_s));
}

// An info file larger than any trash writes is not read in part: there its
// Path, cut short at the limit, named another song's place.
TEST_F(TrashTree, OversizedInfoFileIsRefused) {
    if (!ownDisk()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?): a restore would read the "
                        "trash at the top of a disk this test did not make";
    }
    t.file(u"歌曲/10023.mpg"_s, "song");
    vaskord::SongTrash trasher;
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲/10023.mpg"_s)));
    const QString info = homeTrash() + u"/info/10023.mpg.trashinfo"_s;
    const QByteArray head = "[Trash Info]\n#";
    const QByteArray path = "\nPath=" + QFile::encodeName(t.path(u"歌曲/10099.mpg"_s));
    QByteArray text = head + QByteArray(65536 - head.size() - path.size(), 'x') + path;
    ASSERT_EQ(text.size(), 65536);
    text += "/%E5%88%AB%E5%A4%84.mpg\nDeletionDate=2026-12-12T10:00:00\n";
    QFile rewritten(info);
    ASSERT_TRUE(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
    rewritten.write(text);
    rewritten.close();

    vaskord::RestoreCounts counts;
    const QList<RestoredSong> reported = restore({t.path(u"歌曲"_s)}, {}, &counts);
    ASSERT_EQ(reported.size(), 1);
    EXPECT_TRUE(reported[0].brokenRecord);
    EXPECT_EQ(reported[0].reason,
              u"回收站信息文件 "_s + info + u" 大于 64 KiB，不是回收站所写，已跳过"_s);
    EXPECT_FALSE(counts.complete());
    EXPECT_FALSE(t.holds(u"歌曲/10099.mpg"_s));
    EXPECT_EQ(contentOf(homeTrash() + u"/files/10023.mpg"_s), "song");
}

// The trash takes no link: its info file cannot say a link was put there,
// so a restore could not tell it from one planted; and a link found in the
// trash is never restored.
TEST_F(TrashTree, LinksNeitherGoIntoTheTrashNorComeOut) {
    if (!ownDisk()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?): a restore would read the "
                        "trash at the top of a disk this test did not make";
    }
    t.file(u"歌曲/真的.mpg"_s, "song");
    t.link(u"歌曲/99999.mpg"_s, u"真的.mpg"_s);
    vaskord::SongTrash trasher;
    EXPECT_FALSE(trashAt(trasher, t.path(u"歌曲/99999.mpg"_s)));
    EXPECT_EQ(trasher.failureReason(),
              u"这是一个链接：回收站记不下移入的是链接，恢复时无法与别人放入的链接区分，故不移入；"
              u"可改为删除或移到保存文件夹"_s);
    EXPECT_TRUE(t.holds(u"歌曲/99999.mpg"_s));

    // A link in the trash with an info file naming a song's place.
    t.file(u"秘密"_s, "secret");
    t.link(u"家/数据/Trash/files/10023.mpg"_s, t.path(u"秘密"_s));
    t.file(u"家/数据/Trash/info/10023.mpg.trashinfo"_s,
           "[Trash Info]\nPath=" + QUrl::toPercentEncoding(t.path(u"歌曲/10023.mpg"_s), "/") +
               "\nDeletionDate=2026-12-12T10:00:00\n");
    const QList<RestoredSong> reported = restore({t.path(u"歌曲"_s)}, {});
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(reported[0].result, RestoredSong::Result::Failed);
    EXPECT_EQ(reported[0].reason, u"保存的不是普通文件，不予恢复"_s);
    EXPECT_FALSE(t.holds(u"歌曲/10023.mpg"_s));
}

// A folder whose name begins with another's is not inside it: restoring
// "歌曲" leaves the songs of "歌曲2" in the trash.
TEST_F(TrashTree, RestoreByFolderLeavesAFolderItIsAPrefixOf) {
    if (!ownDisk()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?): a restore would read the "
                        "trash at the top of a disk this test did not make";
    }
    t.file(u"歌曲/10023.mpg"_s, "one");
    t.file(u"歌曲2/10023.mpg"_s, "two");
    vaskord::SongTrash trasher;
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲/10023.mpg"_s)));
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲2/10023.mpg"_s)));
    const QList<RestoredSong> reported = restore({t.path(u"歌曲"_s)}, {});
    ASSERT_EQ(reported.size(), 1);
    EXPECT_EQ(contentOf(t.path(u"歌曲/10023.mpg"_s)), "one");
    EXPECT_FALSE(t.holds(u"歌曲2/10023.mpg"_s));
}

// Restoring by folder takes back that folder's songs only; a song already
// back counts as in place, not as a failure.
TEST_F(TrashTree, RestoreByFolderReachesThatFolderOnly) {
    if (!ownDisk()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?): a restore would read the "
                        "trash at the top of a disk this test did not make";
    }
    t.file(u"歌曲 一/10023.mpg"_s, "one");
    t.file(u"歌曲 一/10024.mpg"_s, "back already");
    t.file(u"歌曲 二/10023.mpg"_s, "two");
    vaskord::SongTrash trasher;
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲 一/10023.mpg"_s)));
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲 一/10024.mpg"_s)));
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲 二/10023.mpg"_s)));
    // Another program put 10024 back and left its info file.
    ASSERT_TRUE(QFile::rename(homeTrash() + u"/files/10024.mpg"_s, t.path(u"歌曲 一/10024.mpg"_s)));

    vaskord::RestoreCounts counts;
    const QList<RestoredSong> reported = restore({t.path(u"歌曲 一"_s)}, {}, &counts);
    EXPECT_EQ(reported.size(), 2);
    EXPECT_EQ(counts.restored, 1);
    EXPECT_EQ(counts.inPlace, 1);
    EXPECT_EQ(counts.failed, 0);
    EXPECT_EQ(contentOf(t.path(u"歌曲 一/10023.mpg"_s)), "one");
    EXPECT_EQ(contentOf(t.path(u"歌曲 一/10024.mpg"_s)), "back already");
    EXPECT_FALSE(t.holds(u"歌曲 二/10023.mpg"_s)) << "another folder's song stays in the trash";
}

// Of two trashed copies of one song the one deleted later comes back, by the
// deletion date first: here the entry written first carries the later date,
// as a deletion on another day or by another program may.
TEST_F(TrashTree, RestoreBringsBackTheLatestDeletionByItsDate) {
    if (!ownDisk()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?): a restore would read the "
                        "trash at the top of a disk this test did not make";
    }
    t.file(u"歌曲/10023.mpg"_s, "later");
    vaskord::SongTrash trasher;
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲/10023.mpg"_s)));
    const QString info = homeTrash() + u"/info/10023.mpg.trashinfo"_s;
    const QByteArray tomorrow =
        QDateTime::currentDateTime().addDays(1).toString(u"yyyy-MM-ddTHH:mm:ss"_s).toLatin1();
    QList<QByteArray> lines = contentOf(info).split('\n');
    for (QByteArray& line : lines) {
        if (line.startsWith("DeletionDate=")) {
            line = "DeletionDate=" + tomorrow;
        }
    }
    QFile rewritten(info);
    ASSERT_TRUE(rewritten.open(QIODevice::WriteOnly | QIODevice::Truncate));
    rewritten.write(lines.join('\n'));
    rewritten.close();
    // Its info file older than the second's, so the file times alone would
    // pick the other copy.
    const timespec hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, bytes(info).c_str(), hourAgo, 0), 0);
    t.file(u"歌曲/10023.mpg"_s, "earlier");
    ASSERT_TRUE(trashAt(trasher, t.path(u"歌曲/10023.mpg"_s)));

    const QList<RestoredSong> reported = restore({t.path(u"歌曲"_s)}, {});
    ASSERT_EQ(reported.size(), 2);
    EXPECT_EQ(reported[0].result, RestoredSong::Result::Restored);
    EXPECT_EQ(contentOf(t.path(u"歌曲/10023.mpg"_s)), "later");
    EXPECT_EQ(contentOf(homeTrash() + u"/files/10023.2.mpg"_s), "earlier");
}

// A '%' in a folder's name is written escaped in the Path line: "100%41"
// read back unescaped would be "100A".
TEST_F(TrashTree, SongOfAFolderNamedWithAPercentComesBack) {
    if (!ownDisk()) {
        GTEST_SKIP() << "cannot mount a tmpfs here (not root?): a restore would read the "
                        "trash at the top of a disk this test did not make";
    }
    t.file(u"100%41 歌/10023.mpg"_s, "song");
    vaskord::SongTrash trasher;
    ASSERT_TRUE(trashAt(trasher, t.path(u"100%41 歌/10023.mpg"_s)));

    vaskord::RestoreCounts counts;
    restore({t.path(u"100%41 歌"_s)}, {}, &counts);
    EXPECT_EQ(counts.restored, 1);
    EXPECT_EQ(contentOf(t.path(u"100%41 歌/10023.mpg"_s)), "song");
}

}  // namespace
