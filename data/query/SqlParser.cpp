// The parser of Access's SELECT: a recursive descent over the statement's
// clauses, and one precedence-climbing loop for expressions driven by the
// table of binary operators below. It builds the syntax tree only; names are
// looked up when the statement is bound (Binder.h).

#include "data/query/SqlParser.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include "data/Errors.h"

namespace vaskord::data {

QString syntaxErrorPlace(QStringView sql, const Token& token) {
    if (token.kind == TokenKind::End) {
        return QStringLiteral("SQL 语法错误：在 SQL 文本末尾");
    }
    QString shown = sql.sliced(token.start, token.length).toString();
    if (shown.size() > 30) {
        shown = shown.left(30) + QStringLiteral("...");
    }
    return QStringLiteral("SQL 语法错误：在第 %1 个字符 '%2' 附近").arg(token.start + 1).arg(shown);
}

QString syntaxErrorMessage(QStringView sql, const Token& token, const QString& expected) {
    QString message = syntaxErrorPlace(sql, token);
    if (token.kind == TokenKind::Illegal) {
        message += QStringLiteral("，无法识别的符号或未结束的引号");
    } else if (!expected.isEmpty()) {
        message += QStringLiteral("，应为") + expected;
    }
    return message + QStringLiteral("。");
}

SqlParser::SqlParser(QStringView sql) : m_sql(sql), m_tokenizer(sql) {
    advance();
}

void SqlParser::advance() {
    m_previous = m_current;
    m_current = m_tokenizer.next();
}

bool SqlParser::match(TokenKind kind) {
    if (m_current.kind != kind) {
        return false;
    }
    advance();
    return true;
}

void SqlParser::expect(TokenKind kind, const QString& expected) {
    if (!match(kind)) {
        failAt(m_current, expected);
    }
}

void SqlParser::failAt(const Token& token, const QString& expected) const {
    raise(syntaxErrorMessage(m_sql, token, expected));
}

namespace {

// Binding strength of the binary operators, weakest first, as Access ranks
// them. Comparisons, LIKE, IS, IN and BETWEEN share one level; NOT sits
// between AND and the comparisons; unary minus between * / and ^.
constexpr int kLevelXor = 1;
constexpr int kLevelOr = 2;
constexpr int kLevelAnd = 3;
constexpr int kLevelNot = 4;
constexpr int kLevelCompare = 5;
constexpr int kLevelConcatenate = 6;
constexpr int kLevelAdd = 7;
constexpr int kLevelModulo = 8;
constexpr int kLevelIntegerDivide = 9;
constexpr int kLevelMultiply = 10;
constexpr int kLevelNegate = 11;
constexpr int kLevelPower = 12;

struct BinaryLevel {
    TokenKind token;
    SqlOp op;
    int level;
};

constexpr BinaryLevel kBinaryLevels[] = {
    {TokenKind::Xor, SqlOp::Xor, kLevelXor},
    {TokenKind::Or, SqlOp::Or, kLevelOr},
    {TokenKind::And, SqlOp::And, kLevelAnd},
    {TokenKind::Equal, SqlOp::Equal, kLevelCompare},
    {TokenKind::NotEqual, SqlOp::NotEqual, kLevelCompare},
    {TokenKind::Less, SqlOp::Less, kLevelCompare},
    {TokenKind::LessEqual, SqlOp::LessEqual, kLevelCompare},
    {TokenKind::Greater, SqlOp::Greater, kLevelCompare},
    {TokenKind::GreaterEqual, SqlOp::GreaterEqual, kLevelCompare},
    {TokenKind::Ampersand, SqlOp::Concatenate, kLevelConcatenate},
    {TokenKind::Plus, SqlOp::Add, kLevelAdd},
    {TokenKind::Minus, SqlOp::Subtract, kLevelAdd},
    {TokenKind::Mod, SqlOp::Modulo, kLevelModulo},
    {TokenKind::Backslash, SqlOp::IntegerDivide, kLevelIntegerDivide},
    {TokenKind::Star, SqlOp::Multiply, kLevelMultiply},
    {TokenKind::Slash, SqlOp::Divide, kLevelMultiply},
    {TokenKind::Caret, SqlOp::Power, kLevelPower},
};

const BinaryLevel* binaryLevel(TokenKind kind) {
    for (const BinaryLevel& entry : kBinaryLevels) {
        if (entry.token == kind) {
            return &entry;
        }
    }
    return nullptr;
}

bool isPostfixStart(TokenKind kind) {
    return kind == TokenKind::Like || kind == TokenKind::Is || kind == TokenKind::In ||
           kind == TokenKind::Between || kind == TokenKind::Not;
}

using Terms = std::vector<std::unique_ptr<SqlExpr>>;

// A chain such as a AND b AND c becomes a balanced tree over its terms, in
// their order: AND, OR and XOR are associative (NULL included), so the result
// and the left-to-right evaluation are those of the chain, while the tree is
// only as deep as the logarithm of its length. A generated chain of
// thousands of terms then cannot exhaust the stack of whoever walks the tree.
std::unique_ptr<SqlExpr> joinBalanced(SqlOp op, Terms& terms, std::size_t from, std::size_t to) {
    if (to - from == 1) {
        return std::move(terms[from]);
    }
    const std::size_t middle = from + (to - from) / 2;
    auto node = std::make_unique<SqlExpr>();
    node->kind = SqlExpr::Kind::Binary;
    node->op = op;
    node->args.push_back(joinBalanced(op, terms, from, middle));
    node->args.push_back(joinBalanced(op, terms, middle, to));
    node->position = node->args.front()->position;
    node->end = node->args.back()->end;
    return node;
}

std::unique_ptr<SqlExpr> makeNode(SqlExpr::Kind kind, qsizetype position) {
    auto node = std::make_unique<SqlExpr>();
    node->kind = kind;
    node->position = position;
    return node;
}

// `operand` under NOT or a sign, from `position` to the operand's end.
std::unique_ptr<SqlExpr> unary(SqlOp op, qsizetype position, std::unique_ptr<SqlExpr> operand) {
    auto node = makeNode(SqlExpr::Kind::Unary, position);
    node->op = op;
    node->end = operand->end;
    node->args.push_back(std::move(operand));
    return node;
}

}  // namespace

SqlSelect SqlParser::parseSelect() {
    SqlSelect select = parseStatement();
    match(TokenKind::Semicolon);
    if (m_current.kind != TokenKind::End) {
        failAt(m_current, select.orderBy.empty() ? QStringLiteral(" WHERE、ORDER BY 或语句结尾")
                                                 : QStringLiteral("语句结尾"));
    }
    return select;
}

SqlSelect SqlParser::parseStatement() {
    SqlSelect select;
    expect(TokenKind::Select, QStringLiteral(" SELECT"));
    if (match(TokenKind::Distinct)) {
        select.distinct = true;
    } else {
        match(TokenKind::DistinctRow);
    }
    if (match(TokenKind::Top)) {
        const Token count = m_current;
        expect(TokenKind::Number, QStringLiteral(" TOP 后的行数"));
        bool ok = false;
        const qint64 n = text(count).toLongLong(&ok);
        if (!ok || n <= 0) {
            failAt(count, QStringLiteral("正整数的行数"));
        }
        SqlTop top{n, false};
        if (m_current.kind == TokenKind::Identifier &&
            text(m_current).compare(u"PERCENT", Qt::CaseInsensitive) == 0) {
            advance();
            top.percent = true;
            if (n > 100) {
                failAt(count, QStringLiteral(" 1 到 100 之间的百分比"));
            }
        }
        select.top = top;
    }
    do {
        SqlSelectItem item;
        item.position = m_current.start;
        if (match(TokenKind::Star)) {
            item.star = true;
            select.items.push_back(std::move(item));
            continue;
        }
        // table.*: a name, a dot and a star, seen before committing to an expression.
        if (m_current.kind == TokenKind::Identifier || m_current.kind == TokenKind::BracketedName) {
            SqlTokenizer ahead = m_tokenizer;
            const Token dot = ahead.next();
            if (dot.kind == TokenKind::Dot && ahead.next().kind == TokenKind::Star) {
                item.star = true;
                const Token table = m_current;
                item.starTable = table.kind == TokenKind::BracketedName
                                     ? text(table).sliced(1, table.length - 2).toString()
                                     : text(table).toString();
                advance();  // the name
                advance();  // the dot
                advance();  // the star
                select.items.push_back(std::move(item));
                continue;
            }
        }
        item.expr = parseExpression();
        if (match(TokenKind::As)) {
            item.alias = parseName(QStringLiteral("别名"));
        }
        select.items.push_back(std::move(item));
    } while (match(TokenKind::Comma));
    expect(TokenKind::From, QStringLiteral(" FROM"));
    const int outerSources = m_sourceCount;
    m_sourceCount = 0;
    select.from = parseSources();
    m_sourceCount = outerSources;
    if (match(TokenKind::Where)) {
        select.where = parseExpression();
    }
    if (match(TokenKind::Group)) {
        expect(TokenKind::By, QStringLiteral(" BY"));
        do {
            select.groupBy.push_back(parseExpression());
        } while (match(TokenKind::Comma));
    }
    if (match(TokenKind::Having)) {
        select.having = parseExpression();
    }
    if (match(TokenKind::Order)) {
        expect(TokenKind::By, QStringLiteral(" BY"));
        do {
            SqlOrderKey key;
            key.expr = parseExpression();
            if (match(TokenKind::Desc)) {
                key.descending = true;
            } else {
                match(TokenKind::Asc);
            }
            select.orderBy.push_back(std::move(key));
        } while (match(TokenKind::Comma));
    }
    return select;
}

// Sources separated by commas: each pair a cross join, filtered by WHERE.
std::unique_ptr<SqlFrom> SqlParser::parseSources() {
    std::unique_ptr<SqlFrom> left = parseJoined();
    while (match(TokenKind::Comma)) {
        auto node = std::make_unique<SqlFrom>();
        node->kind = SqlFrom::Kind::Cross;
        node->position = left->position;
        node->left = std::move(left);
        node->right = parseJoined();
        left = std::move(node);
    }
    return left;
}

std::unique_ptr<SqlFrom> SqlParser::parseJoined() {
    std::unique_ptr<SqlFrom> left = parseSource();
    for (;;) {
        SqlFrom::Kind kind;
        if (match(TokenKind::Inner)) {
            kind = SqlFrom::Kind::Inner;
        } else if (match(TokenKind::Left)) {
            kind = SqlFrom::Kind::Left;
            match(TokenKind::Outer);
        } else if (match(TokenKind::Right)) {
            kind = SqlFrom::Kind::Right;
            match(TokenKind::Outer);
        } else {
            return left;
        }
        expect(TokenKind::Join, QStringLiteral(" JOIN"));
        auto node = std::make_unique<SqlFrom>();
        node->kind = kind;
        node->position = left->position;
        node->left = std::move(left);
        node->right = parseSource();
        expect(TokenKind::On, QStringLiteral(" ON"));
        node->on = parseExpression();
        left = std::move(node);
    }
}

std::unique_ptr<SqlFrom> SqlParser::parseSource() {
    if (m_current.kind == TokenKind::LeftParen) {
        open(m_current);
        std::unique_ptr<SqlFrom> inner = parseJoined();
        expect(TokenKind::RightParen, QStringLiteral(" )"));
        close();
        return inner;
    }
    if (++m_sourceCount > kMaxSources) {
        raise(syntaxErrorPlace(m_sql, m_current) +
              QStringLiteral("，FROM 子句中的表超过 %1 个。").arg(kMaxSources));
    }
    auto node = std::make_unique<SqlFrom>();
    node->position = m_current.start;
    node->table = parseName(QStringLiteral("表名"));
    if (match(TokenKind::As)) {
        node->alias = parseName(QStringLiteral("别名"));
    } else if (m_current.kind == TokenKind::Identifier ||
               m_current.kind == TokenKind::BracketedName) {
        node->alias = parseName(QStringLiteral("别名"));
    }
    return node;
}

// A name, optionally qualified by the table ("Ok_Song.S_Code"); parseName
// keeps the last part, the column parser keeps both.
SqlName SqlParser::parseName(const QString& expected) {
    auto one = [&]() -> SqlName {
        const Token token = m_current;
        if (token.kind == TokenKind::Identifier) {
            advance();
            return {text(token).toString(), token.start};
        }
        if (token.kind == TokenKind::BracketedName && token.length > 2) {
            advance();
            return {text(token).sliced(1, token.length - 2).toString(), token.start};
        }
        failAt(token, expected);
    };
    SqlName name = one();
    if (match(TokenKind::Dot)) {
        name = one();
    }
    return name;
}

void SqlParser::open(const Token& token) {
    if (m_parenDepth == kMaxParenDepth) {
        raise(syntaxErrorPlace(m_sql, token) +
              QStringLiteral("，括号嵌套超过 %1 层。").arg(kMaxParenDepth));
    }
    advance();
    ++m_parenDepth;
}

void SqlParser::close() {
    --m_parenDepth;
}

std::unique_ptr<SqlExpr> SqlParser::parseExpression(int level) {
    std::unique_ptr<SqlExpr> left = parsePrefix(level);
    for (;;) {
        if (isPostfixStart(m_current.kind) && level <= kLevelCompare) {
            left = parsePostfix(std::move(left));
            for (const auto& arg : left->args) {
                left->depth = std::max(left->depth, arg->depth + 1);
            }
            if (left->depth > kMaxOperatorDepth) {
                raise(syntaxErrorPlace(m_sql, m_previous) +
                      QStringLiteral("，表达式中的运算符超过 %1 层。").arg(kMaxOperatorDepth));
            }
            continue;
        }
        const BinaryLevel* binary = binaryLevel(m_current.kind);
        if (binary == nullptr || binary->level < level) {
            return left;
        }
        if (binary->op == SqlOp::And || binary->op == SqlOp::Or || binary->op == SqlOp::Xor) {
            left = parseLogicChain(binary->op, binary->level, std::move(left));
            continue;
        }
        advance();
        auto node = makeNode(SqlExpr::Kind::Binary, left->position);
        node->op = binary->op;
        node->args.push_back(std::move(left));
        node->args.push_back(parseExpression(binary->level + 1));
        node->end = node->args.back()->end;
        node->depth = std::max(node->args[0]->depth, node->args[1]->depth) + 1;
        if (node->depth > kMaxOperatorDepth) {
            raise(syntaxErrorPlace(m_sql, m_previous) +
                  QStringLiteral("，表达式中的运算符超过 %1 层。").arg(kMaxOperatorDepth));
        }
        left = std::move(node);
    }
}

std::unique_ptr<SqlExpr> SqlParser::parseLogicChain(SqlOp op, int level,
                                                    std::unique_ptr<SqlExpr> first) {
    const TokenKind token = m_current.kind;
    Terms terms;
    terms.push_back(std::move(first));
    while (match(token)) {
        terms.push_back(parseExpression(level + 1));
    }
    return joinBalanced(op, terms, 0, terms.size());
}

// NOT NOT a is a, and - - a is a, NULL included: a run of either is counted,
// not nested.
std::unique_ptr<SqlExpr> SqlParser::parsePrefix(int level) {
    const qsizetype position = m_current.start;
    if (m_current.kind == TokenKind::Not) {
        bool negated = false;
        while (match(TokenKind::Not)) {
            negated = !negated;
        }
        std::unique_ptr<SqlExpr> operand = parseExpression(std::max(level, kLevelNot + 1));
        return negated ? unary(SqlOp::Not, position, std::move(operand)) : std::move(operand);
    }
    if (m_current.kind == TokenKind::Minus || m_current.kind == TokenKind::Plus) {
        bool negative = false;
        while (m_current.kind == TokenKind::Minus || m_current.kind == TokenKind::Plus) {
            negative = negative != (m_current.kind == TokenKind::Minus);
            advance();
        }
        // A signed number is one literal, as before: -12 is the number -12.
        if (m_current.kind == TokenKind::Number) {
            SqlTokenizer ahead = m_tokenizer;
            if (ahead.next().kind != TokenKind::Caret) {
                const Token number = m_current;
                advance();
                auto literal = parseNumber(number, negative);
                literal->position = position;
                return literal;
            }
        }
        std::unique_ptr<SqlExpr> operand = parseExpression(std::max(level, kLevelNegate + 1));
        return negative ? unary(SqlOp::Negate, position, std::move(operand)) : std::move(operand);
    }
    return parsePrimary();
}

std::unique_ptr<SqlExpr> SqlParser::parsePostfix(std::unique_ptr<SqlExpr> left) {
    const qsizetype position = left->position;
    if (match(TokenKind::Is)) {
        auto node = makeNode(SqlExpr::Kind::IsNull, position);
        node->negated = match(TokenKind::Not);
        expect(TokenKind::Null, QStringLiteral(" NULL"));
        node->args.push_back(std::move(left));
        node->end = m_previous.start + m_previous.length;
        return node;
    }
    const bool negated = match(TokenKind::Not);
    if (match(TokenKind::Like)) {
        auto node = makeNode(SqlExpr::Kind::Like, position);
        node->negated = negated;
        if (m_current.kind != TokenKind::String) {
            failAt(m_current, QStringLiteral("用引号括起的 LIKE 模式"));
        }
        node->literal = unquoteString(text(m_current));
        advance();
        node->args.push_back(std::move(left));
        node->end = m_previous.start + m_previous.length;
        return node;
    }
    if (match(TokenKind::Between)) {
        auto node = makeNode(SqlExpr::Kind::Between, position);
        node->negated = negated;
        node->args.push_back(std::move(left));
        node->args.push_back(parseExpression(kLevelCompare + 1));
        expect(TokenKind::And, QStringLiteral(" AND"));
        node->args.push_back(parseExpression(kLevelCompare + 1));
        node->end = node->args.back()->end;
        return node;
    }
    if (m_current.kind == TokenKind::In) {
        advance();
        const Token paren = m_current;
        if (paren.kind != TokenKind::LeftParen) {
            failAt(paren, QStringLiteral(" ("));
        }
        auto node = makeNode(SqlExpr::Kind::InList, position);
        node->negated = negated;
        node->args.push_back(std::move(left));
        SqlTokenizer ahead = m_tokenizer;
        if (ahead.next().kind == TokenKind::Select) {
            node->kind = SqlExpr::Kind::InSelect;
            node->subquery = parseSubquery();
        } else {
            open(paren);
            parseListInto(*node);
            closeList(*node);
            return node;
        }
        node->end = m_previous.start + m_previous.length;
        return node;
    }
    failAt(m_current, negated ? QStringLiteral(" LIKE、IN 或 BETWEEN") : QString());
}

// ( SELECT ... ): the statement of an IN or EXISTS.
std::unique_ptr<SqlSelect> SqlParser::parseSubquery() {
    if (m_current.kind != TokenKind::LeftParen) {
        failAt(m_current, QStringLiteral(" ("));
    }
    open(m_current);
    auto select = std::make_unique<SqlSelect>(parseStatement());
    expect(TokenKind::RightParen, QStringLiteral(" )"));
    close();
    return select;
}

std::unique_ptr<SqlExpr> SqlParser::parsePrimary() {
    const Token token = m_current;
    switch (token.kind) {
        case TokenKind::LeftParen: {
            open(token);
            auto inner = parseExpression();
            expect(TokenKind::RightParen, QStringLiteral(" )"));
            close();
            return inner;
        }
        case TokenKind::Identifier:
        case TokenKind::BracketedName:
        case TokenKind::Left:
        case TokenKind::Right: {
            SqlTokenizer ahead = m_tokenizer;
            if (token.kind != TokenKind::BracketedName &&
                ahead.next().kind == TokenKind::LeftParen) {
                advance();
                return parseCall(token);
            }
            if (token.kind == TokenKind::Left || token.kind == TokenKind::Right) {
                failAt(token, QStringLiteral("列名或常量"));
            }
            auto node = makeNode(SqlExpr::Kind::Column, token.start);
            SqlName first = parseName(QStringLiteral("列名"));
            node->name = first.text;
            if (m_previous.start != token.start) {
                // parseName read "qualifier.name": keep both parts.
                const Token qualifier = token;
                node->qualifier = qualifier.kind == TokenKind::BracketedName
                                      ? text(qualifier).sliced(1, qualifier.length - 2).toString()
                                      : text(qualifier).toString();
            }
            node->end = m_previous.start + m_previous.length;
            return node;
        }
        case TokenKind::Number:
            advance();
            return parseNumber(token, false);
        case TokenKind::String: {
            advance();
            auto node = makeNode(SqlExpr::Kind::Literal, token.start);
            node->literal = unquoteString(text(token));
            node->end = token.start + token.length;
            return node;
        }
        case TokenKind::Date: {
            advance();
            auto node = makeNode(SqlExpr::Kind::Literal, token.start);
            node->literal = parseDate(token);
            node->end = token.start + token.length;
            return node;
        }
        case TokenKind::True:
        case TokenKind::False:
        case TokenKind::Null: {
            advance();
            auto node = makeNode(SqlExpr::Kind::Literal, token.start);
            if (token.kind != TokenKind::Null) {
                node->literal = token.kind == TokenKind::True;
            }
            node->end = token.start + token.length;
            return node;
        }
        case TokenKind::Exists: {
            advance();
            auto node = makeNode(SqlExpr::Kind::Exists, token.start);
            node->subquery = parseSubquery();
            node->end = m_previous.start + m_previous.length;
            return node;
        }
        default:
            failAt(token, QStringLiteral("列名或常量"));
    }
}

// name( args ): Count(*) is a kind of its own; every other name is looked up
// when the query is bound, so that an unknown one is named there.
std::unique_ptr<SqlExpr> SqlParser::parseCall(const Token& name) {
    auto node = makeNode(SqlExpr::Kind::Call, name.start);
    node->name = text(name).toString();
    open(m_current);
    if (m_current.kind == TokenKind::Star &&
        node->name.compare(QStringLiteral("Count"), Qt::CaseInsensitive) == 0) {
        advance();
        node->kind = SqlExpr::Kind::CountStar;
    } else if (m_current.kind != TokenKind::RightParen) {
        parseListInto(*node);
    }
    closeList(*node);
    return node;
}

// a, b, ...: one expression at least.
void SqlParser::parseListInto(SqlExpr& node) {
    do {
        node.args.push_back(parseExpression());
    } while (match(TokenKind::Comma));
}

// The ) of a list or a call, which ends the node.
void SqlParser::closeList(SqlExpr& node) {
    expect(TokenKind::RightParen, QStringLiteral(" )"));
    close();
    node.end = m_previous.start + m_previous.length;
}

std::unique_ptr<SqlExpr> SqlParser::parseNumber(const Token& token, bool negative) {
    auto node = makeNode(SqlExpr::Kind::Literal, token.start);
    node->end = token.start + token.length;
    const QString digits = text(token).toString();
    bool ok = false;
    if (!digits.contains(u'.') && !digits.contains(u'e', Qt::CaseInsensitive)) {
        const qint64 whole = digits.toLongLong(&ok);
        if (ok) {
            node->literal = negative ? -whole : whole;
            return node;
        }
    }
    const double value = digits.toDouble(&ok);
    node->literal = negative ? -value : value;
    return node;
}

// A date between # signs, as readDateLiteral (SqlTokenizer.h) reads it.
Value SqlParser::parseDate(const Token& token) {
    if (const std::optional<QDateTime> date =
            readDateLiteral(text(token).sliced(1, token.length - 2))) {
        return *date;
    }
    failAt(token, QStringLiteral("形如 #m/d/yyyy#、#yyyy-m-d# 或 #m/d/yyyy h:nn:ss# 的有效日期"));
}

}  // namespace vaskord::data
