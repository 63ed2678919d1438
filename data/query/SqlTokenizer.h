#pragma once

// The tokens of Access's SQL dialect: each a kind and a span of the text,
// read one at a time on the parser's demand.

#include <QDateTime>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace vaskord::data {

enum class TokenKind : std::uint8_t {
    // punctuation
    LeftParen,
    RightParen,
    Comma,
    Star,
    Dot,
    Semicolon,
    // arithmetic and text operators
    Plus,
    Minus,
    Slash,
    Backslash,  // integer division
    Caret,
    Ampersand,  // text join
    // comparison operators
    Equal,
    NotEqual,
    Less,
    LessEqual,
    Greater,
    GreaterEqual,
    // names and literals
    Identifier,
    BracketedName,  // [any text]: the brackets are part of the token
    Number,
    String,  // 'text' or "text", quotes included, doubled quotes inside
    Date,    // #...#, the signs included
    // keywords
    Select,
    From,
    Where,
    Order,
    By,
    Asc,
    Desc,
    And,
    Or,
    Not,
    Like,
    Is,
    Null,
    As,
    Distinct,
    DistinctRow,
    Top,
    Mod,
    Xor,
    In,
    Between,
    Exists,
    True,
    False,
    Group,
    Having,
    Inner,
    Left,
    Right,
    Outer,
    Join,
    On,
    // end of text, and anything the scanner cannot make sense of
    End,
    Illegal,
};

// A token is a view into the SQL text: where it starts and how long it is.
struct Token {
    TokenKind kind = TokenKind::End;
    qsizetype start = 0;
    qsizetype length = 0;
};

// Splits an SQL text into tokens. Never fails: a character it does not know,
// or a quote, bracket or date sign left open, becomes an Illegal token that
// the parser reports with its position.
class SqlTokenizer {
public:
    explicit SqlTokenizer(QStringView sql) : m_sql(sql) {}
    Token next();

private:
    Token make(TokenKind kind, qsizetype start) const { return {kind, start, m_pos - start}; }
    Token scanWord(qsizetype start);
    Token scanNumber(qsizetype start);
    Token scanDelimited(TokenKind kind, qsizetype start, QChar close, bool doubledEscapes);

    QStringView m_sql;
    qsizetype m_pos = 0;
};

// The value of a String token: the quotes removed, doubled quotes made single.
QString unquoteString(QStringView token);

// The wall-clock time a Date token's text (between the # signs) stands for,
// read as Access reads it whatever the locale: month first (#1/2/2015# is
// January 2; a first number over 12 is the day, as Access takes #13/1/2015#),
// or year first with - or / (#2015-1-2#); a year of two digits is 1930 to
// 2029; a time h:nn or h:nn:ss, with AM or PM, after the date or alone (then
// on 1899-12-30, Access's day zero). In Qt::UTC, so no time zone shifts it;
// nullopt when it is no date Access reads.
std::optional<QDateTime> readDateLiteral(QStringView text);

}  // namespace vaskord::data
