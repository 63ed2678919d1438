/*
 * Opens real Access files and damaged or fuzzed copies through Connection and Query, always in the
 * same order: set the connection string, open the connection, attach the Query, set its SQL, open
 * it, then walk rows with atEnd and next. Parameterised cases read one whole table, decode every
 * field and compare one cell with an expected string. Further tests check far-past and far-future
 * dates, the error for a missing table, and that garbled data pages or fuzz findings end in a
 * DatabaseError carrying a message rather than a crash.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "TsvTwin.h"
#include "data/Query.h"
#include "tests/CaseName.h"

using vaskord::data::Connection;
using vaskord::data::DatabaseError;
using vaskord::data::Query;

namespace {

// Files written by Access itself: each is opened, one table read whole, and
// one cell checked against what Access shows.
struct RealFileCase {
    const char* name;
    const char* file;
    const char* table;
    int rows;
    // A row of -1 never matches the loop counter, so the found text stays empty; jet3Empty relies
    // on this with zero rows and an empty expected text.
    int row;  // the checked cell, in the table's order
    const char* column;
    const char* text;
};

class RealFileTest : public testing::TestWithParam<RealFileCase> {};

TEST_P(RealFileTest, OpensAndReadsATable) {
    const RealFileCase& c = GetParam();
    Connection connection;
    connection.setConnectionString(
        QStringLiteral("Data Source=") +
        fixturePath(QStringLiteral("real/") + QString::fromUtf8(c.file)));
    connection.open();
    Query query;
    query.setConnection(&connection);
    query.setSql(QStringLiteral("select * from [%1]").arg(QString::fromUtf8(c.table)));
    query.open();
    // ASSERT stops the case here, so a wrong row count is not followed by a misleading cell
    // comparison.
    ASSERT_EQ(query.recordCount(), c.rows);
    QString found;
    for (int i = 0; !query.atEnd(); query.next(), ++i) {
        for (const QString& column : query.columnNames()) {
            // Every column of every row is decoded, not just the checked cell, so a decoding
            // failure anywhere in the table makes the case fail.
            const QString text = query.fieldText(column);  // every field decodes
            if (i == c.row && column == QString::fromUtf8(c.column)) {
                found = text;
            }
        }
    }
    EXPECT_EQ(found, QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    AccessFiles, RealFileTest,
    testing::Values(
        // Jet 3, code page 1252: the table name and the text are decoded from it.
        RealFileCase{"jet3Umsaetze", "nwind.mdb", "Umsätze", 830, 2, "ShipName", "Mère Paillarde"},
        RealFileCase{"jet3Customers", "nwind.mdb", "Customers", 91, 0, "CompanyName",
                     "Alfreds Futterkiste"},
        RealFileCase{"jet3Small", "testV1997.mdb", "Table1", 2, 1, "A", "abcdefg"},
        RealFileCase{"jet3Empty", "testV1997.mdb", "Table2", 0, -1, "", ""},
        RealFileCase{"jet4CompressedUnicode", "testUnicodeCompV2003.mdb", "Table", 8, 2, "Unicode",
                     "Мир"},
        RealFileCase{"jet4CompressedUnicodeCjk", "testUnicodeCompV2003.mdb", "Table", 8, 4,
                     "Unicode", "漢字仮名交じり文"},
        RealFileCase{"jet4MemoWithNewLine", "DateTestDatabase.mdb", "DateTest", 6, 5, "LongTextCol",
                     "New line\r\nin field"},
        RealFileCase{"access2007", "ASampleDatabase.accdb", "Asset Items", 65, 0, "Make",
                     "GEO Rocket"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Dates outside what a two-digit year can show, before 1900 among them.
TEST(RealDatesTest, DatesBefore1900AndAfter2000ComeOutWhole) {
    Connection connection;
    connection.setConnectionString(QStringLiteral("Data Source=") +
                                   fixturePath(QStringLiteral("real/DateTestDatabase.mdb")));
    connection.open();
    Query query;
    query.setConnection(&connection);
    // The order by keeps the dates in the same order as the expected list.
    query.setSql(
        QStringLiteral("select IDCol, DateTimeCol from DateTest where DateTimeCol < #1900-01-01# "
                       "or DateTimeCol > #9000-01-01# order by DateTimeCol"));
    query.open();
    QList<QDate> dates;
    for (; !query.atEnd(); query.next()) {
        // If the value holds anything but a QDateTime, std::get throws and the test fails.
        dates << std::get<QDateTime>(query.value(QStringLiteral("DateTimeCol"))).date();
    }
    EXPECT_EQ(dates, (QList<QDate>{QDate(632, 1, 1), QDate(1898, 1, 1), QDate(9999, 1, 1)}));
}

TEST(RealFileErrorTest, ATableTheFileLacksIsReportedByName) {
    Connection connection;
    connection.setConnectionString(QStringLiteral("Data Source=") +
                                   fixturePath(QStringLiteral("real/nwind.mdb")));
    connection.open();
    Query query;
    query.setConnection(&connection);
    // nwind.mdb has no table of this name, so open must throw; reaching FAIL means it did not.
    query.setSql(QStringLiteral("select * from Ok_Song"));
    try {
        query.open();
        FAIL();
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("找不到表 'Ok_Song'")))
            << error.what();
    }
}

// A library whose data pages are garbled opens (the catalog is intact) but
// its query fails with a message instead of crashing or reading garbage.
struct DamageCase {
    const char* name;
    // Counted from the start of each page; 4096 - 6 puts the bytes in the last six of the page.
    int offset;  // in every data page of the song table
    QByteArray bytes;
};

class DamagedLibraryTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedLibraryTest, TheQueryFailsWithAMessage) {
    QByteArray file = readAll(fixturePath(QStringLiteral("songs-demo.mdb")));
    const int pageSize = 4096;
    int damaged = 0;
    // Pages are walked from page 3 onward. A partial page at the end of the file is left untouched
    // because of the integer division.
    for (int page = 3; page < file.size() / pageSize; ++page) {
        char* p = file.data() + page * pageSize;
        // Bytes 4 to 6 form a little-endian 24-bit number: for example 0x05 0x00 0x00 gives 5.
        const quint32 owner = quint8(p[4]) | quint8(p[5]) << 8 | quint8(p[6]) << 16;
        // Only pages whose first byte is 0x01 and whose owner is above 2 get the bytes written
        // over them.
        if (p[0] == 0x01 && owner > 2) {  // a data page of a user table
            std::memcpy(p + GetParam().offset, GetParam().bytes.constData(),
                        std::size_t(GetParam().bytes.size()));
            ++damaged;
        }
    }
    // Without at least one changed page the query could simply succeed, and FAIL would report the
    // wrong cause.
    ASSERT_GT(damaged, 0);
    QTemporaryDir temp;
    // The copy gets a non-ASCII file name, so opening it also goes through a non-ASCII path.
    const QString path = temp.filePath(QStringLiteral("损坏的歌库.mdb"));
    writeAll(path, file);

    Connection connection;
    connection.setConnectionString(QStringLiteral("Data Source=") + path);
    // connection.open sits inside the try, so a failure there is accepted as well, provided its
    // message matches.
    try {
        connection.open();
        Query query;
        query.setConnection(&connection);
        query.setSql(QStringLiteral("select * from Ok_Song order by S_NAME"));
        query.open();
        for (; !query.atEnd(); query.next()) {
            // Reading the memo of each row forces the damaged row data to be decoded; the text
            // itself is discarded.
            query.fieldText(QStringLiteral("S_Memo"));
        }
        FAIL() << "read a damaged library";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("损坏")))
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Garbled, DamagedLibraryTest,
    testing::Values(DamageCase{"rowCountBeyondThePage", 12, QByteArray("\xff\x7f", 2)},
                    DamageCase{"firstRowOffsetInsideTheHeader", 14, QByteArray("\x02\x00", 2)},
                    DamageCase{"lastBytesOfTheFirstRow", 4096 - 6, QByteArray(6, '\xff')}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

}  // namespace

namespace {

// Inputs the fuzz target once hung or crashed on. Each must now end, with
// rows or with a DatabaseError.
TEST(FuzzFindingTest, EveryFindingOpensOrFailsWithAMessage) {
    const QDir findings(QStringLiteral(VASKORD_FUZZ_FINDINGS_DIR));
    const QStringList files = findings.entryList(QDir::Files);
    // An empty findings directory would let the loop pass without testing anything.
    ASSERT_FALSE(files.isEmpty());
    qsizetype opened = 0;
    qsizetype refused = 0;
    for (const QString& file : files) {
        // Each failure is labelled with the finding's file name.
        SCOPED_TRACE(file.toStdString());
        Connection connection;
        connection.setConnectionString(QStringLiteral("Data Source=") + findings.filePath(file));
        try {
            connection.open();
            Query query;
            query.setConnection(&connection);
            query.setSql(QStringLiteral("select * from Table1"));
            query.open();
            for (; !query.atEnd(); query.next()) {
                for (const QString& column : query.columnNames()) {
                    query.fieldText(column);
                }
            }
            // A file counts as opened only after every field of every row has been decoded.
            ++opened;
        } catch (const DatabaseError& error) {
            // The operator reads the message: Chinese text, never empty.
            const QString message = QString::fromUtf8(error.what());
            EXPECT_TRUE(message.contains(QRegularExpression(QStringLiteral("\\p{Han}"))))
                << error.what();
            ++refused;
        }
    }
    // Each file is counted exactly once. Any exception other than DatabaseError escapes the loop
    // and fails the test before this check.
    EXPECT_EQ(opened + refused, files.size());
}

}  // namespace
