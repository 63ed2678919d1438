// SELECTs built from other queries, as Access answers them: subqueries that
// refer to the outer row (answered by one run of the subquery), subqueries
// as values, ANY/SOME/ALL, subqueries in FROM, UNION, TRANSFORM ... PIVOT,
// parameters, and the queries saved in the file. Each row's expected lines
// are worked out by hand from the fixture's rows (songs-edge.tsv, the
// Northwind and asset tables) and Access's documented rules; the crafted
// edge rows most cases read are listed at the top of SqlSelectTest.cpp.

#include <gtest/gtest.h>

#include <QString>
#include <string>

#include "TsvTwin.h"
#include "cli/JsonRows.h"
#include "data/Query.h"

using vaskord::data::Connection;
using vaskord::data::DatabaseError;
using vaskord::data::Query;

namespace {

constexpr const char* kEdge = "songs-edge.mdb";
constexpr const char* kNorthwind = "real/nwind.mdb";
constexpr const char* kAssets = "real/ASampleDatabase.accdb";

struct QueryCase {
    const char* name;
    const char* library;
    const char* sql;
    const char* parameters;  // name=value;name=value, or empty
    const char* rows;        // JSON Lines, as `vaskord-cli sql` writes them
};

std::string runToJson(const char* library, const char* sql, const char* parameters = "") {
    Connection connection;
    connection.setConnectionString(QStringLiteral("Data Source=") +
                                   fixturePath(QString::fromUtf8(library)));
    connection.open();
    Query query;
    query.setConnection(&connection);
    query.setSql(QString::fromUtf8(sql));
    for (const QString& pair : QString::fromUtf8(parameters).split(u';', Qt::SkipEmptyParts)) {
        query.setParameter(pair.section(u'=', 0, 0), pair.section(u'=', 1));
    }
    query.open();
    std::string out;
    const vaskord::cli::JsonRowWriter json(query.rows());
    for (; !query.atEnd(); query.next()) {
        json.append(query.rows().current, out);
    }
    return out;
}

class QueriesTest : public testing::TestWithParam<QueryCase> {};

TEST_P(QueriesTest, GivesTheRowsAccessGives) {
    EXPECT_EQ(runToJson(GetParam().library, GetParam().sql, GetParam().parameters),
              std::string(GetParam().rows))
        << GetParam().sql;
}

const auto caseName = [](const auto& testCase) { return std::string(testCase.param.name); };

// ------------------------------------------- subqueries naming the outer row

INSTANTIATE_TEST_SUITE_P(
    Correlated, QueriesTest,
    testing::Values(
        // 10023 is the only code two rows hold, with MTV and 演唱会.
        QueryCase{"inLinkedOnlyByAnInequality", kEdge,
                  "select a.S_Code, a.S_CopyDest from Ok_Song a where a.S_Code in (select "
                  "b.S_Code from Ok_Song b where b.S_CopyDest <> a.S_CopyDest)",
                  "",
                  "{\"S_Code\":\"10023\",\"S_CopyDest\":\"MTV\"}\n"
                  "{\"S_Code\":\"10023\",\"S_CopyDest\":\"演唱会\"}\n"},
        // Only the MTV row (2010) has a later row of its code (2011).
        QueryCase{"inWithALaterRowOfTheSameCode", kEdge,
                  "select a.S_Code, a.S_CopyDest from Ok_Song a where a.S_Code in (select "
                  "b.S_Code from Ok_Song b where b.S_INPUTDATE > a.S_INPUTDATE)",
                  "", "{\"S_Code\":\"10023\",\"S_CopyDest\":\"MTV\"}\n"},
        // The set is the row's own S_Singer2: NULL for 10023, 13000-13002,
        // 13004 and 13006-13008, so NOT IN is NULL there and the row goes.
        QueryCase{"notInASetHoldingNullIsNull", kEdge,
                  "select a.S_Code from Ok_Song a where (a.S_Code like '1200%' or a.S_Code like "
                  "'1300%' or a.S_Code = '10023') and a.S_Singer1 not in (select b.S_Singer2 "
                  "from Ok_Song b where b.S_Code = a.S_Code)",
                  "",
                  "{\"S_Code\":\"12001\"}\n{\"S_Code\":\"12002\"}\n{\"S_Code\":\"12003\"}\n"
                  "{\"S_Code\":\"13005\"}\n"},
        // No 1300x code has a second row: every set is empty, and x NOT IN
        // an empty set is True even for 13004, whose S_Singer1 is NULL.
        QueryCase{"nullNotInAnEmptySetIsTrue", kEdge,
                  "select a.S_Code from Ok_Song a where a.S_Code like '1300%' and a.S_Singer1 not "
                  "in (select b.S_Singer1 from Ok_Song b where b.S_Code = a.S_Code and "
                  "b.S_CopyDest <> a.S_CopyDest)",
                  "",
                  "{\"S_Code\":\"13000\"}\n{\"S_Code\":\"13001\"}\n{\"S_Code\":\"13002 \"}\n"
                  "{\"S_Code\":\"13004\"}\n{\"S_Code\":\"13005\"}\n{\"S_Code\":\"13006\"}\n"
                  "{\"S_Code\":\"13007\"}\n{\"S_Code\":\"13008\"}\n"},
        // Of 120 rows only 10023/演唱会 has an earlier row of its code.
        QueryCase{"notExistsWithAnEqualityAndAnInequality", kEdge,
                  "select count(*) from Ok_Song a where not exists (select * from Ok_Song b "
                  "where b.S_Code = a.S_Code and b.S_INPUTDATE < a.S_INPUTDATE)",
                  "", "{\"Expr1000\":119}\n"},
        // = NULL is never True: the 16 rows without S_CopyDest find nothing.
        QueryCase{"notExistsOnANullKey", kEdge,
                  "select count(*) from Ok_Song a where not exists (select * from Ok_Song b "
                  "where b.S_CopyDest = a.S_CopyDest)",
                  "", "{\"Expr1000\":16}\n"},
        // The subquery reads both sources of the outer row: 10248 (employee
        // 5, shipper 3) and 10250 (4, 2) match, 10249 (6, 1) does not.
        QueryCase{"correlatedWithTwoSourcesOfTheOuterRow", kNorthwind,
                  "select o.OrderID from Shippers s INNER JOIN Orders o ON s.ShipperID = "
                  "o.ShipVia where o.OrderID < 10251 and s.ShipperID in (select e.EmployeeID - 2 "
                  "from Employees e where e.EmployeeID = o.EmployeeID) order by o.OrderID",
                  "", "{\"OrderID\":10248}\n{\"OrderID\":10250}\n"},
        // Margaret Peacock's one order over 500 in freight, 10816, went by
        // United Package.
        QueryCase{"existsWithAFilterOfItsOwn", kNorthwind,
                  "select s.CompanyName from Shippers s where exists (select * from Orders o "
                  "where o.ShipVia = s.ShipperID and o.Freight > 500 and o.EmployeeID = 4) "
                  "order by 1",
                  "", "{\"CompanyName\":\"United Package\"}\n"}),
    caseName);

// ------------------------------------------------- subqueries and UNION

INSTANTIATE_TEST_SUITE_P(
    Subqueries, QueriesTest,
    testing::Values(
        // The largest S_COUNT is 2930, of 10201 only.
        QueryCase{"comparedWithAScalarSubquery", kEdge,
                  "select S_Code from Ok_Song where S_COUNT = (select max(S_COUNT) from Ok_Song)",
                  "", "{\"S_Code\":\"10201\"}\n"},
        QueryCase{"scalarSubqueryInTheSelectList", kEdge,
                  "select a.S_Code, (select count(*) from Ok_Song b where b.S_Code = a.S_Code) AS "
                  "n from Ok_Song a where a.S_Code like '1002%'",
                  "",
                  "{\"S_Code\":\"10023\",\"n\":2}\n{\"S_Code\":\"10023\",\"n\":2}\n"
                  "{\"S_Code\":\"10020\",\"n\":1}\n{\"S_Code\":\"10021\",\"n\":1}\n"
                  "{\"S_Code\":\"10022\",\"n\":1}\n{\"S_Code\":\"10024\",\"n\":1}\n"
                  "{\"S_Code\":\"10025\",\"n\":1}\n{\"S_Code\":\"10026\",\"n\":1}\n"
                  "{\"S_Code\":\"10027\",\"n\":1}\n{\"S_Code\":\"10028\",\"n\":1}\n"},
        QueryCase{"scalarSubqueryOfNoRowsIsNull", kEdge,
                  "select S_Code, (select S_NAME from Ok_Song where S_Code = 'none') AS x from "
                  "Ok_Song where S_Code = '12001'",
                  "", "{\"S_Code\":\"12001\",\"x\":null}\n"},
        // 13006 has 100, the most of the 1300x rows that have a count.
        QueryCase{"atLeastAll", kEdge,
                  "select S_Code from Ok_Song where S_Code like '1300%' and S_COUNT >= all "
                  "(select S_COUNT from Ok_Song where S_Code like '1300%' and S_COUNT is not "
                  "null)",
                  "", "{\"S_Code\":\"13006\"}\n"},
        // 13000's NULL count makes every ALL comparison NULL or False.
        QueryCase{"allOverASetHoldingNull", kEdge,
                  "select S_Code from Ok_Song where S_Code like '1300%' and S_COUNT >= all "
                  "(select S_COUNT from Ok_Song where S_Code like '1300%')",
                  "", ""},
        QueryCase{"allOfNoRowsIsTrue", kEdge,
                  "select S_Code from Ok_Song where S_Code like '1200%' and S_COUNT > all "
                  "(select S_COUNT from Ok_Song where S_Code = 'none')",
                  "", "{\"S_Code\":\"12001\"}\n{\"S_Code\":\"12002\"}\n{\"S_Code\":\"12003\"}\n"},
        // SOME of 3 and -1: below 3. 13000 (NULL) is left out.
        QueryCase{"lessThanSome", kEdge,
                  "select S_Code from Ok_Song where S_Code like '1300%' and S_COUNT < some "
                  "(select S_COUNT from Ok_Song where S_Code in ('13005', '13008'))",
                  "",
                  "{\"S_Code\":\"13001\"}\n{\"S_Code\":\"13002 \"}\n{\"S_Code\":\"13004\"}\n"
                  "{\"S_Code\":\"13008\"}\n"},
        QueryCase{"greaterThanAny", kEdge,
                  "select S_Code from Ok_Song where S_Code like '1300%' and S_COUNT > any (select "
                  "S_COUNT from Ok_Song where S_Code in ('13006', '13007'))",
                  "", "{\"S_Code\":\"13006\"}\n"},
        // 刘德华 13000-13002 and 张三 13006-13008; NULL and 李四 once.
        QueryCase{"groupedSubqueryInFrom", kEdge,
                  "select t.S_Singer1, t.n from (select S_Singer1, count(*) AS n from Ok_Song "
                  "where S_Code like '1300%' group by S_Singer1) AS t where t.n > 1",
                  "", "{\"S_Singer1\":\"刘德华\",\"n\":3}\n{\"S_Singer1\":\"张三\",\"n\":3}\n"},
        QueryCase{"subqueryInFromJoinedToATable", kNorthwind,
                  "select s.CompanyName, t.n from Shippers s INNER JOIN (select ShipVia, count(*) "
                  "AS n from Orders where Freight > 500 group by ShipVia) t ON s.ShipperID = "
                  "t.ShipVia order by t.n",
                  "",
                  "{\"CompanyName\":\"Federal Shipping\",\"n\":3}\n"
                  "{\"CompanyName\":\"United Package\",\"n\":10}\n"},
        // UNION drops the second 12002 and gives its rows in order.
        QueryCase{"unionDropsRowsAlreadyGiven", kEdge,
                  "select S_Code from Ok_Song where S_Code = '13005' union select S_Code from "
                  "Ok_Song where S_Code like '1200%'",
                  "",
                  "{\"S_Code\":\"12001\"}\n{\"S_Code\":\"12002\"}\n{\"S_Code\":\"12003\"}\n"
                  "{\"S_Code\":\"13005\"}\n"},
        QueryCase{"unionAllKeepsThemAndSortsAsAsked", kEdge,
                  "select S_Code AS 编号 from Ok_Song where S_Code like '1200%' union all select "
                  "S_Code from Ok_Song where S_Code = '12002' order by 编号 desc",
                  "",
                  "{\"编号\":\"12003\"}\n{\"编号\":\"12002\"}\n{\"编号\":\"12002\"}\n"
                  "{\"编号\":\"12001\"}\n"},
        // Singer and singer are one text to Access: the first stays.
        QueryCase{"unionComparesTextWithoutCase", kEdge,
                  "select S_Singer1 from Ok_Song where S_Code = 'ab120' union select S_Singer1 "
                  "from Ok_Song where S_Code = 'AB121'",
                  "", "{\"S_Singer1\":\"Singer\"}\n"}),
    caseName);

// ------------------------------------------------------- crosstabs

INSTANTIATE_TEST_SUITE_P(
    Crosstabs, QueriesTest,
    testing::Values(
        // 1300x: NULL singer once without a copy place, 刘德华 and 张三
        // three times on MTV, 李四 once on MTV. A NULL pivot value is "<>".
        QueryCase{"oneColumnPerValue", kEdge,
                  "TRANSFORM Count(S_Code) SELECT S_Singer1 FROM Ok_Song WHERE S_Code like "
                  "'1300%' GROUP BY S_Singer1 PIVOT S_CopyDest",
                  "",
                  "{\"S_Singer1\":null,\"<>\":1,\"MTV\":null}\n"
                  "{\"S_Singer1\":\"刘德华\",\"<>\":null,\"MTV\":3}\n"
                  "{\"S_Singer1\":\"张三\",\"<>\":null,\"MTV\":3}\n"
                  "{\"S_Singer1\":\"李四\",\"<>\":null,\"MTV\":1}\n"},
        QueryCase{"inFixesTheColumns", kEdge,
                  "TRANSFORM Count(S_Code) SELECT S_Singer1 FROM Ok_Song WHERE S_Code like "
                  "'1300%' GROUP BY S_Singer1 PIVOT S_CopyDest IN ('KTV', 'MTV')",
                  "",
                  "{\"S_Singer1\":null,\"KTV\":null,\"MTV\":null}\n"
                  "{\"S_Singer1\":\"刘德华\",\"KTV\":null,\"MTV\":3}\n"
                  "{\"S_Singer1\":\"张三\",\"KTV\":null,\"MTV\":3}\n"
                  "{\"S_Singer1\":\"李四\",\"KTV\":null,\"MTV\":1}\n"},
        // Orders over 500 in freight: Federal Shipping 2 in 1995 and 1 in
        // 1996, United Package 4 and 6; the row total counts all of them.
        QueryCase{"rowTotalBesideTheYears", kNorthwind,
                  "TRANSFORM Count(*) SELECT s.CompanyName, Count(*) AS 合计 FROM Shippers s INNER "
                  "JOIN Orders o ON s.ShipperID = o.ShipVia WHERE o.Freight > 500 GROUP BY "
                  "s.CompanyName PIVOT Year(o.OrderDate)",
                  "",
                  "{\"CompanyName\":\"Federal Shipping\",\"合计\":3,\"1995\":2,\"1996\":1}\n"
                  "{\"CompanyName\":\"United Package\",\"合计\":10,\"1995\":4,\"1996\":6}\n"}),
    caseName);

// ------------------------------------------------------- parameters

INSTANTIATE_TEST_SUITE_P(
    Parameters, QueriesTest,
    testing::Values(
        QueryCase{"declaredLong", kEdge,
                  "PARAMETERS [最少] Long; select S_Code from Ok_Song where S_Code like '1300%' "
                  "and S_COUNT >= [最少]",
                  "最少=99", "{\"S_Code\":\"13006\"}\n{\"S_Code\":\"13007\"}\n"},
        QueryCase{"undeclaredInBracketsAsText", kEdge,
                  "select S_Code from Ok_Song where S_Singer1 = [歌手] and S_Code like '1300%'",
                  "歌手=张三",
                  "{\"S_Code\":\"13006\"}\n{\"S_Code\":\"13007\"}\n{\"S_Code\":\"13008\"}\n"},
        QueryCase{"undeclaredMeetingANumber", kEdge,
                  "select S_Code from Ok_Song where S_Code like '1300%' and S_COUNT > [n]", "N=99",
                  "{\"S_Code\":\"13006\"}\n"},
        QueryCase{"declaredDate", kNorthwind,
                  "PARAMETERS [从] DateTime; select OrderID from Orders where ShippedDate <= [从] "
                  "and OrderID < 10252",
                  "从=1994-08-12", "{\"OrderID\":10249}\n{\"OrderID\":10250}\n"},
        // A form's control, as saved queries name it, is a parameter. Order
        // 10248: Steven Buchanan's, by Federal Shipping; 10 × 9.80 of 42.
        QueryCase{"formControlAsAParameter", kNorthwind,
                  "select OrderID, Salesperson, [Shippers.CompanyName], ProductName, "
                  "ExtendedPrice from [Invoices Filter] where ProductID = 42",
                  "Forms!Orders!OrderID=10248",
                  "{\"OrderID\":10248,\"Salesperson\":\"Steven Buchanan\","
                  "\"Shippers.CompanyName\":\"Federal Shipping\",\"ProductName\":"
                  "\"Singaporean Hokkien Fried Mee\",\"ExtendedPrice\":98}\n"},
        // Discontinued = Yes: 8 of the 77 products.
        QueryCase{"yesAndNoAreTruths", kNorthwind,
                  "select count(*) from Products where Discontinued = Yes or Discontinued <> No",
                  "", "{\"Expr1000\":8}\n"}),
    caseName);

// ------------------------------------------------ saved queries of the file

INSTANTIATE_TEST_SUITE_P(
    SavedQueries, QueriesTest,
    testing::Values(
        QueryCase{
            "topTenByPrice", kNorthwind, "select * from [Ten Most Expensive Products]", "",
            "{\"TenMostExpensiveProducts\":\"Côte de Blaye\",\"UnitPrice\":263.5}\n"
            "{\"TenMostExpensiveProducts\":\"Thüringer Rostbratwurst\",\"UnitPrice\":123.79}\n"
            "{\"TenMostExpensiveProducts\":\"Mishi Kobe Niku\",\"UnitPrice\":97}\n"
            "{\"TenMostExpensiveProducts\":\"Sir Rodney's Marmalade\",\"UnitPrice\":81}\n"
            "{\"TenMostExpensiveProducts\":\"Carnarvon Tigers\",\"UnitPrice\":62.5}\n"
            "{\"TenMostExpensiveProducts\":\"Raclette Courdavault\",\"UnitPrice\":55}\n"
            "{\"TenMostExpensiveProducts\":\"Manjimup Dried Apples\",\"UnitPrice\":53}\n"
            "{\"TenMostExpensiveProducts\":\"Tarte au sucre\",\"UnitPrice\":49.3}\n"
            "{\"TenMostExpensiveProducts\":\"Ipoh Coffee\",\"UnitPrice\":46}\n"
            "{\"TenMostExpensiveProducts\":\"Rössle Sauerkraut\",\"UnitPrice\":45.6}\n"},
        // 14 × 12 + 9.8 × 10 + 34.8 × 5.
        QueryCase{"groupedQuery", kNorthwind,
                  "select * from [Order Subtotals] where OrderID = 10248", "",
                  "{\"OrderID\":10248,\"Subtotal\":440}\n"},
        // The 2,155 prices of Order Details add up to 56,500.91: Currency
        // read from a saved query still sums exactly.
        QueryCase{"currencyOfASavedQuerySumsExactly", kNorthwind,
                  "select sum(UnitPrice) from [Order Details Extended]", "",
                  "{\"Expr1000\":56500.91}\n"},
        QueryCase{"everyOrderHasASubtotal", kNorthwind, "select count(*) from [Order Subtotals]",
                  "", "{\"Expr1000\":830}\n"},
        // Built on Order Subtotals, with two declared dates: 10250 (Margaret
        // Peacock) is 77 + 1261.40 + 214.20 after its 15% discounts.
        QueryCase{"queryOnAQueryWithParameters", kNorthwind,
                  "select * from [Employee Sales by Country] where OrderID = 10250",
                  "Beginning Date=1994-08-01;ending date=1994-08-31",
                  "{\"Country\":\"USA\",\"LastName\":\"Peacock\",\"FirstName\":\"Margaret\","
                  "\"ShippedDate\":\"1994-08-12T00:00:00\",\"OrderID\":10250,\"SaleAmount\":1552.6}"
                  "\n"},
        QueryCase{"unionSavedWithItsOrder", kNorthwind,
                  "select top 3 * from [Customers and Suppliers by City]", "",
                  "{\"City\":\"Aachen\",\"CompanyName\":\"Drachenblut Delikatessen\","
                  "\"ContactName\":\"Sven Ottlieb\",\"Relationship\":\"Customers\"}\n"
                  "{\"City\":\"Albuquerque\",\"CompanyName\":\"Rattlesnake Canyon Grocery\","
                  "\"ContactName\":\"Paula Wilson\",\"Relationship\":\"Customers\"}\n"
                  "{\"City\":\"Anchorage\",\"CompanyName\":\"Old World Delicatessen\","
                  "\"ContactName\":\"Rene Phillips\",\"Relationship\":\"Customers\"}\n"},
        QueryCase{"assetCostsByOwner", kAssets,
                  "select * from qryCostsSummedByOwner where Owner = 'Maintenance'", "",
                  "{\"Owner\":\"Maintenance\",\"Asset Category\":\"Computer Hardware\","
                  "\"SumOfCost\":6974.5}\n"
                  "{\"Owner\":\"Maintenance\",\"Asset Category\":\"Computer Software\","
                  "\"SumOfCost\":899}\n"
                  "{\"Owner\":\"Maintenance\",\"Asset Category\":\"General Equipment\","
                  "\"SumOfCost\":4656}\n"
                  "{\"Owner\":\"Maintenance\",\"Asset Category\":\"Office Furniture\","
                  "\"SumOfCost\":3504}\n"}),
    caseName);

// ------------------------------------------------ refusals

struct RefusalCase {
    const char* name;
    const char* library;
    const char* sql;
    const char* parameters;
    const char* fragment;
};

class QueriesRefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(QueriesRefusalTest, NamesTheCauseAndWhere) {
    try {
        runToJson(GetParam().library, GetParam().sql, GetParam().parameters);
        FAIL() << "ran " << GetParam().sql;
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(
            QString::fromUtf8(error.what()).contains(QString::fromUtf8(GetParam().fragment)))
            << error.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Refused, QueriesRefusalTest,
    testing::Values(
        RefusalCase{"scalarSubqueryOfTwoRows", kEdge,
                    "select S_Code from Ok_Song where S_Code = (select S_Code from Ok_Song where "
                    "S_Code like '1200%')",
                    "", "此子查询最多只能返回一条记录（第 43 个字符）"},
        RefusalCase{"unionOfDifferentWidths", kEdge,
                    "select S_Code from Ok_Song union select S_Code, S_NAME from Ok_Song", "",
                    "UNION 各部分选出的列数不同"},
        RefusalCase{"declaredParameterNotGiven", kEdge,
                    "PARAMETERS [最少] Long, [最多] Long; select S_Code from Ok_Song where "
                    "S_COUNT between [最少] and [最多]",
                    "最少=1", "缺少参数 '最多' 的值（第 23 个字符）"},
        RefusalCase{"bracketedNameNotGiven", kEdge,
                    "select S_Code from Ok_Song where S_Singer1 = [歌手]", "",
                    "缺少参数 '歌手' 的值（第 46 个字符）"},
        RefusalCase{"parameterOfTheWrongType", kEdge,
                    "PARAMETERS [最少] Long; select S_Code from Ok_Song where S_COUNT > [最少]",
                    "最少=很多", "参数 '最少' 的值 '很多' 不是 LONG 类型"},
        RefusalCase{"savedQueryNeedsItsParameters", kNorthwind,
                    "select * from [Employee Sales by Country]", "",
                    "保存的查询 'Employee Sales by Country'：缺少参数 'Beginning Date' 的值"},
        RefusalCase{"unknownTableSaysWhere", kNorthwind,
                    "select * from Shippers s inner join 货运 h on s.ShipperID = h.ID", "",
                    "找不到表 '货运'（第 37 个字符）"}),
    caseName);

// A type mismatch in the select list is no condition's: Access says
// "expression", and keeps "condition expression" for WHERE.
TEST(SelectListMismatchTest, IsNotCalledACondition) {
    const auto messageOf = [](const char* sql) {
        try {
            runToJson(kEdge, sql);
        } catch (const DatabaseError& error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    };
    EXPECT_EQ(messageOf("select S_NAME = 1 from Ok_Song"),
              QStringLiteral("表达式中的数据类型不匹配：第 17 个字符处的 '1'。"));
    EXPECT_EQ(messageOf("select S_Code from Ok_Song where S_NAME = 1"),
              QStringLiteral("条件表达式中的数据类型不匹配：第 43 个字符处的 '1'。"));
}

// The SQL of saved queries as Access shows it, rebuilt from the attribute
// rows Jet keeps: joins nested as Access nests them, DISTINCTROW with TOP,
// parameters, a union and a crosstab.
TEST(SavedQueryTextTest, IsTheSqlAccessShows) {
    Connection connection;
    connection.setConnectionString(QStringLiteral("Data Source=") +
                                   fixturePath(QString::fromUtf8(kNorthwind)));
    connection.open();
    const auto queries = vaskord::data::savedQueries(connection);
    ASSERT_EQ(queries.size(), 22u);
    const auto find = [&](const char* name) {
        for (const auto& query : queries) {
            if (query.name == QString::fromUtf8(name)) {
                return query;
            }
        }
        return vaskord::data::SavedQueryText{};
    };
    struct Expected {
        const char* name;
        const char* kind;
        const char* sql;
    };
    const Expected expected[] = {
        {"Ten Most Expensive Products", "select",
         "SELECT DISTINCTROW TOP 10 Products.ProductName AS TenMostExpensiveProducts, "
         "Products.UnitPrice\nFROM Products\nORDER BY Products.UnitPrice DESC;"},
        {"Employee Sales by Country", "select",
         "PARAMETERS [Beginning Date] DateTime, [Ending Date] DateTime;\nSELECT DISTINCTROW "
         "Employees.Country, Employees.LastName, Employees.FirstName, Orders.ShippedDate, "
         "Orders.OrderID, [Order Subtotals].Subtotal AS SaleAmount\nFROM Employees INNER JOIN "
         "(Orders INNER JOIN [Order Subtotals] ON Orders.OrderID = [Order Subtotals].OrderID) ON "
         "Employees.EmployeeID = Orders.EmployeeID\nWHERE (((Orders.ShippedDate) Between "
         "[Beginning Date] And [Ending Date]));"},
        {"Customers and Suppliers by City", "union",
         "SELECT City, CompanyName, ContactName, \"Customers\" AS [Relationship]\nFROM "
         "Customers\nUNION SELECT City, CompanyName, ContactName, \"Suppliers\"\nFROM "
         "Suppliers\nORDER BY City, CompanyName;"},
        {"Quarterly Orders by Product", "crosstab",
         "TRANSFORM Sum(CCur([Order Details].[UnitPrice]*[Quantity]*(1-[Discount])/100)*100) AS "
         "ProductAmount\nSELECT DISTINCTROW Products.ProductName, Orders.CustomerID, "
         "Year([OrderDate]) AS OrderYear\nFROM Products INNER JOIN (Orders INNER JOIN [Order "
         "Details] ON Orders.OrderID = [Order Details].OrderID) ON Products.ProductID = [Order "
         "Details].ProductID\nWHERE (((Orders.OrderDate) Between #1/1/95# And #12/31/95#))\nGROUP "
         "BY Products.ProductName, Orders.CustomerID, Year([OrderDate])\nPIVOT \"Qtr \" & "
         "DatePart(\"q\",[OrderDate],1,0) In (\"Qtr 1\",\"Qtr 2\",\"Qtr 3\",\"Qtr 4\");"},
    };
    for (const Expected& e : expected) {
        const auto query = find(e.name);
        EXPECT_EQ(query.kind, QString::fromUtf8(e.kind)) << e.name;
        EXPECT_TRUE(query.givesRows) << e.name;
        EXPECT_EQ(query.sql, QString::fromUtf8(e.sql)) << e.name;
    }
}

}  // namespace
