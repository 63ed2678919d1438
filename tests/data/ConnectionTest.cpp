/*
 * Tests the data layer's link to a song library file: how the path is taken from a connection
 * string, how opening fails on broken or odd files, how a reopen or a change to the file shows up
 * in later queries, and that no use writes to a library. Each parameterised suite pairs a case
 * struct with a TEST_P body and an INSTANTIATE_TEST_SUITE_P list, whose closing lambda turns the
 * case's name field into the test's name. Libraries that a test changes are first copied into a
 * QTemporaryDir, and the read-only test checks by digest and modification time that the fixture
 * files stay as they were. Tests that redirect or close standard output restore the descriptors
 * before they assert anything.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <functional>

#include "TsvTwin.h"
#include "data/Query.h"
#include "data/USysset.h"
#include "tests/CaseName.h"
#include "tests/support/Unprivileged.h"

using vaskord::data::Connection;
using vaskord::data::DatabaseError;
using vaskord::data::dataSourcePath;
using vaskord::data::Query;

namespace {

// ---------------------------------------------------------- connection string

struct DataSourceCase {
    // Becomes the test's name through the lambda closing the instantiation. gtest accepts only
    // letters, digits and underscores there, so names are camelCase.
    const char* name;
    const char* connectionString;
    // The path dataSourcePath must return. An empty string means no path.
    const char* path;
};

class DataSourcePathTest : public testing::TestWithParam<DataSourceCase> {};

// The cases pin the parse down. The last "Data Source=" wins, even when it is empty ("emptyNewest"
// gives "" although an earlier entry named a file). Letter case does not matter. Everything after
// that entry is the path, including any ";" ("/a;b/c.mdb").
TEST_P(DataSourcePathTest, TakesEverythingAfterTheLastDataSource) {
    EXPECT_EQ(dataSourcePath(QString::fromUtf8(GetParam().connectionString)),
              QString::fromUtf8(GetParam().path));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, DataSourcePathTest,
    testing::Values(
        DataSourceCase{"none", "Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False", ""},
        DataSourceCase{"one",
                       "Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False;Data "
                       "Source=D:\\ktv\\song.mdb",
                       "D:\\ktv\\song.mdb"},
        DataSourceCase{"newestOfTwo", "P=x;Data Source=/old/a.mdb;Data Source=/新/歌库.mdb",
                       "/新/歌库.mdb"},
        DataSourceCase{"semicolonInPath", "P=x;Data Source=/a;b/c.mdb", "/a;b/c.mdb"},
        DataSourceCase{"emptyNewest", "P=x;Data Source=/a.mdb;Data Source=", ""},
        DataSourceCase{"anyLetterCase", "P=x;data source=/x.mdb", "/x.mdb"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The base string has no Data Source, which is why the tests below append ";Data Source=" plus a
// path to it before opening.
TEST(SyssetTest, StartsClosedWithTheBaseConnectionString) {
    const vaskord::data::Tsysset sysset;
    EXPECT_EQ(sysset.conDB.connectionString(),
              QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Persist Security Info=False"));
    EXPECT_FALSE(sysset.conDB.isOpen());
}

// ---------------------------------------------------------- opening failures

// Where each broken library is made, and what the message must say.
struct OpenFailureCase {
    const char* name;
    // May return a path outside the folder (/dev/zero) or an empty one. The folder is the test's
    // temporary directory.
    std::function<QString(const QDir&)> make;  // returns the path to open
    // A fragment that the DatabaseError message must contain.
    const char* cause;
    // False only for the empty path, where there is no path to quote.
    bool namesPath;
    // Set for the permission case, where root would read the file regardless of its mode bits.
    bool needsNonRoot = false;
};

// Copies only the first `bytes` of the demo fixture. For example, 4 * 4096 gives a 16384-byte file
// that holds the start of a real library and stops there.
QString copyCutTo(const QDir& dir, const QString& name, qsizetype bytes) {
    const QString path = dir.filePath(name);
    writeAll(path, readAll(fixturePath(QStringLiteral("songs-demo.mdb"))).left(bytes));
    return path;
}

class OpenFailureTest : public testing::TestWithParam<OpenFailureCase> {};

TEST_P(OpenFailureTest, RaisesANamedErrorAndStaysClosed) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    // Made before `check`, so the same path is used whether the check runs as root or as the
    // unprivileged user.
    const QString path = GetParam().make(QDir(temp.path()));
    // Each run builds its own Tsysset, so nothing of an earlier case's connection carries over.
    const auto check = [&path] {
        vaskord::data::Tsysset sysset;
        sysset.conDB.setConnectionString(sysset.conDB.connectionString() +
                                         QStringLiteral(";Data Source=") + path);
        try {
            sysset.conDB.open();
            // FAIL() returns from the lambda, so the isOpen check after the try block is skipped
            // when the open wrongly succeeds.
            FAIL() << "opened " << path.toStdString();
        } catch (const DatabaseError& error) {
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.contains(QString::fromUtf8(GetParam().cause))) << error.what();
            if (GetParam().namesPath) {
                EXPECT_TRUE(message.contains(path)) << error.what();
            }
            // One style: full-width punctuation around the Chinese, one colon
            // between what failed and why, and a full stop the error box
            // leaves alone, never a path it would seem to add its "." to.
            QString prose = message;
            // The path is cut out first because file names here carry ";" or spaces. The
            // punctuation and colon rules apply only to the prose around the path.
            prose.remove(path);
            for (const QChar halfWidth : QStringLiteral(",;:()")) {
                EXPECT_FALSE(prose.contains(halfWidth)) << error.what();
            }
            // Exactly one full-width colon: more than one would mean the message nests causes, and
            // none would mean it lacks a reason.
            EXPECT_EQ(prose.count(QChar(u'：')), 1) << error.what();
            // Checked on the whole message rather than the prose, so a message ending in the path
            // fails here.
            EXPECT_TRUE(message.endsWith(QChar(u'。'))) << error.what();
            // No system or library text in English reaches the operator.
            for (int code = 1; code < 134; ++code) {
                EXPECT_FALSE(message.contains(QString::fromLocal8Bit(std::strerror(code))))
                    << error.what();
            }
            EXPECT_FALSE(message.contains(QStringLiteral("std::"))) << error.what();
            EXPECT_FALSE(message.contains(QStringLiteral("bad_alloc"))) << error.what();
        }
        EXPECT_FALSE(sysset.conDB.isOpen());
    };
    // Root reads any file: the library, made here, is handed to nobody, who
    // opens it as its owner would.
    if (GetParam().needsNonRoot) {
        // The temporary folder is handed over first, or the unprivileged user could not reach the
        // file to be refused for its mode.
        ASSERT_TRUE(vaskord::test::giveToUnprivileged(temp.path()));
        vaskord::test::asUnprivileged(check);
    } else {
        check();
    }
}

// A file of `bytes` bytes, all but its start a hole: `start` and zeros.
QString sparseFile(const QDir& dir, const QString& name, const QByteArray& start, qint64 bytes) {
    // EXPECT rather than ASSERT, because gtest's fatal assertions only work in functions that
    // return void.
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(start);
    // Growing the file past its written start fills the rest with zeros. On common Linux file
    // systems this is stored as a hole, so even 1024 * kGigabyte takes no real disk space.
    EXPECT_TRUE(file.resize(bytes));
    return path;
}

// 2^30 = 1,073,741,824. It is kept as qint64 so that 1024 * kGigabyte = 2^40 does not overflow
// int.
constexpr qint64 kGigabyte = qint64(1) << 30;

INSTANTIATE_TEST_SUITE_P(
    BrokenLibraries, OpenFailureTest,
    testing::Values(
        OpenFailureCase{"emptyPath", [](const QDir&) { return QString(); }, "没有指定", false},
        OpenFailureCase{"missingFile",
                        [](const QDir& dir) { return dir.filePath(QStringLiteral("不存在.mdb")); },
                        "文件或文件夹不存在", true},
        OpenFailureCase{"folder",
                        [](const QDir& dir) {
                            // A folder named like a library, so the open must tell a folder from a
                            // file rather than rely on the extension.
                            dir.mkdir(QStringLiteral("歌库.mdb"));
                            return dir.filePath(QStringLiteral("歌库.mdb"));
                        },
                        "文件夹", true},
        OpenFailureCase{"emptyFile",
                        [](const QDir& dir) {
                            const QString path = dir.filePath(QStringLiteral("空的.mdb"));
                            // A zero-byte file, expected to be named as empty rather than as an
                            // unrecognised format.
                            writeAll(path, {});
                            return path;
                        },
                        "文件是空的", true},
        OpenFailureCase{"textFile",
                        [](const QDir& dir) {
                            const QString path = dir.filePath(QStringLiteral("说明.mdb"));
                            // Plain text lines of nonzero size: the refusal has to come from the
                            // content.
                            writeAll(path, QByteArray("这不是数据库\n").repeated(800));
                            return path;
                        },
                        "不是 Access 数据库文件", true},
        OpenFailureCase{"cutAfterFirstPages",
                        [](const QDir& dir) {
                            // 16384 bytes under a name holding ";", so the message must quote a
                            // path that a connection-string parser would split.
                            return copyCutTo(dir, QStringLiteral("截断;前几页.mdb"), 4 * 4096);
                        },
                        "文件不完整", true},
        OpenFailureCase{"cutInTheMiddle",
                        [](const QDir& dir) {
                            // 70 * 4096 = 286720 bytes, under a name with a space.
                            return copyCutTo(dir, QStringLiteral("截断 一半.mdb"), 70 * 4096);
                        },
                        "文件不完整", true},
        OpenFailureCase{"cutMidPage",
                        [](const QDir& dir) {
                            // 100 * 4096 + 17 = 409617 bytes, which ends 17 bytes past a multiple
                            // of 4096.
                            return copyCutTo(dir, QStringLiteral("截断.mdb"), 100 * 4096 + 17);
                        },
                        "文件不完整", true},
        OpenFailureCase{"noReadPermission",
                        [](const QDir& dir) {
                            const QString path = dir.filePath(QStringLiteral("锁住.mdb"));
                            QFile::copy(fixturePath(QStringLiteral("songs-edge.mdb")), path);
                            // Only the owner's write bit is left, so reading is denied to anyone
                            // but root.
                            QFile::setPermissions(path, QFileDevice::WriteOwner);
                            return path;
                        },
                        "权限", true, true},
        OpenFailureCase{"fifo",
                        [](const QDir& dir) {
                            const QString path = dir.filePath(QStringLiteral("管道.mdb"));
                            // A FIFO with no writer: opening it for reading would block, so the
                            // open must refuse it by its file type.
                            EXPECT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
                            return path;
                        },
                        "这不是普通文件", true},
        OpenFailureCase{"endlessDevice", [](const QDir&) { return QStringLiteral("/dev/zero"); },
                        "这不是普通文件", true},
        OpenFailureCase{"zerosOf3GB",
                        [](const QDir& dir) {
                            // All zeros and larger than the 2 GB limit. The expected message is
                            // about the format, not the size, because only a file with a real
                            // library's start (next two cases) expects the size message.
                            return sparseFile(dir, QStringLiteral("空洞.mdb"), {}, 3 * kGigabyte);
                        },
                        "不是 Access 数据库文件", true},
        OpenFailureCase{"zerosOf1TB",
                        [](const QDir& dir) {
                            return sparseFile(dir, QStringLiteral("空洞.mdb"), {},
                                              1024 * kGigabyte);
                        },
                        "不是 Access 数据库文件", true},
        OpenFailureCase{"libraryGrownTo3GB",
                        [](const QDir& dir) {
                            // The real edge library followed by zeros up to 3 * 2^30 bytes. It is
                            // refused by its size, with the limit quoted.
                            return sparseFile(
                                dir, QStringLiteral("大.mdb"),
                                readAll(fixturePath(QStringLiteral("songs-edge.mdb"))),
                                3 * kGigabyte);
                        },
                        "超过 Access 数据库 2 GB 的上限", true},
        OpenFailureCase{"libraryGrownTo1TB",
                        [](const QDir& dir) {
                            return sparseFile(
                                dir, QStringLiteral("大.mdb"),
                                readAll(fixturePath(QStringLiteral("songs-edge.mdb"))),
                                1024 * kGigabyte);
                        },
                        "超过 Access 数据库 2 GB 的上限", true},
        // A GBK name from a Windows disk: the text cannot give its bytes back.
        OpenFailureCase{
            "nameNotUtf8",
            [](const QDir& dir) {
                // Raw bytes appended to the encoded folder name, which do not form valid UTF-8.
                const QByteArray gbk = QFile::encodeName(dir.path()) + "/\xb8\xe8.mdb";
                QFile::copy(fixturePath(QStringLiteral("songs-edge.mdb")),
                            dir.filePath(QStringLiteral("copy.mdb")));
                ::rename(QFile::encodeName(dir.filePath(QStringLiteral("copy.mdb"))).constData(),
                         gbk.constData());
                // Decoding bytes that are not valid in the locale's encoding loses them. The
                // expected message points to the convmv conversion rather than quoting a name that
                // cannot be opened again.
                return QFile::decodeName(gbk);
            },
            "convmv -f gbk -t utf-8", true}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// libmdb prints about odd files, partly on standard output, where the
// command-line program writes its results: nothing of it may get through.
TEST(OpenFailureOutputTest, ABrokenLibraryPrintsNothing) {
    QTemporaryDir temp;
    const QString path = copyCutTo(QDir(temp.path()), QStringLiteral("截断.mdb"), 4 * 4096);
    const QString capture = temp.filePath(QStringLiteral("output.txt"));
    // Flushed before the swap, so the test runner's own buffered output does not land in the
    // capture.
    std::fflush(stdout);
    std::fflush(stderr);
    // The original descriptors are kept so they can be put back with dup2 once open has run.
    const int savedOut = dup(STDOUT_FILENO);
    const int savedErr = dup(STDERR_FILENO);
    FILE* sink = std::fopen(QFile::encodeName(capture).constData(), "w");
    ASSERT_NE(sink, nullptr);
    dup2(fileno(sink), STDOUT_FILENO);
    dup2(fileno(sink), STDERR_FILENO);
    Connection con;
    con.setConnectionString(QStringLiteral("Data Source=") + path);
    bool failed = false;
    try {
        con.open();
    } catch (const DatabaseError&) {
        failed = true;
    }
    // Flushed again before restoring, so anything open left in the C buffers is counted in the
    // capture file.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut, STDOUT_FILENO);
    dup2(savedErr, STDERR_FILENO);
    close(savedOut);
    close(savedErr);
    std::fclose(sink);
    EXPECT_TRUE(failed);
    // The open must fail (checked above) and leave the capture file empty.
    EXPECT_EQ(readAll(capture), QByteArray());
}

// Silencing libmdb must give each stream back as it was: a closed standard
// output stays closed rather than come back as /dev/null, where a listing
// would vanish without an error.
TEST(OpenFailureOutputTest, AClosedStandardOutputStaysClosed) {
    std::fflush(stdout);
    const int savedOut = dup(STDOUT_FILENO);
    ASSERT_GE(savedOut, 0);
    // Descriptor 1 is now closed for the whole open call.
    close(STDOUT_FILENO);
    bool opened = false;
    try {
        Connection con;
        con.setConnectionString(QStringLiteral("Data Source=") +
                                fixturePath(QStringLiteral("songs-edge.mdb")));
        // The fixture is a good library, so the open must still succeed with nothing to write to.
        con.open();
        opened = con.isOpen();
    } catch (const DatabaseError&) {
    }
    // F_GETFD returns -1 only when descriptor 1 is not open. If the silencing reopened it onto
    // /dev/null, this would be false.
    const bool closedAfter = fcntl(STDOUT_FILENO, F_GETFD) == -1;
    // Restored only after the check, so the test's own output returns to the terminal.
    dup2(savedOut, STDOUT_FILENO);
    close(savedOut);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(closedAfter);
}

// ---------------------------------------------------------- reopening

int songCount(Connection& connection) {
    Query query;
    query.setConnection(&connection);
    query.setSql(QStringLiteral("select S_Code from Ok_Song"));
    query.open();
    return query.recordCount();
}

// The edge fixture holds 120 songs and the demo fixture 3000, so the count tells which file was
// opened.
TEST(ConnectionTest, TheNewestDataSourceIsTheLibraryOpened) {
    QTemporaryDir temp;
    // The ";" in the name checks that the newest entry is taken whole.
    const QString second = temp.filePath(QStringLiteral("第二个;歌库.mdb"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("songs-demo.mdb")), second));

    vaskord::data::Tsysset sysset;
    Connection& con = sysset.conDB;
    con.setConnectionString(con.connectionString() + QStringLiteral(";Data Source=") +
                            fixturePath(QStringLiteral("songs-edge.mdb")));
    con.open();
    EXPECT_EQ(songCount(con), 120);

    // The string now holds two Data Source entries, and the reopened library must be the second.
    con.close();
    con.setConnectionString(con.connectionString() + QStringLiteral(";Data Source=") + second);
    con.open();
    EXPECT_EQ(songCount(con), 3000);
}

// A Linux file name may hold "Data Source=" or ";": the library chosen is the
// one opened, never a file named by reading the connection string back, here
// the other library waiting in the working folder under the name that follows.
struct AppendedPathCase {
    const char* name;
    const char* fileName;
};

class AppendedPathTest : public testing::TestWithParam<AppendedPathCase> {};

// The working folder holds the edge library as "songs.mdb". If a path were read back out of the
// connection string, "Data Source=songs.mdb" would resolve there, and the count would be 120
// instead of 3000.
TEST_P(AppendedPathTest, OpensExactlyThePathAppended) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString chosen = temp.filePath(QString::fromUtf8(GetParam().fileName));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("songs-demo.mdb")), chosen));
    QDir(temp.path()).mkdir(QStringLiteral("cwd"));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(temp.filePath(QStringLiteral("cwd"))));
    ASSERT_TRUE(
        QFile::copy(fixturePath(QStringLiteral("songs-edge.mdb")), QStringLiteral("songs.mdb")));

    vaskord::data::Tsysset sysset;
    Connection& con = sysset.conDB;
    bool opened = false;
    try {
        con.reopenOn(chosen);
        opened = true;
    } catch (const DatabaseError& error) {
        ADD_FAILURE() << error.what();
    }
    // Put back before the ASSERT below. A failed assertion would otherwise leave the process
    // inside a folder that is about to be removed.
    QDir::setCurrent(before);
    ASSERT_TRUE(opened);
    // The stored string is the base string plus exactly one appended entry.
    EXPECT_EQ(con.connectionString(), QString::fromLatin1(vaskord::data::kBaseConnectionString) +
                                          QStringLiteral(";Data Source=") + chosen);
    EXPECT_EQ(con.libraryPath(), chosen);
    EXPECT_EQ(songCount(con), 3000) << "the demo library, not the other one";

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(chosen).constData(), &st), 0);
    ASSERT_TRUE(con.libraryFileId().has_value());
    // The id must be the chosen file's own, taken from stat of that path.
    EXPECT_TRUE(*con.libraryFileId() == vaskord::FileId::of(st));
    con.close();
    // Closing clears the id, so a closed connection names no file.
    EXPECT_FALSE(con.libraryFileId().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    Names, AppendedPathTest,
    testing::Values(AppendedPathCase{"dataSourceInName", "Data Source=songs.mdb"},
                    AppendedPathCase{"lowerCaseAfterSemicolon", "歌库;data source=songs.mdb"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST(ConnectionTest, AFailedReopenLeavesTheConnectionClosed) {
    Connection con;
    con.setConnectionString(QStringLiteral("Data Source=") +
                            fixturePath(QStringLiteral("songs-edge.mdb")));
    con.open();
    // The new newest entry names a file that does not exist, so this open must fail.
    con.setConnectionString(con.connectionString() + QStringLiteral(";Data Source=/无此文件.mdb"));
    EXPECT_THROW(con.open(), DatabaseError);
    // The failed open also closes the library that was open before.
    EXPECT_FALSE(con.isOpen());

    Query query;
    query.setConnection(&con);
    query.setSql(QStringLiteral("select * from Ok_Song"));
    try {
        query.open();
        FAIL() << "queried a closed connection";
    } catch (const DatabaseError& error) {
        // A query on the now-closed connection raises rather than reading the old file.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("连接未打开")));
    }
}

// No setConnection call: open must throw and leave the query closed.
TEST(ConnectionTest, AQueryWithoutAConnectionRaises) {
    Query query;
    query.setSql(QStringLiteral("select * from Ok_Song"));
    EXPECT_THROW(query.open(), DatabaseError);
    EXPECT_FALSE(query.isOpen());
}

// ---------------------------------------------------------- the library changes while open

// What a query sees of the library: how many songs, and the name of song 12001.
struct LibraryView {
    int songs = 0;
    QString name12001;
    // Defaulted so EXPECT_EQ can compare whole views.
    bool operator==(const LibraryView&) const = default;
};

// Found by gtest through argument-dependent lookup, so a failing comparison prints songs and name
// instead of raw bytes.
void PrintTo(const LibraryView& view, std::ostream* os) {
    *os << view.songs << " songs, 12001 named '" << view.name12001.toStdString() << "'";
}

// name12001 stays empty when the library has no song 12001. The demo library's expected view
// relies on that.
LibraryView viewOf(Connection& connection) {
    LibraryView view{songCount(connection), {}};
    Query query;
    query.setConnection(&connection);
    query.setSql(QStringLiteral("select S_NAME from Ok_Song where S_Code = '12001'"));
    query.open();
    if (!query.atEnd()) {
        view.name12001 = query.fieldText(QStringLiteral("S_NAME"));
    }
    return view;
}

// The edge library with "O'Neil" (song 12001's name and its singer's) spelt
// "O'Neal": the same size, one field's bytes changed, as an update in place
// by the request system would leave it.
QByteArray edgeLibraryWithOneNameChanged() {
    // The raw UTF-16 code units of the text in memory, to be matched against the file's bytes.
    const auto utf16 = [](const QString& text) {
        return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    };
    QByteArray bytes = readAll(fixturePath(QStringLiteral("songs-edge.mdb")));
    const QByteArray from = utf16(QStringLiteral("O'Neil"));
    // Exactly two matches: the song's name and its singer's name.
    EXPECT_EQ(bytes.count(from), 2);
    // Same length in, same length out, so the file size does not change.
    bytes.replace(from, utf16(QStringLiteral("O'Neal")));
    return bytes;
}

// Truncates and rewrites the same file, unlike a rename over it, which puts a new file at the
// path.
void overwriteInPlace(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.resize(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

struct LibraryChangeCase {
    const char* name;
    std::function<void(const QString& path, const QDir& dir)> change;
    // The view expected from a new query after `change` has run.
    LibraryView after;
};

class LibraryChangeTest : public testing::TestWithParam<LibraryChangeCase> {};

// Each query reads the library as it is then; a query opened before the
// change keeps reading the rows it found.
TEST_P(LibraryChangeTest, TheNextQuerySeesTheChange) {
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const QString path = temp.filePath(QStringLiteral("歌库.mdb"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("songs-edge.mdb")), path));
    Connection con;
    con.setConnectionString(QStringLiteral("Data Source=") + path);
    con.open();
    const LibraryView before{120, QStringLiteral("O'Neil")};
    ASSERT_EQ(viewOf(con), before);
    // Opened before the change and only read afterwards.
    Query earlier;
    earlier.setConnection(&con);
    earlier.setSql(QStringLiteral("select * from Ok_Song"));
    earlier.open();

    GetParam().change(path, QDir(temp.path()));

    // A new query must already see the changed file.
    EXPECT_EQ(viewOf(con), GetParam().after);
    int rows = 0;
    // Every field of every row of the earlier query is read. It must still give the 120 rows it
    // found, whatever the file has become.
    for (; !earlier.atEnd(); earlier.next(), ++rows) {
        for (const QString& column : earlier.columnNames()) {
            earlier.fieldText(column);
        }
    }
    EXPECT_EQ(rows, before.songs);
    // Checked again after draining the earlier query, so reading it must not have brought back the
    // old view.
    EXPECT_EQ(viewOf(con), GetParam().after);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LibraryChangeTest,
    testing::Values(
        LibraryChangeCase{"replacedByRenameOver",
                          [](const QString& path, const QDir& dir) {
                              // The copy is renamed over the library, so the path now names a
                              // different file of another size.
                              const QString copy = dir.filePath(QStringLiteral("新.mdb"));
                              ASSERT_TRUE(
                                  QFile::copy(fixturePath(QStringLiteral("songs-demo.mdb")), copy));
                              ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(),
                                                    QFile::encodeName(path).constData()),
                                        0);
                          },
                          {3000, QString()}},
        LibraryChangeCase{"rewrittenInPlace",
                          [](const QString& path, const QDir&) {
                              // The same file, rewritten with the demo library, so its size
                              // changes too.
                              overwriteInPlace(
                                  path, readAll(fixturePath(QStringLiteral("songs-demo.mdb"))));
                          },
                          {3000, QString()}},
        LibraryChangeCase{"oneFieldUpdatedInPlace",
                          [](const QString& path, const QDir&) {
                              // Same size, one field changed: size alone cannot reveal the change.
                              overwriteInPlace(path, edgeLibraryWithOneNameChanged());
                          },
                          {120, QStringLiteral("O'Neal")}},
        LibraryChangeCase{
            "updatedWithItsModificationTimePutBack",
            [](const QString& path, const QDir&) {
                struct stat status {};
                ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
                overwriteInPlace(path, edgeLibraryWithOneNameChanged());
                // The access and modification times from before the update are put back, so
                // neither size nor mtime shows the change. The next query must still see "O'Neal".
                const timespec times[2] = {status.st_atim, status.st_mtim};
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
            },
            {120, QStringLiteral("O'Neal")}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A library that goes away fails the query with the reason; once it is back
// the same connection reads it again.
TEST(LibraryGoneTest, ALibraryGoneForAWhileFailsTheQueryThenReadsAgain) {
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("歌库.mdb"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("songs-edge.mdb")), path));
    Connection con;
    con.setConnectionString(QStringLiteral("Data Source=") + path);
    con.open();
    ASSERT_EQ(songCount(con), 120);

    // The library is removed while the connection stays open.
    ASSERT_TRUE(QFile::remove(path));
    try {
        songCount(con);
        FAIL() << "queried a removed library";
    } catch (const DatabaseError& error) {
        const QString message = QString::fromUtf8(error.what());
        EXPECT_TRUE(message.contains(QStringLiteral("文件或文件夹不存在"))) << error.what();
        // The message gives both the reason and the missing path.
        EXPECT_TRUE(message.contains(path)) << error.what();
    }
    // A failed query does not close the connection. That is what lets it read again below.
    EXPECT_TRUE(con.isOpen());

    // A different library (the demo one, 3000 songs) at the same path is read by the same
    // connection.
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("songs-demo.mdb")), path));
    EXPECT_EQ(songCount(con), 3000);
}

// A FIFO renamed over the library has no writer: the next query must refuse
// it at once rather than wait for one.
TEST(LibraryGoneTest, AFifoPutInPlaceOfTheLibraryIsRefused) {
    QTemporaryDir temp;
    const QString path = temp.filePath(QStringLiteral("歌库.mdb"));
    ASSERT_TRUE(QFile::copy(fixturePath(QStringLiteral("songs-edge.mdb")), path));
    Connection con;
    con.setConnectionString(QStringLiteral("Data Source=") + path);
    con.open();
    ASSERT_EQ(songCount(con), 120);

    const QString fifo = temp.filePath(QStringLiteral("管道"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // The rename puts the FIFO at the library's path while the connection is open.
    ASSERT_EQ(std::rename(QFile::encodeName(fifo).constData(), QFile::encodeName(path).constData()),
              0);
    try {
        // With no writer, opening the FIFO for reading would block. The query must throw instead
        // of hanging.
        songCount(con);
        FAIL() << "queried a FIFO";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("这不是普通文件")))
            << error.what();
    }
}

// ---------------------------------------------------------- read only

QByteArray digest(const QString& path) {
    // SHA-256 of the whole file, compared before and after all use.
    return QCryptographicHash::hash(readAll(path), QCryptographicHash::Sha256);
}

// Every kind of use, good and bad, must leave the library byte for byte as
// it was, with its modification time untouched.
TEST(ReadOnlyTest, NoUseChangesAByteOfTheLibrary) {
    // Three libraries of different content, opened straight from the fixture folder with no copy.
    const QStringList libraries{fixturePath(QStringLiteral("songs-edge.mdb")),
                                fixturePath(QStringLiteral("songs-demo.mdb")),
                                fixturePath(QStringLiteral("real/nwind.mdb"))};
    std::vector<QByteArray> before;
    std::vector<QDateTime> modified;
    for (const QString& path : libraries) {
        before.push_back(digest(path));
        modified.push_back(QFileInfo(path).lastModified());
    }
    // Good queries, a LIKE over all rows, a bracketed table name, a missing table and broken SQL.
    // Failures are swallowed, because only the files' bytes are judged.
    const QStringList sqls{
        QStringLiteral(" Select S_Code,S_NAME,S_Singer1,S_Singer2,S_INPUTCODE,S_CopyDest, "
                       "S_COUNT,S_INPUTDATE,S_IFUsed from Ok_Song Where S_COUNT<100 order by "
                       "S_COUNT,S_INPUTCODE,S_Code"),
        QStringLiteral("select * from Ok_Song where S_NAME like '%'"),
        QStringLiteral("select * from [Umsätze] order by ShipCountry desc"),
        QStringLiteral("select * from NoSuchTable"),
        QStringLiteral("select nonsense from"),
    };
    // Two rounds, so each library is also opened again after an earlier connection to it was
    // closed.
    for (int round = 0; round < 2; ++round) {
        for (const QString& path : libraries) {
            // Each connection is destroyed at the end of its iteration, so closing is part of the
            // use being checked.
            Connection con;
            con.setConnectionString(QStringLiteral("Data Source=") + path);
            con.open();
            for (const QString& sql : sqls) {
                Query query;
                query.setConnection(&con);
                query.setSql(sql);
                try {
                    query.open();
                    for (; !query.atEnd(); query.next()) {
                        for (const QString& column : query.columnNames()) {
                            query.fieldText(column);
                        }
                    }
                } catch (const DatabaseError&) {
                }
            }
        }
    }
    for (qsizetype i = 0; i < libraries.size(); ++i) {
        // Each digest and modification time must match what was recorded before the rounds.
        EXPECT_EQ(digest(libraries[i]), before[std::size_t(i)]) << libraries[i].toStdString();
        EXPECT_EQ(QFileInfo(libraries[i]).lastModified(), modified[std::size_t(i)]);
    }
}

}  // namespace
