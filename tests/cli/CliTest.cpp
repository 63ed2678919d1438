// Runs vaskord-cli as a shell would and checks what it writes and returns
// against the edge library's TSV twin.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <limits>

#include "tests/CaseName.h"
#include "tests/support/ScratchMount.h"
#include "tests/support/Unprivileged.h"

using namespace Qt::StringLiterals;

namespace {

const QStringList kListedKeys = {u"S_Code"_s,      u"S_NAME"_s,     u"S_Singer1"_s,
                                 u"S_Singer2"_s,   u"S_CopyDest"_s, u"S_COUNT"_s,
                                 u"S_INPUTDATE"_s, u"path"_s,       u"size"_s};

struct CliRun {
    int exitCode = -1;
    QList<QByteArray> lines;  // stdout, one JSON object each
    QStringList errLines;     // stderr

    // The lines that say why a file stayed, and the rest.
    QStringList refusals() const {
        return errLines.filter(QRegularExpression(u"^未能(删除|移走|移入回收站) "_s));
    }
    QStringList summary() const {
        QStringList rest = errLines;
        for (const QString& line : refusals()) {
            rest.removeOne(line);
        }
        return rest;
    }
};

CliRun runCli(const QStringList& arguments,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
              const QString& program = QStringLiteral(VASKORD_CLI),
              const std::function<void()>& childModifier = {}) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (childModifier) {
        process.setChildProcessModifier(childModifier);
    }
    process.start(program, arguments);
    EXPECT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "vaskord-cli crashed";
    CliRun run;
    run.exitCode = process.exitCode();
    const QByteArray out = process.readAllStandardOutput();
    run.lines = out.split('\n');
    EXPECT_TRUE(out.isEmpty() || out.endsWith('\n'));
    run.lines.removeAll(QByteArray());
    run.errLines = QString::fromUtf8(process.readAllStandardError()).split(u'\n');
    run.errLines.removeAll(QString());
    return run;
}

// Keys of one output line in the order written; QJsonObject would sort them.
QStringList keysInOrder(const QByteArray& line, const QStringList& candidates) {
    QList<std::pair<qsizetype, QString>> found;
    for (const QString& key : candidates) {
        const qsizetype at = line.indexOf('"' + key.toUtf8() + "\":");
        if (at >= 0) {
            found.append({at, key});
        }
    }
    std::sort(found.begin(), found.end());
    QStringList keys;
    for (const auto& [at, key] : found) {
        keys << key;
    }
    return keys;
}

QJsonObject parseLine(const QByteArray& line) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.constData();
    return document.object();
}

// A library's rows in physical order, from its TSV twin, each typed as the
// JSON output types it.
struct SongTable {
    QStringList columns;
    QList<QJsonObject> rows;
};

SongTable readSongTable(const QString& tsv) {
    SongTable t;
    QFile file(QStringLiteral(VASKORD_FIXTURES "/") + tsv);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    lines.removeAll(QString());
    t.columns = lines.takeFirst().split(u'\t');
    for (const QString& line : lines) {
        const QStringList cells = line.split(u'\t');
        QJsonObject row;
        for (qsizetype i = 0; i < t.columns.size(); ++i) {
            const QString& column = t.columns[i];
            const QString& cell = cells.value(i);
            QJsonValue value;
            if (cell == u"\\N"_s) {
                value = QJsonValue::Null;
            } else if (column == u"S_COUNT"_s) {
                value = cell.toLongLong();
            } else if (column == u"S_INPUTDATE"_s) {
                value = QString(cell).replace(u' ', u'T');
            } else if (column == u"S_IFUsed"_s) {
                value = cell == u"1"_s;
            } else {
                value = cell;
            }
            row.insert(column, value);
        }
        t.rows << row;
    }
    return t;
}

const SongTable& edgeTable() {
    static const SongTable table = readSongTable(u"songs-edge.tsv"_s);
    return table;
}

QString compact(const QJsonObject& object) {
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A library, two song folders and a file beside them that only a song number
// climbing out of its folder ("../13003") could reach.
class SongTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_ownDisk = onItsOwnDisk() && m_disk.mount(m_dir.path(), 16 << 20);
        const QDir root(m_dir.path());
        ASSERT_TRUE(root.mkpath(u"歌库"_s));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VASKORD_FIXTURES "/songs-edge.mdb"), library()));
        for (const QString& song : {u"10023"_s, u"13008"_s, u"10160"_s, u"12001"_s, u"13002 "_s,
                                    u"10331"_s, u"13005"_s}) {
            touch(first() + u'/' + song + u".mpg"_s);
        }
        for (const QString& song : {u"10160"_s, u"10329"_s, u"10027"_s}) {
            touch(second() + u'/' + song + u".mpg"_s);
        }
        // A folder of a song file's name is no song file.
        ASSERT_TRUE(root.mkpath(u"歌曲一/10027.mpg"_s));
        touch(m_dir.path() + u"/13003.mpg"_s);
        m_initialFiles = files();
    }

    QString library() const { return m_dir.path() + u"/歌库/曲库.mdb"_s; }
    QString first() const { return m_dir.path() + u"/歌曲一"_s; }
    QString second() const { return m_dir.path() + u"/歌曲二"_s; }

    QStringList withTree(QStringList arguments) const {
        arguments.replaceInStrings(u"@lib"_s, library());
        arguments.replaceInStrings(u"@first"_s, first());
        arguments.replaceInStrings(u"@second"_s, second());
        return arguments;
    }

    QStringList files() const {
        QStringList found;
        QDirIterator it(m_dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            found << it.next();
        }
        found.sort();
        return found;
    }

    // Each file holds its own path, so sizes differ from file to file.
    static void touch(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
        file.write(path.toUtf8());
    }

    qint64 blocksOf(const QStringList& relative) const {
        qint64 bytes = 0;
        for (const QString& file : relative) {
            struct stat st {};
            ::lstat(QFile::encodeName(m_dir.path() + u'/' + file).constData(), &st);
            bytes += static_cast<qint64>(st.st_blocks) * 512;
        }
        return bytes;
    }

    qint64 sizeOf(const QStringList& relative) const {
        qint64 bytes = 0;
        for (const QString& file : relative) {
            bytes += QFileInfo(m_dir.path() + u'/' + file).size();
        }
        return bytes;
    }

    // A restore from the trash looks in the trash at the top of the songs'
    // file system: a tree on a file system of its own (mounted before
    // anything is put in it) makes that a trash of the test's, never one of
    // the machine's disk.
    virtual bool onItsOwnDisk() const { return false; }
    bool ownDisk() const { return m_ownDisk; }

    QTemporaryDir m_dir;
    QStringList m_initialFiles;

private:
    ScratchMount m_disk;  // after m_dir: unmounted before the tree is removed
    bool m_ownDisk = false;
};

// --- sql ---------------------------------------------------------------------

struct SqlCase {
    const char* name;
    const char* library;  // and its TSV twin, under tests/fixtures
    const char* tsv;
};

class SqlRows : public ::testing::TestWithParam<SqlCase> {};

// The demo library's output is larger than what the program gathers before
// each write, so the rows cross several writes.
TEST_P(SqlRows, WritesEveryRowTypedInSelectOrder) {
    // Select order differs from the table's, and one name is spelled in lower
    // case: the keys must follow the select and the table's spelling.
    const QStringList keys = {u"S_IFUsed"_s,  u"S_INPUTDATE"_s, u"S_COUNT"_s,
                              u"S_Code"_s,    u"S_NAME"_s,      u"S_Singer1"_s,
                              u"S_Singer2"_s, u"S_INPUTCODE"_s, u"S_CopyDest"_s};
    const CliRun run = runCli(
        {u"sql"_s, QStringLiteral(VASKORD_FIXTURES "/") + QString::fromUtf8(GetParam().library),
         u"select S_IFUsed,S_INPUTDATE,S_COUNT,s_code,S_NAME,S_Singer1,"
         "S_Singer2,S_INPUTCODE,S_CopyDest from Ok_Song"_s});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.errLines.join(u'\n'));
    EXPECT_TRUE(run.errLines.isEmpty());
    const QList<QJsonObject> expected = readSongTable(QString::fromUtf8(GetParam().tsv)).rows;
    ASSERT_EQ(run.lines.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(keysInOrder(run.lines[i], keys), keys) << run.lines[i].constData();
        ASSERT_EQ(compact(parseLine(run.lines[i])), compact(expected[i])) << "row " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, SqlRows,
                         ::testing::Values(SqlCase{"edge", "songs-edge.mdb", "songs-edge.tsv"},
                                           SqlCase{"demo", "songs-demo.mdb", "songs-demo.tsv"}),
                         [](const auto& p) { return std::string(p.param.name); });

// queries lists the file's saved queries without running them; sql runs one
// by name with its parameters from --param, and names one it lacks.
TEST(CliSavedQueries, AreListedAndRunWithTheirParameters) {
    const QString northwind = QStringLiteral(VASKORD_FIXTURES "/real/nwind.mdb");
    const CliRun listed = runCli({u"queries"_s, northwind});
    ASSERT_EQ(listed.exitCode, 0) << qPrintable(listed.errLines.join(u'\n'));
    ASSERT_EQ(listed.lines.size(), 22);
    const QJsonObject crosstab = parseLine(listed.lines[15]);
    EXPECT_EQ(crosstab.value(u"名称"_s).toString(), u"Quarterly Orders by Product"_s);
    EXPECT_EQ(crosstab.value(u"类型"_s).toString(), u"交叉表查询"_s);
    EXPECT_TRUE(crosstab.value(u"可运行"_s).toBool());
    EXPECT_TRUE(crosstab.value(u"SQL"_s).toString().startsWith(u"TRANSFORM Sum("_s));

    const QString sql =
        u"select OrderID, SaleAmount from [Employee Sales by Country] where "
        "OrderID = 10250"_s;
    const CliRun missing = runCli({u"sql"_s, northwind, sql});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.errLines,
              QStringList{u"保存的查询 'Employee Sales by Country'：缺少参数 'Beginning Date' "
                          "的值（第 12 个字符）。"_s});
    const CliRun run =
        runCli({u"sql"_s, northwind, sql, u"--param"_s, u"beginning date=1994-08-01"_s,
                u"--param"_s, u"Ending Date=1994-08-31"_s});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.errLines.join(u'\n'));
    EXPECT_EQ(run.lines, QList<QByteArray>{"{\"OrderID\":10250,\"SaleAmount\":1552.6}"});
}

// The edge library says nothing of its query mode, so LIKE reads ANSI-89
// wildcards unless told: a % pattern matches nothing and the run says why,
// on standard error; --like-mode 92 reads it as the window does.
TEST(SqlLikeMode, AFileLeftAtTheDefaultReadsAnsi89AndHintsAtTheOther) {
    const QString library = QStringLiteral(VASKORD_FIXTURES "/songs-edge.mdb");
    const QString sql = u"select S_Code from Ok_Song where S_Code like '1300%'"_s;
    const CliRun plain = runCli({u"sql"_s, library, sql});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_TRUE(plain.lines.isEmpty());
    EXPECT_EQ(plain.errLines,
              QStringList{u"提示：LIKE 模式 '1300%' 没有匹配任何值。它按 ANSI-89 读取，其中的 % 是 "
                          "ANSI-92 的通配符；若要按 ANSI-92 读取，请加上 --like-mode 92。"_s});
    const CliRun asked = runCli({u"sql"_s, library, sql, u"--like-mode"_s, u"92"_s});
    EXPECT_EQ(asked.exitCode, 0);
    EXPECT_EQ(asked.lines.size(), 8);  // 13000 to 13008 but 13003, "13002 " among them
    EXPECT_TRUE(asked.errLines.isEmpty());
    const CliRun star =
        runCli({u"sql"_s, library, u"select S_Code from Ok_Song where S_Code like '1300*'"_s});
    EXPECT_EQ(star.lines.size(), 8);
    EXPECT_TRUE(star.errLines.isEmpty());
}

struct FailureCase {
    const char* name;
    QStringList arguments;
};

class DatabaseFailure : public SongTree, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DatabaseFailure, ExitsOneWithTheMessage) {
    const CliRun run = runCli(withTree(GetParam().arguments));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.lines.isEmpty());
    ASSERT_FALSE(run.errLines.isEmpty());
    EXPECT_EQ(files(), m_initialFiles);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, DatabaseFailure,
    ::testing::Values(
        FailureCase{"SqlSyntax", {u"sql"_s, u"@lib"_s, u"select from where"_s}},
        FailureCase{"SqlUnknownTable", {u"sql"_s, u"@lib"_s, u"select * from 没有的表"_s}},
        FailureCase{"SqlMissingLibrary",
                    {u"sql"_s, u"@first/无.mdb"_s, u"select * from Ok_Song"_s}},
        FailureCase{"FindMissingLibrary",
                    {u"find"_s, u"@first/无.mdb"_s, u"--folder"_s, u"@first"_s}},
        FailureCase{"DeleteNotALibrary",
                    {u"delete"_s, u"@first/10023.mpg"_s, u"--folder"_s, u"@first"_s, u"--yes"_s}},
        FailureCase{"MoveToAMissingFolder",
                    {u"delete"_s, u"@lib"_s, u"--folder"_s, u"@first"_s, u"--move-to"_s,
                     u"@second/无"_s, u"--yes"_s}},
        FailureCase{"RestoreFromAFolderWithoutRecord", {u"restore"_s, u"@second"_s}}),
    [](const auto& p) { return std::string(p.param.name); });

// --- find --------------------------------------------------------------------

struct FindCase {
    const char* name;
    QStringList arguments;  // after: find LIBRARY --folder first --folder second
    int count;              // S_COUNT below this
    int limit;
    std::function<bool(const QJsonObject&)> criteria;
};

bool startsWith(const QJsonObject& row, const char* column, const QString& prefix) {
    // The query dialect's LIKE ignores letter case.
    return row.value(QLatin1String(column)).toString().startsWith(prefix, Qt::CaseInsensitive);
}

bool anyRow(const QJsonObject&) {
    return true;
}

class Find : public SongTree, public ::testing::WithParamInterface<FindCase> {
protected:
    // The window's result for the same criteria, from the TSV: rows meeting
    // the criteria in query order, each listed with its file in the first
    // folder that holds one, up to the limit; a file once, for the first of
    // the rows that share its song number.
    struct Expected {
        int recordCount = 0;
        QList<QJsonObject> listed;
        // Every row a listed file could be listed for: of rows equal under the
        // order clause either may come first.
        QHash<QString, QStringList> rowsOfPath;
        qint64 bytes = 0;
    };
    Expected expected(const FindCase& c) const {
        QList<QJsonObject> rows;
        for (const QJsonObject& row : edgeTable().rows) {
            const QJsonValue count = row.value(u"S_COUNT"_s);
            if (!count.isNull() && count.toInteger() < c.count && c.criteria(row)) {
                rows << row;
            }
        }
        std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return sortKey(a) < sortKey(b);
        });
        Expected e;
        e.recordCount = static_cast<int>(rows.size());
        for (const QJsonObject& row : rows) {
            const QString code = row.value(u"S_Code"_s).toString();
            if (e.listed.size() == c.limit || code.contains(u'/')) {
                continue;
            }
            for (const QString& folder : {first(), second()}) {
                const QString path = folder + u'/' + code + u".mpg"_s;
                if (QFileInfo(path).isFile()) {
                    QJsonObject song;
                    for (const QString& key : kListedKeys.mid(0, 7)) {
                        song.insert(key, row.value(key));
                    }
                    song.insert(u"path"_s, path);
                    song.insert(u"size"_s, QFileInfo(path).size());
                    const bool again = e.rowsOfPath.contains(path);
                    e.rowsOfPath[path] << compact(song);
                    if (!again) {
                        e.listed << song;
                        e.bytes += QFileInfo(path).size();
                    }
                    break;
                }
            }
        }
        return e;
    }

    // The order clause: request count, input code, song number.
    static std::tuple<qint64, QString, QString> sortKey(const QJsonObject& row) {
        return {row.value(u"S_COUNT"_s).toInteger(),
                row.value(u"S_INPUTCODE"_s).toString().toUpper(),
                row.value(u"S_Code"_s).toString().toUpper()};
    }
};

TEST_P(Find, ListsWhatTheWindowLists) {
    const FindCase& c = GetParam();
    const CliRun run = runCli(withTree(
        QStringList{u"find"_s, u"@lib"_s, u"--folder"_s, u"@first"_s, u"--folder"_s, u"@second"_s} +
        c.arguments));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.errLines.join(u'\n'));
    const Expected e = expected(c);
    ASSERT_FALSE(e.listed.isEmpty()) << "a case that lists nothing shows little";
    ASSERT_LT(e.bytes, 1024) << "the total is shown in bytes below 1 KB";

    EXPECT_EQ(run.errLines,
              QStringList({u"符合条件的曲库记录数为:%1,匹配歌曲文件的数量为:%2"_s.arg(e.recordCount)
                               .arg(e.listed.size()),
                           u"共 %1 个文件，%2 字节"_s.arg(e.listed.size()).arg(e.bytes)}));
    QList<QJsonObject> listed;
    for (const QByteArray& line : run.lines) {
        EXPECT_EQ(keysInOrder(line, kListedKeys), kListedKeys) << line.constData();
        listed << parseLine(line);
    }
    ASSERT_EQ(listed.size(), e.listed.size());
    // Rows equal under the order clause (one song number twice) may come in
    // either order, and either lists the file; everything else is fixed.
    for (qsizetype i = 0; i < listed.size(); ++i) {
        EXPECT_EQ(sortKey(listed[i]), sortKey(e.listed[i])) << "row " << i;
        const QString path = listed[i].value(u"path"_s).toString();
        EXPECT_EQ(path, e.listed[i].value(u"path"_s).toString()) << "row " << i;
        EXPECT_TRUE(e.rowsOfPath.value(path).contains(compact(listed[i])))
            << qPrintable(compact(listed[i]));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Find,
    ::testing::Values(
        // A song number of two rows lists its file once, 10160 from the first folder,
        // 10027 from the second (the first holds a folder of that name), and
        // ../13003 never reaches the file beside the folders.
        FindCase{"Defaults", {}, 1, 100, anyRow},
        FindCase{
            "LimitCountsListedSongs", {u"--count"_s, u"2"_s, u"--limit"_s, u"4"_s}, 2, 4, anyRow},
        FindCase{"EverySongWithAFile",
                 {u"--count"_s, u"100"_s, u"--limit"_s, u"1000"_s},
                 100,
                 1000,
                 anyRow},
        FindCase{"CodePrefixKeepsTrailingBlank",
                 {u"--count"_s, u"2"_s, u"--code"_s, u" 1300 "_s},
                 2,
                 100,
                 [](const QJsonObject& r) { return startsWith(r, "S_Code", u"1300"_s); }},
        FindCase{"SingerInEitherColumn",
                 {u"--count"_s, u"5"_s, u"--singer"_s, u"刘德华"_s},
                 5,
                 100,
                 [](const QJsonObject& r) {
                     return startsWith(r, "S_Singer1", u"刘德华"_s) ||
                            startsWith(r, "S_Singer2", u"刘德华"_s);
                 }},
        FindCase{"NameWithQuote",
                 {u"--count"_s, u"2"_s, u"--name"_s, u"O'Neil"_s},
                 2,
                 100,
                 [](const QJsonObject& r) { return startsWith(r, "S_NAME", u"O'Neil"_s); }},
        FindCase{"EnteredBefore",
                 {u"--count"_s, u"4"_s, u"--before"_s, u"2010-01-01"_s},
                 4,
                 100,
                 [](const QJsonObject& r) {
                     const QJsonValue date = r.value(u"S_INPUTDATE"_s);
                     return !date.isNull() && date.toString() < u"2010-01-01T00:00:00"_s;
                 }}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SongTree, ShowSqlWritesTheQueryFirst) {
    const CliRun run =
        runCli({u"find"_s, library(), u"--folder"_s, first(), u"--count"_s, u"3"_s, u"--before"_s,
                u"2015-01-01"_s, u"--code"_s, u"12"_s, u"--show-sql"_s});
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.errLines.join(u'\n'));
    ASSERT_EQ(run.errLines.size(), 3);
    EXPECT_EQ(run.errLines[0],
              u" Select S_Code,S_NAME,S_Singer1,S_Singer2,S_INPUTCODE,S_CopyDest, "
              "S_COUNT,S_INPUTDATE,S_IFUsed from Ok_Song Where S_COUNT<3 and "
              "S_INPUTDATE<#2015-01-01# and S_Code like '12%' order by "
              "S_COUNT,S_INPUTCODE,S_Code"_s);
    // A time of day is kept, not cut to midnight.
    ASSERT_EQ(run.lines.size(), 1);
    EXPECT_EQ(parseLine(run.lines[0]).value(u"S_INPUTDATE"_s).toString(), u"2014-12-31T23:59:59"_s);
}

TEST_F(SongTree, UnwritableOutputFailsAndDeletesNothing) {
    const QStringList tree = {library(), u"--folder"_s, first()};
    for (const QStringList& arguments :
         {QStringList{u"find"_s} + tree, QStringList{u"delete"_s, u"--yes"_s} + tree}) {
        QProcess process;
        process.setStandardOutputFile(u"/dev/full"_s);
        process.start(QString::fromUtf8(VASKORD_CLI), arguments);
        ASSERT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitCode(), 1) << qPrintable(arguments.join(u' '));
    }
    EXPECT_EQ(files(), m_initialFiles);
}

// --- input errors --------------------------------------------------------------

struct InputErrorCase {
    const char* name;
    QStringList arguments;
    QString message;  // the first line on stderr
};

class InputError : public SongTree, public ::testing::WithParamInterface<InputErrorCase> {};

TEST_P(InputError, ExitsTwoWithTheReasonAndTouchesNothing) {
    const CliRun run = runCli(withTree(GetParam().arguments));
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_TRUE(run.lines.isEmpty());
    ASSERT_FALSE(run.errLines.isEmpty());
    EXPECT_EQ(run.errLines.constFirst(), GetParam().message);
    EXPECT_EQ(files(), m_initialFiles);
}

// The command line's own refusals are in CliRefusalTest.cpp; here the song
// rules' refusal of a folder that would name another folder than the one meant.
INSTANTIATE_TEST_SUITE_P(
    Cli, InputError,
    ::testing::Values(InputErrorCase{
        "FolderWithLineBreak",
        {u"delete"_s, u"@lib"_s, u"--folder"_s, u"/srv/歌曲\n歌曲"_s, u"--yes"_s},
        u"歌曲文件夹 /srv/歌曲\\x0A歌曲/ 的路径含有换行等控制字符，不能使用；请改用不含这些字符的路径。"_s}),
    [](const auto& p) { return std::string(p.param.name); });

// --- delete --------------------------------------------------------------------

struct DeleteCase {
    const char* name;
    QStringList arguments;  // after: delete LIBRARY --folder first --folder second --yes
    int exitCode;
    QString summary;
    QStringList deleted;   // relative to the tree
    QStringList refusals;  // relative path and reason
};

class Delete : public SongTree, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(Delete, DeletesEveryListedFileButTheProtected) {
    const DeleteCase& c = GetParam();
    // An operator protects a song by taking away every write right.
    ASSERT_TRUE(QFile::setPermissions(first() + u"/10160.mpg"_s,
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QByteArray libraryBefore = [this] {
        QFile file(library());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
    }();

    // The space freed is the blocks the disk gets back (4 KB each here).
    const qint64 freed = blocksOf(c.deleted);
    ASSERT_LT(freed, 1024 * 1024);

    const CliRun run =
        runCli(withTree(QStringList{u"delete"_s, u"@lib"_s, u"--folder"_s, u"@first"_s,
                                    u"--folder"_s, u"@second"_s, u"--yes"_s} +
                        c.arguments));
    EXPECT_EQ(run.exitCode, c.exitCode);
    const QStringList summary = run.summary();
    ASSERT_EQ(summary.size(), 4) << qPrintable(run.errLines.join(u'\n'));
    EXPECT_EQ(summary[2], c.summary);
    // Only what was removed counts, a song listed twice once.
    EXPECT_EQ(summary[3], u"释放空间：%1 KB"_s.arg(QString::number(freed / 1024.0, 'f', 1)));
    // Each file that stays says why.
    QStringList refusals;
    for (const QString& refusal : c.refusals) {
        const QStringList pathAndReason = refusal.split(u": "_s);
        refusals << u"未能删除 %1/%2：%3"_s.arg(m_dir.path(), pathAndReason.value(0),
                                                pathAndReason.value(1));
    }
    EXPECT_EQ(run.refusals(), refusals);

    QStringList remaining = m_initialFiles;
    for (const QString& file : c.deleted) {
        remaining.removeOne(m_dir.path() + u'/' + file);
    }
    EXPECT_EQ(files(), remaining);

    QFile file(library());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256), libraryBefore)
        << "the library is only ever read";
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Delete,
    ::testing::Values(DeleteCase{"AllDeletable",
                                 {u"--count"_s, u"2"_s, u"--code"_s, u"1300"_s},
                                 0,
                                 u" 已选中数量:2 删除歌曲 成功数量:2 失败数量:0 异常数量:0"_s,
                                 {u"歌曲一/13008.mpg"_s, u"歌曲一/13002 .mpg"_s},
                                 {}},
                      // Two rows share 10023 and its one file: it is listed, deleted and
                      // counted once, never a failure for finding itself gone.
                      DeleteCase{"Duplicate",
                                 {u"--code"_s, u"10023"_s},
                                 0,
                                 u" 已选中数量:1 删除歌曲 成功数量:1 失败数量:0 异常数量:0"_s,
                                 {u"歌曲一/10023.mpg"_s},
                                 {}},
                      // The read-only 10160 stays, so the run failed.
                      DeleteCase{"ProtectedAndDuplicate",
                                 {},
                                 1,
                                 u" 已选中数量:5 删除歌曲 成功数量:4 失败数量:1 异常数量:0"_s,
                                 {u"歌曲一/13008.mpg"_s, u"歌曲一/10023.mpg"_s,
                                  u"歌曲二/10329.mpg"_s, u"歌曲二/10027.mpg"_s},
                                 {u"歌曲一/10160.mpg: 文件只读"_s}}),
    [](const auto& p) { return std::string(p.param.name); });

// --- folders as the kernel takes them -----------------------------------------

// Runs vaskord-cli through the shell, so that arguments and the working folder
// can be bytes that are no UTF-8, and standard streams can be closed.
CliRun runShell(const QByteArray& script, const QString& workingFolder = QString()) {
    QProcess process;
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
    }
    process.setProgram(u"/bin/sh"_s);
    process.setArguments({u"-c"_s, QString::fromLatin1("cli=\"$0\"; ") + QString::fromUtf8(script),
                          QString::fromUtf8(VASKORD_CLI)});
    process.start();
    EXPECT_TRUE(process.waitForFinished(120000));
    CliRun run;
    run.exitCode = process.exitCode();
    run.lines = process.readAllStandardOutput().split('\n');
    run.lines.removeAll(QByteArray());
    run.errLines = QString::fromUtf8(process.readAllStandardError()).split(u'\n');
    run.errLines.removeAll(QString());
    return run;
}

QByteArray quoted(const QString& text) {
    return '\'' + QFile::encodeName(text).replace("'", "'\\''") + '\'';
}

// "L/../歌曲二" through a link L is the kernel's "../歌曲二" seen from L's
// target, not the folder 歌曲二 beside L that the text suggests.
TEST_F(SongTree, DotDotAfterALinkIsTheKernels) {
    const QDir root(m_dir.path());
    ASSERT_TRUE(root.mkpath(u"深处/里面"_s));
    touch(m_dir.path() + u"/深处/歌曲二/10160.mpg"_s);
    ASSERT_TRUE(QFile::link(m_dir.path() + u"/深处/里面"_s, m_dir.path() + u"/L"_s));
    const QStringList before = files();

    const CliRun run = runShell(
        "exec \"$cli\" delete " + quoted(library()) + " --folder L/../歌曲二 --code 10160 --yes",
        m_dir.path());

    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.errLines.join(u'\n'));
    ASSERT_EQ(run.lines.size(), 1);
    EXPECT_EQ(parseLine(run.lines[0]).value(u"path"_s).toString(),
              QDir(m_dir.path()).canonicalPath() + u"/L/../歌曲二/10160.mpg"_s);
    QStringList remaining = before;
    remaining.removeOne(m_dir.path() + u"/深处/歌曲二/10160.mpg"_s);
    EXPECT_EQ(files(), remaining) << "歌曲二/10160.mpg beside L stays";
}

// A word of a shell script that gives `bytes` exactly, whatever they are: the
// script itself stays ASCII, as QProcess would recode anything else.
QByteArray shellBytes(const QByteArray& bytes) {
    QByteArray format;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b >= 0x20 && b < 0x7F && c != '\'' && c != '\\' && c != '%') {
            format += c;
        } else {
            format += '\\' + QByteArray::number(b, 8).rightJustified(3, '0');
        }
    }
    return "\"$(printf '" + format + "')\"";
}

// The names of a folder as the file system holds them, sorted.
QList<QByteArray> namesIn(const QByteArray& folder) {
    QList<QByteArray> names;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                names << QByteArray(entry->d_name);
            }
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Song disks filled from Windows hold folders and files named in GBK, and
// names that are no text at all: each is found, listed, moved aside, trashed
// and restored by its very bytes, and shown decoded.
class WindowsNames : public SongTree {
protected:
    bool onItsOwnDisk() const override { return true; }
    void SetUp() override {
        SongTree::SetUp();
        m_gbk = QFile::encodeName(m_dir.path()) + "/\xb8\xe8\xc7\xfa";  // 歌曲
        ASSERT_EQ(::mkdir(m_gbk.constData(), 0755), 0);
        for (const QByteArray& name : {QByteArray("10023.mpg"), kOld}) {
            const int fd = ::creat((m_gbk + '/' + name).constData(), 0644);
            ASSERT_EQ(::write(fd, "old", 3), 3);
            ::close(fd);
        }
        // The same orphan under a second name, no text in any encoding.
        ASSERT_EQ(::link((m_gbk + '/' + kOld).constData(), (m_gbk + '/' + kOdd).constData()), 0);
        m_names = namesIn(m_gbk);
    }

    QByteArray run(const QByteArray& command, const QByteArray& more = {}) const {
        return "exec \"$cli\" " + command + ' ' + quoted(library()) + " --folder " +
               shellBytes(m_gbk) + ' ' + more;
    }
    QString shown(const QString& name) const { return m_dir.path() + u"/歌曲/"_s + name; }
    QString escaped(const QString& name) const { return m_dir.path() + u"/%B8%E8%C7%FA/"_s + name; }

    static inline const QByteArray kOld = "\xc0\xcf\xb8\xe8.mpg";  // 老歌.mpg in GBK
    static inline const QByteArray kOdd = "\xff\xfe.mpg";
    QByteArray m_gbk;
    QList<QByteArray> m_names;
};

TEST_F(WindowsNames, FoundShownDecodedAndCarriedAsBytesInJson) {
    const CliRun found = runShell(run("find", "--code 10023"));
    ASSERT_EQ(found.exitCode, 0) << qPrintable(found.errLines.join(u'\n'));
    ASSERT_EQ(found.lines.size(), 1);  // two rows of 10023, one file: one line
    const QJsonObject song = parseLine(found.lines[0]);
    EXPECT_EQ(song.value(u"path"_s).toString(), shown(u"10023.mpg"_s));
    EXPECT_EQ(song.value(u"path_bytes"_s).toString(), escaped(u"10023.mpg"_s));
    EXPECT_EQ(keysInOrder(found.lines[0], {u"path"_s, u"path_bytes"_s, u"size"_s}),
              QStringList({u"path"_s, u"path_bytes"_s, u"size"_s}));
    // Names in UTF-8 keep the output they always had.
    const CliRun plain = runCli(withTree({u"find"_s, u"@lib"_s, u"--folder"_s, u"@first"_s}));
    for (const QByteArray& line : plain.lines) {
        EXPECT_FALSE(line.contains("_bytes")) << line.constData();
    }

    // Another name encoding shows other characters; the bytes stay the same.
    const CliRun big5 = runShell(run("find", "--code 10023 --name-encoding BIG5"));
    ASSERT_EQ(big5.lines.size(), 1);
    EXPECT_NE(parseLine(big5.lines[0]).value(u"path"_s).toString(), shown(u"10023.mpg"_s));
    EXPECT_EQ(parseLine(big5.lines[0]).value(u"path_bytes"_s).toString(), escaped(u"10023.mpg"_s));
    const CliRun unknown = runShell(run("find", "--name-encoding NO-SUCH"));
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.errLines.value(0).contains(u"NO-SUCH"_s))
        << qPrintable(unknown.errLines.join(u'\n'));

    // A library named in GBK opens as well.
    const QByteArray gbkLibrary = QFile::encodeName(m_dir.path()) + "/\xb8\xe8\xbf\xe2.mdb";
    ASSERT_EQ(::link(QFile::encodeName(library()).constData(), gbkLibrary.constData()), 0);
    const CliRun lib = runShell("exec \"$cli\" find " + shellBytes(gbkLibrary) + " --folder " +
                                shellBytes(m_gbk) + " --code 10023");
    EXPECT_EQ(lib.exitCode, 0) << qPrintable(lib.errLines.join(u'\n'));
    EXPECT_EQ(lib.lines, found.lines);
}

TEST_F(WindowsNames, OrphansUnderEveryNameMovedAsideAndRestoredByteForByte) {
    const CliRun listed = runShell(run("orphans"));
    ASSERT_EQ(listed.exitCode, 0) << qPrintable(listed.errLines.join(u'\n'));
    QStringList paths;
    QStringList bytes;
    for (const QByteArray& line : listed.lines) {
        paths << parseLine(line).value(u"path"_s).toString();
        bytes << parseLine(line).value(u"path_bytes"_s).toString();
    }
    EXPECT_EQ(paths, QStringList({shown(u"老歌.mpg"_s), shown(u"\uFFFD\uFFFD.mpg"_s)}));
    // Bytes that happen to be UTF-8 (CF B8) stay as they read: each "%XX"
    // and each character give the same bytes back.
    EXPECT_EQ(bytes, QStringList({escaped(u"%C0ϸ%E8.mpg"_s), escaped(u"%FF%FE.mpg"_s)}));
    // One file under two names frees its bytes once.
    EXPECT_EQ(listed.errLines, QStringList{u"无主歌曲文件：2 个，3 字节"_s});
    const CliRun survey = runShell(run("survey", "--json"));
    EXPECT_EQ(survey.exitCode, 0) << qPrintable(survey.errLines.join(u'\n'));
    EXPECT_TRUE(survey.lines.contains(R"({"kind":"orphans","count":2,"bytes":3})"));

    const QByteArray keep = QFile::encodeName(m_dir.path()) + "/\xb1\xa3\xb4\xe6";  // 保存
    ASSERT_EQ(::mkdir(keep.constData(), 0755), 0);
    const CliRun moved = runShell(run("orphans", "--move-to " + shellBytes(keep) + " --yes"));
    EXPECT_EQ(moved.exitCode, 0) << qPrintable(moved.errLines.join(u'\n'));
    EXPECT_EQ(namesIn(m_gbk), QList<QByteArray>{"10023.mpg"});

    const CliRun back = runShell("exec \"$cli\" restore " + shellBytes(keep));
    EXPECT_EQ(back.exitCode, 0) << qPrintable(back.errLines.join(u'\n'));
    ASSERT_EQ(back.lines.size(), 2);
    EXPECT_EQ(parseLine(back.lines[0]).value(u"path_bytes"_s).toString(),
              escaped(u"%C0ϸ%E8.mpg"_s));
    EXPECT_EQ(namesIn(m_gbk), m_names);
}

TEST_F(WindowsNames, TrashedWithTheBytesEscapedAndRestored) {
    const QByteArray home = QFile::encodeName(m_dir.path()) + "/home";
    const CliRun trashed =
        runShell("XDG_DATA_HOME=" + home + ' ' + run("delete", "--code 10023 --trash --yes"));
    EXPECT_EQ(trashed.exitCode, 0) << qPrintable(trashed.errLines.join(u'\n'));
    EXPECT_FALSE(namesIn(m_gbk).contains("10023.mpg"));
    QFile info(QFile::decodeName(home) + u"/Trash/info/10023.mpg.trashinfo"_s);
    ASSERT_TRUE(info.open(QIODevice::ReadOnly));
    EXPECT_TRUE(info.readAll().contains("/%B8%E8%C7%FA/10023.mpg\n"));

    const CliRun back = runShell("XDG_DATA_HOME=" + home +
                                 " exec \"$cli\" restore --trash --folder " + shellBytes(m_gbk));
    EXPECT_EQ(back.exitCode, 0) << qPrintable(back.errLines.join(u'\n'));
    EXPECT_EQ(namesIn(m_gbk), m_names);
    // missing and copies read the folder alike.
    const CliRun missing = runShell(run("missing", "--code 10023"));
    EXPECT_EQ(missing.exitCode, 0) << qPrintable(missing.errLines.join(u'\n'));
    EXPECT_TRUE(missing.lines.isEmpty());
    const CliRun copies = runShell(run("copies", "--folder " + quoted(first())));
    EXPECT_EQ(copies.exitCode, 0) << qPrintable(copies.errLines.join(u'\n'));
    ASSERT_EQ(copies.lines.size(), 1);
    EXPECT_EQ(parseLine(copies.lines[0]).value(u"used_bytes"_s).toString(),
              escaped(u"10023.mpg"_s));
}

// A name with a control character would break a record line: still refused.
TEST_F(SongTree, ControlCharactersInAFolderNameStayRefused) {
    const QByteArray folder = QFile::encodeName(m_dir.path()) + "/\xb8\xe8\n\xc7\xfa";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const CliRun refused =
        runShell("exec \"$cli\" find " + quoted(library()) + " --folder " + shellBytes(folder));
    EXPECT_EQ(refused.exitCode, 2);
    ASSERT_FALSE(refused.errLines.isEmpty());
    EXPECT_TRUE(refused.errLines[0].contains(u"/歌\\x0A曲"_s)) << qPrintable(refused.errLines[0]);
}

// With standard output closed the list would go nowhere: nothing is deleted.
TEST_F(SongTree, ClosedStandardStreamsDeleteNothing) {
    const QByteArray tree = quoted(library()) + " --folder " + quoted(first());
    for (const QByteArray& script :
         {"exec \"$cli\" delete " + tree + " --yes <&- >&-",
          "exec \"$cli\" delete " + tree + " --yes >&-", "exec \"$cli\" find " + tree + " >&-"}) {
        const CliRun run = runShell(script);
        EXPECT_EQ(run.exitCode, 1) << script.constData();
        ASSERT_FALSE(run.errLines.isEmpty()) << script.constData();
        EXPECT_EQ(run.errLines.last(), u"无法写出结果：标准输出已关闭。"_s);
    }
    EXPECT_EQ(files(), m_initialFiles);
    // A closed standard input alone changes nothing.
    const CliRun run = runShell("exec \"$cli\" find " + tree + " <&-");
    EXPECT_EQ(run.exitCode, 0) << qPrintable(run.errLines.join(u'\n'));
    EXPECT_EQ(run.lines, runCli({u"find"_s, library(), u"--folder"_s, first()}).lines);
}

// --- folders that cannot be searched -------------------------------------------

struct UnsearchableCase {
    const char* name;
    std::function<QString(const QString& root)> make;  // returns the folder to give
    QString says;  // %1: the folder as listed, with its closing "/"
    bool needsNonRoot = false;
};

class Unsearchable : public SongTree, public ::testing::WithParamInterface<UnsearchableCase> {};

TEST_P(Unsearchable, NamedOnStandardErrorAndTheRunFails) {
    const QString folder = GetParam().make(m_dir.path());
    QString program = QStringLiteral(VASKORD_CLI);
    std::function<void()> modifier;
    // Root searches any folder: the program runs as nobody, in the tree
    // handed to nobody, from a copy there if the build is out of its reach.
    if (GetParam().needsNonRoot && vaskord::test::runningAsRoot()) {
        if (!vaskord::test::reachableByUnprivileged(program)) {
            const QString copy = m_dir.path() + u"/vaskord-cli"_s;
            ASSERT_TRUE(QFile::copy(program, copy));
            program = copy;
        }
        ASSERT_TRUE(vaskord::test::giveToUnprivileged(m_dir.path()));
        modifier = vaskord::test::dropPrivileges();
    }
    const CliRun run = runCli({u"find"_s, library(), u"--folder"_s, folder, u"--folder"_s, second(),
                               u"--code"_s, u"10"_s},
                              QProcessEnvironment::systemEnvironment(), program, modifier);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.lines.size(), 3) << "the other folder is still searched";
    EXPECT_TRUE(run.errLines.contains(GetParam().says.arg(folder + u'/')))
        << qPrintable(run.errLines.join(u'\n'));

    // missing would call every song of that folder missing: it lists none.
    const CliRun missing =
        runCli({u"missing"_s, library(), u"--folder"_s, second(), u"--folder"_s, folder},
               QProcessEnvironment::systemEnvironment(), program, modifier);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.lines.isEmpty());
    EXPECT_EQ(missing.errLines, QStringList{GetParam().says.arg(folder + u'/')});
    // Search rights back for the clean-up.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Unsearchable,
    ::testing::Values(
        UnsearchableCase{"Missing", [](const QString& root) { return root + u"/没有"_s; },
                         u"歌曲文件夹 %1 不存在；请检查 --folder 给出的路径。"_s},
        UnsearchableCase{
            "AFile", [](const QString& root) { return root + u"/歌曲一/10023.mpg"_s; },
            u"歌曲文件夹 %1 不是文件夹（它或它上面的一级是文件）；请检查 --folder 给出的路径。"_s},
        UnsearchableCase{
            "NoSearchRight",
            [](const QString& root) {
                QFile::setPermissions(root + u"/歌曲一"_s, QFile::ReadOwner);
                return root + u"/歌曲一"_s;
            },
            u"无法读取歌曲文件夹 %1：没有读取该文件夹的权限；其中的歌曲文件未能查看。"_s, true}),
    [](const auto& p) { return std::string(p.param.name); });

// --- signals -------------------------------------------------------------------

// A signal that arrives once the list is being written stops the deletion
// before the next file: the summary of what was done, and 128 + the signal.
class StopSignal : public SongTree, public ::testing::WithParamInterface<int> {};

TEST_P(StopSignal, EndsTheDeletionWithASummary) {
    // Enough songs that the list fills the pipe and the run waits for it.
    const QString songs = m_dir.path() + u"/全部"_s;
    const CliRun codes = runCli({u"sql"_s, library(), u"select S_Code from Ok_Song"_s});
    for (const QByteArray& line : codes.lines) {
        const QString code = parseLine(line).value(u"S_Code"_s).toString();
        if (!code.isEmpty() && !code.contains(u'/') && code != u".."_s && code != u"."_s) {
            touch(songs + u'/' + code + u".mpg"_s);
        }
    }
    const QStringList before = files();
    const QByteArray cli = VASKORD_CLI;
    const QList<QByteArray> argumentBytes = {cli,
                                             "delete",
                                             QFile::encodeName(library()),
                                             "--folder",
                                             QFile::encodeName(songs),
                                             "--count",
                                             "100",
                                             "--limit",
                                             "1000",
                                             "--yes"};
    std::vector<char*> argv;
    for (const QByteArray& a : argumentBytes) {
        argv.push_back(const_cast<char*>(a.constData()));
    }
    argv.push_back(nullptr);

    int out[2];
    int err[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    ::fcntl(out[1], F_SETPIPE_SZ, 4096);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    // The first bytes of the list: the run now catches the signal, and waits
    // on the full pipe before it can delete anything.
    char first = 0;
    ASSERT_EQ(::read(out[0], &first, 1), 1);
    ::usleep(200 * 1000);
    ::kill(child, GetParam());
    QByteArray listed(1, first);
    QByteArray messages;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        listed.append(buffer, n);
    }
    for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) {
        messages.append(buffer, n);
    }
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    ASSERT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 128 + GetParam());
    EXPECT_GT(listed.count('\n'), 50) << "the whole list was written";
    EXPECT_TRUE(QString::fromUtf8(messages).split(u'\n').contains(
        u" 已选中数量:0 删除歌曲 成功数量:0 失败数量:0 异常数量:0"_s))
        << messages.constData();
    EXPECT_EQ(files(), before);
}

// Before the first file is touched, nothing is half done: a stop signal ends
// the run at once, even while it waits (here writing its query to a standard
// error that nobody reads; a hung mount under the library or the keeping
// folder waits the same way).
TEST_P(StopSignal, EndsARunWaitingBeforeAnyFileAtOnce) {
    const QByteArray cli = VASKORD_CLI;
    const QList<QByteArray> argumentBytes = {cli,
                                             "delete",
                                             QFile::encodeName(library()),
                                             "--folder",
                                             QFile::encodeName(first()),
                                             "--count",
                                             "100",
                                             "--show-sql",
                                             "--yes"};
    std::vector<char*> argv;
    for (const QByteArray& a : argumentBytes) {
        argv.push_back(const_cast<char*>(a.constData()));
    }
    argv.push_back(nullptr);

    int err[2];
    ASSERT_EQ(::pipe2(err, O_NONBLOCK), 0);
    ::fcntl(err[1], F_SETPIPE_SZ, 4096);
    const QByteArray filler(4096, 'x');
    while (::write(err[1], filler.constData(), filler.size()) > 0) {
    }
    ::fcntl(err[1], F_SETFL, 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(err[1], STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(err[1]);
    // Signalled once it waits in its write to standard error.
    const QString callFile = u"/proc/%1/syscall"_s.arg(child);
    const QString waiting = u"%1 0x2 "_s.arg(SYS_write);
    bool blocked = false;
    for (int i = 0; i < 2000 && !blocked; ++i) {
        QFile call(callFile);
        blocked = call.open(QIODevice::ReadOnly) &&
                  QString::fromLatin1(call.readAll()).startsWith(waiting);
        if (!blocked) {
            ::usleep(10 * 1000);
        }
    }
    EXPECT_TRUE(blocked) << "never waited on standard error";
    ::kill(child, GetParam());
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 1000 && ended == 0; ++i) {
        ended = ::waitpid(child, &status, WNOHANG);
        if (ended == 0) {
            ::usleep(10 * 1000);
        }
    }
    if (ended == 0) {
        ADD_FAILURE() << "the run went on waiting after the signal";
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ::close(err[0]);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == GetParam());
    EXPECT_EQ(files(), m_initialFiles);
}

INSTANTIATE_TEST_SUITE_P(Cli, StopSignal, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& p) { return std::string(::sigabbrev_np(p.param)); });

// --- delete --move-to, --trash and restore ---------------------------------------

// Every listed file is taken aside but the read-only 10160 (10023, of two
// rows, listed once); restore brings them all back.
class MoveAside : public SongTree {
protected:
    bool onItsOwnDisk() const override { return true; }
    void SetUp() override {
        SongTree::SetUp();
        ASSERT_TRUE(QFile::setPermissions(first() + u"/10160.mpg"_s,
                                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    }

    QStringList deleteArgs(const QStringList& how) const {
        return withTree(QStringList{u"delete"_s, u"@lib"_s, u"--folder"_s, u"@first"_s,
                                    u"--folder"_s, u"@second"_s, u"--yes"_s} +
                        how);
    }

    QString keep() const { return m_dir.path() + u"/保存"_s; }

    const QStringList m_taken = {u"歌曲一/13008.mpg"_s, u"歌曲一/10023.mpg"_s,
                                 u"歌曲二/10329.mpg"_s, u"歌曲二/10027.mpg"_s};
};

class MoveTo : public MoveAside, public ::testing::WithParamInterface<bool> {};

TEST_P(MoveTo, KeepsEachFileWithItsRecordAndRestoresThem) {
    const bool otherFileSystem = GetParam();
    ASSERT_TRUE(QDir().mkpath(keep()));
    ScratchMount mount;
    if (otherFileSystem && !mount.mount(keep(), 1 << 20)) {
        // Note: without root no tmpfs; this row then shows a second folder.
        RecordProperty("note", "no tmpfs: keeping folder on the same file system");
    }
    const qint64 bytes = sizeOf(m_taken);

    const CliRun run = runCli(deleteArgs({u"--move-to"_s, keep()}));
    EXPECT_EQ(run.exitCode, 1) << "the read-only file is still there";
    const QStringList summary = run.summary();
    ASSERT_EQ(summary.size(), 4) << qPrintable(run.errLines.join(u'\n'));
    EXPECT_EQ(summary[2], u" 已选中数量:5 移走歌曲 成功数量:4 失败数量:1 异常数量:0"_s);
    EXPECT_EQ(summary[3], u"已移走：%1 字节"_s.arg(bytes));
    EXPECT_EQ(run.refusals().size(), 1) << qPrintable(run.errLines.join(u'\n'));
    QStringList expected = m_initialFiles;
    for (const QString& file : m_taken) {
        const QString original = m_dir.path() + u'/' + file;
        expected.removeOne(original);
        expected << keep() + original;
        QFile kept(keep() + original);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << qPrintable(file);
        EXPECT_EQ(kept.readAll(), original.toUtf8());
    }
    expected << keep() + u"/vaskord-moves.tsv"_s;
    expected.sort();
    EXPECT_EQ(files().join(u'\n'), expected.join(u'\n'));

    const CliRun back = runCli({u"restore"_s, keep()});
    EXPECT_EQ(back.exitCode, 0) << qPrintable(back.errLines.join(u'\n'));
    EXPECT_EQ(back.errLines, QStringList{u" 恢复歌曲文件 成功数量:4 失败数量:0 已在原处数量:0"_s});
    ASSERT_EQ(back.lines.size(), 4);
    QStringList restored;
    for (const QByteArray& line : back.lines) {
        const QJsonObject report = parseLine(line);
        EXPECT_EQ(keysInOrder(line, {u"path"_s, u"from"_s, u"restored"_s, u"reason"_s}),
                  QStringList({u"path"_s, u"from"_s, u"restored"_s, u"reason"_s}));
        EXPECT_TRUE(report.value(u"restored"_s).toBool());
        EXPECT_TRUE(report.value(u"reason"_s).isNull());
        EXPECT_EQ(report.value(u"from"_s).toString(), keep() + report.value(u"path"_s).toString());
        restored << report.value(u"path"_s).toString().mid(m_dir.path().size() + 1);
    }
    restored.sort();
    QStringList taken = m_taken;
    taken.sort();
    EXPECT_EQ(restored, taken);
    QStringList afterRestore = m_initialFiles;
    afterRestore << keep() + u"/vaskord-moves.tsv"_s;
    afterRestore.sort();
    EXPECT_EQ(files().join(u'\n'), afterRestore.join(u'\n'));
    for (const QString& file : m_taken) {
        QFile song(m_dir.path() + u'/' + file);
        ASSERT_TRUE(song.open(QIODevice::ReadOnly));
        EXPECT_EQ(song.readAll(), (m_dir.path() + u'/' + file).toUtf8());
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, MoveTo, ::testing::Values(false, true), [](const auto& p) {
    return std::string(p.param ? "OtherFileSystem" : "SameFileSystem");
});

// A FIFO in the record's place once hung both commands, deaf to a stop
// signal: it is refused at once, before any file is touched.
TEST_F(MoveAside, FifoAsTheRecordIsRefusedAtOnce) {
    ASSERT_TRUE(QDir().mkpath(keep()));
    const QString record = keep() + u"/vaskord-moves.tsv"_s;
    ASSERT_EQ(::mkfifo(QFile::encodeName(record).constData(), 0644), 0);
    const CliRun run = runCli(deleteArgs({u"--move-to"_s, keep()}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.errLines, QStringList{u"无法写入移动记录 "_s + record + u"：不是普通文件。"_s});
    const CliRun back = runCli({u"restore"_s, keep()});
    EXPECT_EQ(back.exitCode, 1);
    EXPECT_EQ(back.errLines, QStringList{u"无法读取移动记录 "_s + record + u"：不是普通文件。"_s});
    QStringList expected = m_initialFiles;
    EXPECT_EQ(files(), expected);
}

TEST_F(MoveAside, TrashThenRestoreNamedFilesThenTheRest) {
    if (!ownDisk()) {
        ASSERT_NE(::geteuid(), 0U) << "root, yet no tmpfs could be mounted";
        GTEST_SKIP() << ScratchMount::whyNot()
                     << ": a restore would read the trash "
                        "at the top of a disk this test did not make";
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString trash = m_dir.path() + u"/家/Trash"_s;
    environment.insert(u"XDG_DATA_HOME"_s, m_dir.path() + u"/家"_s);
    const qint64 bytes = sizeOf(m_taken);

    const CliRun run = runCli(deleteArgs({u"--trash"_s}), environment);
    EXPECT_EQ(run.exitCode, 1) << "the read-only file is still there";
    const QStringList summary = run.summary();
    ASSERT_EQ(summary.size(), 4) << qPrintable(run.errLines.join(u'\n'));
    EXPECT_EQ(summary[2], u" 已选中数量:5 移入回收站 成功数量:4 失败数量:1 异常数量:0"_s);
    EXPECT_EQ(summary[3], u"已移入回收站：%1 字节"_s.arg(bytes));
    for (const QString& file : m_taken) {
        const QString name = QFileInfo(file).fileName();
        EXPECT_FALSE(QFileInfo::exists(m_dir.path() + u'/' + file));
        EXPECT_TRUE(QFileInfo::exists(trash + u"/files/"_s + name)) << qPrintable(name);
        EXPECT_TRUE(QFileInfo::exists(trash + u"/info/"_s + name + u".trashinfo"_s));
    }

    // One file by a path relative to the current folder, as typed in a shell.
    QProcess one;
    one.setProcessEnvironment(environment);
    one.setWorkingDirectory(first());
    one.start(QString::fromUtf8(VASKORD_CLI), {u"restore"_s, u"--trash"_s, u"13008.mpg"_s});
    ASSERT_TRUE(one.waitForFinished(120000));
    EXPECT_EQ(one.exitCode(), 0) << one.readAllStandardError().constData();
    const QList<QByteArray> oneLines = one.readAllStandardOutput().split('\n');
    ASSERT_GE(oneLines.size(), 1);
    const QJsonObject report = parseLine(oneLines[0]);
    EXPECT_EQ(report.value(u"path"_s).toString(), first() + u"/13008.mpg"_s);
    EXPECT_EQ(report.value(u"from"_s).toString(), trash + u"/files/13008.mpg"_s);
    EXPECT_TRUE(report.value(u"restored"_s).toBool());
    EXPECT_TRUE(QFileInfo::exists(first() + u"/13008.mpg"_s));

    // The rest by their folders; the trash of no other file system is looked at.
    const CliRun rest = runCli(
        {u"restore"_s, u"--trash"_s, u"--folder"_s, first(), u"--folder"_s, second()}, environment);
    EXPECT_EQ(rest.exitCode, 0) << qPrintable(rest.errLines.join(u'\n'));
    EXPECT_EQ(rest.lines.size(), 3);
    EXPECT_EQ(rest.errLines, QStringList{u" 恢复歌曲文件 成功数量:3 失败数量:0 已在原处数量:0"_s});
    EXPECT_EQ(files(), m_initialFiles) << "every file back, no info file left";

    const CliRun again =
        runCli({u"restore"_s, u"--trash"_s, first() + u"/13008.mpg"_s}, environment);
    EXPECT_EQ(again.exitCode, 0) << "a file back in place is no failure";
    ASSERT_EQ(again.lines.size(), 1);
    EXPECT_EQ(parseLine(again.lines[0]).value(u"reason"_s).toString(), u"已在原处"_s);
    EXPECT_EQ(again.errLines, QStringList{u" 恢复歌曲文件 成功数量:0 失败数量:0 已在原处数量:1"_s});
}

// --- failures that say the way out --------------------------------------------

// A run that could not do what was asked names what stood in the way and
// what to do, in one line, and fails. Rights are what most of these are
// about: the program runs as nobody in a tree handed to nobody, but for the
// part `spoil` takes back for root.
struct WayOutCase {
    const char* name;
    std::function<void(const QString& root, QProcessEnvironment& env)> prepare;
    std::function<void(const QString& root)> spoil;  // after the tree is nobody's
    QStringList arguments;                           // @first: the first song folder
    QString says;                                    // %1: the tree
    QString reason;                                  // of the one restore line, if any
    bool asNobody = true;
};

class WayOut : public MoveAside, public ::testing::WithParamInterface<WayOutCase> {};

TEST_P(WayOut, NamesTheCauseAndTheWayOut) {
    const WayOutCase& c = GetParam();
    const QString root = m_dir.path();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& name : {u"XDG_DATA_HOME"_s, u"XDG_CONFIG_HOME"_s}) {
        env.remove(name);
    }
    c.prepare(root, env);
    QString program = QStringLiteral(VASKORD_CLI);
    std::function<void()> modifier;
    if (c.asNobody) {
        if (!vaskord::test::runningAsRoot()) {
            GTEST_SKIP() << "another account's folders need root to be made";
        }
        if (!vaskord::test::reachableByUnprivileged(program)) {
            const QString copy = root + u"/vaskord-cli"_s;
            ASSERT_TRUE(QFile::copy(program, copy));
            program = copy;
        }
        ASSERT_TRUE(vaskord::test::giveToUnprivileged(root));
        c.spoil(root);
        modifier = vaskord::test::dropPrivileges();
    }
    QStringList arguments = c.arguments;
    arguments.replaceInStrings(u"@lib"_s, library());
    arguments.replaceInStrings(u"@first"_s, first());
    arguments.replaceInStrings(u"@root"_s, root);
    const CliRun run = runCli(arguments, env, program, modifier);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.errLines.contains(c.says.arg(root))) << qPrintable(run.errLines.join(u'\n'));
    if (!c.reason.isEmpty()) {
        ASSERT_EQ(run.lines.size(), 1);
        EXPECT_EQ(parseLine(run.lines[0]).value(u"reason"_s).toString(), c.reason);
    }
}

void makeFolders(const QString& root, const QStringList& folders) {
    for (const QString& folder : folders) {
        ASSERT_TRUE(QDir().mkpath(root + u'/' + folder));
    }
}

// Takes a folder back for root, with only root's rights in it.
void toRoot(const QString& path, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::chown(name.constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(name.constData(), mode), 0);
}

const QStringList kDeleteOne = {u"delete"_s, u"@lib"_s,   u"--folder"_s, u"@first"_s, u"--count"_s,
                                u"2"_s,      u"--code"_s, u"13008"_s,    u"--yes"_s};

INSTANTIATE_TEST_SUITE_P(
    Cli, WayOut,
    ::testing::Values(
        WayOutCase{"RestoreWithoutHome",
                   [](const QString&, QProcessEnvironment& env) { env.remove(u"HOME"_s); },
                   {},
                   {u"restore"_s, u"--trash"_s, u"--folder"_s, u"@first"_s},
                   u"没有设置主文件夹（HOME），不能使用回收站；请设置 HOME 后再试"_s,
                   {},
                   false},
        WayOutCase{"RestoreFileWithoutHome",
                   [](const QString&, QProcessEnvironment& env) { env.remove(u"HOME"_s); },
                   {},
                   {u"restore"_s, u"--trash"_s, u"@first/19999.mpg"_s},
                   u"没有设置主文件夹（HOME），不能使用回收站；请设置 HOME 后再试"_s,
                   u"能读取的回收站中没有这个歌曲文件"_s,
                   false},
        WayOutCase{"RestoreFromATrashThatCannotBeRead",
                   [](const QString& root, QProcessEnvironment& env) {
                       makeFolders(root, {u"家/Trash/files"_s, u"家/Trash/info"_s});
                       env.insert(u"XDG_DATA_HOME"_s, root + u"/家"_s);
                   },
                   [](const QString& root) { toRoot(root + u"/家/Trash"_s, 0700); },
                   {u"restore"_s, u"--trash"_s, u"--folder"_s, u"@first"_s},
                   u"无法读取回收站 %1/家/Trash：没有权限。"_s,
                   {},
                   true},
        WayOutCase{"HomeBehindAnotherAccountsFolder",
                   [](const QString& root, QProcessEnvironment& env) {
                       makeFolders(root, {u"家/.local"_s});
                       env.insert(u"HOME"_s, root + u"/家"_s);
                   },
                   [](const QString& root) { toRoot(root + u"/家/.local"_s, 0700); },
                   kDeleteOne + QStringList{u"--trash"_s},
                   u"未能移入回收站 %1/歌曲一/13008.mpg：无法进入文件夹 %1/家/.local"
                   u"（它属于另一个用户，本用户没有进入的权限），不能使用主文件夹中的回收站；"
                   u"请以它的所有者运行或修改它的权限，或改用 --move-to 把歌曲文件移到保存文件夹"_s,
                   {},
                   true},
        WayOutCase{"TrashWithoutWriteRight",
                   [](const QString& root, QProcessEnvironment& env) {
                       makeFolders(root, {u"家/Trash/files"_s, u"家/Trash/info"_s});
                       env.insert(u"XDG_DATA_HOME"_s, root + u"/家"_s);
                   },
                   [](const QString& root) { toRoot(root + u"/家/Trash/files"_s, 0755); },
                   kDeleteOne + QStringList{u"--trash"_s},
                   u"未能移入回收站 %1/歌曲一/13008.mpg：无法写入回收站 %1/家/Trash（没有权限）"_s,
                   {},
                   true},
        WayOutCase{"SongFolderWithoutWriteRight",
                   [](const QString&, QProcessEnvironment&) {},
                   [](const QString& root) { toRoot(root + u"/歌曲一"_s, 0755); },
                   kDeleteOne,
                   u"未能删除 %1/歌曲一/13008.mpg：没有歌曲文件夹 %1/歌曲一/ 的写权限，"
                   u"不能从中删除文件；请以该文件夹的所有者运行，或给它加上写权限"_s,
                   {},
                   true},
        WayOutCase{
            "KeepingFolderWithoutWriteRight",
            [](const QString& root, QProcessEnvironment&) { makeFolders(root, {u"保存"_s}); },
            [](const QString& root) { toRoot(root + u"/保存"_s, 0755); },
            kDeleteOne + QStringList{u"--move-to"_s, u"@root/保存"_s},
            u"没有保存文件夹 %1/保存 的写权限；请给它加上写权限，或另选保存文件夹"_s,
            {},
            true}),
    [](const auto& p) { return std::string(p.param.name); });

// A keeping folder on a full disk: the file stays and the line says which
// disk is full and what to do.
TEST_F(MoveAside, KeepingDiskFullSaysWhichDisk) {
    ASSERT_TRUE(QDir().mkpath(keep()));
    ScratchMount small;
    if (!small.mount(keep(), 8192)) {
        ASSERT_NE(::geteuid(), 0U) << "root, yet no tmpfs could be mounted";
        GTEST_SKIP() << "cannot mount a tmpfs here (not root)";
    }
    {
        QFile big(first() + u"/13008.mpg"_s);
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        big.write(QByteArray(256 * 1024, 'm'));
    }
    const CliRun run = runCli(withTree(kDeleteOne + QStringList{u"--move-to"_s, keep()}));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.refusals(),
              QStringList{u"未能移走 %1/13008.mpg：保存文件夹 %2 所在的磁盘已满；请腾出空间，"
                          u"或另选保存文件夹"_s.arg(first(), keep())});
    EXPECT_TRUE(QFileInfo(first() + u"/13008.mpg"_s).size() == 256 * 1024);
}

// Results written to a full disk fail with the cause and the way out.
TEST_F(SongTree, OutputToAFullDiskSaysSo) {
    const CliRun run = runShell("exec \"$cli\" find " + quoted(library()) + " --folder " +
                                quoted(first()) + " >/dev/full");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(
        run.errLines.value(run.errLines.size() - 1),
        u"无法写出结果：标准输出所写入的磁盘已满；请腾出空间，或把输出重定向到其他磁盘上的文件。"_s);
}

// --- the whole song disk ------------------------------------------------------

// The edge library and three song folders: song files in one, two or all
// three folders, names that differ from a song number only in letter case,
// and files that belong to no song.
class SongDiskLayout : public SongTree {
protected:
    void SetUp() override {
        SongTree::SetUp();
        // Remove SongTree's folders: this layout is all the test sees.
        ASSERT_TRUE(QDir(first()).removeRecursively());
        ASSERT_TRUE(QDir(second()).removeRecursively());
        for (const QString& name :
             {u"10023.mpg"_s, u"12001.mpg"_s, u"AB120.mpg"_s, u"ab121.MPG"_s, u"12002.Mpg"_s,
              u"13002 .mpg"_s, u"13002.mpg"_s, u"老歌.mpg"_s, u"10023.mpeg"_s}) {
            touch(folder(0) + u'/' + name);
        }
        // A folder of a song file's name is no file at all.
        ASSERT_TRUE(QDir().mkpath(folder(0) + u"/88888.mpg"_s));
        for (const QString& name :
             {u"10023.mpg"_s, u"12001.mpg"_s, u"13005.mpg"_s, u"99999.MPG"_s, u"10001.mpg"_s}) {
            touch(folder(1) + u'/' + name);
        }
        for (const QString& name :
             {u"10023.mpg"_s, u"12001.mpg"_s, u"13005.mpg"_s, u"13006.mpg"_s}) {
            touch(folder(2) + u'/' + name);
        }
        m_layoutFiles = files();
    }

    QString folder(int i) const {
        return m_dir.path() + u'/' + QStringList{u"歌曲甲"_s, u"歌曲乙"_s, u"歌曲丙"_s}.at(i);
    }
    QString keep() const { return m_dir.path() + u"/保存"_s; }

    QStringList diskArgs(const QString& command, const QStringList& more = {}) const {
        return QStringList{command,       library(), u"--folder"_s, folder(0),
                           u"--folder"_s, folder(1), u"--folder"_s, folder(2)} +
               more;
    }

    // Where find finds each song number: the first folder holding a file of
    // exactly that name.
    QString usedFile(const QString& code) const {
        if (code.isEmpty() || code.contains(u'/')) {
            return {};
        }
        for (int i = 0; i < 3; ++i) {
            const QString path = folder(i) + u'/' + code + u".mpg"_s;
            if (QFileInfo(path).isFile()) {
                return path;
            }
        }
        return {};
    }

    static qint64 size(const QString& path) { return QFileInfo(path).size(); }

    QStringList orphans() const {
        return {folder(0) + u"/13002.mpg"_s, folder(0) + u"/老歌.mpg"_s,
                folder(1) + u"/99999.MPG"_s};
    }

    QStringList m_layoutFiles;
};

TEST_F(SongDiskLayout, OrphansAreFilesOfNoSongEvenIgnoringCase) {
    const CliRun run = runCli(diskArgs(u"orphans"_s));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.errLines.join(u'\n'));
    QStringList lines;
    qint64 bytes = 0;
    for (const QString& path : orphans()) {
        lines << compact({{u"path"_s, path}, {u"size"_s, size(path)}});
        bytes += size(path);
    }
    QStringList written;
    for (const QByteArray& line : run.lines) {
        EXPECT_EQ(keysInOrder(line, {u"path"_s, u"size"_s}), QStringList({u"path"_s, u"size"_s}));
        written << compact(parseLine(line));
    }
    EXPECT_EQ(written, lines);
    EXPECT_EQ(run.errLines, QStringList{u"无主歌曲文件：3 个，%1 字节"_s.arg(bytes)});
    EXPECT_EQ(files(), m_layoutFiles);
}

// Orphans and extra copies leave only by a way back; a plain deletion is refused.
struct SetAsideCase {
    const char* name;
    QString command;
    QStringList how;  // empty: no way back asked for
    bool confirmed;
    QString refusal;  // non-empty: exit status 2 with this message, nothing moved
};

class SetAside : public SongDiskLayout, public ::testing::WithParamInterface<SetAsideCase> {
protected:
    bool onItsOwnDisk() const override { return GetParam().how.contains(u"--trash"_s); }
};

TEST_P(SetAside, MovesOnlyWithAWayBack) {
    const SetAsideCase& c = GetParam();
    if (onItsOwnDisk() && !ownDisk()) {
        ASSERT_NE(::geteuid(), 0U) << "root, yet no tmpfs could be mounted";
        GTEST_SKIP() << ScratchMount::whyNot()
                     << ": a restore would read the trash "
                        "at the top of a disk this test did not make";
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"XDG_DATA_HOME"_s, m_dir.path() + u"/家"_s);
    ASSERT_TRUE(QDir().mkpath(keep()));
    QStringList how = c.how;
    how.replaceInStrings(u"@keep"_s, keep());
    const CliRun run =
        runCli(diskArgs(c.command, how + (c.confirmed ? QStringList{u"--yes"_s} : QStringList{})),
               environment);
    if (!c.refusal.isEmpty()) {
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.errLines.value(0), c.refusal);
        EXPECT_EQ(files(), m_layoutFiles);
        return;
    }
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.errLines.join(u'\n'));
    QStringList taken;
    for (const QByteArray& line : run.lines) {
        taken << parseLine(line).value(u"path"_s).toString();
    }
    ASSERT_EQ(taken.size(), c.command == u"orphans"_s ? 3 : 5);
    const bool trash = how.contains(u"--trash"_s);
    EXPECT_EQ(run.errLines.value(1),
              u" 已选中数量:%1 %2 成功数量:%1 失败数量:0 异常数量:0"_s.arg(taken.size())
                  .arg(trash ? u"移入回收站"_s : u"移走歌曲"_s));
    for (const QString& path : taken) {
        EXPECT_FALSE(QFileInfo::exists(path)) << qPrintable(path);
    }
    // Every song still has the file find uses.
    for (const QString& code : {u"10023"_s, u"12001"_s, u"13005"_s, u"13006"_s}) {
        EXPECT_FALSE(usedFile(code).isEmpty()) << qPrintable(code);
    }

    const CliRun back =
        runCli(trash ? QStringList{u"restore"_s, u"--trash"_s, u"--folder"_s, folder(0),
                                   u"--folder"_s, folder(1), u"--folder"_s, folder(2)}
                     : QStringList{u"restore"_s, keep()},
               environment);
    EXPECT_EQ(back.exitCode, 0) << qPrintable(back.errLines.join(u'\n'));
    EXPECT_EQ(back.lines.size(), taken.size());
    QStringList now = files();
    now.removeAll(keep() + u"/vaskord-moves.tsv"_s);
    EXPECT_EQ(now, m_layoutFiles);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, SetAside,
    ::testing::Values(
        SetAsideCase{
            "OrphansToAKeepingFolder", u"orphans"_s, {u"--move-to"_s, u"@keep"_s}, true, {}},
        SetAsideCase{"OrphansToTheTrash", u"orphans"_s, {u"--trash"_s}, true, {}},
        SetAsideCase{"CopiesToAKeepingFolder", u"copies"_s, {u"--move-to"_s, u"@keep"_s}, true, {}},
        SetAsideCase{"CopiesToTheTrash", u"copies"_s, {u"--trash"_s}, true, {}},
        SetAsideCase{"OrphansNeverDeleted",
                     u"orphans"_s,
                     {},
                     true,
                     u"orphans 只能用 --move-to 或 --trash 把文件移走，以便恢复；不直接删除。"_s},
        SetAsideCase{"CopiesNeverDeleted",
                     u"copies"_s,
                     {},
                     true,
                     u"copies 只能用 --move-to 或 --trash 把文件移走，以便恢复；不直接删除。"_s},
        SetAsideCase{"MovingAsksForYes",
                     u"orphans"_s,
                     {u"--move-to"_s, u"@keep"_s},
                     false,
                     u"移走歌曲文件须加上 --yes 确认；未移走任何文件。"_s}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(SongDiskLayout, CopiesAreTheFilesAfterTheOneFindUses) {
    const CliRun run = runCli(diskArgs(u"copies"_s));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.errLines.join(u'\n'));
    const QList<std::pair<QString, int>> copies = {
        {u"10023"_s, 1}, {u"10023"_s, 2}, {u"12001"_s, 1}, {u"12001"_s, 2}, {u"13005"_s, 2}};
    QStringList expected;
    qint64 bytes = 0;
    for (const auto& [code, in] : copies) {
        const QString path = folder(in) + u'/' + code + u".mpg"_s;
        expected << compact({{u"S_Code"_s, code},
                             {u"path"_s, path},
                             {u"used"_s, usedFile(code)},
                             {u"size"_s, size(path)}});
        bytes += size(path);
    }
    QStringList written;
    for (const QByteArray& line : run.lines) {
        EXPECT_EQ(keysInOrder(line, {u"S_Code"_s, u"path"_s, u"used"_s, u"size"_s}),
                  QStringList({u"S_Code"_s, u"path"_s, u"used"_s, u"size"_s}));
        written << compact(parseLine(line));
    }
    EXPECT_EQ(written, expected);
    EXPECT_EQ(run.errLines, QStringList{u"多余的歌曲文件副本：5 个，%1 字节"_s.arg(bytes)});

    // A folder named twice, once through a link, holds no copy of itself.
    const QString alias = m_dir.path() + u"/别名"_s;
    ASSERT_TRUE(QFile::link(folder(0), alias));
    ASSERT_TRUE(QDir().mkpath(keep()));
    const CliRun same = runCli({u"copies"_s, library(), u"--folder"_s, folder(0), u"--folder"_s,
                                alias, u"--move-to"_s, keep(), u"--yes"_s});
    EXPECT_TRUE(same.lines.isEmpty());
    EXPECT_EQ(same.errLines.value(0), u"多余的歌曲文件副本：0 个，0 字节"_s);
    QStringList now = files();
    now.removeAll(keep() + u"/vaskord-moves.tsv"_s);
    EXPECT_EQ(now, m_layoutFiles);
}

TEST_F(SongDiskLayout, MissingSongsMostRequestedFirst) {
    for (const QStringList& criteria : {QStringList{}, QStringList{u"--count"_s, u"2"_s}}) {
        const CliRun run = runCli(diskArgs(u"missing"_s, criteria));
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.errLines.join(u'\n'));
        const qint64 below = criteria.isEmpty() ? std::numeric_limits<qint64>::max() : 2;
        QList<QJsonObject> rows;
        for (const QJsonObject& row : edgeTable().rows) {
            const QJsonValue count = row.value(u"S_COUNT"_s);
            if ((below == std::numeric_limits<qint64>::max() ||
                 (!count.isNull() && count.toInteger() < below)) &&
                usedFile(row.value(u"S_Code"_s).toString()).isEmpty()) {
                rows << row;
            }
        }
        // Request count descending, a row without one last, then song number.
        std::stable_sort(rows.begin(), rows.end(), [](const QJsonObject& a, const QJsonObject& b) {
            const auto key = [](const QJsonObject& row) {
                const QJsonValue count = row.value(u"S_COUNT"_s);
                return std::tuple(count.isNull(), -count.toInteger(),
                                  row.value(u"S_Code"_s).toString().toUpper());
            };
            return key(a) < key(b);
        });
        QStringList expected;
        for (const QJsonObject& row : rows) {
            QJsonObject song;
            for (const QString& key : kListedKeys.mid(0, 7)) {
                song.insert(key, row.value(key));
            }
            expected << compact(song);
        }
        QStringList written;
        for (const QByteArray& line : run.lines) {
            EXPECT_EQ(keysInOrder(line, kListedKeys), kListedKeys.mid(0, 7));
            written << compact(parseLine(line));
        }
        EXPECT_EQ(written.join(u'\n'), expected.join(u'\n'));
        EXPECT_EQ(run.errLines, QStringList{u"缺少歌曲文件的歌曲：%1 首"_s.arg(rows.size())});
    }
}

TEST_F(SongDiskLayout, SurveyFiguresMatchTheLayout) {
    const CliRun run = runCli(diskArgs(u"survey"_s, {u"--json"_s}));
    ASSERT_EQ(run.exitCode, 0) << qPrintable(run.errLines.join(u'\n'));
    QStringList expected;
    qint64 missing = 0;
    for (const int below : {1, 2, 3, 5, 10, 20, 50, 100}) {
        qint64 songs = 0;
        QSet<QString> listed;
        for (const QJsonObject& row : edgeTable().rows) {
            const QJsonValue count = row.value(u"S_COUNT"_s);
            if (!count.isNull() && count.toInteger() < below) {
                ++songs;
                const QString file = usedFile(row.value(u"S_Code"_s).toString());
                if (!file.isEmpty()) {
                    listed.insert(file);
                }
            }
        }
        qint64 bytes = 0;
        for (const QString& file : listed) {
            bytes += size(file);
        }
        expected << u"{\"count_below\":%1,\"songs\":%2,\"files\":%3,\"bytes\":%4}"_s.arg(below)
                        .arg(songs)
                        .arg(listed.size())
                        .arg(bytes);
    }
    for (const QJsonObject& row : edgeTable().rows) {
        missing += usedFile(row.value(u"S_Code"_s).toString()).isEmpty() ? 1 : 0;
    }
    qint64 orphanBytes = 0;
    for (const QString& path : orphans()) {
        orphanBytes += size(path);
    }
    const qint64 copyBytes = size(folder(1) + u"/10023.mpg"_s) + size(folder(2) + u"/10023.mpg"_s) +
                             size(folder(1) + u"/12001.mpg"_s) + size(folder(2) + u"/12001.mpg"_s) +
                             size(folder(2) + u"/13005.mpg"_s);
    expected << u"{\"kind\":\"orphans\",\"count\":3,\"bytes\":%1}"_s.arg(orphanBytes)
             << u"{\"kind\":\"missing\",\"count\":%1,\"bytes\":0}"_s.arg(missing)
             << u"{\"kind\":\"copies\",\"count\":5,\"bytes\":%1}"_s.arg(copyBytes);
    QStringList written;
    for (const QByteArray& line : run.lines) {
        written << QString::fromUtf8(line);
    }
    EXPECT_EQ(written.join(u'\n'), expected.join(u'\n'));

    // The table: every threshold's line as wide as the heading, whose
    // Chinese characters take two columns each.
    const CliRun table = runCli(diskArgs(u"survey"_s));
    ASSERT_EQ(table.exitCode, 0);
    ASSERT_EQ(table.lines.size(), 12) << "heading, 8 thresholds, 3 kinds";
    const QString heading = QString::fromUtf8(table.lines[0]);
    EXPECT_TRUE(heading.startsWith(u"点播量低于"_s)) << qPrintable(heading);
    const auto columns = [](const QString& line) {
        return line.size() + line.count(QRegularExpression(u"\\p{Han}"_s));
    };
    for (int i = 1; i <= 8; ++i) {
        EXPECT_EQ(columns(QString::fromUtf8(table.lines[i])), columns(heading))
            << table.lines[i].constData();
    }
    EXPECT_TRUE(QString::fromUtf8(table.lines[9]).startsWith(u"无主歌曲文件"_s));
    EXPECT_TRUE(QString::fromUtf8(table.lines[9]).endsWith(u"  3  个  %1 字节"_s.arg(orphanBytes)));
}

// --free lists songs in query order until the files listed reach the size;
// a file of two rows (a song number in two rows) is listed and counted once.
class FreeSpace : public SongDiskLayout, public ::testing::WithParamInterface<int> {};

TEST_P(FreeSpace, StopsAtTheSongThatReachesTheSize) {
    const QStringList criteria = {u"--count"_s, u"100"_s};
    const CliRun all = runCli(diskArgs(u"find"_s, criteria + QStringList{u"--limit"_s, u"1000"_s}));
    ASSERT_EQ(all.exitCode, 0);
    ASSERT_GE(all.lines.size(), 4);
    // Songs 10023 and 10023 come first, one file for both: listed once.
    EXPECT_TRUE(parseLine(all.lines[0]).value(u"path"_s).toString().endsWith(u"/10023.mpg"_s));
    EXPECT_NE(parseLine(all.lines[0]).value(u"path"_s), parseLine(all.lines[1]).value(u"path"_s));
    const int last = GetParam();  // the song (0-based) whose file reaches the size
    qint64 bytes = 0;
    QSet<QString> counted;
    for (int i = 0; i <= last; ++i) {
        const QJsonObject song = parseLine(all.lines[i]);
        if (!counted.contains(song.value(u"path"_s).toString())) {
            counted.insert(song.value(u"path"_s).toString());
            bytes += song.value(u"size"_s).toInteger();
        }
    }
    // Exactly the size, and one byte less than what the song before held.
    for (const qint64 wanted :
         {bytes, bytes - size(parseLine(all.lines[last]).value(u"path"_s).toString()) + 1}) {
        const CliRun run = runCli(
            diskArgs(u"find"_s, criteria + QStringList{u"--free"_s, QString::number(wanted)}));
        ASSERT_EQ(run.exitCode, 0) << qPrintable(run.errLines.join(u'\n'));
        EXPECT_EQ(run.lines, all.lines.mid(0, last + 1)) << "free " << wanted;
    }
}

// Song 0 and its twin 1 share a file; 2 and 3 bring files of their own.
INSTANTIATE_TEST_SUITE_P(Cli, FreeSpace, ::testing::Values(0, 2, 3));

// A cleanup of thousands of files is one run: the window's 1000 binds no script.
TEST(Cli, LimitAboveTheWindowsThousand) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString songs = dir.path() + u"/歌曲"_s;
    ASSERT_TRUE(QDir().mkpath(songs));
    const SongTable demo = readSongTable(u"songs-demo.tsv"_s);
    int below = 0;
    for (const QJsonObject& row : demo.rows) {
        QFile(songs + u'/' + row.value(u"S_Code"_s).toString() + u".mpg"_s)
            .open(QIODevice::WriteOnly);
        const QJsonValue count = row.value(u"S_COUNT"_s);
        below += !count.isNull() && count.toInteger() < 100 ? 1 : 0;
    }
    ASSERT_GT(below, 1500);
    const QString library = QStringLiteral(VASKORD_FIXTURES "/songs-demo.mdb");
    for (const auto& [limit, listed] : {std::pair{u"5000"_s, below}, std::pair{u"1500"_s, 1500}}) {
        const CliRun run = runCli({u"find"_s, library, u"--folder"_s, songs, u"--count"_s, u"100"_s,
                                   u"--limit"_s, limit});
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.errLines.join(u'\n'));
        EXPECT_EQ(run.lines.size(), listed) << qPrintable(limit);
        EXPECT_EQ(run.errLines.value(0),
                  u"符合条件的曲库记录数为:%1,匹配歌曲文件的数量为:%2"_s.arg(below).arg(listed));
    }
}

// On a share each look at a file costs a round trip: the folder listing says
// what each entry is, so a file is looked at only where its size is
// reported, where it is a link or where the listing gave no type. The looks
// are counted by a stand-in for the C library's stat calls.
TEST(Cli, LooksAtAFileOnlyWhereTheListingCannotAnswer) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString songs = dir.path() + u"/歌曲"_s;
    ASSERT_TRUE(QDir().mkpath(songs + u"/子文件夹.mpg"_s));
    const SongTable demo = readSongTable(u"songs-demo.tsv"_s);
    for (qsizetype i = 0; i < 2000; ++i) {
        QFile(songs + u'/' + demo.rows[i].value(u"S_Code"_s).toString() + u".mpg"_s)
            .open(QIODevice::WriteOnly);
    }
    for (const QString& orphan : {u"旧歌.mpg"_s, u"99999999.MPG"_s}) {
        QFile(songs + u'/' + orphan).open(QIODevice::WriteOnly);
    }
    ASSERT_TRUE(QFile::link(songs + u"/旧歌.mpg"_s, songs + u"/旧歌链接.mpg"_s));
    const QString library = QStringLiteral(VASKORD_FIXTURES "/songs-demo.mdb");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LD_PRELOAD"_s, QStringLiteral(VASKORD_COUNTING_CALLS));
    // Under AddressSanitizer the counting library comes before its runtime.
    environment.insert(u"ASAN_OPTIONS"_s,
                       environment.value(u"ASAN_OPTIONS"_s) + u":verify_asan_link_order=0"_s);
    const QString counts = dir.path() + u"/counts"_s;
    environment.insert(u"VASKORD_COUNT_STATS_TO"_s, counts);
    const auto looks = [&](const QStringList& arguments, qsizetype& lines) {
        const CliRun run = runCli(arguments, environment);
        EXPECT_EQ(run.exitCode, 0) << qPrintable(run.errLines.join(u'\n'));
        lines = run.lines.size();
        QFile file(counts);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().split(' ').value(0).toLong();
    };
    // Starting the program, opening the library, the first rows looked up one
    // by one before the folder is read: the same whatever the folder holds.
    constexpr long kConstant = 150;
    qsizetype lines = 0;
    const long orphans = looks({u"orphans"_s, library, u"--folder"_s, songs}, lines);
    EXPECT_EQ(lines, 3);  // the link counts as its target
    EXPECT_LE(orphans, lines + 1 + kConstant) << "orphans looked at every song file";
    const long missing = looks({u"missing"_s, library, u"--folder"_s, songs}, lines);
    EXPECT_EQ(lines, demo.rows.size() - 2000);
    EXPECT_LE(missing, kConstant) << "missing looked at every song file";
    const long found = looks({u"find"_s, library, u"--folder"_s, songs, u"--count"_s, u"100"_s,
                              u"--limit"_s, u"1000000"_s},
                             lines);
    EXPECT_GT(lines, 1000);
    EXPECT_LE(found, lines + kConstant) << "find looked at files it lists no size of";
}

// Runs vaskord-cli with standard error on a terminal (a pseudo-terminal made
// here) and standard output on /dev/null; returns what the terminal showed.
// `columns`: the terminal's width, 0 for one that does not say.
QByteArray runOnTerminal(const QStringList& arguments, unsigned short columns = 0) {
    std::vector<QByteArray> words = {QByteArray(VASKORD_CLI)};
    for (const QString& argument : arguments) {
        words.push_back(argument.toUtf8());
    }
    std::vector<char*> argv;
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    int master = -1;
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    const pid_t child = ::forkpty(&master, nullptr, nullptr, &size);
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, STDOUT_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    EXPECT_GT(child, 0);
    QByteArray shown;
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(master, buffer, sizeof buffer);
        if (got <= 0) {
            break;  // EIO once the child has closed the terminal
        }
        shown.append(buffer, got);
    }
    ::close(master);
    int status = 0;
    ::waitpid(child, &status, 0);
    return shown;
}

TEST_F(SongDiskLayout, ProgressWhileMovingOnlyOnATerminal) {
    ASSERT_TRUE(QDir().mkpath(keep()));
    const QByteArray shown =
        runOnTerminal(diskArgs(u"orphans"_s, {u"--move-to"_s, keep(), u"--yes"_s}));
    EXPECT_TRUE(shown.contains(u"正在移走：0/3 个文件，0 字节/"_s.toUtf8())) << shown.constData();
    EXPECT_TRUE(shown.contains(u"/秒"_s.toUtf8())) << shown.constData();
    EXPECT_TRUE(shown.contains("\r\033[K")) << "the line is cleared before the summary";
    EXPECT_TRUE(shown.contains(u"移走歌曲 成功数量:3"_s.toUtf8())) << shown.constData();
    ASSERT_EQ(runCli({u"restore"_s, keep()}).exitCode, 0);

    const CliRun piped = runCli(diskArgs(u"orphans"_s, {u"--move-to"_s, keep(), u"--yes"_s}));
    EXPECT_EQ(piped.exitCode, 0);
    for (const QString& line : piped.errLines) {
        EXPECT_FALSE(line.contains(u"个文件，"_s) || line.contains(u'\r')) << qPrintable(line);
    }
}

// Columns a line takes on a terminal, where a Chinese character takes two.
int terminalColumnsOf(const QString& line) {
    int columns = 0;
    for (const char32_t u : line.toUcs4()) {
        columns += (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                           (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                           (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                           (u >= 0xFFE0 && u <= 0xFFE6)
                       ? 2
                       : 1;
    }
    return columns;
}

// On a terminal narrower than the progress line each update would wrap and
// leave a line behind: the line is cut to the terminal's width.
TEST_F(SongDiskLayout, ProgressLineFitsANarrowTerminal) {
    ASSERT_TRUE(QDir().mkpath(keep()));
    const QByteArray shown =
        runOnTerminal(diskArgs(u"orphans"_s, {u"--move-to"_s, keep(), u"--yes"_s}), 24);
    const QList<QByteArray> updates = shown.split('\r');
    int progressLines = 0;
    for (const QByteArray& update : updates) {
        if (!update.startsWith("\033[K") || update.size() <= 3) {
            continue;
        }
        const QString line = QString::fromUtf8(update.mid(3)).section(u'\n', 0, 0);
        if (line.startsWith(u"正在移走"_s)) {
            ++progressLines;
            EXPECT_LT(terminalColumnsOf(line), 24) << qPrintable(line);
        }
    }
    EXPECT_GT(progressLines, 0) << shown.constData();
}

TEST(Cli, HelpAndVersion) {
    const CliRun help = runCli({u"--help"_s});
    EXPECT_EQ(help.exitCode, 0);
    ASSERT_FALSE(help.lines.isEmpty());
    EXPECT_EQ(help.lines.constFirst(), "用法：");
    // A line wider than a terminal wraps and loses its indent.
    for (const QByteArray& line : help.lines) {
        EXPECT_LE(terminalColumnsOf(QString::fromUtf8(line)), 80) << line.constData();
    }
    const CliRun version = runCli({u"--version"_s});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.lines, QList<QByteArray>{"vaskord-cli " VASKORD_VERSION});
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
