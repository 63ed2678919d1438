// The tokenizer of Access's SQL: it splits the text into tokens on demand,
// each a kind and a span, and never fails mid-scan. A character it does not
// know, or a quote, bracket or date sign left open, becomes one Illegal
// token, which the parser reports with its position.

#include "data/query/SqlTokenizer.h"

#include <QRegularExpression>
#include <QString>
#include <array>

namespace vaskord::data {

namespace {

bool isWordStart(QChar c) {
    return c.isLetter() || c == u'_' || c.isHighSurrogate();
}
bool isWordPart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c.isHighSurrogate() || c.isLowSurrogate();
}
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

struct Keyword {
    const char16_t* text;
    TokenKind kind;
};

constexpr std::array kKeywords{
    Keyword{u"SELECT", TokenKind::Select},
    Keyword{u"FROM", TokenKind::From},
    Keyword{u"WHERE", TokenKind::Where},
    Keyword{u"ORDER", TokenKind::Order},
    Keyword{u"BY", TokenKind::By},
    Keyword{u"ASC", TokenKind::Asc},
    Keyword{u"DESC", TokenKind::Desc},
    Keyword{u"AND", TokenKind::And},
    Keyword{u"OR", TokenKind::Or},
    Keyword{u"NOT", TokenKind::Not},
    Keyword{u"LIKE", TokenKind::Like},
    Keyword{u"IS", TokenKind::Is},
    Keyword{u"NULL", TokenKind::Null},
    Keyword{u"AS", TokenKind::As},
    Keyword{u"DISTINCT", TokenKind::Distinct},
    Keyword{u"DISTINCTROW", TokenKind::DistinctRow},
    Keyword{u"TOP", TokenKind::Top},
    Keyword{u"MOD", TokenKind::Mod},
    Keyword{u"XOR", TokenKind::Xor},
    Keyword{u"IN", TokenKind::In},
    Keyword{u"BETWEEN", TokenKind::Between},
    Keyword{u"EXISTS", TokenKind::Exists},
    Keyword{u"TRUE", TokenKind::True},
    Keyword{u"FALSE", TokenKind::False},
    Keyword{u"GROUP", TokenKind::Group},
    Keyword{u"HAVING", TokenKind::Having},
    Keyword{u"INNER", TokenKind::Inner},
    Keyword{u"LEFT", TokenKind::Left},
    Keyword{u"RIGHT", TokenKind::Right},
    Keyword{u"OUTER", TokenKind::Outer},
    Keyword{u"JOIN", TokenKind::Join},
    Keyword{u"ON", TokenKind::On},
};

}  // namespace

Token SqlTokenizer::next() {
    while (m_pos < m_sql.size() && m_sql[m_pos].isSpace()) {
        ++m_pos;
    }
    const qsizetype start = m_pos;
    if (m_pos >= m_sql.size()) {
        return {TokenKind::End, start, 0};
    }
    const QChar c = m_sql[m_pos++];
    if (isWordStart(c)) {
        return scanWord(start);
    }
    if (isDigit(c) || (c == u'.' && m_pos < m_sql.size() && isDigit(m_sql[m_pos]))) {
        return scanNumber(start);
    }
    switch (c.unicode()) {
        case u'(':
            return make(TokenKind::LeftParen, start);
        case u')':
            return make(TokenKind::RightParen, start);
        case u',':
            return make(TokenKind::Comma, start);
        case u'*':
            return make(TokenKind::Star, start);
        case u'.':
            return make(TokenKind::Dot, start);
        case u';':
            return make(TokenKind::Semicolon, start);
        case u'+':
            return make(TokenKind::Plus, start);
        case u'-':
            return make(TokenKind::Minus, start);
        case u'/':
            return make(TokenKind::Slash, start);
        case u'\\':
            return make(TokenKind::Backslash, start);
        case u'^':
            return make(TokenKind::Caret, start);
        case u'&':
            return make(TokenKind::Ampersand, start);
        case u'=':
            return make(TokenKind::Equal, start);
        case u'<':
            if (m_pos < m_sql.size() && m_sql[m_pos] == u'>') {
                ++m_pos;
                return make(TokenKind::NotEqual, start);
            }
            if (m_pos < m_sql.size() && m_sql[m_pos] == u'=') {
                ++m_pos;
                return make(TokenKind::LessEqual, start);
            }
            return make(TokenKind::Less, start);
        case u'>':
            if (m_pos < m_sql.size() && m_sql[m_pos] == u'=') {
                ++m_pos;
                return make(TokenKind::GreaterEqual, start);
            }
            return make(TokenKind::Greater, start);
        case u'\'':
            return scanDelimited(TokenKind::String, start, u'\'', true);
        case u'"':
            return scanDelimited(TokenKind::String, start, u'"', true);
        case u'[':
            return scanDelimited(TokenKind::BracketedName, start, u']', false);
        case u'#':
            return scanDelimited(TokenKind::Date, start, u'#', false);
        default:
            return make(TokenKind::Illegal, start);
    }
}

// Keywords are recognized only after the whole word is read, so a column
// named ORDERNO stays a name.
Token SqlTokenizer::scanWord(qsizetype start) {
    while (m_pos < m_sql.size() && isWordPart(m_sql[m_pos])) {
        ++m_pos;
    }
    const QStringView word = m_sql.sliced(start, m_pos - start);
    for (const Keyword& keyword : kKeywords) {
        if (word.compare(QStringView(keyword.text), Qt::CaseInsensitive) == 0) {
            return make(keyword.kind, start);
        }
    }
    return make(TokenKind::Identifier, start);
}

Token SqlTokenizer::scanNumber(qsizetype start) {
    while (m_pos < m_sql.size() && isDigit(m_sql[m_pos])) {
        ++m_pos;
    }
    if (m_pos + 1 < m_sql.size() && m_sql[m_pos] == u'.' && isDigit(m_sql[m_pos + 1])) {
        ++m_pos;
        while (m_pos < m_sql.size() && isDigit(m_sql[m_pos])) {
            ++m_pos;
        }
    }
    // 1.5E3, 2e-4: an exponent only when digits follow, so "2e" stays a
    // number and a name.
    if (m_pos + 1 < m_sql.size() && (m_sql[m_pos] == u'e' || m_sql[m_pos] == u'E')) {
        qsizetype digits = m_pos + 1;
        if (m_sql[digits] == u'+' || m_sql[digits] == u'-') {
            ++digits;
        }
        if (digits < m_sql.size() && isDigit(m_sql[digits])) {
            m_pos = digits;
            while (m_pos < m_sql.size() && isDigit(m_sql[m_pos])) {
                ++m_pos;
            }
        }
    }
    return make(TokenKind::Number, start);
}

// Reads up to the closing character. With doubled escapes, two closing
// characters in a row stand for one inside the text. Left open, the rest of
// the text is one Illegal token.
Token SqlTokenizer::scanDelimited(TokenKind kind, qsizetype start, QChar close,
                                  bool doubledEscapes) {
    while (m_pos < m_sql.size()) {
        if (m_sql[m_pos] == close) {
            if (doubledEscapes && m_pos + 1 < m_sql.size() && m_sql[m_pos + 1] == close) {
                m_pos += 2;
                continue;
            }
            ++m_pos;
            return make(kind, start);
        }
        ++m_pos;
    }
    return make(TokenKind::Illegal, start);
}

QString unquoteString(QStringView token) {
    if (token.size() < 2) {
        return {};
    }
    const QChar quote = token.front();
    QString text;
    text.reserve(token.size() - 2);
    const QStringView inner = token.sliced(1, token.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        text.append(inner[i]);
        if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote) {
            ++i;
        }
    }
    return text;
}

namespace {

// A time of day: h:nn[:ss] [AM|PM], from `m`'s captures starting at `first`.
std::optional<QTime> timeOf(const QRegularExpressionMatch& m, int first) {
    if (m.capturedLength(first) == 0) {
        return QTime(0, 0);
    }
    int hour = m.captured(first).toInt();
    const int minute = m.captured(first + 1).toInt();
    const int second = m.capturedLength(first + 2) ? m.captured(first + 2).toInt() : 0;
    const QString half = m.captured(first + 3).toUpper();
    if (!half.isEmpty()) {
        if (hour < 1 || hour > 12) {
            return std::nullopt;
        }
        hour = hour % 12 + (half.startsWith(u'P') ? 12 : 0);
    }
    const QTime time(hour, minute, second);
    return time.isValid() ? std::optional<QTime>(time) : std::nullopt;
}

int fullYear(const QString& digits) {
    const int year = digits.toInt();
    if (digits.size() > 2) {
        return year;
    }
    return year < 30 ? 2000 + year : 1900 + year;
}

}  // namespace

std::optional<QDateTime> readDateLiteral(QStringView text) {
    // A time after a date needs a blank before it: "1/2/20153:04" is no date.
    static const QString time =
        QStringLiteral(R"((\d{1,2}):(\d{1,2})(?::(\d{1,2}))?(?:\s*([AaPp][Mm]?))?)");
    static const QRegularExpression yearFirst(
        QStringLiteral(R"(^\s*(\d{3,4})[-/](\d{1,2})[-/](\d{1,2})(?:\s+)") + time +
        QStringLiteral(R"()?\s*$)"));
    static const QRegularExpression monthFirst(
        QStringLiteral(R"(^\s*(\d{1,2})[-/](\d{1,2})[-/](\d{1,4})(?:\s+)") + time +
        QStringLiteral(R"()?\s*$)"));
    static const QRegularExpression timeOnly(QStringLiteral(R"(^\s*)") + time +
                                             QStringLiteral(R"(\s*$)"));
    const QString written = text.toString();
    QDate date;
    std::optional<QTime> clock;
    if (const auto ymd = yearFirst.match(written); ymd.hasMatch()) {
        date = QDate(ymd.captured(1).toInt(), ymd.captured(2).toInt(), ymd.captured(3).toInt());
        clock = timeOf(ymd, 4);
    } else if (const auto mdy = monthFirst.match(written); mdy.hasMatch()) {
        int month = mdy.captured(1).toInt();
        int day = mdy.captured(2).toInt();
        if (month > 12 && day <= 12) {
            std::swap(month, day);
        }
        date = QDate(fullYear(mdy.captured(3)), month, day);
        clock = timeOf(mdy, 4);
    } else if (const auto hms = timeOnly.match(written); hms.hasMatch()) {
        date = QDate(1899, 12, 30);
        clock = timeOf(hms, 1);
    }
    if (!date.isValid() || date.year() < 100 || !clock) {
        return std::nullopt;
    }
    return QDateTime(date, *clock, Qt::UTC);
}

}  // namespace vaskord::data
