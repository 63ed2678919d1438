// The SELECT statements of Access's SQL, group by group: each row a query on
// a fixture library and the JSON lines Access's documented rules give for
// it, worked out by hand from the fixture's rows (songs-edge.tsv; for joins
// the Northwind tables). The crafted rows of the edge library with codes
// 1200x, 1300x and ab12x are the ones most cases look at:
//
//   S_Code  S_Singer1  S_Singer2  S_CopyDest S_COUNT S_INPUTDATE          S_IFUsed
//   12001   Tom O'Neil ""         KTV        1       2014-12-31 23:59:59  1
//   12002   张学友     王菲       MTV        2       2015-01-01           1
//   12003   王菲       张惠妹     NULL       1       2016-03-04 12:00:00  0
//   ab120   Singer     NULL                  0       2001-01-01           1
//   AB121   singer     NULL                  0       2001-01-02           1
//   13000   刘德华     NULL       MTV        NULL    2012-01-01           1
//   13001   刘德华     NULL       MTV        0       NULL                 1
//   "13002 " 刘德华    NULL       MTV        1       2013-01-01           1
//   13004   NULL       NULL       NULL       0       2013-02-02           0
//   13005   李四       张三       MTV        3       2009-09-09 09:09:09  1
//   13006   张三       NULL       MTV        100     2009-09-09           1
//   13007   张三       NULL       MTV        99      2009-09-10           1
//   13008   张三       NULL       MTV        -1      2009-09-11           1

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "TsvTwin.h"
#include "cli/JsonRows.h"
#include "data/Query.h"
#include "data/access/Database.h"
#include "tests/CaseName.h"

using vaskord::data::Connection;
using vaskord::data::DatabaseError;
using vaskord::data::LikeMode;
using vaskord::data::Query;

namespace {

constexpr const char* kEdge = "songs-edge.mdb";
constexpr const char* kNorthwind = "real/nwind.mdb";

struct SelectCase {
    const char* name;
    const char* library;
    const char* sql;
    const char* rows;  // JSON Lines, as `vaskord-cli sql` writes them
};

class SelectTest : public testing::TestWithParam<SelectCase> {};

// `likeMode`: as Query::setLikeMode takes it; the window's ANSI-92 unless given.
std::string runToJson(const char* library, const char* sql,
                      std::optional<LikeMode> likeMode = LikeMode::Ansi92) {
    Connection connection;
    connection.setConnectionString(QStringLiteral("Data Source=") +
                                   fixturePath(QString::fromUtf8(library)));
    connection.open();
    Query query;
    query.setConnection(&connection);
    query.setSql(QString::fromUtf8(sql));
    query.setLikeMode(likeMode);
    query.open();
    std::string out;
    const vaskord::cli::JsonRowWriter json(query.rows());
    for (; !query.atEnd(); query.next()) {
        json.append(query.rows().current, out);
    }
    return out;
}

TEST_P(SelectTest, GivesTheRowsAccessGives) {
    EXPECT_EQ(runToJson(GetParam().library, GetParam().sql), std::string(GetParam().rows))
        << GetParam().sql;
}

const auto caseName = [](const auto& testCase) { return std::string(testCase.param.name); };

// ---------------------------------------------------------- 1. select list

INSTANTIATE_TEST_SUITE_P(
    SelectList, SelectTest,
    testing::Values(
        SelectCase{"aliasAndColumn", kEdge,
                   "select S_Code AS 编号, S_COUNT from Ok_Song where S_Code like '1300%' and "
                   "S_COUNT > 50",
                   "{\"编号\":\"13006\",\"S_COUNT\":100}\n{\"编号\":\"13007\",\"S_COUNT\":99}\n"},
        SelectCase{"tableStarThroughAlias", kEdge,
                   "select s.* from Ok_Song AS s where s.S_Code = '12002'",
                   "{\"S_Code\":\"12002\",\"S_NAME\":\"100%情歌\",\"S_Singer1\":\"张学友\","
                   "\"S_Singer2\":\"王菲\",\"S_INPUTCODE\":\"BFQG\",\"S_CopyDest\":\"MTV\","
                   "\"S_COUNT\":2,\"S_INPUTDATE\":\"2015-01-01T00:00:00\",\"S_IFUsed\":true}\n"},
        SelectCase{"bracketedAndQualifiedNames", kEdge,
                   "select [S_NAME], Ok_Song.S_Singer1 from Ok_Song where S_Code = '12001'",
                   "{\"S_NAME\":\"O'Neil\",\"S_Singer1\":\"Tom O'Neil\"}\n"},
        SelectCase{"distinctIgnoresCase", kEdge,
                   "select distinct S_Singer1 from Ok_Song where S_Code like 'ab%'",
                   "{\"S_Singer1\":\"Singer\"}\n"},
        SelectCase{"distinctSortsWithNullFirst", kEdge,
                   "select distinct S_COUNT from Ok_Song where S_Code like '1300%'",
                   "{\"S_COUNT\":null}\n{\"S_COUNT\":-1}\n{\"S_COUNT\":0}\n{\"S_COUNT\":1}\n"
                   "{\"S_COUNT\":3}\n{\"S_COUNT\":99}\n{\"S_COUNT\":100}\n"},
        SelectCase{"distinctOrderedByASelectedColumnWrittenAgain", kEdge,
                   "select distinct Ok_Song.S_COUNT from Ok_Song where S_Code like '1200%' order "
                   "by S_COUNT desc",
                   "{\"S_COUNT\":2}\n{\"S_COUNT\":1}\n"},
        SelectCase{"distinctRowChangesNothing", kEdge,
                   "select distinctrow S_CopyDest from Ok_Song where S_Code like '1200%'",
                   "{\"S_CopyDest\":\"KTV\"}\n{\"S_CopyDest\":\"MTV\"}\n{\"S_CopyDest\":null}\n"},
        SelectCase{
            "topKeepsRowsTiedWithTheLast", kEdge,
            "select top 3 S_Code, S_COUNT from Ok_Song where S_Code like '1300%' order by "
            "S_COUNT",
            "{\"S_Code\":\"13000\",\"S_COUNT\":null}\n{\"S_Code\":\"13008\",\"S_COUNT\":-1}\n"
            "{\"S_Code\":\"13001\",\"S_COUNT\":0}\n{\"S_Code\":\"13004\",\"S_COUNT\":0}\n"},
        SelectCase{"topPercentOfEightRows", kEdge,
                   "select top 25 percent S_Code from Ok_Song where S_Code like '1300%' order by "
                   "S_Code",
                   "{\"S_Code\":\"13000\"}\n{\"S_Code\":\"13001\"}\n"},
        SelectCase{"topWithoutOrderTakesTableOrder", kEdge,
                   "select top 2 S_Code, S_CopyDest from Ok_Song",
                   "{\"S_Code\":\"10023\",\"S_CopyDest\":\"MTV\"}\n"
                   "{\"S_Code\":\"10023\",\"S_CopyDest\":\"演唱会\"}\n"}),
    caseName);

// ---------------------------------------------------------- 2. expressions

INSTANTIATE_TEST_SUITE_P(
    Expressions, SelectTest,
    testing::Values(
        SelectCase{"arithmeticPrecedence", kEdge,
                   "select 7 \\ 2, 7 mod 3, 2 ^ 3, -2 ^ 2, 7 / 2, 1 + 2 * 3, (1 + 2) * 3 from "
                   "Ok_Song where S_Code = '12002'",
                   "{\"Expr1000\":3,\"Expr1001\":1,\"Expr1002\":8,\"Expr1003\":-4,"
                   "\"Expr1004\":3.5,\"Expr1005\":7,\"Expr1006\":9}\n"},
        SelectCase{"integerDivisionRoundsHalfToEvenFirst", kEdge,
                   "select 5.5 \\ 2, 6.5 mod 4, 2 - 3 - 4 from Ok_Song where S_Code = '12002'",
                   "{\"Expr1000\":3,\"Expr1001\":2,\"Expr1002\":-5}\n"},
        SelectCase{"ampersandTakesNullAsEmptyPlusDoesNot", kEdge,
                   "select S_NAME & S_Singer2, S_NAME + S_Singer2, Null & Null, \"a\" + 'b' from "
                   "Ok_Song where S_Code = '13000'",
                   "{\"Expr1000\":\"无点播量\",\"Expr1001\":null,\"Expr1002\":null,"
                   "\"Expr1003\":\"ab\"}\n"},
        SelectCase{"nullPropagatesThroughArithmetic", kEdge,
                   "select S_COUNT + 1, S_COUNT * 0, -S_COUNT from Ok_Song where S_Code = '13000'",
                   "{\"Expr1000\":null,\"Expr1001\":null,\"Expr1002\":null}\n"},
        SelectCase{"notOfNullIsNoMatch", kEdge,
                   "select S_Code from Ok_Song where S_Code like '1300%' and not (S_COUNT > 0)",
                   "{\"S_Code\":\"13001\"}\n{\"S_Code\":\"13004\"}\n{\"S_Code\":\"13008\"}\n"},
        SelectCase{
            "inList", kEdge,
            "select S_Code from Ok_Song where S_Code like '1300%' and S_COUNT in (0, 1, Null)",
            "{\"S_Code\":\"13001\"}\n{\"S_Code\":\"13002 \"}\n{\"S_Code\":\"13004\"}\n"},
        SelectCase{"notInAListHoldingNullMatchesNothing", kEdge,
                   "select S_Code from Ok_Song where S_Code like '1300%' and S_COUNT not in (0, 1, "
                   "Null)",
                   ""},
        SelectCase{"notInText", kEdge,
                   "select S_Code from Ok_Song where S_Code like '1200%' and S_CopyDest not in "
                   "('ktv')",
                   "{\"S_Code\":\"12002\"}\n"},
        SelectCase{
            "betweenTakesBoundsInEitherOrder", kEdge,
            "select S_Code from Ok_Song where S_Code like '1300%' and S_COUNT between 99 and 0",
            "{\"S_Code\":\"13001\"}\n{\"S_Code\":\"13002 \"}\n{\"S_Code\":\"13004\"}\n"
            "{\"S_Code\":\"13005\"}\n{\"S_Code\":\"13007\"}\n"},
        SelectCase{"notBetweenLeavesNullOut", kEdge,
                   "select S_Code from Ok_Song where S_Code like '1300%' and S_COUNT not between 0 "
                   "and 99",
                   "{\"S_Code\":\"13006\"}\n{\"S_Code\":\"13008\"}\n"},
        SelectCase{"xorWithDatesAndFalse", kEdge,
                   "select S_Code from Ok_Song where S_Code like '1300%' and (S_INPUTDATE >= "
                   "#2013-01-01# xor S_IFUsed = False)",
                   "{\"S_Code\":\"13002 \"}\n"},
        SelectCase{"trueIsMinusOneInArithmetic", kEdge,
                   "select True + 0, S_IFUsed * 1 from Ok_Song where S_Code = '12003'",
                   "{\"Expr1000\":-1,\"Expr1001\":0}\n"},
        SelectCase{"dateArithmetic", kEdge,
                   "select S_INPUTDATE + 1, #2024-03-01# - #2024-02-01# from Ok_Song where S_Code "
                   "= '12001'",
                   "{\"Expr1000\":\"2015-01-01T23:59:59\",\"Expr1001\":29}\n"}),
    caseName);

// ---------------------------------------------------------- 3. functions

INSTANTIATE_TEST_SUITE_P(
    Functions, SelectTest,
    testing::Values(
        SelectCase{"text", kEdge,
                   "select Len(S_NAME), Left(S_NAME, 2), Right(S_NAME, 3), Mid(S_NAME, 2, 3), "
                   "UCase(S_NAME), LCase(S_Singer1), InStr(S_Singer1, \"o'n\"), Replace(S_NAME, "
                   "\"O'\", \"O-\"), Trim(\"  x \"), \"[\" & Space(2) & \"]\", String(3, \"ab\") "
                   "from Ok_Song where S_Code = '12001'",
                   "{\"Expr1000\":6,\"Expr1001\":\"O'\",\"Expr1002\":\"eil\",\"Expr1003\":\"'Ne\","
                   "\"Expr1004\":\"O'NEIL\",\"Expr1005\":\"tom o'neil\",\"Expr1006\":5,"
                   "\"Expr1007\":\"O-Neil\",\"Expr1008\":\"x\",\"Expr1009\":\"[  ]\","
                   "\"Expr1010\":\"aaa\"}\n"},
        SelectCase{"textOfChinese", kEdge,
                   "select Len(S_NAME), Mid(S_NAME, 2), Len(S_Singer2), Left(S_Singer2, 1) from "
                   "Ok_Song where S_Code = '13005'",
                   "{\"Expr1000\":3,\"Expr1001\":\"的歌\",\"Expr1002\":2,\"Expr1003\":\"张\"}\n"},
        SelectCase{"dates", kEdge,
                   "select Year(S_INPUTDATE), Month(S_INPUTDATE), Day(S_INPUTDATE), "
                   "Hour(S_INPUTDATE), Minute(S_INPUTDATE), Weekday(S_INPUTDATE), "
                   "DatePart('q', S_INPUTDATE), DateSerial(2024, 14, 0), DateAdd('m', 1, "
                   "#2024-01-31#), DateDiff('yyyy', #2023-12-31#, #2024-01-01#), DateDiff('d', "
                   "#2024-02-28#, #2024-03-01#) from Ok_Song where S_Code = '12003'",
                   "{\"Expr1000\":2016,\"Expr1001\":3,\"Expr1002\":4,\"Expr1003\":12,"
                   "\"Expr1004\":0,\"Expr1005\":6,\"Expr1006\":1,"
                   "\"Expr1007\":\"2025-01-31T00:00:00\",\"Expr1008\":\"2024-02-29T00:00:00\","
                   "\"Expr1009\":1,\"Expr1010\":2}\n"},
        SelectCase{"nullHandling", kEdge,
                   "select Nz(S_COUNT, -5), Nz(S_Singer2), IIf(S_COUNT Is Null, '无', '有'), "
                   "IsNull(S_COUNT), Switch(S_COUNT > 0, 'pos', True, 'other'), IIf(True, 1, 1 / "
                   "0) from Ok_Song where S_Code = '13000'",
                   "{\"Expr1000\":-5,\"Expr1001\":\"\",\"Expr1002\":\"无\",\"Expr1003\":true,"
                   "\"Expr1004\":\"other\",\"Expr1005\":1}\n"},
        SelectCase{"conversions", kEdge,
                   "select CStr(12), CInt(2.5), CInt(3.5), CLng(-2.5), CDbl('1.5'), "
                   "CDate('2024-02-29'), CBool(0), Val(' 12 3abc'), Str(7), Int(-2.5), Fix(-2.5), "
                   "Abs(-3), Round(1.25, 1), Sgn(-7), Sqr(16) from Ok_Song where S_Code = '12002'",
                   "{\"Expr1000\":\"12\",\"Expr1001\":2,\"Expr1002\":4,\"Expr1003\":-2,"
                   "\"Expr1004\":1.5,\"Expr1005\":\"2024-02-29T00:00:00\",\"Expr1006\":false,"
                   "\"Expr1007\":123,\"Expr1008\":\" 7\",\"Expr1009\":-3,\"Expr1010\":-2,"
                   "\"Expr1011\":3,\"Expr1012\":1.2,\"Expr1013\":-1,\"Expr1014\":4}\n"},
        SelectCase{
            "format", kEdge,
            "select Format(#2024-03-05 14:07:09#, 'yyyy-mm-dd hh:nn:ss'), "
            "Format(#2024-03-05 14:07:09#, 'hh:mm'), Format(S_INPUTDATE, 'yyyy/mm/dd'), "
            "Format(1234.5, '#,##0.00'), Format(0.256, '0.0%') from Ok_Song where S_Code = "
            "'12003'",
            "{\"Expr1000\":\"2024-03-05 14:07:09\",\"Expr1001\":\"14:07\","
            "\"Expr1002\":\"2016/03/04\",\"Expr1003\":\"1,234.50\",\"Expr1004\":\"25.6%\"}\n"}),
    caseName);

// ---------------------------------------------------------- 4. aggregates

INSTANTIATE_TEST_SUITE_P(
    Aggregates, SelectTest,
    testing::Values(
        SelectCase{
            "overRowsWithANull", kEdge,
            "select count(*), count(S_COUNT), sum(S_COUNT), avg(S_COUNT), min(S_COUNT), "
            "max(S_COUNT), first(S_Code), last(S_Code) from Ok_Song where S_Code like '1300%'",
            "{\"Expr1000\":8,\"Expr1001\":7,\"Expr1002\":202,"
            "\"Expr1003\":28.857142857142858,\"Expr1004\":-1,\"Expr1005\":100,"
            "\"Expr1006\":\"13000\",\"Expr1007\":\"13008\"}\n"},
        SelectCase{"overNoRowsGiveOneRow", kEdge,
                   "select count(*), sum(S_COUNT), max(S_NAME) from Ok_Song where S_Code = '无'",
                   "{\"Expr1000\":0,\"Expr1001\":null,\"Expr1002\":null}\n"},
        SelectCase{"spreadOfTwoValuesAndOfOne", kEdge,
                   "select var(S_COUNT), stdev(S_COUNT), varp(S_COUNT) from Ok_Song where S_Code "
                   "in ('13005', '13006')",
                   "{\"Expr1000\":4704.5,\"Expr1001\":68.58935777509511,\"Expr1002\":2352.25}\n"},
        SelectCase{"spreadOfOneValueIsNull", kEdge,
                   "select var(S_COUNT), stdev(S_COUNT) from Ok_Song where S_Code = '13005'",
                   "{\"Expr1000\":null,\"Expr1001\":null}\n"},
        SelectCase{"textGroupsWithoutCase", kEdge,
                   "select S_Singer1, count(*) as n from Ok_Song where S_Code like 'ab%' group by "
                   "S_Singer1",
                   "{\"S_Singer1\":\"Singer\",\"n\":2}\n"},
        SelectCase{
            "nullIsAGroupOfItsOwnAndComesFirst", kEdge,
            "select S_Singer2, count(*) from Ok_Song where S_Code like '1300%' group by "
            "S_Singer2",
            "{\"S_Singer2\":null,\"Expr1001\":7}\n{\"S_Singer2\":\"张三\",\"Expr1001\":1}\n"},
        SelectCase{"havingAndAnExpressionOfTheKey", kEdge,
                   "select S_Singer1 & '!', count(*), min(S_Code) from Ok_Song where S_Code like "
                   "'1300%' group by S_Singer1 having count(*) > 1",
                   "{\"Expr1000\":\"刘德华!\",\"Expr1001\":3,\"Expr1002\":\"13000\"}\n"
                   "{\"Expr1000\":\"张三!\",\"Expr1001\":3,\"Expr1002\":\"13006\"}\n"},
        SelectCase{"groupByAnExpression", kEdge,
                   "select Year(S_INPUTDATE), sum(S_COUNT) from Ok_Song where S_Code like '1300%' "
                   "group by Year(S_INPUTDATE) order by 1 desc",
                   "{\"Expr1000\":2013,\"Expr1001\":1}\n{\"Expr1000\":2012,\"Expr1001\":null}\n"
                   "{\"Expr1000\":2009,\"Expr1001\":201}\n{\"Expr1000\":null,\"Expr1001\":0}\n"},
        SelectCase{"currencySumAndAverage", kNorthwind,
                   "select count(*), sum(Freight), max(Freight) from Orders where OrderID < 10251",
                   "{\"Expr1000\":3,\"Expr1001\":109.82,\"Expr1002\":65.83}\n"}),
    caseName);

// ---------------------------------------------------------- 5. ORDER BY

INSTANTIATE_TEST_SUITE_P(
    OrderBy, SelectTest,
    testing::Values(
        SelectCase{
            "ordinalsAndDescending", kEdge,
            "select S_Code, S_COUNT from Ok_Song where S_Code like '1300%' order by 2 desc, 1",
            "{\"S_Code\":\"13006\",\"S_COUNT\":100}\n{\"S_Code\":\"13007\",\"S_COUNT\":99}\n"
            "{\"S_Code\":\"13005\",\"S_COUNT\":3}\n{\"S_Code\":\"13002 \",\"S_COUNT\":1}\n"
            "{\"S_Code\":\"13001\",\"S_COUNT\":0}\n{\"S_Code\":\"13004\",\"S_COUNT\":0}\n"
            "{\"S_Code\":\"13008\",\"S_COUNT\":-1}\n{\"S_Code\":\"13000\",\"S_COUNT\":null}\n"},
        SelectCase{"aliasWithTiesInTableOrder", kEdge,
                   "select S_Code, S_COUNT * 2 as doubled from Ok_Song where S_Code like '1200%' "
                   "order by doubled desc",
                   "{\"S_Code\":\"12002\",\"doubled\":4}\n{\"S_Code\":\"12001\",\"doubled\":2}\n"
                   "{\"S_Code\":\"12003\",\"doubled\":2}\n"},
        SelectCase{"expressionNotSelected", kEdge,
                   "select S_Code from Ok_Song where S_Code like '1300%' order by -S_COUNT, S_Code",
                   "{\"S_Code\":\"13000\"}\n{\"S_Code\":\"13006\"}\n{\"S_Code\":\"13007\"}\n"
                   "{\"S_Code\":\"13005\"}\n{\"S_Code\":\"13002 \"}\n{\"S_Code\":\"13001\"}\n"
                   "{\"S_Code\":\"13004\"}\n{\"S_Code\":\"13008\"}\n"},
        SelectCase{
            "textWithoutCase", kEdge,
            "select S_Code from Ok_Song where S_Code like 'ab%' or S_Code like '1200%' order "
            "by S_Code desc",
            "{\"S_Code\":\"AB121\"}\n{\"S_Code\":\"ab120\"}\n{\"S_Code\":\"12003\"}\n"
            "{\"S_Code\":\"12002\"}\n{\"S_Code\":\"12001\"}\n"},
        SelectCase{"nullFirst", kEdge,
                   "select S_Code, S_CopyDest from Ok_Song where S_Code like '1200%' order by "
                   "S_CopyDest",
                   "{\"S_Code\":\"12003\",\"S_CopyDest\":null}\n"
                   "{\"S_Code\":\"12001\",\"S_CopyDest\":\"KTV\"}\n"
                   "{\"S_Code\":\"12002\",\"S_CopyDest\":\"MTV\"}\n"},
        SelectCase{"aggregateNotSelected", kEdge,
                   "select S_Singer1 from Ok_Song where S_Code like '1300%' group by S_Singer1 "
                   "order by count(*) desc, S_Singer1",
                   "{\"S_Singer1\":\"刘德华\"}\n{\"S_Singer1\":\"张三\"}\n{\"S_Singer1\":null}\n"
                   "{\"S_Singer1\":\"李四\"}\n"}),
    caseName);

// ---------------------------------------------------------- 6. FROM and joins

INSTANTIATE_TEST_SUITE_P(
    Joins, SelectTest,
    testing::Values(
        SelectCase{"innerJoinWithAliases", kNorthwind,
                   "select o.OrderID, s.CompanyName from Orders AS o INNER JOIN Shippers s ON "
                   "o.ShipVia = s.ShipperID where o.OrderID < 10251 order by o.OrderID",
                   "{\"OrderID\":10248,\"CompanyName\":\"Federal Shipping\"}\n"
                   "{\"OrderID\":10249,\"CompanyName\":\"Speedy Express\"}\n"
                   "{\"OrderID\":10250,\"CompanyName\":\"United Package\"}\n"},
        SelectCase{"leftJoinKeepsCustomersWithoutOrders", kNorthwind,
                   "select c.CustomerID, o.OrderID from Customers c LEFT JOIN Orders o ON "
                   "c.CustomerID = o.CustomerID where o.OrderID is null order by c.CustomerID",
                   "{\"CustomerID\":\"FISSA\",\"OrderID\":null}\n"
                   "{\"CustomerID\":\"PARIS\",\"OrderID\":null}\n"},
        SelectCase{"rightJoinIsTheMirror", kNorthwind,
                   "select c.CustomerID from Orders o RIGHT OUTER JOIN Customers c ON "
                   "o.CustomerID = c.CustomerID where o.OrderID is null order by 1",
                   "{\"CustomerID\":\"FISSA\"}\n{\"CustomerID\":\"PARIS\"}\n"},
        SelectCase{"nestedAsAccessWritesThem", kNorthwind,
                   "select count(*) from (Orders o INNER JOIN Customers c ON o.CustomerID = "
                   "c.CustomerID) INNER JOIN Employees e ON o.EmployeeID = e.EmployeeID",
                   "{\"Expr1000\":830}\n"},
        SelectCase{"conjunctionInOn", kNorthwind,
                   "select s.CompanyName, count(o.OrderID) from Shippers s LEFT JOIN Orders o ON "
                   "(s.ShipperID = o.ShipVia AND o.Freight > 500) group by s.CompanyName",
                   "{\"CompanyName\":\"Federal Shipping\",\"Expr1001\":3}\n"
                   "{\"CompanyName\":\"Speedy Express\",\"Expr1001\":0}\n"
                   "{\"CompanyName\":\"United Package\",\"Expr1001\":10}\n"},
        SelectCase{
            "commaJoinWithWhereEquality", kNorthwind,
            "select count(*) from Orders, Shippers where Orders.ShipVia = Shippers.ShipperID",
            "{\"Expr1000\":830}\n"},
        SelectCase{"sameColumnNameFromTwoTables", kNorthwind,
                   "select c.CompanyName, s.CompanyName from Orders o, Customers c, Shippers s "
                   "where o.CustomerID = c.CustomerID and o.ShipVia = s.ShipperID and o.OrderID = "
                   "10248",
                   "{\"c.CompanyName\":\"Vins et alcools Chevalier\","
                   "\"s.CompanyName\":\"Federal Shipping\"}\n"},
        SelectCase{"groupedJoin", kNorthwind,
                   "select c.CategoryName, count(*) as n from Categories c INNER JOIN Products p "
                   "ON p.CategoryID = c.CategoryID group by c.CategoryName having count(*) >= 12",
                   "{\"CategoryName\":\"Beverages\",\"n\":12}\n"
                   "{\"CategoryName\":\"Condiments\",\"n\":12}\n"
                   "{\"CategoryName\":\"Confections\",\"n\":13}\n"
                   "{\"CategoryName\":\"Seafood\",\"n\":12}\n"},
        SelectCase{"notInSubquery", kNorthwind,
                   "select CustomerID from Customers where CustomerID not in (select CustomerID "
                   "from Orders) order by 1",
                   "{\"CustomerID\":\"FISSA\"}\n{\"CustomerID\":\"PARIS\"}\n"},
        SelectCase{"notExistsReferringToTheOuterRow", kNorthwind,
                   "select c.CustomerID from Customers c where not exists (select * from Orders o "
                   "where o.CustomerID = c.CustomerID) order by 1",
                   "{\"CustomerID\":\"FISSA\"}\n{\"CustomerID\":\"PARIS\"}\n"},
        SelectCase{"inSubqueryReferringToTheOuterRow", kNorthwind,
                   "select s.CompanyName from Shippers s where 1007.64 in (select Freight from "
                   "Orders where ShipVia = s.ShipperID)",
                   "{\"CompanyName\":\"Federal Shipping\"}\n"},
        SelectCase{"existsSubquery", kNorthwind,
                   "select count(*) from Shippers where exists (select * from Orders where Freight "
                   "> 1000) and not exists (select * from Orders where Freight > 10000)",
                   "{\"Expr1000\":3}\n"}),
    caseName);

// The general plan and the plain scan sort alike: the same rows in the same
// order, ties included, over the 3,000 rows of the demo library (text
// without case, NULL first, dates, descending keys). A computed condition
// sends the first query of each pair through the general plan.
struct SamePairCase {
    const char* name;
    const char* general;
    const char* plain;
};

class PlanAgreementTest : public testing::TestWithParam<SamePairCase> {};

TEST_P(PlanAgreementTest, GivesTheRowsOfThePlainScan) {
    const std::string plain = runToJson("songs-demo.mdb", GetParam().plain);
    EXPECT_GT(plain.size(), 10000u);
    EXPECT_EQ(runToJson("songs-demo.mdb", GetParam().general), plain);
}

INSTANTIATE_TEST_SUITE_P(
    DemoLibrary, PlanAgreementTest,
    testing::Values(
        SamePairCase{"textThenNumberDescending",
                     "select S_Code, S_NAME, S_COUNT from Ok_Song where S_COUNT * 1 < 100 order by "
                     "S_NAME, S_COUNT * -1",
                     "select S_Code, S_NAME, S_COUNT from Ok_Song where S_COUNT < 100 order by "
                     "S_NAME, S_COUNT desc"},
        SamePairCase{"nullsAndDates",
                     "select S_Code, S_INPUTDATE, S_Singer2 from Ok_Song where S_COUNT + 0 < 500 "
                     "order by S_Singer2 desc, S_INPUTDATE",
                     "select S_Code, S_INPUTDATE, S_Singer2 from Ok_Song where S_COUNT < 500 order "
                     "by S_Singer2 desc, S_INPUTDATE"},
        SamePairCase{"candidateOrder",
                     "select S_Code, S_NAME, S_INPUTCODE from Ok_Song where True order by S_COUNT, "
                     "S_INPUTCODE, S_Code",
                     "select S_Code, S_NAME, S_INPUTCODE from Ok_Song order by S_COUNT, "
                     "S_INPUTCODE, S_Code"}),
    caseName);

// ---------------------------------------------------------- 7b. LIKE modes

// The two wildcard sets of Access on the edge library: ANSI-89 (* ? #
// [list] [!list], the query window's in a file left at its default) and
// ANSI-92 (% _ [list] [!list], the OLE DB provider's).
struct ModeSelectCase {
    const char* name;
    std::optional<LikeMode> mode;  // nullopt: as the file says
    const char* sql;
    const char* rows;
};

class LikeModeSelectTest : public testing::TestWithParam<ModeSelectCase> {};

TEST_P(LikeModeSelectTest, GivesTheRowsAccessGives) {
    EXPECT_EQ(runToJson(kEdge, GetParam().sql, GetParam().mode), std::string(GetParam().rows))
        << GetParam().sql;
}

constexpr LikeMode k89 = LikeMode::Ansi89;
constexpr LikeMode k92 = LikeMode::Ansi92;

INSTANTIATE_TEST_SUITE_P(
    Wildcards, LikeModeSelectTest,
    testing::Values(
        ModeSelectCase{"hashIsOneDigit89", k89,
                       "select S_Code from Ok_Song where S_Code like '1300#' order by S_Code",
                       "{\"S_Code\":\"13000\"}\n{\"S_Code\":\"13001\"}\n{\"S_Code\":\"13004\"}\n"
                       "{\"S_Code\":\"13005\"}\n{\"S_Code\":\"13006\"}\n{\"S_Code\":\"13007\"}\n"
                       "{\"S_Code\":\"13008\"}\n"},
        ModeSelectCase{"hashIsItself92", k92,
                       "select S_Code from Ok_Song where S_Code like '1300#'", ""},
        ModeSelectCase{"aFileWithoutTheSettingReads89", std::nullopt,
                       "select S_Code from Ok_Song where S_Singer1 like '张*' and S_Code like "
                       "'1300?' order by S_Code",
                       "{\"S_Code\":\"13006\"}\n{\"S_Code\":\"13007\"}\n{\"S_Code\":\"13008\"}\n"},
        ModeSelectCase{"percentIsItself89", k89,
                       "select S_Code from Ok_Song where S_NAME like '100%'", ""},
        ModeSelectCase{"percentInAListIsItself89", k89,
                       "select S_Code from Ok_Song where S_NAME like '*[%]*'",
                       "{\"S_Code\":\"12002\"}\n"},
        ModeSelectCase{"underscoreIsItself89", k89,
                       "select S_Code from Ok_Song where S_NAME like '__b'", ""},
        ModeSelectCase{"underscoreIsOneCharacter92", k92,
                       "select S_Code from Ok_Song where S_NAME like '__b'",
                       "{\"S_Code\":\"12003\"}\n"},
        ModeSelectCase{"listOfARange89", k89,
                       "select S_Code from Ok_Song where S_Code like '1300[5-7]' order by S_Code",
                       "{\"S_Code\":\"13005\"}\n{\"S_Code\":\"13006\"}\n{\"S_Code\":\"13007\"}\n"},
        ModeSelectCase{"listOutsideARange92", k92,
                       "select S_Code from Ok_Song where S_Code like '1300[!5-7]' order by S_Code",
                       "{\"S_Code\":\"13000\"}\n{\"S_Code\":\"13001\"}\n{\"S_Code\":\"13004\"}\n"
                       "{\"S_Code\":\"13008\"}\n"},
        ModeSelectCase{"inTheSelectListOfTheGeneralPlan89", k89,
                       "select S_Code, S_NAME like '*[%]*' as 有百分号 from Ok_Song where S_Code "
                       "like '1200?' order by S_Code",
                       "{\"S_Code\":\"12001\",\"有百分号\":false}\n"
                       "{\"S_Code\":\"12002\",\"有百分号\":true}\n"
                       "{\"S_Code\":\"12003\",\"有百分号\":false}\n"}),
    caseName);

// Which patterns were likely written for the other mode: they hold its
// wildcards and matched nothing. A pattern that matched is not named, nor
// one of the mode's own.
TEST(LikeModeSelectTest, NamesThePatternsOfTheOtherModeThatMatchedNothing) {
    Connection connection;
    connection.setConnectionString(QStringLiteral("Data Source=") +
                                   fixturePath(QString::fromUtf8(kEdge)));
    connection.open();
    Query query;
    query.setConnection(&connection);
    query.setLikeMode(k89);
    query.setSql(
        QStringLiteral("select S_Code from Ok_Song where S_Singer1 like '张%' or S_NAME "
                       "like '100%*' or S_Code like 'zz*'"));
    query.open();
    EXPECT_EQ(query.recordCount(), 1);  // 100%情歌
    EXPECT_EQ(query.unmatchedOtherModePatterns(), QStringList{QStringLiteral("张%")});
    query.setLikeMode(k92);
    query.setSql(QStringLiteral("select S_Code, S_Code like '1300*' from Ok_Song"));
    query.open();
    EXPECT_EQ(query.unmatchedOtherModePatterns(), QStringList{QStringLiteral("1300*")});
}

// Access keeps the setting as the "ANSI Query Mode" property of the
// database (0 ANSI-89, 1 ANSI-92); a file Access never set has none, and is
// ANSI-89. The ANSI-92 file is a copy of one set to 0 with that value made 1.
class FileModeTest : public testing::Test {
protected:
    // A copy of `library` with its ANSI Query Mode set to 1; empty if the
    // file holds no such property.
    QString ansi92Copy(const QString& library) {
        QFile in(fixturePath(library));
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        QByteArray bytes = in.readAll();
        const QByteArray name = QByteArray("A\0N\0S\0I\0 \0Q\0u\0e\0r\0y\0 \0M\0o\0d\0e\0", 30);
        const qsizetype at = bytes.indexOf(name);
        if (at < 2) {
            return {};
        }
        // Its index in the list of names: count the names before it, each
        // [length:2][UTF-16], back to the list's chunk header [length:4][0x80 0x00].
        qsizetype listStart = bytes.lastIndexOf(QByteArray("\x80\x00", 2), at) + 2;
        int index = 0;
        for (qsizetype p = listStart; p < at - 2;) {
            p += 2 + quint8(bytes[p]) + 256 * quint8(bytes[p + 1]);
            ++index;
        }
        // The value entry: [length 12][flags][type 4, Long][index][size 4][0 0 0 0].
        for (qsizetype p = at; p + 12 <= bytes.size(); ++p) {
            if (bytes[p] == 12 && bytes[p + 1] == 0 && bytes[p + 3] == 4 &&
                quint8(bytes[p + 4]) == index && bytes[p + 5] == 0 && bytes[p + 6] == 4 &&
                bytes[p + 7] == 0 && bytes.mid(p + 8, 4) == QByteArray(4, '\0')) {
                bytes[p + 8] = 1;
                const QString path = m_dir.filePath(QStringLiteral("ANSI-92 模式.mdb"));
                QFile out(path);
                EXPECT_TRUE(out.open(QIODevice::WriteOnly));
                out.write(bytes);
                return path;
            }
        }
        return {};
    }

    QTemporaryDir m_dir;
};

TEST_F(FileModeTest, ReadsTheFilesAnsiQueryMode) {
    const auto modeOf = [](const QString& path) {
        Connection connection;
        connection.setConnectionString(QStringLiteral("Data Source=") + path);
        connection.open();
        return connection.currentDatabase()->ansi92QueryMode();
    };
    EXPECT_FALSE(modeOf(fixturePath(QString::fromUtf8(kEdge))));       // no property at all
    EXPECT_FALSE(modeOf(fixturePath(QString::fromUtf8(kNorthwind))));  // but not this one
    EXPECT_FALSE(modeOf(fixturePath(QStringLiteral("real/DateTestDatabase.mdb"))));  // 0
    const QString ansi92 = ansi92Copy(QStringLiteral("real/DateTestDatabase.mdb"));
    ASSERT_FALSE(ansi92.isEmpty());
    EXPECT_TRUE(modeOf(ansi92));
}

// ---------------------------------------------------------- 7c. functions

// Format, the optional arguments and Val, each worked by hand from the VBA
// function's documentation. Under an American locale, as the documentation's
// examples are written (the currency sign, the thousands separator).
class FunctionTest : public testing::TestWithParam<SelectCase> {
protected:
    void SetUp() override {
        m_saved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override { QLocale::setDefault(m_saved); }
    QLocale m_saved;
};

TEST_P(FunctionTest, GivesWhatAccessGives) {
    EXPECT_EQ(runToJson(GetParam().library, GetParam().sql), std::string(GetParam().rows))
        << GetParam().sql;
}

#define ONE_ROW " from Ok_Song where S_Code = '12002'"

INSTANTIATE_TEST_SUITE_P(
    Format, FunctionTest,
    testing::Values(
        SelectCase{"namedNumberFormats", kEdge,
                   "select Format(1.5, 'Fixed'), Format(1234.5, 'Standard'), Format(0.125, "
                   "'Percent'), Format(1234.5, 'General Number'), Format(1234.5, 'Currency'), "
                   "Format(1234.5, 'Scientific')" ONE_ROW,
                   "{\"Expr1000\":\"1.50\",\"Expr1001\":\"1,234.50\",\"Expr1002\":\"12.50%\","
                   "\"Expr1003\":\"1234.5\",\"Expr1004\":\"$1,234.50\",\"Expr1005\":"
                   "\"1.23E+03\"}\n"},
        SelectCase{"namedTruthFormats", kEdge,
                   "select Format(0, 'Yes/No'), Format(-1, 'True/False'), Format(3, 'On/Off'), "
                   "Format(S_IFUsed, 'yes/no')" ONE_ROW,
                   "{\"Expr1000\":\"No\",\"Expr1001\":\"True\",\"Expr1002\":\"On\",\"Expr1003\":"
                   "\"Yes\"}\n"},
        SelectCase{"zerosPadAndHashesDoNot", kEdge,
                   "select Format(7, '0000'), Format(5459.4, '##,##0.00'), Format(334.9, "
                   "'###0.00'), Format(5, '0.00%'), Format(1.5, '#.##'), Format(0.5, '0.##'), "
                   "Format(2.5, '0')" ONE_ROW,
                   "{\"Expr1000\":\"0007\",\"Expr1001\":\"5,459.40\",\"Expr1002\":\"334.90\","
                   "\"Expr1003\":\"500.00%\",\"Expr1004\":\"1.5\",\"Expr1005\":\"0.5\","
                   "\"Expr1006\":\"3\"}\n"},
        SelectCase{"sectionsAndScaling", kEdge,
                   "select Format(-5, '0.0;(0.0)'), Format(0, '0.0;(0.0);\"零\"'), Format(-5, "
                   "'0.0'), Format(1234567, '#,##0,'), Format(1234567, '#,##0')" ONE_ROW,
                   "{\"Expr1000\":\"(5.0)\",\"Expr1001\":\"零\",\"Expr1002\":\"-5.0\","
                   "\"Expr1003\":\"1,235\",\"Expr1004\":\"1,234,567\"}\n"},
        SelectCase{"namedDateFormats", kEdge,
                   "select Format(#1/2/2015 3:04:05 PM#, 'Medium Time'), Format(#1/2/2015 "
                   "3:04:05 PM#, 'Short Time'), Format(S_INPUTDATE, 'Short Date')" ONE_ROW,
                   "{\"Expr1000\":\"03:04 PM\",\"Expr1001\":\"15:04\",\"Expr1002\":"
                   "\"2015-01-01\"}\n"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    OptionalArguments, FunctionTest,
    testing::Values(
        SelectCase{"isoWeeksWithMondayAndFourDays", kEdge,
                   "select DatePart('ww', #1/1/2010#, 2, 2), DatePart('ww', #12/31/2014#, 2, 2), "
                   "DatePart('ww', #1/2/2015#)" ONE_ROW,
                   "{\"Expr1000\":53,\"Expr1001\":1,\"Expr1002\":1}\n"},
        SelectCase{"firstFullWeek", kEdge,
                   "select DatePart('ww', #1/1/2014#, 1, 3), DatePart('ww', #1/5/2014#, 1, 3), "
                   "DatePart('w', #1/2/2015#, 2)" ONE_ROW,
                   "{\"Expr1000\":52,\"Expr1001\":1,\"Expr1002\":5}\n"},
        SelectCase{"weeksCrossedFromTheFirstDay", kEdge,
                   "select DateDiff('ww', #1/2/2015#, #1/12/2015#, 2), DateDiff('ww', #1/2/2015#, "
                   "#1/12/2015#), DateDiff('ww', #1/5/2015#, #1/11/2015#, 2, 1)" ONE_ROW,
                   "{\"Expr1000\":2,\"Expr1001\":2,\"Expr1002\":0}\n"},
        SelectCase{"inStrCompare", kEdge,
                   "select InStr(1, 'aBc', 'b', 0), InStr(1, 'aBc', 'b', 1), InStr('aBc', 'b'), "
                   "InStr(2, 'abab', 'A', 1)" ONE_ROW,
                   "{\"Expr1000\":0,\"Expr1001\":2,\"Expr1002\":2,\"Expr1003\":3}\n"},
        SelectCase{"replaceStartCountCompare", kEdge,
                   "select Replace('aXbXcX', 'X', '-', 3), Replace('aXbXcX', 'X', '-', 1, 2), "
                   "Replace('aXbx', 'x', '-', 1, -1, 1), Replace('aXbx', 'x', '-'), "
                   "Replace('abc', 'b', '-', 9)" ONE_ROW,
                   "{\"Expr1000\":\"b-c-\",\"Expr1001\":\"a-b-cX\",\"Expr1002\":\"a-b-\","
                   "\"Expr1003\":\"aXb-\",\"Expr1004\":\"\"}\n"},
        SelectCase{"valOfHexAndOctal", kEdge,
                   "select Val('&H1F'), Val('&O17'), Val('&hff'), Val('&HFFFF'), Val('  1615 198th "
                   "Street')" ONE_ROW,
                   "{\"Expr1000\":31,\"Expr1001\":15,\"Expr1002\":255,\"Expr1003\":-1,"
                   "\"Expr1004\":1615198}\n"}),
    caseName);

INSTANTIATE_TEST_SUITE_P(
    NullBounds, SelectTest,
    testing::Values(
        SelectCase{"notBetweenANullBoundKeepsNoRow", kEdge,
                   "select S_Code from Ok_Song where S_Code like '1300%' and S_COUNT not between "
                   "1000 and Null",
                   ""},
        SelectCase{"betweenANullBoundIsNull", kEdge,
                   "select S_COUNT between Null and 5, S_COUNT not between 5 and Null, S_COUNT "
                   "not between 5 and 1" ONE_ROW,
                   "{\"Expr1000\":null,\"Expr1001\":null,\"Expr1002\":false}\n"},
        SelectCase{"dateLiteralsMonthFirst", kEdge,
                   "select S_Code from Ok_Song where S_INPUTDATE between #12/31/2014 23:59:59# "
                   "and #1/1/2015# order by S_Code",
                   "{\"S_Code\":\"12001\"}\n{\"S_Code\":\"12002\"}\n"}),
    caseName);

#undef ONE_ROW

// ---------------------------------------------------------- 8. errors

struct ErrorCase {
    const char* name;
    const char* sql;
    const char* fragment;
};

class SelectErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(SelectErrorTest, NamesTheCauseAndWhere) {
    try {
        runToJson(kNorthwind, GetParam().sql);
        FAIL() << "ran " << GetParam().sql;
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(
            QString::fromUtf8(error.what()).contains(QString::fromUtf8(GetParam().fragment)))
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refused, SelectErrorTest,
    testing::Values(
        ErrorCase{"unknownColumnInAJoin",
                  "select o.Nothing from Orders o inner join Shippers s on o.ShipVia = s.ShipperID",
                  "找不到列 'o.Nothing'（第 8 个字符）"},
        ErrorCase{"ambiguousColumn", "select CompanyName from Customers, Shippers",
                  "'CompanyName' 有歧义"},
        ErrorCase{"unknownFunction", "select Foo(1) from Shippers",
                  "函数 'Foo' 未定义（第 8 个字符）"},
        ErrorCase{"wrongArgumentCount", "select Left('a') from Shippers", "Left 的参数个数不对"},
        ErrorCase{"unknownTable",
                  "select * from Shippers s inner join 货运 h on s.ShipperID = h.ID",
                  "找不到表 '货运'"},
        ErrorCase{"columnOutsideGroupBy",
                  "select CompanyName, count(*) from Shippers group by Phone",
                  "'CompanyName'（第 8 个字符）不在 GROUP BY 中，也不是聚合函数的一部分"},
        ErrorCase{"columnBesideAnAggregate", "select ShipperID, count(*) from Shippers",
                  "不是聚合函数的一部分"},
        ErrorCase{"aggregateInWhere", "select * from Shippers where count(*) > 1",
                  "WHERE 子句中不能有聚合函数"},
        ErrorCase{"divisionByZero", "select ShipperID / 0 from Shippers",
                  "除数为零（第 8 个字符）"},
        ErrorCase{"integerDivisionByZero", "select 1 \\ (ShipperID - 1) from Shippers", "除数为零"},
        ErrorCase{"textAgainstNumber", "select * from Shippers where CompanyName + 1 = 2",
                  "数据类型不匹配"},
        ErrorCase{"ordinalBeyondTheList", "select ShipperID from Shippers order by 2",
                  "ORDER BY 中的序号 2 超出选出的列数 1"},
        ErrorCase{"starWithGroupBy", "select * from Shippers group by ShipperID",
                  "不能对用 * 选出的列分组"},
        ErrorCase{"subqueryOfTwoColumns",
                  "select * from Shippers where ShipperID in (select ShipVia, Freight from Orders)",
                  "只能选出一列"},
        ErrorCase{"sameAliasTwice", "select * from Shippers s, Orders s", "别名 's' 重复"},
        ErrorCase{"notWithoutLike", "select * from Shippers where Phone not 'x'",
                  "应为 LIKE、IN 或 BETWEEN"},
        ErrorCase{"distinctOrderedByWhatItDoesNotSelect",
                  "select distinct ShipVia from Orders order by Freight",
                  "ORDER BY 子句与 DISTINCT 冲突：'Freight' 不在选择列表中（第 46 个字符）"},
        ErrorCase{"topOfNothing", "select top 0 * from Shippers", "正整数的行数"},
        ErrorCase{"unknownTableSaysWhere", "select * from 歌曲表",
                  "找不到表 '歌曲表'（第 15 个字符"},
        ErrorCase{"unknownJoinedTableSaysWhere",
                  "select * from Shippers s inner join 货运 h on s.ShipperID = h.ID",
                  "找不到表 '货运'（第 37 个字符"}),
    caseName);

// A mismatch in what the query shows is not a condition's: Access names
// the criteria only for WHERE, HAVING and ON.
TEST(SelectErrorPlaceTest, AMismatchInTheSelectListIsNotCalledACondition) {
    const auto messageOf = [](const char* sql) {
        try {
            runToJson(kNorthwind, sql);
        } catch (const DatabaseError& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    };
    EXPECT_TRUE(messageOf("select CompanyName = 1 from Shippers")
                    .startsWith(QStringLiteral("表达式中的数据类型不匹配：第 22 个字符处的 '1'")));
    EXPECT_TRUE(messageOf("select IIf('abc', 1, 2) from Shippers")
                    .startsWith(QStringLiteral("表达式中的数据类型不匹配：文本 'abc'")));
    EXPECT_TRUE(messageOf("select * from Shippers where CompanyName = 1")
                    .startsWith(QStringLiteral("条件表达式中的数据类型不匹配")));
}

// A chain of operators as a script may generate it is refused at the
// operator too many, before any walk of it runs out of stack.
TEST(SelectLimitTest, ALongOperatorChainIsRefusedWithItsPlace) {
    const std::string sql = "select 1" + std::string("") + [] {
        std::string chain;
        for (int i = 0; i < 5000; ++i) {
            chain += "+1";
        }
        return chain;
    }() + " from Shippers";
    try {
        runToJson(kNorthwind, sql.c_str());
        FAIL() << "ran the chain";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(QStringLiteral("运算符超过 1000 层")))
            << error.what();
    }
}

}  // namespace
