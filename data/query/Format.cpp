// Access's Format function: the named formats of numbers, Yes/No and dates,
// number patterns of digit placeholders in up to three sections, and the
// date letters. Numbers are rounded as Format rounds them (half away from
// zero, on the 15 digits a Double holds) and shown with the locale's decimal
// point, thousands separator and currency sign.

#include "data/query/Format.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <vector>

#include "data/access/FieldValues.h"
#include "data/query/ValueOps.h"

namespace vaskord::data {

namespace {

// The named date formats and the date letters. Short Date keeps the year
// whole (yyyy-MM-dd), as the result list shows dates.
QString formatDate(const QDateTime& t, const QString& pattern) {
    const QString lower = pattern.toLower();
    const QLocale locale;
    if (lower == u"short date") {
        return t.toString(QStringLiteral("yyyy-MM-dd"));
    }
    if (lower == u"medium date") {
        return locale.toString(t.date(), QStringLiteral("dd-MMM-yy"));
    }
    if (lower == u"long date") {
        return locale.toString(t.date(), QLocale::LongFormat);
    }
    if (lower == u"general date" || lower.isEmpty()) {
        return displayText(t);
    }
    if (lower == u"short time") {
        return t.toString(QStringLiteral("HH:mm"));
    }
    if (lower == u"medium time") {
        return QLocale::c().toString(t.time(), QStringLiteral("hh:mm AP"));
    }
    if (lower == u"long time") {
        return t.toString(QStringLiteral("HH:mm:ss"));
    }
    // Access's date letters: m after h (or before s) is minutes, n always is.
    // Whether an s follows each place is worked out once, so the pattern is
    // read in one pass however long it is.
    std::vector<bool> secondAfter(std::size_t(pattern.size()) + 1, false);
    for (qsizetype k = pattern.size() - 1; k >= 0; --k) {
        secondAfter[std::size_t(k)] =
            secondAfter[std::size_t(k) + 1] || pattern[k] == u's' || pattern[k] == u'S';
    }
    QString out;
    bool afterHour = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern[i].toLower();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == c) {
            ++run;
        }
        qsizetype next = i + run;
        while (next < pattern.size() && pattern[next] == u' ') {
            ++next;
        }
        const bool beforeSecond =
            next < pattern.size() && pattern[next] == u':' && secondAfter[std::size_t(next)];
        switch (c.unicode()) {
            case u'y':
                out += run >= 3 ? t.toString(QStringLiteral("yyyy"))
                                : t.toString(QStringLiteral("yy"));
                break;
            case u'm':
                if ((afterHour || beforeSecond) && run <= 2) {
                    out += t.toString(run == 2 ? QStringLiteral("mm") : QStringLiteral("m"));
                } else {
                    out += t.toString(QString(qsizetype(std::min<qsizetype>(run, 4)), u'M'));
                }
                break;
            case u'n':
                out += t.toString(run >= 2 ? QStringLiteral("mm") : QStringLiteral("m"));
                break;
            case u'd':
                out += t.toString(QString(qsizetype(std::min<qsizetype>(run, 4)), u'd'));
                break;
            case u'h':
                out += t.toString(run >= 2 ? QStringLiteral("HH") : QStringLiteral("H"));
                afterHour = true;
                i += run;
                continue;
            case u's':
                out += t.toString(run >= 2 ? QStringLiteral("ss") : QStringLiteral("s"));
                break;
            case u'\\':
                if (i + 1 < pattern.size()) {
                    out += pattern[i + 1];
                }
                i += 2;
                continue;
            default:
                // A separator between h and m keeps the m a minute.
                out += QString(run, pattern[i]);
                i += run;
                continue;
        }
        afterHour = false;
        i += run;
    }
    return out;
}

// The decimal digits of |n| rounded half away from zero to `decimals`
// places, as Format rounds: first to the 15 significant digits a Double
// holds, so that 1.005 is 1.01 as Access shows it. `whole` has no leading
// zeros ("" for 0).
void decimalDigits(double n, int decimals, QString& whole, QString& fraction) {
    const QString e = QString::number(std::fabs(n), 'e', 14);  // d.dddddddddddddde±x
    const qsizetype mark = e.indexOf(u'e');
    QString digits = e.left(mark).remove(u'.');
    const int exponent = e.mid(mark + 1).toInt();
    // digits[0] is the place 10^exponent; keep those down to 10^-decimals.
    qsizetype keep = qsizetype(exponent) + 1 + decimals;
    if (keep < 0) {
        whole.clear();
        fraction = QString(decimals, u'0');
        return;
    }
    bool carry = keep < digits.size() && digits[keep] >= u'5';
    digits = digits.left(keep).leftJustified(keep, u'0');
    for (qsizetype k = digits.size() - 1; carry && k >= 0; --k) {
        carry = digits[k] == u'9';
        digits[k] = carry ? u'0' : QChar(digits[k].unicode() + 1);
    }
    if (carry) {
        digits.prepend(u'1');
    }
    // Now digits stand for the number times 10^decimals.
    const qsizetype wholeLength = digits.size() - decimals;
    if (wholeLength > 0) {
        whole = digits.left(wholeLength);
        fraction = digits.mid(wholeLength);
    } else {
        whole.clear();
        fraction = QString(-wholeLength, u'0') + digits;
    }
    while (whole.startsWith(u'0')) {
        whole.remove(0, 1);
    }
}

// One section of a number pattern: digit placeholders 0 (a digit or 0) and
// # (a digit or nothing), one decimal point, commas for thousands (two
// together, or one before the point, divide by a thousand), % (times 100),
// E+ E- e+ e- (scientific), "quoted" and \escaped text; other characters
// stand for themselves.
QString formatSection(double n, const QString& pattern) {
    const QLocale locale;
    struct Piece {
        QChar placeholder;  // 0 or #, or null for literal text
        QString text;
    };
    std::vector<Piece> whole;
    std::vector<Piece> fraction;
    std::vector<Piece> exponentPieces;
    QString exponentSign;  // "+" or "-" once E is seen
    bool point = false;
    bool percent = false;
    bool grouping = false;
    int scale = 0;
    auto* pieces = &whole;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'0' || c == u'#') {
            pieces->push_back({c, {}});
        } else if (c == u'.' && !point && exponentSign.isEmpty()) {
            point = true;
            pieces = &fraction;
        } else if (c == u',' && pieces == &whole) {
            // Before the point or the pattern's end with no digit after it:
            // a thousand's scaling; between digits: grouping.
            qsizetype k = i + 1;
            while (k < pattern.size() && pattern[k] == u',') {
                ++k;
            }
            const bool digitAfter =
                k < pattern.size() && (pattern[k] == u'0' || pattern[k] == u'#');
            if (digitAfter) {
                grouping = true;
            } else {
                scale += int(k - i);
            }
            i = k - 1;
        } else if ((c == u'E' || c == u'e') && i + 1 < pattern.size() &&
                   (pattern[i + 1] == u'+' || pattern[i + 1] == u'-') && exponentSign.isEmpty()) {
            exponentSign = pattern[i + 1];
            exponentPieces.push_back({QChar(), QString(c)});
            pieces = &exponentPieces;
            ++i;
        } else if (c == u'%') {
            percent = true;
            pieces->push_back({QChar(), QStringLiteral("%")});
        } else if (c == u'\\' && i + 1 < pattern.size()) {
            pieces->push_back({QChar(), QString(pattern[++i])});
        } else if (c == u'"') {
            const qsizetype close = pattern.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close;
            pieces->push_back({QChar(), pattern.mid(i + 1, end - i - 1)});
            i = end;
        } else {
            pieces->push_back({QChar(), QString(c)});
        }
    }
    double value = std::fabs(n);
    if (percent) {
        value *= 100;
    }
    for (int k = 0; k < scale; ++k) {
        value /= 1000;
    }
    const auto count = [](const std::vector<Piece>& list) {
        return int(std::count_if(list.begin(), list.end(),
                                 [](const Piece& p) { return !p.placeholder.isNull(); }));
    };
    const int wholePlaces = count(whole);
    const int decimals = count(fraction);
    int exponent = 0;
    if (!exponentSign.isEmpty() && value != 0) {
        // As many digits before the point as the pattern has places there.
        exponent = int(std::floor(std::log10(value))) - std::max(wholePlaces, 1) + 1;
        value /= std::pow(10.0, exponent);
        QString w;
        QString f;
        decimalDigits(value, decimals, w, f);
        if (w.size() > std::max(wholePlaces, 1)) {  // rounding reached the next power
            ++exponent;
            value /= 10;
        }
    }
    QString wholeDigits;
    QString fractionDigits;
    decimalDigits(value, decimals, wholeDigits, fractionDigits);
    if (grouping) {
        for (qsizetype k = wholeDigits.size() - 3; k > 0; k -= 3) {
            wholeDigits.insert(k, QChar(0xE000));  // a mark for the separator, never a digit
        }
    }
    // Whole places take the digits from the right; the first takes the rest.
    QString left;
    qsizetype remaining = wholeDigits.size();
    int placesLeft = wholePlaces;
    for (auto it = whole.rbegin(); it != whole.rend(); ++it) {
        if (it->placeholder.isNull()) {
            left.prepend(it->text);
            continue;
        }
        --placesLeft;
        QString here;
        // A digit and the separator marks beside it belong to one place.
        auto takeOne = [&] {
            while (remaining > 0 && wholeDigits[remaining - 1] == QChar(0xE000)) {
                here.prepend(wholeDigits[--remaining]);
            }
            if (remaining > 0) {
                here.prepend(wholeDigits[--remaining]);
            }
        };
        if (placesLeft == 0) {
            here = wholeDigits.left(remaining);
            remaining = 0;
        } else {
            takeOne();
        }
        if (here.isEmpty() && it->placeholder == u'0') {
            here = QStringLiteral("0");
        }
        left.prepend(here);
    }
    if (wholePlaces == 0 && !wholeDigits.isEmpty()) {
        left.prepend(wholeDigits);
    }
    left.replace(QChar(0xE000), locale.groupSeparator());
    // Fraction places take the digits from the left; # drops trailing zeros.
    std::vector<QChar> fractionKinds;
    for (const Piece& piece : fraction) {
        if (!piece.placeholder.isNull()) {
            fractionKinds.push_back(piece.placeholder);
        }
    }
    int shown = decimals;
    while (shown > 0 && fractionKinds[std::size_t(shown - 1)] == u'#' &&
           fractionDigits[shown - 1] == u'0') {
        --shown;
    }
    QString right;
    int place = 0;
    for (const Piece& piece : fraction) {
        if (piece.placeholder.isNull()) {
            right += piece.text;
        } else {
            if (place < shown) {
                right += fractionDigits[place];
            }
            ++place;
        }
    }
    QString text = left;
    if (point) {
        text += locale.decimalPoint() + right;
    }
    if (!exponentSign.isEmpty()) {
        int exponentPlaces = count(exponentPieces);
        QString digits = QString::number(std::abs(exponent));
        if (digits.size() < exponentPlaces) {
            digits = QString(exponentPlaces - digits.size(), u'0') + digits;
        }
        const QString sign = exponent < 0
                                 ? QStringLiteral("-")
                                 : (exponentSign == u"+" ? QStringLiteral("+") : QString());
        QString tail;
        bool digitsPlaced = false;
        for (const Piece& piece : exponentPieces) {
            if (piece.placeholder.isNull()) {
                tail += piece.text;
                if (&piece == &exponentPieces.front()) {
                    tail += sign;
                }
            } else if (!digitsPlaced) {
                tail += digits;
                digitsPlaced = true;
            }
        }
        text += tail;
    }
    return text;
}

// A number pattern of up to three sections: positive;negative;zero. Without
// a negative section a negative number takes the first and a minus sign.
QString formatNumber(double n, const QString& pattern) {
    if (!std::isfinite(n)) {
        return textOf(n);  // no digits to place
    }
    QStringList sections;
    {
        QString current;
        bool quoted = false;
        for (qsizetype i = 0; i < pattern.size(); ++i) {
            const QChar c = pattern[i];
            if (c == u'"') {
                quoted = !quoted;
            } else if (c == u'\\' && i + 1 < pattern.size() && !quoted) {
                current += c;
                current += pattern[++i];
                continue;
            } else if (c == u';' && !quoted) {
                sections << current;
                current.clear();
                continue;
            }
            current += c;
        }
        sections << current;
    }
    if (n == 0 && sections.size() >= 3 && !sections[2].isEmpty()) {
        return formatSection(0, sections[2]);
    }
    if (n < 0 && sections.size() >= 2 && !sections[1].isEmpty()) {
        return formatSection(n, sections[1]);
    }
    const QString text = formatSection(n, sections[0]);
    const bool showsDigit =
        std::any_of(text.begin(), text.end(), [](QChar c) { return c >= u'1' && c <= u'9'; });
    return n < 0 && showsDigit ? u'-' + text : text;
}

// The named formats of numbers, Yes/No and dates (any letter case).
enum class Named { None, Number, Yes, Date };

Named namedKind(const QString& lower) {
    static const char* const kNumber[] = {"general number", "currency", "fixed",
                                          "standard",       "percent",  "scientific"};
    static const char* const kYes[] = {"yes/no", "true/false", "on/off"};
    static const char* const kDate[] = {"general date", "long date",   "medium date", "short date",
                                        "long time",    "medium time", "short time"};
    for (const char* name : kNumber) {
        if (lower == QLatin1String(name)) {
            return Named::Number;
        }
    }
    for (const char* name : kYes) {
        if (lower == QLatin1String(name)) {
            return Named::Yes;
        }
    }
    for (const char* name : kDate) {
        if (lower == QLatin1String(name)) {
            return Named::Date;
        }
    }
    return Named::None;
}

QString formatNamedNumber(double n, const QString& lower) {
    const QLocale locale;
    if (lower == u"general number") {
        return textOf(n);
    }
    if (lower == u"currency") {
        return formatNumber(n, QStringLiteral("\"%1\"#,##0.00").arg(locale.currencySymbol()));
    }
    if (lower == u"fixed") {
        return formatNumber(n, QStringLiteral("0.00"));
    }
    if (lower == u"standard") {
        return formatNumber(n, QStringLiteral("#,##0.00"));
    }
    if (lower == u"percent") {
        return formatNumber(n, QStringLiteral("0.00%"));
    }
    return formatNumber(n, QStringLiteral("0.00E+00"));  // scientific
}

// Yes/No, True/False, On/Off: the second word for 0, the first for any other number.
QString formatYes(double n, const QString& lower) {
    static const char* const kWords[][2] = {{"Yes", "No"}, {"True", "False"}, {"On", "Off"}};
    const int which = lower.startsWith(u"yes") ? 0 : (lower.startsWith(u"true") ? 1 : 2);
    return QString::fromLatin1(kWords[which][n == 0 ? 1 : 0]);
}

// Whether a pattern of Access's is one of dates: it holds a date letter
// outside quotes and escapes.
bool isDatePattern(const QString& pattern) {
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i].toLower();
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'\\') {
            ++i;
        } else if (!quoted && (c == u'y' || c == u'd' || c == u'h' || c == u'n' || c == u'm' ||
                               c == u's' || c == u'q' || c == u'w')) {
            return true;
        }
    }
    return false;
}

}  // namespace

QString formatValue(const Value& value, const QString& pattern) {
    const QString lower = pattern.toLower();
    const Named named = namedKind(lower);
    const auto* dt = std::get_if<QDateTime>(&value);
    if (pattern.isEmpty()) {
        return dt ? formatDate(*dt, pattern) : textOf(value);
    }
    // Text that reads as a number is formatted as the number; other text stays.
    const std::optional<double> n = numberOf(value);
    if (named == Named::Date || (named == Named::None && isDatePattern(pattern))) {
        if (dt) {
            return formatDate(*dt, pattern);
        }
        if (!n) {
            return textOf(value);
        }
        const QDateTime asDate = dateFromLinear(*n);
        return asDate.isValid() ? formatDate(asDate, pattern) : textOf(value);
    }
    if (!n) {
        return textOf(value);
    }
    switch (named) {
        case Named::Number:
            return formatNamedNumber(*n, lower);
        case Named::Yes:
            return formatYes(*n, lower);
        default:
            return formatNumber(*n, pattern);
    }
}

}  // namespace vaskord::data
