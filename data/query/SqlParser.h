#pragma once

// The syntax tree of Access's SELECT and the parser that builds it from the
// tokens; errors name the position in the SQL text.

#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <vector>

#include "data/Value.h"
#include "data/query/Like.h"
#include "data/query/SqlTokenizer.h"

namespace vaskord::data {

// A name as written (brackets removed) and where it stands in the SQL text,
// so that a later "no such column" can point at it.
struct SqlName {
    QString text;
    qsizetype position = 0;  // 0-based index into the SQL text
};

enum class SqlOp : std::uint8_t {
    // unary
    Negate,
    Not,
    // arithmetic and text
    Add,
    Subtract,
    Multiply,
    Divide,
    IntegerDivide,
    Modulo,
    Power,
    Concatenate,
    // comparison
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    // logic
    And,
    Or,
    Xor,
};

// = <> < <= > >=: the operators that compare their two sides.
inline bool isComparison(SqlOp op) {
    return op >= SqlOp::Equal && op <= SqlOp::GreaterEqual;
}

struct SqlSelect;

// One node of an expression as written. Which members count depends on the
// kind; `args` holds the operands in order.
struct SqlExpr {
    enum class Kind : std::uint8_t {
        Column,     // [table.]name
        Literal,    // number, text, #date#, True/False, Null
        Unary,      // op args[0]
        Binary,     // args[0] op args[1]
        Like,       // args[0] [NOT] LIKE pattern (a text literal)
        IsNull,     // args[0] IS [NOT] NULL
        InList,     // args[0] [NOT] IN (args[1..])
        InSelect,   // args[0] [NOT] IN (subquery)
        Between,    // args[0] [NOT] BETWEEN args[1] AND args[2]
        Exists,     // EXISTS (subquery)
        Call,       // name(args): a function or an aggregate
        CountStar,  // Count(*)
    };
    Kind kind = Kind::Literal;
    SqlOp op = SqlOp::Equal;
    bool negated = false;
    qsizetype position = 0;
    qsizetype end = 0;  // one past the last character, for the text as written
    int depth = 1;      // levels of operators down to the deepest leaf
    QString qualifier;  // Column: the table or alias before the dot
    QString name;       // Column: the column; Call: the function as written
    Value literal;      // Literal; Like: the pattern
    std::vector<std::unique_ptr<SqlExpr>> args;
    std::unique_ptr<SqlSelect> subquery;
};

// An entry of the select list: `*`, `table.*`, or an expression and its alias.
struct SqlSelectItem {
    bool star = false;
    QString starTable;  // table.*: the table or alias
    std::unique_ptr<SqlExpr> expr;
    SqlName alias;  // empty text: none
    qsizetype position = 0;
};

// The FROM clause as a tree: tables at the leaves, joins above them. A comma
// between tables is a Cross join whose condition, if any, is in WHERE.
struct SqlFrom {
    enum class Kind : std::uint8_t { Table, Inner, Left, Right, Cross };
    Kind kind = Kind::Table;
    SqlName table;  // Table
    SqlName alias;  // Table: empty text when none
    std::unique_ptr<SqlFrom> left;
    std::unique_ptr<SqlFrom> right;
    std::unique_ptr<SqlExpr> on;  // Inner, Left, Right
    qsizetype position = 0;
};

struct SqlOrderKey {
    std::unique_ptr<SqlExpr> expr;
    bool descending = false;
};

struct SqlTop {
    qint64 count = 0;
    bool percent = false;
};

struct SqlSelect {
    bool distinct = false;  // DISTINCT; DISTINCTROW is accepted and changes nothing
    std::optional<SqlTop> top;
    std::vector<SqlSelectItem> items;
    std::unique_ptr<SqlFrom> from;
    std::unique_ptr<SqlExpr> where;
    std::vector<std::unique_ptr<SqlExpr>> groupBy;
    std::unique_ptr<SqlExpr> having;
    std::vector<SqlOrderKey> orderBy;
};

// A parsed statement with its text, kept as long as rows read from it are:
// positions in messages point into the text.
struct SqlStatement {
    QString text;
    SqlSelect select;
    LikeMode likeMode = LikeMode::Ansi92;  // the wildcards its LIKE patterns use
    LikeSuspects* likeSuspects = nullptr;  // where patterns of the other mode report
};

// Parses one SELECT statement of the Access dialect:
//   SELECT [DISTINCT | DISTINCTROW] [TOP n [PERCENT]] item {, item}
//   FROM source {, source} [WHERE condition] [GROUP BY expr {, expr}]
//   [HAVING condition] [ORDER BY key [ASC|DESC] {, key [ASC|DESC]}] [;]
// where an item is *, table.* or an expression [AS alias], a source is a
// table [[AS] alias] or joins of sources (INNER | LEFT [OUTER] | RIGHT
// [OUTER] JOIN ... ON condition), in parentheses as Access nests them, and
// a key is an expression, an alias or the 1-based place of an item.
// Throws DatabaseError naming the position and the token where it stopped.
class SqlParser {
public:
    explicit SqlParser(QStringView sql);
    SqlSelect parseSelect();

private:
    SqlSelect parseStatement();
    std::unique_ptr<SqlFrom> parseSources();
    std::unique_ptr<SqlFrom> parseJoined();
    std::unique_ptr<SqlFrom> parseSource();
    // Precedence climbing: parses operators that bind at least as tightly as
    // `level` (see kBinaryLevels in the .cpp).
    std::unique_ptr<SqlExpr> parseExpression(int level = 0);
    std::unique_ptr<SqlExpr> parseLogicChain(SqlOp op, int level, std::unique_ptr<SqlExpr> first);
    std::unique_ptr<SqlExpr> parsePrefix(int level);
    std::unique_ptr<SqlExpr> parsePostfix(std::unique_ptr<SqlExpr> left);
    std::unique_ptr<SqlExpr> parsePrimary();
    std::unique_ptr<SqlExpr> parseCall(const Token& name);
    std::unique_ptr<SqlExpr> parseNumber(const Token& token, bool negative);
    std::unique_ptr<SqlSelect> parseSubquery();
    SqlName parseName(const QString& expected);
    Value parseDate(const Token& token);

    void open(const Token& token);  // a parenthesis: counts nesting
    void close();
    void parseListInto(SqlExpr& node);
    void closeList(SqlExpr& node);
    void advance();
    bool match(TokenKind kind);
    void expect(TokenKind kind, const QString& expected);
    [[noreturn]] void failAt(const Token& token, const QString& expected) const;
    QStringView text(const Token& token) const { return m_sql.sliced(token.start, token.length); }

    QStringView m_sql;
    SqlTokenizer m_tokenizer;
    Token m_current;
    Token m_previous;
    int m_parenDepth = 0;
    int m_sourceCount = 0;  // tables in the FROM clause being read
};

// How deeply parentheses may nest (conditions, calls, lists, subqueries and
// joins alike). Each level costs the parser and the evaluator stack; no
// hand-written query comes near this.
inline constexpr int kMaxParenDepth = 100;
// Tables one FROM clause may join, as in Access.
inline constexpr int kMaxSources = 32;
// How long a chain of arithmetic or comparison operators may grow
// (1+1+...): every later walk of the expression recurses once per operator.
inline constexpr int kMaxOperatorDepth = 1000;

// "SQL 语法错误:" and where: the position (1-based) and the token, or "at the end".
QString syntaxErrorPlace(QStringView sql, const Token& token);
// The message for a syntax error at a token: position (1-based) and the token,
// or "at the end".
QString syntaxErrorMessage(QStringView sql, const Token& token, const QString& expected);

}  // namespace vaskord::data
