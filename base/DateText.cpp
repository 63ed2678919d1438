// Reading a typed date tries the locale's own orders before the year-first
// forms, and a two-digit year is placed in a fixed century window so that the
// same text means the same day on every machine.

#include "base/DateText.h"

#include <QList>
#include <algorithm>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace vaskord {

namespace {

// Rewrites each run of one of the field letters d, M and y in a date format,
// leaving quoted text and every other letter as they are.
QString rewriteFields(const QString& format,
                      const std::function<QString(QChar, qsizetype)>& field) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            ++i;
            continue;
        }
        qsizetype run = 1;
        while (i + run < format.size() && format[i + run] == c) {
            ++run;
        }
        const bool isField = !quoted && (c == u'd' || c == u'M' || c == u'y');
        out += isField ? field(c, run) : format.mid(i, run);
        i += run;
    }
    return out;
}

// The short format as typing reads it: day and month of one or two digits
// (a day or month name stays as it is), the year in the given number of digits.
QString typingFormat(const QString& shortFormat, qsizetype yearDigits) {
    return rewriteFields(shortFormat, [yearDigits](QChar c, qsizetype run) {
        if (c == u'y') {
            return QString(yearDigits, u'y');
        }
        return run <= 2 ? QString(c) : QString(run, c);
    });
}

// The order of the day, month and year fields of a format such as "dMy", or
// empty when a day or month is written as a name.
QString numericFieldOrder(const QString& format) {
    QString order;
    bool named = false;
    rewriteFields(format, [&order, &named](QChar c, qsizetype run) {
        order += c;
        named = named || (c != u'y' && run > 2);
        return QString();
    });
    return named ? QString() : order;
}

// The start and length of each run of decimal digits in the text.
QList<std::pair<qsizetype, qsizetype>> digitRuns(const QString& text) {
    QList<std::pair<qsizetype, qsizetype>> runs;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype run = 0;
        while (i + run < text.size() && text[i + run] >= u'0' && text[i + run] <= u'9') {
            ++run;
        }
        if (run > 0) {
            runs.append({i, run});
        }
        i += std::max<qsizetype>(run, 1);
    }
    return runs;
}

// The text with a two-digit year written out as 1950 to 2049, when the text
// gives the short format's three numbers and the year is one of two digits.
// The toolkit would read such a year as 19xx and so refuse 29 February of
// "00", which is 2000, a leap year.
QString withFourDigitYear(const QString& text, const QString& shortFormat) {
    const QString order = numericFieldOrder(shortFormat);
    const qsizetype yearField = order.indexOf(u'y');
    if (order.size() != 3 || yearField < 0) {
        return {};
    }
    const QList<std::pair<qsizetype, qsizetype>> numbers = digitRuns(text);
    if (numbers.size() != 3 || numbers[yearField].second != 2) {
        return {};
    }
    const auto [start, length] = numbers[yearField];
    const int year = text.mid(start, length).toInt();
    QString out = text;
    out.replace(start, length, QString::number(year < 50 ? 2000 + year : 1900 + year));
    return out;
}

}  // namespace

QString shortDateFormat(const QLocale& locale) {
    return rewriteFields(locale.dateFormat(QLocale::ShortFormat), [](QChar c, qsizetype run) {
        return c == u'y' ? u"yyyy"_s : QString(run, c);
    });
}

namespace {

std::optional<QDate> readUnsignedDate(const QString& trimmed, const QLocale& locale) {
    const QString shortFormat = locale.dateFormat(QLocale::ShortFormat);
    const QString withFullYear[] = {
        typingFormat(shortFormat, 4),
        locale.dateFormat(QLocale::LongFormat),
        u"yyyy-M-d"_s,
        u"yyyy/M/d"_s,
    };
    for (const QString& format : withFullYear) {
        const QDate date = locale.toDate(trimmed, format);
        if (date.isValid()) {
            return date;
        }
    }
    if (const QString full = withFourDigitYear(trimmed, shortFormat); !full.isEmpty()) {
        const QDate date = locale.toDate(full, typingFormat(shortFormat, 4));
        if (date.isValid()) {
            return date;
        }
    }
    // The toolkit reads a two-digit year as 19xx.
    const QDate date = locale.toDate(trimmed, typingFormat(shortFormat, 2));
    if (date.isValid()) {
        return date.year() < 1950 ? date.addYears(100) : date;
    }
    return std::nullopt;
}

}  // namespace

std::optional<QDate> readTypedDate(const QString& text, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return QDate();
    }
    // The toolkit reads a year with a sign, and "-2015" as a year before the
    // common era, which no library holds and no SQL date literal can say.
    const std::optional<QDate> date = readUnsignedDate(trimmed, locale);
    if (!date || date->year() < 1) {
        return std::nullopt;
    }
    return date;
}

std::optional<QDate> monthLackingTheDay(const QString& text, const QLocale& locale) {
    const QString trimmed = text.trimmed();
    if (readTypedDate(trimmed, locale)) {
        return std::nullopt;
    }
    // The day is taken for the first of its month: if the text is then a
    // date, only the day was wrong. The day may stand where the locale's
    // short format puts it, or last in a year-first text.
    const QList<std::pair<qsizetype, qsizetype>> numbers = digitRuns(trimmed);
    if (numbers.size() != 3) {
        return std::nullopt;
    }
    for (const QString& order :
         {numericFieldOrder(locale.dateFormat(QLocale::ShortFormat)), u"yMd"_s}) {
        const qsizetype dayField = order.indexOf(u'd');
        if (order.size() != 3 || dayField < 0) {
            continue;
        }
        const auto [start, length] = numbers[dayField];
        const int day = trimmed.mid(start, length).toInt();
        // Day 0 and days 29 to 31 are those some month lacks.
        if (day != 0 && (day < 29 || day > 31)) {
            continue;
        }
        QString firstOfMonth = trimmed;
        firstOfMonth.replace(start, length, QString(length - 1, u'0') + u'1');
        if (const std::optional<QDate> month = readTypedDate(firstOfMonth, locale)) {
            return month;
        }
    }
    return std::nullopt;
}

}  // namespace vaskord
