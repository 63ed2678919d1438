/*
 * Runs SQL through Query against the songs-edge and songs-demo fixture libraries and checks the
 * results against what the tests expect. The parameterised dialect cases build their expected rows
 * from the TSV twin. Each case keeps the rows its C++ predicate accepts, sorts them stably with
 * its comparator, and compares their signatures with the rows Query returns, row for row. Further
 * tests cover how the component spells column names, the value types it returns, how NULL reads as
 * text, the errors it raises, and conditions nested past kMaxParenDepth. The last test patches
 * rows in a copy of a library so they look older than some columns, then checks that those columns
 * read as NULL.
 */
#include <gtest/gtest.h>
#include <mdbtools.h>

#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "TsvTwin.h"
#include "data/Query.h"
#include "data/access/Database.h"
#include "data/query/SqlParser.h"
#include "tests/CaseName.h"

using vaskord::data::Connection;
using vaskord::data::Database;
using vaskord::data::DatabaseError;
using vaskord::data::Query;
using vaskord::data::Value;

namespace {

// The nine columns appear in the order rowSignature writes them. Each case's tail starts with a
// blank and is appended straight after this text, and the odd spacing and letter case reach the
// parser exactly as written.
const char kSelect[] =
    " Select S_Code,S_NAME,S_Singer1,S_Singer2,S_INPUTCODE,S_CopyDest, S_COUNT,S_INPUTDATE,"
    "S_IFUsed from Ok_Song";

// The nine fields of the current row in the TSV twin's notation.
QString rowSignature(const Query& query) {
    QStringList parts;
    for (const char* column : {"S_Code", "S_NAME", "S_Singer1", "S_Singer2", "S_INPUTCODE",
                               "S_CopyDest", "S_COUNT", "S_INPUTDATE", "S_IFUsed"}) {
        // The order of this loop must match SongTsvRow::signature, because
        // GivesTheTwinsRowsInOrder compares the two string lists element by element.
        const Value value = query.value(QLatin1String(column));
        // NULL is tested before the type, so an empty QString writes an empty part rather than
        // "\N". That keeps '' apart from NULL, which isNotNullTellsEmptyFromNull depends on.
        if (vaskord::data::isNull(value)) {
            parts << QStringLiteral("\\N");
        } else if (const auto* text = std::get_if<QString>(&value)) {
            parts << *text;
        } else if (const auto* whole = std::get_if<qint64>(&value)) {
            parts << QString::number(*whole);
        } else if (const auto* date = std::get_if<QDateTime>(&value)) {
            // The format keeps whole seconds, so any milliseconds in the value do not show in the
            // signature.
            parts << date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        } else if (const auto* yes = std::get_if<bool>(&value)) {
            // Yes/No is written as 1 or 0 here, unlike fieldText, which gives "True".
            parts << (*yes ? QStringLiteral("1") : QStringLiteral("0"));
        } else {
            // Any other alternative, a double for instance, becomes "?" and therefore cannot match
            // a twin row.
            parts << QStringLiteral("?");
        }
    }
    return parts.join(u'\t');
}

// Opens a fresh Query on the given connection and walks it to the end, collecting one signature
// per row, so the result order is the engine's own order.
QStringList run(Connection& connection, const QString& sql) {
    Query query;
    query.setConnection(&connection);
    query.setSql(sql);
    query.open();
    QStringList rows;
    for (; !query.atEnd(); query.next()) {
        rows << rowSignature(query);
    }
    // This is an EXPECT rather than an ASSERT, so a wrong recordCount is reported and the rows
    // still go back to the caller for the main comparison.
    EXPECT_EQ(rows.size(), query.recordCount());
    return rows;
}

// ---------------------------------------------------------- expected rows

using Row = SongTsvRow;
using Filter = std::function<bool(const Row&)>;
using Less = std::function<bool(const Row&, const Row&)>;

// A NULL field never matches. The prefix comparison ignores case, as LIKE 'x%' does in the cases
// that use this helper.
bool startsWith(const std::optional<QString>& text, const char* prefix) {
    return text && text->startsWith(QString::fromUtf8(prefix), Qt::CaseInsensitive);
}

// Access ordering: NULL first, text without regard to case; equal keys keep
// the table's order (the caller sorts stably).
template <typename T>
int orderOf(const std::optional<T>& a, const std::optional<T>& b) {
    // When either side is NULL, the difference of the two presence flags decides. NULL against a
    // value gives 0 - 1 = -1, so NULL sorts first, and two NULLs give 0, a tie.
    if (!a || !b) {
        return int(bool(a)) - int(bool(b));
    }
    // Text compares case-insensitively. Every other type needs only operator<, which lets one
    // template serve qint64, QDateTime and the other fields.
    if constexpr (std::is_same_v<T, QString>) {
        return a->compare(*b, Qt::CaseInsensitive);
    } else {
        return *a < *b ? -1 : (*b < *a ? 1 : 0);
    }
}

// Mirrors "order by S_COUNT,S_INPUTCODE,S_Code": the first key whose orderOf is nonzero decides.
// When all three tie it returns false, which is what stable_sort needs to keep table order.
const Less kCandidateOrder = [](const Row& a, const Row& b) {
    if (int c = orderOf(a.count, b.count)) {
        return c < 0;
    }
    if (int c = orderOf(a.inputCode, b.inputCode)) {
        return c < 0;
    }
    return orderOf(a.code, b.code) < 0;
};

struct QueryCase {
    const char* name;
    const char* tail;  // appended to the select of the candidate columns
    // Stands in for the WHERE clause and is applied to every row of the twin.
    Filter keep;
    Less order = {};  // empty: the table's order
};

class EdgeLibraryQueryTest : public testing::TestWithParam<QueryCase> {
protected:
    // Runs once, before the suite's first case. Every parameter then reads the same s_rows and
    // none of them changes it.
    static void SetUpTestSuite() {
        s_rows = readSongTsv(fixturePath(QStringLiteral("songs-edge.tsv")));
    }
    // Each case opens its own connection on the edge library.
    void SetUp() override {
        m_connection.setConnectionString(QStringLiteral("Data Source=") +
                                         fixturePath(QStringLiteral("songs-edge.mdb")));
        m_connection.open();
    }
    static inline std::vector<Row> s_rows;
    Connection m_connection;
};

// copy_if keeps the twin's order, so a case with no comparator expects the table's physical order.
// stable_sort lets keys that compare equal keep that order, as Access does.
TEST_P(EdgeLibraryQueryTest, GivesTheTwinsRowsInOrder) {
    std::vector<Row> expected;
    std::copy_if(s_rows.begin(), s_rows.end(), std::back_inserter(expected), GetParam().keep);
    if (GetParam().order) {
        std::stable_sort(expected.begin(), expected.end(), GetParam().order);
    }
    QStringList wanted;
    for (const Row& row : expected) {
        wanted << row.signature();
    }
    // A case that selects nothing would prove nothing.
    ASSERT_FALSE(wanted.isEmpty());
    const QString sql = QString::fromUtf8(kSelect) + QString::fromUtf8(GetParam().tail);
    // The comparison covers count, order and every field of every row together.
    EXPECT_EQ(run(m_connection, sql), wanted) << sql.toStdString();
}

const Filter kAll = [](const Row&) { return true; };

INSTANTIATE_TEST_SUITE_P(
    Dialect, EdgeLibraryQueryTest,
    testing::Values(
        QueryCase{"wholeTableInPhysicalOrder", "", kAll, {}},
        QueryCase{"candidateWithoutCriteria",
                  " Where S_COUNT<100 order by S_COUNT,S_INPUTCODE,S_Code",
                  [](const Row& r) { return r.count && *r.count < 100; }, kCandidateOrder},
        QueryCase{"candidateWithEveryCriterion",
                  " Where S_COUNT<3 and S_INPUTDATE<#2015-01-01# and S_Code like '1%' and S_NAME "
                  "like '月%' and ( S_Singer1 like '邓%' OR S_Singer2 like '邓%') order by "
                  "S_COUNT,S_INPUTCODE,S_Code",
                  [](const Row& r) {
                      // Comparing the date part with 2015-01-01 matches the date literal, which
                      // means midnight. A row at 2014-12-31 23:59:59 passes, and one at 2015-01-01
                      // 00:00:01 does not.
                      return r.count && *r.count < 3 && r.inputDate &&
                             r.inputDate->date() < QDate(2015, 1, 1) && startsWith(r.code, "1") &&
                             startsWith(r.name, "月") &&
                             (startsWith(r.singer1, "邓") || startsWith(r.singer2, "邓"));
                  },
                  kCandidateOrder},
        QueryCase{
            "exampleShapeWithSinger",
            " Where S_COUNT<3 and S_INPUTDATE<#2016-12-31# and S_Code like '12%' and ( "
            "S_Singer1 like '张%' OR S_Singer2 like '张%') order by S_COUNT,S_INPUTCODE,S_Code",
            [](const Row& r) {
                // #2016-12-31# is midnight, so every row dated 31 December 2016 is left out, at
                // any time of day.
                return r.count && *r.count < 3 && r.inputDate &&
                       r.inputDate->date() < QDate(2016, 12, 31) && startsWith(r.code, "12") &&
                       (startsWith(r.singer1, "张") || startsWith(r.singer2, "张"));
            },
            kCandidateOrder},
        QueryCase{"anyLetterCaseInNamesAndKeywords",
                  " wHeRe s_count < 2 AnD s_ifused = 0 OrDeR bY s_code",
                  [](const Row& r) { return r.count && *r.count < 2 && !r.ifUsed; },
                  [](const Row& a, const Row& b) { return orderOf(a.code, b.code) < 0; }},
        QueryCase{"likeIgnoresCase", " where S_Code like 'AB%'",
                  [](const Row& r) { return startsWith(r.code, "ab"); }},
        QueryCase{"likePercentMatchesPercentInData", " where S_NAME like '100%'",
                  [](const Row& r) { return startsWith(r.name, "100"); }},
        QueryCase{"likeUnderscoreMatchesOneCharacter", " where S_NAME like 'a_b'",
                  [](const Row& r) {
                      // size() counts UTF-16 units, so three here means 'a', one character and
                      // 'b'. That holds for names made of single-unit characters.
                      return r.name && r.name->size() == 3 &&
                             r.name->startsWith(u'a', Qt::CaseInsensitive) &&
                             r.name->endsWith(u'b', Qt::CaseInsensitive);
                  }},
        QueryCase{"likeUnderscoreTakesAChineseCharacter", " where S_NAME like '_的歌'",
                  [](const Row& r) {
                      // One character before 的歌 makes three units, provided that character is a
                      // single unit.
                      return r.name && r.name->size() == 3 &&
                             r.name->endsWith(QStringLiteral("的歌"));
                  }},
        QueryCase{"notLike", " where S_Code not like '1%'",
                  [](const Row& r) { return r.code && !startsWith(r.code, "1"); }},
        QueryCase{"quoteInLiteral", " where S_NAME = 'O''Neil' or S_Singer1 like '%O''N%'",
                  [](const Row& r) {
                      // The doubled quote in the SQL literal stands for one quote, which is why
                      // the predicate looks for O'Neil.
                      return (r.name && *r.name == QStringLiteral("O'Neil")) ||
                             (r.singer1 &&
                              r.singer1->contains(QStringLiteral("O'N"), Qt::CaseInsensitive));
                  }},
        QueryCase{"equalityIgnoresCase", " where S_Code = 'AB120' or S_Singer1 = 'SINGER'",
                  [](const Row& r) {
                      // Equality ignores case just as LIKE does: 'AB120' matches ab120.
                      return (r.code &&
                              r.code->compare(QStringLiteral("ab120"), Qt::CaseInsensitive) == 0) ||
                             (r.singer1 && r.singer1->compare(QStringLiteral("singer"),
                                                              Qt::CaseInsensitive) == 0);
                  }},
        QueryCase{"trailingBlankIsPartOfTheCode", " where S_Code = '13002 '",
                  [](const Row& r) { return r.code == QStringLiteral("13002 "); }},
        QueryCase{"isNull", " where S_COUNT is null or S_INPUTDATE IS NULL",
                  [](const Row& r) { return !r.count || !r.inputDate; }},
        QueryCase{"isNotNullTellsEmptyFromNull", " where S_Singer2 is not null and S_Singer2 = ''",
                  [](const Row& r) { return r.singer2 && r.singer2->isEmpty(); }},
        QueryCase{"comparisonWithNullIsNeverTrue", " where S_COUNT <> 5 or S_COUNT = null",
                  [](const Row& r) { return r.count && *r.count != 5; }},
        QueryCase{"notOfNullIsNotTrue", " where not (S_COUNT < 3)",
                  [](const Row& r) { return r.count && !(*r.count < 3); }},
        QueryCase{
            "dateWithoutTime", " where S_INPUTDATE < #2015-01-01#",
            [](const Row& r) { return r.inputDate && r.inputDate->date() < QDate(2015, 1, 1); }},
        QueryCase{"dateWithTime",
                  " where S_INPUTDATE >= #2014-12-31 23:59:59# and S_INPUTDATE <= #2015-01-01#",
                  [](const Row& r) {
                      // Both bounds are inclusive and in UTC, the zone the reader's dates carry.
                      // 2015-01-01 00:00:00 is kept, and 00:00:01 on that day is not.
                      return r.inputDate &&
                             *r.inputDate >=
                                 QDateTime(QDate(2014, 12, 31), QTime(23, 59, 59), Qt::UTC) &&
                             *r.inputDate <= QDateTime(QDate(2015, 1, 1), QTime(0, 0), Qt::UTC);
                  }},
        QueryCase{"exactTimeOfDay", " where S_INPUTDATE = #2009-09-09 09:09:09#",
                  [](const Row& r) {
                      // An empty optional compared with a QDateTime gives false, so rows with a
                      // NULL date never match.
                      return r.inputDate == QDateTime(QDate(2009, 9, 9), QTime(9, 9, 9), Qt::UTC);
                  }},
        QueryCase{"andBindsTighterThanOr", " where S_COUNT = 0 OR S_COUNT = 1 AND S_IFUsed = 0",
                  [](const Row& r) {
                      // Because AND binds first, a row with S_COUNT 0 is kept whatever its
                      // S_IFUsed.
                      return r.count && (*r.count == 0 || (*r.count == 1 && !r.ifUsed));
                  }},
        QueryCase{
            "parenthesesGroupOr", " where (S_COUNT = 0 OR S_COUNT = 1) AND S_IFUsed = 0",
            [](const Row& r) { return r.count && (*r.count == 0 || *r.count == 1) && !r.ifUsed; }},
        QueryCase{"notBindsTighterThanAnd", " where NOT S_COUNT = 0 AND S_IFUsed = -1",
                  [](const Row& r) { return r.count && *r.count != 0 && r.ifUsed; }},
        QueryCase{"negativeAndDecimalNumbers",
                  " where S_COUNT = -1 or S_COUNT > 98.5 and S_COUNT < 100.5",
                  [](const Row& r) {
                      // S_COUNT holds whole numbers, so > 98.5 amounts to > 98 and < 100.5 to <=
                      // 100. 99 and 100 are kept; 98 and 101 are not.
                      return r.count && (*r.count == -1 || (*r.count > 98 && *r.count <= 100));
                  }},
        QueryCase{"bracketedAndQualifiedNames",
                  " where [S_COUNT] < 1 and Ok_Song.[S_Code] like '1%'",
                  [](const Row& r) { return r.count && *r.count < 1 && startsWith(r.code, "1"); }},
        QueryCase{"orderDescendingPutsNullLast",
                  " where S_COUNT < 5 or S_COUNT is null order by S_COUNT desc, S_Code",
                  [](const Row& r) { return !r.count || *r.count < 5; },
                  [](const Row& a, const Row& b) {
                      // Reversing the sign of orderOf turns "NULL first" into "NULL last" for the
                      // descending key.
                      if (int c = orderOf(a.count, b.count)) {
                          return c > 0;
                      }
                      // Ties on S_COUNT fall to S_Code ascending, since desc applies only to the
                      // key it follows.
                      return orderOf(a.code, b.code) < 0;
                  }},
        QueryCase{"orderAscendingPutsNullFirstAndKeepsTies", " order by S_INPUTDATE", kAll,
                  [](const Row& a, const Row& b) { return orderOf(a.inputDate, b.inputDate) < 0; }},
        QueryCase{"orderTextIgnoresCase", " where S_COUNT = 0 order by S_Singer1 asc, S_Code desc",
                  [](const Row& r) { return r.count == 0; },
                  [](const Row& a, const Row& b) {
                      // Singer ascending ignores case through orderOf.
                      if (int c = orderOf(a.singer1, b.singer1)) {
                          return c < 0;
                      }
                      // Equal singers sort by code descending.
                      return orderOf(a.code, b.code) > 0;
                  }},
        // Song numbers share their first units, so only the whole text tells
        // them apart; past the second key the engine keeps keys apart from
        // its sort entries.
        QueryCase{"orderByFourKeysBothWays",
                  " order by S_IFUsed desc, S_CopyDest desc, S_NAME, S_Code desc", kAll,
                  [](const Row& a, const Row& b) {
                      if (a.ifUsed != b.ifUsed) {
                          return !a.ifUsed;  // Yes is -1: descending puts No first
                      }
                      // S_CopyDest descending reverses the sign, as on the first key.
                      if (int c = orderOf(a.copyDest, b.copyDest)) {
                          return c > 0;
                      }
                      // S_NAME ascending comes third; ties after that go to the fourth key.
                      if (int c = orderOf(a.name, b.name)) {
                          return c < 0;
                      }
                      return orderOf(a.code, b.code) > 0;
                  }}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// ---------------------------------------------------------- the query component

class QueryComponentTest : public testing::Test {
protected:
    // The query is bound to the open connection once, and each test then sets its own SQL and
    // opens it.
    void SetUp() override {
        m_connection.setConnectionString(QStringLiteral("Data Source=") +
                                         fixturePath(QStringLiteral("songs-edge.mdb")));
        m_connection.open();
        m_query.setConnection(&m_connection);
    }
    Connection m_connection;
    Query m_query;
};

// The SQL spells both the table and the columns in other cases, yet the names come back as the
// table defines them. For select * they come in the table's column order.
TEST_F(QueryComponentTest, ColumnsAreSpelledAsTheTableSpellsThem) {
    m_query.setSql(QStringLiteral("select s_count, S_CODE from ok_song"));
    m_query.open();
    EXPECT_EQ(m_query.columnNames(),
              (QStringList{QStringLiteral("S_COUNT"), QStringLiteral("S_Code")}));
    m_query.setSql(QStringLiteral("select * from OK_SONG"));
    m_query.open();
    EXPECT_EQ(m_query.columnNames(),
              (QStringList{"S_Code", "S_NAME", "S_Singer1", "S_Singer2", "S_INPUTCODE",
                           "S_CopyDest", "S_COUNT", "S_INPUTDATE", "S_IFUsed"}));
}

// Each type has its own variant alternative: text is QString, numbers qint64, dates QDateTime in
// UTC and Yes/No bool. An empty S_Singer2 is an empty QString, not NULL. Reading a value once next
// has passed the last row throws.
TEST_F(QueryComponentTest, ValuesAreTypedForTheCommandLine) {
    m_query.setSql(QStringLiteral("select * from Ok_Song where S_Code = '12001'"));
    m_query.open();
    ASSERT_EQ(m_query.recordCount(), 1);
    EXPECT_EQ(std::get<QString>(m_query.value(QStringLiteral("s_name"))), QStringLiteral("O'Neil"));
    EXPECT_EQ(std::get<qint64>(m_query.value(QStringLiteral("S_COUNT"))), 1);
    EXPECT_EQ(std::get<QDateTime>(m_query.value(QStringLiteral("S_INPUTDATE"))),
              QDateTime(QDate(2014, 12, 31), QTime(23, 59, 59), Qt::UTC));
    EXPECT_EQ(std::get<bool>(m_query.value(QStringLiteral("S_IFUsed"))), true);
    EXPECT_EQ(std::get<QString>(m_query.value(QStringLiteral("S_Singer2"))), QString());
    EXPECT_EQ(m_query.fieldText(QStringLiteral("S_IFUsed")), QStringLiteral("True"));
    m_query.next();
    EXPECT_TRUE(m_query.atEnd());
    EXPECT_THROW(m_query.value(QStringLiteral("S_Code")), DatabaseError);
}

// Without an order by, the three rows come back in physical order, as the trailing comments note.
// fieldText turns NULL into empty text, while value still reports the field as NULL.
TEST_F(QueryComponentTest, NullReadsAsEmptyText) {
    m_query.setSql(
        QStringLiteral("select S_NAME, S_COUNT, S_INPUTDATE from Ok_Song where S_Code = '13004' or "
                       "S_Code = '13000' or S_Code = '13001'"));
    m_query.open();
    ASSERT_EQ(m_query.recordCount(), 3);
    EXPECT_EQ(m_query.fieldText(QStringLiteral("S_COUNT")), QString());  // 13000
    m_query.next();
    EXPECT_EQ(m_query.fieldText(QStringLiteral("S_INPUTDATE")), QString());  // 13001
    m_query.next();
    EXPECT_TRUE(vaskord::data::isNull(m_query.value(QStringLiteral("S_NAME"))));  // 13004
}

// The test passes when the error text contains the fragment; the full message can say more.
struct DatabaseErrorCase {
    const char* name;
    const char* sql;
    const char* fragment;
};

// Inherits QueryComponentTest's SetUp, so every case starts with an open connection and a bound
// query.
class QueryErrorTest : public QueryComponentTest,
                       public testing::WithParamInterface<DatabaseErrorCase> {};

// open must throw, and the query must stay closed afterwards.
TEST_P(QueryErrorTest, RaisesAMessageNamingTheCause) {
    m_query.setSql(QString::fromUtf8(GetParam().sql));
    try {
        m_query.open();
        FAIL() << "ran " << GetParam().sql;
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(
            QString::fromUtf8(error.what()).contains(QString::fromUtf8(GetParam().fragment)))
            << error.what();
    }
    EXPECT_FALSE(m_query.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Refused, QueryErrorTest,
    testing::Values(
        DatabaseErrorCase{"unknownTable", "select * from 歌曲表", "找不到表 '歌曲表'"},
        DatabaseErrorCase{"unknownSelectedColumn", "select S_Code, S_Song from Ok_Song", "S_Song"},
        DatabaseErrorCase{"unknownColumnInCondition", "select * from Ok_Song where 点播 < 3",
                          "找不到列 '点播'"},
        DatabaseErrorCase{"unknownOrderColumn", "select * from Ok_Song order by S_Nothing",
                          "S_Nothing"},
        DatabaseErrorCase{"textAgainstNumber", "select * from Ok_Song where S_Code < 3",
                          "数据类型不匹配"},
        DatabaseErrorCase{"numberAgainstText", "select * from Ok_Song where S_COUNT = '3'",
                          "数据类型不匹配"},
        DatabaseErrorCase{"likeOnADate", "select * from Ok_Song where S_INPUTDATE like '2%'",
                          "数据类型不匹配"},
        DatabaseErrorCase{"syntax", "select * from Ok_Song where", "在 SQL 文本末尾"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Only the selected columns can be read, even though S_NAME is a column of the table.
TEST_F(QueryComponentTest, AnUnselectedColumnCannotBeRead) {
    m_query.setSql(QStringLiteral("select S_Code from Ok_Song"));
    m_query.open();
    EXPECT_THROW(m_query.fieldText(QStringLiteral("S_NAME")), DatabaseError);
}

// ---------------------------------------------------------- deep conditions

// Conditions as a script may generate them, thousands of levels or terms
// deep. Nesting that would take the parser and evaluator down with the stack
// is refused at the first parenthesis too many; what can be read flat gives
// the answer of its plain form.
struct DeepConditionCase {
    const char* name;
    std::function<QString()> condition;
    const char* sameRowsAs;  // nullptr: refused
};

QString repeated(const char* text, int times) {
    return QString::fromUtf8(text).repeated(times);
}

class DeepConditionTest : public QueryComponentTest,
                          public testing::WithParamInterface<DeepConditionCase> {};

// With sameRowsAs set, the deep condition must return exactly the rows of its plain form, and the
// plain form must return some rows. Without it, open must fail at the exact parenthesis that goes
// one level past the limit.
TEST_P(DeepConditionTest, IsRefusedWithItsPlaceOrGivesThePlainAnswer) {
    const QString select = QStringLiteral("select * from Ok_Song where ");
    const QString sql = select + GetParam().condition();
    if (GetParam().sameRowsAs != nullptr) {
        const QStringList plain =
            run(m_connection, select + QString::fromUtf8(GetParam().sameRowsAs));
        ASSERT_FALSE(plain.isEmpty());
        EXPECT_EQ(run(m_connection, sql), plain);
        return;
    }
    // Finds the (kMaxParenDepth + 1)-th '(' in the SQL. The select prefix is 28 characters, so in
    // nestedParentheses that parenthesis sits at index 28 + kMaxParenDepth, and the message
    // numbers it one higher.
    qsizetype tooDeep = -1;
    for (int i = 0; i <= vaskord::data::kMaxParenDepth; ++i) {
        tooDeep = sql.indexOf(u'(', tooDeep + 1);
    }
    // indexOf gives -1 when there are too few parentheses, which would make the expected position
    // meaningless.
    ASSERT_GE(tooDeep, 0);
    m_query.setSql(sql);
    try {
        m_query.open();
        FAIL() << "ran " << GetParam().name;
    } catch (const DatabaseError& error) {
        // The whole message must match exactly, with a 1-based position and the limit itself.
        const QString wanted =
            QStringLiteral("SQL 语法错误：在第 %1 个字符 '(' 附近，括号嵌套超过 %2 层。")
                .arg(tooDeep + 1)
                .arg(vaskord::data::kMaxParenDepth);
        EXPECT_EQ(QString::fromUtf8(error.what()), wanted);
    }
    EXPECT_FALSE(m_query.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Generated, DeepConditionTest,
    testing::Values(
        DeepConditionCase{"nestedParentheses",
                          [] {
                              // 20000 levels, far past the limit, so the refusal has to come
                              // before any deep recursion.
                              return repeated("(", 20000) + QStringLiteral("S_COUNT < 3") +
                                     repeated(")", 20000);
                          },
                          nullptr},
        DeepConditionCase{"unclosedParentheses", [] { return repeated("(", 20000); }, nullptr},
        DeepConditionCase{"notAroundEachLevel",
                          [] {
                              return repeated("not (", 20000) + QStringLiteral("S_COUNT < 3") +
                                     repeated(")", 20000);
                          },
                          nullptr},
        DeepConditionCase{"andInsideEachLevel",
                          [] {
                              // Every level also holds an AND, so depth grows through both
                              // parentheses and operators.
                              return repeated("S_COUNT < 3 and (", 20000) +
                                     QStringLiteral("S_COUNT < 3") + repeated(")", 20000);
                          },
                          nullptr},
        DeepConditionCase{"parenthesesAtTheLimit",
                          [] {
                              // Exactly kMaxParenDepth levels is still accepted, which makes the
                              // limit inclusive.
                              return repeated("(", vaskord::data::kMaxParenDepth) +
                                     QStringLiteral("S_COUNT < 3") +
                                     repeated(")", vaskord::data::kMaxParenDepth);
                          },
                          "S_COUNT < 3"},
        DeepConditionCase{"evenRunOfNot",
                          [] { return repeated("not ", 20000) + QStringLiteral("S_COUNT < 3"); },
                          "S_COUNT < 3"},
        DeepConditionCase{"oddRunOfNot",
                          [] { return repeated("NOT ", 20001) + QStringLiteral("S_COUNT < 3"); },
                          "not S_COUNT < 3"},
        DeepConditionCase{
            "longAndChain",
            [] { return repeated("S_COUNT < 5 and ", 20000) + QStringLiteral("S_COUNT < 3"); },
            "S_COUNT < 3"},
        DeepConditionCase{
            "longOrChainDecidedByItsLastTerm",
            [] { return repeated("S_Code = '无' or ", 20000) + QStringLiteral("S_COUNT < 3"); },
            "S_COUNT < 3"},
        DeepConditionCase{"orOfAndsKeepsPrecedence",
                          [] {
                              // 5000 OR terms, each an AND. If precedence holds, the whole
                              // condition reduces to the plain form given below.
                              return repeated("S_COUNT = 0 and S_IFUsed = 0 or ", 5000) +
                                     QStringLiteral("S_COUNT is null and S_IFUsed = 0");
                          },
                          "(S_COUNT = 0 or S_COUNT is null) and S_IFUsed = 0"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The demo library has an AutoNumber first and a memo last, and 3,000 rows.
TEST(DemoLibraryTest, ReadsEveryRowOfTheTwinIncludingMemos) {
    // First the whole demo table must match its twin row for row. A second query then reads memos.
    Connection connection;
    connection.setConnectionString(QStringLiteral("Data Source=") +
                                   fixturePath(QStringLiteral("songs-demo.mdb")));
    connection.open();
    const std::vector<Row> rows = readSongTsv(fixturePath(QStringLiteral("songs-demo.tsv")));
    QStringList wanted;
    for (const Row& row : rows) {
        wanted << row.signature();
    }
    EXPECT_EQ(run(connection, QString::fromUtf8(kSelect)), wanted);

    Query memo;
    memo.setConnection(&connection);
    // like '%' keeps the rows that have a memo. Descending S_ID puts the highest id first, and
    // that row's memo text must not be empty.
    memo.setSql(QStringLiteral(
        "select S_Code, S_Memo from Ok_Song where S_Memo like '%' order by S_ID desc"));
    memo.open();
    EXPECT_GT(memo.recordCount(), 0);
    EXPECT_FALSE(memo.fieldText(QStringLiteral("S_Memo")).isEmpty());
}

// ------------------------------------------------- rows older than a column

// Row `index` of the song table's first data page written again as a row of
// a table that had only its first `columns` columns then: the same fixed
// part and variable data, the variable fields and null mask of those columns
// only, and the row's length kept by a gap before the offset table. The
// bytes past its null mask are those of the row before it on the page.
void rewriteWithColumns(QByteArray& file, const QString& path, int index, int columns) {
    const std::shared_ptr<Database> db = Database::open(path);
    const vaskord::data::Table& table = db->table(QStringLiteral("Ok_Song"));
    std::vector<vaskord::data::RowLocation> rows;
    db->rowsOfPage(table, table.dataPages.front(), rows);
    ASSERT_GT(rows.size(), std::size_t(index));
    const vaskord::data::RowLocation where = rows[std::size_t(index)];
    const qsizetype at = qsizetype(where.page) * db->pageSize() + where.offset;
    const QByteArray old = file.mid(at, where.length);
    // Reads a little-endian 16-bit value from the old row's bytes.
    auto u16At = [&old](qsizetype i) { return int(quint8(old[i]) | quint8(old[i + 1]) << 8); };
    // The row starts with its column count, and the null mask takes one bit per column, rounded
    // up: 9 columns give (9 + 7) / 8 = 2 bytes.
    const int oldMask = (u16At(0) + 7) / 8;
    int varKept = 0;
    for (const vaskord::data::Column& column : table.columns) {
        if (!column.fixed && column.number < columns) {
            // The rewrite relies on the kept variable columns being the first varColumn indices,
            // so that their data forms one leading block.
            ASSERT_EQ(column.varColumn, varKept) << "variable columns kept come first";
            ++varKept;
        }
    }
    // Slot i of the offset table lies 2·i bytes below the first, which sits
    // just before the variable-field count.
    const qsizetype firstSlot = old.size() - oldMask - 4;
    // Slot varKept holds the offset where the kept variable data ends. Taking the row up to that
    // offset keeps the fixed part and every kept variable field.
    QByteArray row = old.left(u16At(firstSlot - 2 * varKept));
    const int newMask = (columns + 7) / 8;
    // The new tail is varKept + 1 offset slots, the 2-byte variable-field count and the shorter
    // mask.
    const qsizetype tail = 2 * (varKept + 1) + 2 + newMask;
    // If the row cannot hold its new tail, the padding count below would be negative, so the test
    // stops here instead.
    ASSERT_LE(row.size() + tail, old.size());
    // Zero padding keeps the row exactly as long as before, so the new bytes fill the old row's
    // place and nothing else on the page moves.
    row.append(old.size() - tail - row.size(), '\0');
    // The slots are copied from the highest index down, which keeps their old relative order and
    // leaves slot 0 just before the count.
    for (int slot = varKept; slot >= 0; --slot) {
        row.append(old.mid(firstSlot - 2 * slot, 2));
    }
    // The count is written as two bytes, low byte first.
    row.append(char(varKept)).append('\0');
    QByteArray mask = old.right(oldMask).left(newMask);
    // Clears the mask bits past the last kept column. With 9 columns, 9 % 8 = 1, so only bit 0 of
    // the second byte survives.
    if (columns % 8 != 0) {
        mask[newMask - 1] = char(quint8(mask[newMask - 1]) & ((1 << (columns % 8)) - 1));
    }
    row.append(mask);
    // The new column count goes in the first two bytes, with the high byte zero.
    row[0] = char(columns);
    row[1] = '\0';
    file.replace(at, row.size(), row);
}

struct OlderRowCase {
    const char* name;
    const char* fixture;
    std::vector<int> columnsOfRow;  // rows 0, 1, ...: columns when written; 0 leaves it as it is
};

class OlderRowTest : public testing::TestWithParam<OlderRowCase> {};

// A row counts only the columns its table had when it was written: a column
// added since reads NULL (a Yes/No False), even where the row's null mask
// ends on a byte boundary and the column's bit would lie in the next byte.
TEST_P(OlderRowTest, ReadsColumnsAddedSinceAsNull) {
    const OlderRowCase& c = GetParam();
    const QString original = fixturePath(QString::fromUtf8(c.fixture));
    QByteArray file = readAll(original);
    // Each row is rewritten in the same buffer. Index r means the r-th row of the first data page,
    // which the later comparison takes to be the r-th row the query returns.
    for (std::size_t row = 0; row < c.columnsOfRow.size(); ++row) {
        if (c.columnsOfRow[row] > 0) {
            rewriteWithColumns(file, original, int(row), c.columnsOfRow[row]);
        }
    }
    QTemporaryDir temp;
    const QString patched = temp.filePath(QStringLiteral("旧记录.mdb"));
    writeAll(patched, file);

    // The column numbers and types come from the original file, whose definition the patched copy
    // shares.
    const std::shared_ptr<Database> db = Database::open(original);
    const vaskord::data::Table& table = db->table(QStringLiteral("Ok_Song"));
    Connection before;
    Connection after;
    before.setConnectionString(QStringLiteral("Data Source=") + original);
    after.setConnectionString(QStringLiteral("Data Source=") + patched);
    before.open();
    after.open();
    Query was;
    Query is;
    // Both queries select * without an order by, so their rows pair up by physical order.
    for (auto [query, connection] : {std::pair{&was, &before}, std::pair{&is, &after}}) {
        query->setConnection(connection);
        query->setSql(QStringLiteral("select * from Ok_Song"));
        query->open();
    }
    ASSERT_EQ(is.recordCount(), was.recordCount());
    for (std::size_t row = 0; !is.atEnd(); ++row, is.next(), was.next()) {
        // Rows past the list, and rows marked 0, must read exactly as in the original.
        const int columns = row < c.columnsOfRow.size() ? c.columnsOfRow[row] : 0;
        for (const vaskord::data::Column& column : table.columns) {
            Value wanted = was.value(column.name);
            // A column numbered at or past the row's count is expected to read empty: Yes/No as
            // false, any other type as NULL.
            if (columns > 0 && column.number >= columns) {
                wanted = column.type == MDB_BOOL ? Value(false) : Value();
            }
            EXPECT_EQ(is.value(column.name), wanted)
                << "row " << row << ", " << column.name.toStdString();
        }
    }
}

// In columnsOfRow, {0, 8} leaves row 0 as it is and rewrites row 1 as if the table had had eight
// columns when it was written.
INSTANTIATE_TEST_SUITE_P(Libraries, OlderRowTest,
                         testing::Values(
                             // Nine columns, the last a Yes/No; the byte past the one-byte mask is
                             // the count (9) of the row before, whose bit 0 would say True.
                             OlderRowCase{"yesNoAddedAfterEightColumns", "songs-edge.mdb", {0, 8}},
                             // Twelve columns, the ninth a number (S_COUNT): the row before is
                             // written with nine columns, so the byte past the mask would say the
                             // number is there.
                             OlderRowCase{
                                 "numberAddedAfterEightColumns", "songs-demo.mdb", {0, 9, 8}}),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace
