// The command line refuses what it cannot run in its own words: each refusal
// names the option or the word to give, never a window's prompt about
// choosing or adding what a shell has no box for.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/CaseName.h"

using namespace Qt::StringLiterals;

namespace {

const QString kSeeHelp = u"用 vaskord-cli --help 查看用法。"_s;

struct Refusal {
    int exitCode = -1;
    QByteArray out;
    QStringList errLines;
};

// A library and a song folder holding one song file, which no refusal may touch.
class RefusalTree : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(u"歌曲"_s));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VASKORD_FIXTURES "/songs-edge.mdb"),
                                m_dir.path() + u"/曲库.mdb"_s));
        QFile song(m_dir.path() + u"/歌曲/10023.mpg"_s);
        ASSERT_TRUE(song.open(QIODevice::WriteOnly));
        song.write("mpg");
        song.close();
        m_initialFiles = files();
    }

    Refusal run(QStringList arguments) const {
        arguments.replaceInStrings(u"@lib"_s, m_dir.path() + u"/曲库.mdb"_s);
        arguments.replaceInStrings(u"@songs"_s, m_dir.path() + u"/歌曲"_s);
        QProcess process;
        process.setWorkingDirectory(m_dir.path());
        process.start(QStringLiteral(VASKORD_CLI), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        Refusal refusal;
        refusal.exitCode = process.exitCode();
        refusal.out = process.readAllStandardOutput();
        refusal.errLines = QString::fromUtf8(process.readAllStandardError()).split(u'\n');
        refusal.errLines.removeAll(QString());
        return refusal;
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

    QTemporaryDir m_dir;
    QStringList m_initialFiles;
};

struct RefusalCase {
    const char* name;
    QStringList arguments;
    QString message;  // the first line on stderr; the second points to --help
};

class CliRefusal : public RefusalTree, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(CliRefusal, NamesTheOptionAndTouchesNothing) {
    const Refusal refusal = run(GetParam().arguments);
    EXPECT_EQ(refusal.exitCode, 2);
    EXPECT_TRUE(refusal.out.isEmpty());
    EXPECT_EQ(refusal.errLines, (QStringList{GetParam().message, kSeeHelp}));
    // The window's prompts end in a half-width "!"; none of them reaches a shell.
    EXPECT_FALSE(refusal.errLines.join(u'\n').contains(u'!'));
    EXPECT_EQ(files(), m_initialFiles);
}

QStringList findArgs(const QStringList& more) {
    return QStringList{u"find"_s, u"@lib"_s, u"--folder"_s, u"@songs"_s} + more;
}

QStringList deleteArgs(const QStringList& more) {
    return QStringList{u"delete"_s, u"@lib"_s, u"--folder"_s, u"@songs"_s} + more;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliRefusal,
    ::testing::Values(
        // What the window asks to choose or add is asked for by its option.
        RefusalCase{"NoLibrary",
                    {u"find"_s, u"--folder"_s, u"@songs"_s},
                    u"缺少歌库文件：在 find 后给出歌库文件（.mdb）的路径。"_s},
        RefusalCase{"EmptyLibrary",
                    {u"missing"_s, u""_s, u"--folder"_s, u"@songs"_s},
                    u"缺少歌库文件：在 missing 后给出歌库文件（.mdb）的路径。"_s},
        RefusalCase{"SqlWithoutLibrary",
                    {u"sql"_s},
                    u"缺少歌库文件：在 sql 后给出歌库文件（.mdb）的路径。"_s},
        RefusalCase{"NoFolder",
                    {u"find"_s, u"@lib"_s},
                    u"缺少歌曲文件夹：用 --folder 给出，可给出多次。"_s},
        RefusalCase{"OrphansWithoutFolder",
                    {u"orphans"_s, u"@lib"_s},
                    u"缺少歌曲文件夹：用 --folder 给出，可给出多次。"_s},
        RefusalCase{"EmptyFolder",
                    {u"delete"_s, u"@lib"_s, u"--folder"_s, u""_s, u"--yes"_s},
                    u"歌曲文件夹（--folder）不能为空。"_s},
        RefusalCase{"EmptyDateBeforeEmptyCode",
                    findArgs({u"--code"_s, u""_s, u"--before"_s, u""_s}),
                    u"录入日期（--before）不能为空：给出一个日期，如 2015-01-01。"_s},
        RefusalCase{"BlankDate", findArgs({u"--before"_s, u"  "_s}),
                    u"录入日期（--before）不能为空：给出一个日期，如 2015-01-01。"_s},
        RefusalCase{"BlankCode", findArgs({u"--code"_s, u" \t"_s}),
                    u"歌曲编号（--code）不能为空。"_s},
        RefusalCase{"EmptyName", findArgs({u"--name"_s, u""_s}), u"歌曲名称（--name）不能为空。"_s},
        RefusalCase{"BlankSinger", findArgs({u"--singer"_s, u"  "_s}),
                    u"歌手姓名（--singer）不能为空。"_s},
        // Dates: a day that does not exist is told apart from no date.
        RefusalCase{"NoSuchDay", findArgs({u"--before"_s, u"2015-02-30"_s}),
                    u"录入日期（--before）无效：没有 2015-02-30 这一天。"_s},
        RefusalCase{"NoLeapDay", findArgs({u"--before"_s, u"2015-2-29"_s}),
                    u"录入日期（--before）无效：没有 2015-2-29 这一天。"_s},
        RefusalCase{
            "NegativeYear", findArgs({u"--before"_s, u"-2015-01-01"_s}),
            u"录入日期（--before）无效：-2015-01-01；应为 2015-01-01 或 2015-1-1 这样的日期。"_s},
        RefusalCase{
            "SignedYear", findArgs({u"--before"_s, u"+2015-01-01"_s}),
            u"录入日期（--before）无效：+2015-01-01；应为 2015-01-01 或 2015-1-1 这样的日期。"_s},
        RefusalCase{
            "MonthThirteen", findArgs({u"--before"_s, u"2015-13-01"_s}),
            u"录入日期（--before）无效：2015-13-01；应为 2015-01-01 或 2015-1-1 这样的日期。"_s},
        // Numbers and sizes.
        RefusalCase{"CountZero", findArgs({u"--count"_s, u"0"_s}),
                    u"点播量（--count）必须是 1 到 100 之间的整数：0"_s},
        RefusalCase{"CountAboveRange", findArgs({u"--count"_s, u"101"_s}),
                    u"点播量（--count）必须是 1 到 100 之间的整数：101"_s},
        RefusalCase{"CountFraction", findArgs({u"--count"_s, u"1.5"_s}),
                    u"点播量（--count）必须是 1 到 100 之间的整数：1.5"_s},
        RefusalCase{"LimitZero", findArgs({u"--limit"_s, u"0"_s}),
                    u"歌曲文件数量（--limit）必须是不小于 1 的整数：0"_s},
        RefusalCase{"LimitNegative", findArgs({u"--limit"_s, u"-5000"_s}),
                    u"歌曲文件数量（--limit）必须是不小于 1 的整数：-5000"_s},
        RefusalCase{"LimitAndFree", findArgs({u"--limit"_s, u"10"_s, u"--free"_s, u"1G"_s}),
                    u"--limit 与 --free 只能选一个。"_s},
        RefusalCase{"FreeZero", findArgs({u"--free"_s, u"0.0G"_s}),
                    u"要释放的空间（--free）无效：0.0G；应为大于 0 的大小，如 500M、20G、1.5T。"_s},
        RefusalCase{"FreeUnknownUnit", findArgs({u"--free"_s, u"20X"_s}),
                    u"要释放的空间（--free）无效：20X；应为大于 0 的大小，如 500M、20G、1.5T。"_s},
        RefusalCase{
            "FreeAboveAnyDisk", findArgs({u"--free"_s, u"8192P"_s}),
            u"要释放的空间（--free）无效：8192P；应为大于 0 的大小，如 500M、20G、1.5T。"_s},
        // Deleting and setting aside.
        RefusalCase{"DeleteWithoutYes", deleteArgs({}),
                    u"删除歌曲文件须加上 --yes 确认；未删除任何文件。"_s},
        RefusalCase{"MoveToWithoutYes", deleteArgs({u"--move-to"_s, u"@songs"_s}),
                    u"移走歌曲文件须加上 --yes 确认；未移走任何文件。"_s},
        RefusalCase{"TrashWithoutYes", deleteArgs({u"--trash"_s}),
                    u"移入回收站须加上 --yes 确认；未把任何文件移入回收站。"_s},
        RefusalCase{"MoveToAndTrash",
                    deleteArgs({u"--move-to"_s, u"@songs"_s, u"--trash"_s, u"--yes"_s}),
                    u"--move-to 与 --trash 只能选一个。"_s},
        RefusalCase{"EmptyMoveTo", deleteArgs({u"--move-to"_s, u""_s, u"--yes"_s}),
                    u"保存文件夹（--move-to）不能为空。"_s},
        RefusalCase{"OrphansNeverDeleted",
                    {u"orphans"_s, u"@lib"_s, u"--folder"_s, u"@songs"_s, u"--yes"_s},
                    u"orphans 只能用 --move-to 或 --trash 把文件移走，以便恢复；不直接删除。"_s},
        RefusalCase{"CopiesAskForYes",
                    {u"copies"_s, u"@lib"_s, u"--folder"_s, u"@songs"_s, u"--trash"_s},
                    u"移入回收站须加上 --yes 确认；未把任何文件移入回收站。"_s},
        RefusalCase{"YesOnFind", findArgs({u"--yes"_s}), u"find 命令不接受选项 --yes。"_s},
        RefusalCase{"MoveToOnFind", findArgs({u"--move-to"_s, u"@songs"_s}),
                    u"find 命令不接受选项 --move-to。"_s},
        RefusalCase{"TrashOnFind", findArgs({u"--trash"_s}), u"find 命令不接受选项 --trash。"_s},
        RefusalCase{"LimitOnMissing",
                    {u"missing"_s, u"@lib"_s, u"--folder"_s, u"@songs"_s, u"--limit"_s, u"5"_s},
                    u"missing 命令不接受选项 --limit。"_s},
        RefusalCase{"CriteriaOnSurvey",
                    {u"survey"_s, u"@lib"_s, u"--folder"_s, u"@songs"_s, u"--count"_s, u"5"_s},
                    u"survey 命令不接受选项 --count。"_s},
        RefusalCase{"TrashOnSurvey",
                    {u"survey"_s, u"@lib"_s, u"--folder"_s, u"@songs"_s, u"--trash"_s},
                    u"survey 命令不接受选项 --trash。"_s},
        // restore.
        RefusalCase{
            "RestoreWithoutFolder",
            {u"restore"_s},
            u"缺少保存文件夹：restore 要给出 delete --move-to 用过的保存文件夹，或加上 --trash。"_s},
        RefusalCase{"RestoreFolderWithoutTrash",
                    {u"restore"_s, u"@songs"_s, u"--folder"_s, u"@songs"_s},
                    u"restore 命令只在加上 --trash 时接受选项 --folder。"_s},
        RefusalCase{"RestoreTrashOfNothing",
                    {u"restore"_s, u"--trash"_s},
                    u"restore --trash 要给出歌曲文件或 --folder 歌曲文件夹，说明恢复哪些歌曲。"_s},
        RefusalCase{"RestoreTrashEmptyFolder",
                    {u"restore"_s, u"--trash"_s, u"--folder"_s, u""_s},
                    u"歌曲文件夹（--folder）不能为空。"_s},
        RefusalCase{"RestoreTrashEmptyFile",
                    {u"restore"_s, u"--trash"_s, u""_s},
                    u"歌曲文件的路径不能为空。"_s},
        RefusalCase{"RestoreWithCriteria",
                    {u"restore"_s, u"@songs"_s, u"--count"_s, u"3"_s},
                    u"restore 命令不接受选项 --count。"_s},
        RefusalCase{
            "RestoreTwoFolders", {u"restore"_s, u"@songs"_s, u"多余"_s}, u"多余的参数：多余"_s},
        // sql.
        RefusalCase{"SqlWithoutSql",
                    {u"sql"_s, u"@lib"_s},
                    u"缺少 SQL 语句：在歌库文件后给出一条 SELECT 语句。"_s},
        RefusalCase{"SqlWithTrash",
                    {u"sql"_s, u"@lib"_s, u"select * from Ok_Song"_s, u"--trash"_s},
                    u"sql 命令不接受选项 --trash。"_s},
        RefusalCase{"SqlLikeModeOfNoStandard",
                    {u"sql"_s, u"@lib"_s, u"select * from Ok_Song"_s, u"--like-mode"_s, u"91"_s},
                    u"通配符模式（--like-mode）只能是 89 或 92：91"_s},
        RefusalCase{"FindWithLikeMode",
                    {u"find"_s, u"@lib"_s, u"--folder"_s, u"@songs"_s, u"--like-mode"_s, u"89"_s},
                    u"find 命令不接受选项 --like-mode。"_s},
        RefusalCase{"SqlWithCriteria",
                    {u"sql"_s, u"@lib"_s, u"select * from Ok_Song"_s, u"--count"_s, u"3"_s},
                    u"sql 命令不接受选项 --count。"_s},
        // The command line itself: every command is named, restore too.
        RefusalCase{
            "NoCommand",
            {},
            u"缺少命令：应为 sql、find、delete、restore、orphans、missing、copies、survey 之一。"_s},
        RefusalCase{
            "UnknownCommand",
            {u"purge"_s, u"@lib"_s},
            u"未知的命令 purge：应为 sql、find、delete、restore、orphans、missing、copies、survey 之一。"_s},
        RefusalCase{"UnknownOption", findArgs({u"--force"_s}), u"未知的选项：--force"_s},
        RefusalCase{"UnknownShortOption", findArgs({u"-x"_s}), u"未知的选项：-x"_s},
        RefusalCase{"MissingValue", findArgs({u"--count"_s}), u"选项 --count 缺少取值。"_s},
        RefusalCase{"ValueOnSwitch", findArgs({u"--show-sql=1"_s}),
                    u"选项 --show-sql 不带取值。"_s},
        RefusalCase{"ValueOnShortSwitch", {u"-h=1"_s}, u"选项 -h 不带取值。"_s},
        RefusalCase{"ExtraArgument", findArgs({u"多余"_s}), u"多余的参数：多余"_s}),
    [](const auto& p) { return std::string(p.param.name); });

// --before takes what the window's date box takes.
struct DateCase {
    const char* name;
    QString typed;
};

class BeforeDate : public RefusalTree, public ::testing::WithParamInterface<DateCase> {};

TEST_P(BeforeDate, ReadsAsTheDateBoxDoes) {
    const Refusal found = run(findArgs({u"--before"_s, GetParam().typed, u"--show-sql"_s}));
    EXPECT_EQ(found.exitCode, 0) << qPrintable(found.errLines.join(u'\n'));
    ASSERT_FALSE(found.errLines.isEmpty());
    EXPECT_TRUE(found.errLines.constFirst().contains(u"S_INPUTDATE<#2015-01-02#"_s))
        << qPrintable(found.errLines.constFirst());
}

INSTANTIATE_TEST_SUITE_P(Cli, BeforeDate,
                         ::testing::Values(DateCase{"Padded", u"2015-01-02"_s},
                                           DateCase{"OneDigit", u"2015-1-2"_s},
                                           DateCase{"Slashes", u"2015/1/2"_s},
                                           DateCase{"Blanks", u" 2015-1-2 "_s}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
