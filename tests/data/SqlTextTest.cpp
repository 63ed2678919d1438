#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "data/Connection.h"
#include "data/query/Like.h"
#include "data/query/SqlParser.h"
#include "data/query/SqlTokenizer.h"
#include "tests/CaseName.h"

using namespace vaskord::data;

namespace {

// ---------------------------------------------------------- tokenizer

std::vector<TokenKind> kinds(const QString& sql) {
    SqlTokenizer tokenizer(sql);
    std::vector<TokenKind> out;
    for (;;) {
        const Token token = tokenizer.next();
        out.push_back(token.kind);
        if (token.kind == TokenKind::End) {
            return out;
        }
    }
}

TEST(SqlTokenizerTest, BadCharactersAndOpenQuotesBecomeIllegalTokensWithoutStopping) {
    using K = TokenKind;
    EXPECT_EQ(kinds(QStringLiteral("a ? b")),
              (std::vector{K::Identifier, K::Illegal, K::Identifier, K::End}));
    EXPECT_EQ(kinds(QStringLiteral("x = 'it''s")),
              (std::vector{K::Identifier, K::Equal, K::Illegal, K::End}));
    EXPECT_EQ(kinds(QStringLiteral("[open")), (std::vector{K::Illegal, K::End}));
    EXPECT_EQ(kinds(QStringLiteral("#2015-01-01")), (std::vector{K::Illegal, K::End}));
}

TEST(SqlTokenizerTest, KeywordsAreWholeWordsInAnyCase) {
    using K = TokenKind;
    EXPECT_EQ(kinds(QStringLiteral("SeLeCt ORDERNO,歌名 FrOm t order BY x DESC")),
              (std::vector{K::Select, K::Identifier, K::Comma, K::Identifier, K::From,
                           K::Identifier, K::Order, K::By, K::Identifier, K::Desc, K::End}));
    EXPECT_EQ(kinds(QStringLiteral("a<=b<>c>=d<e>f")),
              (std::vector{K::Identifier, K::LessEqual, K::Identifier, K::NotEqual, K::Identifier,
                           K::GreaterEqual, K::Identifier, K::Less, K::Identifier, K::Greater,
                           K::Identifier, K::End}));
}

TEST(SqlTokenizerTest, StringTokensUnquoteDoubledQuotes) {
    EXPECT_EQ(unquoteString(u"'O''Neil%'"), QStringLiteral("O'Neil%"));
    EXPECT_EQ(unquoteString(u"''''"), QStringLiteral("'"));
    EXPECT_EQ(unquoteString(u"'张'"), QStringLiteral("张"));
}

// ---------------------------------------------------------- parser

TEST(SqlParserTest, NotBindsTighterThanAndWhichBindsTighterThanOr) {
    SqlParser parser(u"select * from t where not a = 1 and b = 2 or c = 3 and d = 4");
    const SqlSelect select = parser.parseSelect();
    using K = SqlExpr::Kind;
    const SqlExpr& top = *select.where;
    ASSERT_EQ(top.op, SqlOp::Or);
    ASSERT_EQ(top.args[0]->op, SqlOp::And);
    EXPECT_EQ(top.args[0]->args[0]->kind, K::Unary);
    EXPECT_EQ(top.args[0]->args[0]->op, SqlOp::Not);
    EXPECT_EQ(top.args[0]->args[0]->args[0]->args[0]->name, QStringLiteral("a"));
    EXPECT_EQ(top.args[0]->args[1]->args[0]->name, QStringLiteral("b"));
    ASSERT_EQ(top.args[1]->op, SqlOp::And);
    EXPECT_EQ(top.args[1]->args[1]->args[0]->name, QStringLiteral("d"));
}

TEST(SqlParserTest, ReadsLiteralsOfEveryKind) {
    SqlParser parser(
        u"select [a b], t.c from [my table] where x = -12 or x = 2.5 or x = 'q''t' or x = "
        u"#2015-01-02 03:04:05# or x is not null or x not like '%a_' order by c desc, [a b];");
    const SqlSelect select = parser.parseSelect();
    EXPECT_EQ(select.items[0].expr->name, QStringLiteral("a b"));
    EXPECT_EQ(select.items[1].expr->name, QStringLiteral("c"));
    EXPECT_EQ(select.items[1].expr->qualifier, QStringLiteral("t"));
    EXPECT_EQ(select.from->table.text, QStringLiteral("my table"));
    std::vector<const SqlExpr*> leaves;
    std::function<void(const SqlExpr&)> collect = [&](const SqlExpr& c) {
        if (c.kind == SqlExpr::Kind::Binary && c.op == SqlOp::Or) {
            collect(*c.args[0]);
            collect(*c.args[1]);
        } else {
            leaves.push_back(&c);
        }
    };
    collect(*select.where);
    ASSERT_EQ(leaves.size(), 6u);
    EXPECT_EQ(std::get<qint64>(leaves[0]->args[1]->literal), -12);
    EXPECT_DOUBLE_EQ(std::get<double>(leaves[1]->args[1]->literal), 2.5);
    EXPECT_EQ(std::get<QString>(leaves[2]->args[1]->literal), QStringLiteral("q't"));
    EXPECT_EQ(std::get<QDateTime>(leaves[3]->args[1]->literal),
              QDateTime(QDate(2015, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_TRUE(leaves[4]->negated);
    EXPECT_EQ(leaves[4]->kind, SqlExpr::Kind::IsNull);
    EXPECT_TRUE(leaves[5]->negated);
    EXPECT_EQ(leaves[5]->kind, SqlExpr::Kind::Like);
    ASSERT_EQ(select.orderBy.size(), 2u);
    EXPECT_TRUE(select.orderBy[0].descending);
    EXPECT_FALSE(select.orderBy[1].descending);
}

struct SyntaxCase {
    const char* name;
    const char* sql;
    const char* token;  // where the error is; empty: at the end
};

class SyntaxErrorTest : public testing::TestWithParam<SyntaxCase> {};

// The message names the 1-based position and the token the parser stopped
// at, or the end of the text.
TEST_P(SyntaxErrorTest, NamesWhereAndWhat) {
    const QString sql = QString::fromUtf8(GetParam().sql);
    const QString token = QString::fromUtf8(GetParam().token);
    const QString where =
        token.isEmpty()
            ? QStringLiteral("在 SQL 文本末尾")
            : QStringLiteral("在第 %1 个字符 '%2' 附近").arg(sql.lastIndexOf(token) + 1).arg(token);
    try {
        SqlParser(sql).parseSelect();
        FAIL() << "parsed " << GetParam().sql;
    } catch (const DatabaseError& error) {
        const QString message = QString::fromUtf8(error.what());
        EXPECT_TRUE(message.startsWith(QStringLiteral("SQL 语法错误"))) << error.what();
        EXPECT_TRUE(message.contains(where)) << error.what() << "\nwanted: " << where.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, SyntaxErrorTest,
    testing::Values(SyntaxCase{"misspelledSelect", "selec * from Ok_Song", "selec"},
                    SyntaxCase{"missingFrom", "select * Ok_Song", "Ok_Song"},
                    SyntaxCase{"emptyText", "   ", ""},
                    SyntaxCase{"conditionCutShort", "select * from Ok_Song where S_COUNT <", ""},
                    SyntaxCase{"unknownOperator", "select * from Ok_Song where S_COUNT ? 3", "?"},
                    SyntaxCase{"openQuote", "select * from Ok_Song where S_NAME = 'abc", "'abc"},
                    SyntaxCase{"orderWithoutBy", "select * from Ok_Song order S_Code", "S_Code"},
                    SyntaxCase{"badDate", "select * from t where d < #2015-13-01#", "#2015-13-01#"},
                    SyntaxCase{"likeWithoutPattern", "select * from t where a like b", "b"},
                    SyntaxCase{"unbalancedParenthesis", "select * from t where (a = 1", ""},
                    SyntaxCase{"trailingWords", "select * from t where a = 1 b", "b"},
                    SyntaxCase{"chineseComma", "select a,b from t where 名称 = '歌'，", "，"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// ---------------------------------------------------------- LIKE

struct LikeCase {
    const char* name;
    const char16_t* pattern;
    const char16_t* text;
    bool matches;
};

class LikeTest : public testing::TestWithParam<LikeCase> {};

TEST_P(LikeTest, MatchesAsAccessDoes) {
    const LikePattern pattern(GetParam().pattern);
    EXPECT_EQ(pattern.matches(foldCase(GetParam().text)), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, LikeTest,
    testing::Values(LikeCase{"prefix", u"12%", u"12003", true},
                    LikeCase{"prefixMisses", u"12%", u"13002", false},
                    LikeCase{"percentMatchesNothing", u"12%", u"12", true},
                    LikeCase{"ignoresCase", u"ab%", u"AB121", true},
                    LikeCase{"ignoresCaseBeyondAscii", u"ÄÖ%", u"äöü", true},
                    LikeCase{"underscoreIsOneCharacter", u"a_b", u"a_b", true},
                    LikeCase{"underscoreNeedsOne", u"a_b", u"ab", false},
                    LikeCase{"underscoreTakesAChineseCharacter", u"_的歌", u"张的歌", true},
                    LikeCase{"underscoreTakesASurrogatePair", u"_x", u"\U0001F3A4x", true},
                    LikeCase{"percentInDataIsMatchedByWildcard", u"100%", u"100%情歌", true},
                    LikeCase{"quoteInData", u"O'Neil%", u"o'neil", true},
                    LikeCase{"innerPercent", u"%代表%", u"月亮代表我的心", true},
                    LikeCase{"suffix", u"%心", u"月亮代表我的心", true},
                    LikeCase{"suffixMisses", u"%心", u"心月", false},
                    LikeCase{"noWildcardIsEquality", u"singer", u"Singer", true},
                    LikeCase{"noWildcardLonger", u"singer", u"singers", false},
                    LikeCase{"bracketOpensAList", u"[a]%", u"ab", true},
                    LikeCase{"bracketInBracketsIsABracket", u"[[]a]%", u"[a]b", true},
                    LikeCase{"emptyPatternMatchesEmpty", u"", u"", true},
                    LikeCase{"emptyPatternMissesText", u"", u"x", false},
                    LikeCase{"backtracking", u"%ab%abc", u"abababxabc", true},
                    LikeCase{"backtrackingMisses", u"%ab%abd", u"abababxabc", false}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The wildcards of both query modes, with the examples of Access's own
// table of wildcard characters ("Kind of match / Pattern / Match / No
// match") and the provider's % and _, each row worked from those rules.
struct ModeCase {
    const char* name;
    LikeMode mode;
    const char16_t* pattern;
    std::vector<const char16_t*> matching;
    std::vector<const char16_t*> notMatching;
};

class LikeModeTest : public testing::TestWithParam<ModeCase> {};

TEST_P(LikeModeTest, MatchesAsAccessDocumentsIt) {
    const LikePattern pattern(GetParam().pattern, GetParam().mode);
    for (const char16_t* text : GetParam().matching) {
        EXPECT_TRUE(pattern.matches(foldCase(text))) << QString::fromUtf16(text).toStdString();
    }
    for (const char16_t* text : GetParam().notMatching) {
        EXPECT_FALSE(pattern.matches(foldCase(text))) << QString::fromUtf16(text).toStdString();
    }
}

constexpr LikeMode k89 = LikeMode::Ansi89;
constexpr LikeMode k92 = LikeMode::Ansi92;

INSTANTIATE_TEST_SUITE_P(
    Modes, LikeModeTest,
    testing::Values(
        ModeCase{"multipleCharacters89", k89, u"a*a", {u"aa", u"aBa", u"aBBBa"}, {u"aBC"}},
        ModeCase{"containing89", k89, u"*ab*", {u"abc", u"AABB", u"Xab"}, {u"aZb", u"bac"}},
        ModeCase{"specialCharacterInBrackets89", k89, u"a[*]a", {u"a*a"}, {u"aaa"}},
        ModeCase{"prefix89", k89, u"ab*", {u"abcdefg", u"abc"}, {u"cab", u"aab"}},
        ModeCase{"singleCharacter89", k89, u"a?a", {u"aaa", u"a3a", u"aBa"}, {u"aBBBa"}},
        ModeCase{"singleDigit89", k89, u"a#a", {u"a0a", u"a1a", u"a2a"}, {u"aaa", u"a10a"}},
        ModeCase{"rangeOfCharacters89", k89, u"[a-z]", {u"f", u"p", u"j"}, {u"2", u"&"}},
        ModeCase{"outsideARange89", k89, u"[!a-z]", {u"9", u"&", u"%"}, {u"b", u"a"}},
        ModeCase{"notADigit89", k89, u"[!0-9]", {u"A", u"a", u"&", u"~"}, {u"0", u"1", u"9"}},
        ModeCase{"combined89", k89, u"a[!b-m]#", {u"An9", u"az0", u"a99"}, {u"abc", u"aj0"}},
        ModeCase{"percentAndUnderscoreArePlain89", k89, u"100%_", {u"100%_"}, {u"100%x", u"1000"}},
        ModeCase{"hyphenFirstOrLastIsItself89", k89, u"[-a][b-]", {u"-b", u"a-"}, {u"ac", u"bb"}},
        ModeCase{"emptyBracketsStandForNothing89", k89, u"a[]b", {u"ab"}, {u"a b"}},
        ModeCase{"closingBracketAloneIsItself89", k89, u"a]", {u"a]"}, {u"a"}},
        ModeCase{"exclamationOutsideIsItself89", k89, u"!*", {u"!x"}, {u"x"}},
        ModeCase{"listTakesAChineseCharacter89", k89, u"[张王]*", {u"张三", u"王菲"}, {u"李四"}},
        ModeCase{"multipleCharacters92", k92, u"a%a", {u"aa", u"aBa", u"aBBBa"}, {u"aBC"}},
        ModeCase{"singleCharacter92", k92, u"a_a", {u"aaa", u"a3a"}, {u"aBBBa"}},
        ModeCase{"starQuestionAndHashArePlain92", k92, u"a*?#", {u"a*?#"}, {u"ab?1", u"a*x#"}},
        ModeCase{"listsAsTheProviderReadsThem92", k92, u"%[!0-9]%", {u"12a3"}, {u"123"}},
        ModeCase{"rangeIgnoresCase92", k92, u"[A-C]_", {u"bx", u"Cx"}, {u"dx"}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Access refuses a list left open and a range written backwards ("Invalid
// pattern string"); so does the engine, naming the pattern.
TEST(LikeModeTest, RefusesAnOpenListAndABackwardRange) {
    for (const LikeMode mode : {k89, k92}) {
        for (const char16_t* pattern : {u"a[bc", u"[z-a]"}) {
            try {
                LikePattern(pattern, mode);
                FAIL() << QString::fromUtf16(pattern).toStdString();
            } catch (const DatabaseError& error) {
                EXPECT_TRUE(
                    QString::fromUtf8(error.what())
                        .contains(
                            QStringLiteral("LIKE 模式 '%1' 无效").arg(QString::fromUtf16(pattern))))
                    << error.what();
            }
        }
    }
}

// What the hint on standard error rests on: which patterns hold the other
// mode's wildcards.
TEST(LikeModeTest, KnowsThePatternsWrittenForTheOtherMode) {
    EXPECT_TRUE(LikePattern(u"张%", k89).holdsOtherModeWildcards());
    EXPECT_TRUE(LikePattern(u"a_b", k89).holdsOtherModeWildcards());
    EXPECT_FALSE(LikePattern(u"张*[%]", k89).holdsOtherModeWildcards());
    EXPECT_TRUE(LikePattern(u"张*", k92).holdsOtherModeWildcards());
    EXPECT_TRUE(LikePattern(u"1##", k92).holdsOtherModeWildcards());
    EXPECT_FALSE(LikePattern(u"张%", k92).holdsOtherModeWildcards());
}

// ---------------------------------------------------------- date literals

struct DateLiteralCase {
    const char* name;
    const char* text;   // between the # signs
    const char* value;  // ISO, or nullptr: no date
};

class DateLiteralTest : public testing::TestWithParam<DateLiteralCase> {};

TEST_P(DateLiteralTest, ReadsAsAccessReadsIt) {
    const std::optional<QDateTime> date = readDateLiteral(QString::fromUtf8(GetParam().text));
    if (GetParam().value == nullptr) {
        EXPECT_FALSE(date) << date->toString(Qt::ISODate).toStdString();
        return;
    }
    ASSERT_TRUE(date);
    EXPECT_EQ(date->toString(Qt::ISODate), QString::fromUtf8(GetParam().value) + u'Z');
}

// Access's SQL takes #m/d/yyyy# whatever the computer's locale, and the
// year-first form; a time may follow, on a 24-hour clock or with AM/PM.
INSTANTIATE_TEST_SUITE_P(
    Forms, DateLiteralTest,
    testing::Values(
        DateLiteralCase{"monthFirst", "1/2/2015", "2015-01-02T00:00:00"},
        DateLiteralCase{"monthFirstTwoDigits", "12/31/2014", "2014-12-31T00:00:00"},
        DateLiteralCase{"monthFirstWithTime", "12/31/2014 23:59:59", "2014-12-31T23:59:59"},
        DateLiteralCase{"timeWithoutSeconds", "1/2/2015 8:05", "2015-01-02T08:05:00"},
        DateLiteralCase{"afternoon", "1/2/2015 3:04:05 PM", "2015-01-02T15:04:05"},
        DateLiteralCase{"midnightIsTwelveAm", "1/2/2015 12:00 AM", "2015-01-02T00:00:00"},
        DateLiteralCase{"noonIsTwelvePm", "1/2/2015 12:30 pm", "2015-01-02T12:30:00"},
        DateLiteralCase{"dayFirstWhenNoMonthFits", "13/1/2015", "2015-01-13T00:00:00"},
        DateLiteralCase{"twoDigitYearBefore30", "1/2/15", "2015-01-02T00:00:00"},
        DateLiteralCase{"twoDigitYearFrom30", "1/2/45", "1945-01-02T00:00:00"},
        DateLiteralCase{"yearFirst", "2015-1-2", "2015-01-02T00:00:00"},
        DateLiteralCase{"yearFirstSlashes", "2015/01/02 03:04:05", "2015-01-02T03:04:05"},
        DateLiteralCase{"timeAloneIsOnDayZero", "10:30", "1899-12-30T10:30:00"},
        DateLiteralCase{"blanksAround", " 1/2/2015 ", "2015-01-02T00:00:00"},
        DateLiteralCase{"noSuchDay", "2/30/2015", nullptr},
        DateLiteralCase{"noSuchMonthOrDay", "13/13/2015", nullptr},
        DateLiteralCase{"hourPastTwelveWithPm", "1/2/2015 13:00 PM", nullptr},
        DateLiteralCase{"timeRunIntoTheYear", "1/2/20153:04", nullptr},
        DateLiteralCase{"words", "yesterday", nullptr}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A pattern that sends naive backtracking into exponential time ends at once.
TEST(LikeBoundTest, ManyPercentSignsOverALongTextStayBounded) {
    std::u16string pattern;
    for (int i = 0; i < 40; ++i) {
        pattern += u"%a";
    }
    pattern += u"%b";
    const std::u16string text(20000, u'a');
    EXPECT_FALSE(LikePattern(pattern).matches(text));
    EXPECT_TRUE(LikePattern(pattern).matches(text + u"b"));
}

TEST(LikeBoundTest, RefusesAnOverlongPattern) {
    EXPECT_THROW(LikePattern(std::u16string(LikePattern::kMaxLength + 1, u'a')), DatabaseError);
}

}  // namespace
