// The functions of Access's expression service that queries use most: text,
// date, conversion, NULL handling and arithmetic. Each follows the VBA
// function of its name; NULL in gives NULL out unless the function exists
// to look at NULL (Nz, IsNull, IIf, Switch).

#include "data/query/Functions.h"

#include <QDate>
#include <QLocale>
#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "data/Errors.h"
#include "data/access/FieldValues.h"
#include "data/query/Format.h"

namespace vaskord::data {

namespace {

[[noreturn]] void badArgument(qsizetype position, const QString& why) {
    raise(QStringLiteral("函数参数无效（第 %1 个字符）：%2。").arg(position + 1).arg(why));
}

double number(const ArgList& args, std::size_t i, const Value& v) {
    const std::optional<double> n = numberOf(v);
    if (!n) {
        badArgument(args.position(i), QStringLiteral("'%1' 不是数字").arg(textOf(v)));
    }
    return *n;
}

qint64 whole(const ArgList& args, std::size_t i, const Value& v) {
    const std::optional<qint64> n = roundToWhole(number(args, i, v));
    if (!n) {
        badArgument(args.position(i), QStringLiteral("数值溢出"));
    }
    return *n;
}

// A text read as a date the way CDate reads it: ISO forms, or the locale's.
std::optional<QDateTime> dateOfText(const QString& text) {
    const QString t = text.trimmed();
    for (const char* format : {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy-M-d", "yyyy/M/d H:m:s",
                               "yyyy/M/d", "H:m:s", "H:m"}) {
        QDateTime dt = QDateTime::fromString(t, QLatin1String(format));
        if (dt.isValid()) {
            if (QLatin1String(format).startsWith(u'H')) {
                dt.setDate(QDate(1899, 12, 30));
            }
            dt.setTimeSpec(Qt::UTC);
            return dt;
        }
    }
    return std::nullopt;
}

QDateTime date(const ArgList& args, std::size_t i, const Value& v) {
    if (const auto* dt = std::get_if<QDateTime>(&v)) {
        if (!dt->isValid()) {
            badArgument(args.position(i), QStringLiteral("日期超出范围"));
        }
        return *dt;
    }
    if (const auto* text = std::get_if<QString>(&v)) {
        if (const std::optional<QDateTime> dt = dateOfText(*text)) {
            return *dt;
        }
    }
    const std::optional<double> n = numberOf(v);
    if (!n) {
        badArgument(args.position(i), QStringLiteral("'%1' 不是日期").arg(textOf(v)));
    }
    const QDateTime dt = dateFromLinear(*n);
    if (!dt.isValid()) {
        badArgument(args.position(i), QStringLiteral("日期超出范围"));
    }
    return dt;
}

bool anyNull(const std::vector<Value>& values) {
    for (const Value& v : values) {
        if (isNull(v)) {
            return true;
        }
    }
    return false;
}

std::vector<Value> all(const ArgList& args) {
    std::vector<Value> values;
    values.reserve(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
        values.push_back(args[i]);
    }
    return values;
}

// ---------------------------------------------------------------- text

Value len(const ArgList& args, qsizetype) {
    const Value v = args[0];
    return isNull(v) ? Value() : Value(qint64(textOf(v).size()));
}

// A length argument: a whole number, not negative.
qint64 lengthArgument(const ArgList& args, std::size_t index, const Value& value) {
    const qint64 n = whole(args, index, value);
    if (n < 0) {
        badArgument(args.position(index), QStringLiteral("长度不能为负"));
    }
    return n;
}

// Left and Right: the first or the last n characters.
Value endOf(const ArgList& args, bool first) {
    const auto v = all(args);
    if (anyNull(v)) {
        return {};
    }
    const auto n = qsizetype(std::min<qint64>(lengthArgument(args, 1, v[1]), 1 << 30));
    const QString text = textOf(v[0]);
    return first ? text.left(n) : text.right(n);
}

Value left(const ArgList& args, qsizetype) {
    return endOf(args, true);
}

Value right(const ArgList& args, qsizetype) {
    return endOf(args, false);
}

Value mid(const ArgList& args, qsizetype) {
    const auto v = all(args);
    if (isNull(v[0])) {
        return {};
    }
    const qint64 start = whole(args, 1, v[1]);
    if (start < 1) {
        badArgument(args.position(1), QStringLiteral("起始位置须从 1 开始"));
    }
    const QString text = textOf(v[0]);
    if (start > text.size()) {
        return QString();
    }
    qint64 length = text.size();
    if (v.size() > 2 && !isNull(v[2])) {
        length = lengthArgument(args, 2, v[2]);
    }
    return text.mid(qsizetype(start - 1), qsizetype(std::min<qint64>(length, text.size())));
}

Value ucase(const ArgList& args, qsizetype) {
    const Value v = args[0];
    return isNull(v) ? Value() : Value(textOf(v).toUpper());
}

Value lcase(const ArgList& args, qsizetype) {
    const Value v = args[0];
    return isNull(v) ? Value() : Value(textOf(v).toLower());
}

// VBA's Trim family removes blanks only, not tabs or line breaks.
QString trimmed(const QString& text, bool front, bool back) {
    qsizetype from = 0;
    qsizetype to = text.size();
    while (front && from < to && text[from] == u' ') {
        ++from;
    }
    while (back && to > from && text[to - 1] == u' ') {
        --to;
    }
    return text.sliced(from, to - from);
}

Value trim(const ArgList& args, qsizetype) {
    const Value v = args[0];
    return isNull(v) ? Value() : Value(trimmed(textOf(v), true, true));
}

Value ltrim(const ArgList& args, qsizetype) {
    const Value v = args[0];
    return isNull(v) ? Value() : Value(trimmed(textOf(v), true, false));
}

Value rtrim(const ArgList& args, qsizetype) {
    const Value v = args[0];
    return isNull(v) ? Value() : Value(trimmed(textOf(v), false, true));
}

// How two texts compare: the compare argument of InStr and Replace.
// 0 (vbBinaryCompare) minds letter case; 1 (vbTextCompare), 2
// (vbDatabaseCompare) and -1 (as the module says) do not, as a query's text
// comparison does not.
Qt::CaseSensitivity comparison(const ArgList& args, std::size_t i, const Value& v) {
    if (isNull(v)) {
        badArgument(args.position(i), QStringLiteral("比较方式不能为 Null"));
    }
    const qint64 kind = whole(args, i, v);
    if (kind == 0) {
        return Qt::CaseSensitive;
    }
    if (kind == 1 || kind == 2 || kind == -1) {
        return Qt::CaseInsensitive;
    }
    badArgument(args.position(i), QStringLiteral("比较方式须为 -1、0、1 或 2"));
}

// InStr([start, ] text, sought [, compare]): the 1-based place, 0 when
// absent; without compare letter case does not count, as in a query's text
// comparison. With compare the start must be given too, as VBA has it.
Value instr(const ArgList& args, qsizetype position) {
    const auto v = all(args);
    std::size_t first = 0;
    qint64 start = 1;
    Qt::CaseSensitivity cs = Qt::CaseInsensitive;
    if (v.size() >= 3) {
        if (isNull(v[0])) {
            badArgument(args.position(0), QStringLiteral("起始位置不能为 Null"));
        }
        if (std::holds_alternative<QString>(v[0]) && !numberOf(v[0])) {
            badArgument(position, QStringLiteral("给出三个以上参数时第一个是起始位置"));
        }
        start = whole(args, 0, v[0]);
        if (start < 1) {
            badArgument(args.position(0), QStringLiteral("起始位置须从 1 开始"));
        }
        first = 1;
    }
    if (v.size() == 4) {
        cs = comparison(args, 3, v[3]);
    }
    if (isNull(v[first]) || isNull(v[first + 1])) {
        return {};
    }
    const QString text = textOf(v[first]);
    if (start > text.size() + 1) {
        return qint64(0);
    }
    const qsizetype at = text.indexOf(textOf(v[first + 1]), qsizetype(start - 1), cs);
    return qint64(at + 1);
}

// Replace(text, find, with [, start [, count [, compare]]]): the text from
// `start` on (what lies before it is dropped, as VBA does), with at most
// `count` finds replaced (-1: all); binary comparison unless told.
Value replace(const ArgList& args, qsizetype) {
    const auto v = all(args);
    if (isNull(v[0])) {
        return {};
    }
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (isNull(v[i])) {
            badArgument(args.position(i), QStringLiteral("参数不能为 Null"));
        }
    }
    qint64 start = 1;
    if (v.size() > 3) {
        start = whole(args, 3, v[3]);
        if (start < 1) {
            badArgument(args.position(3), QStringLiteral("起始位置须从 1 开始"));
        }
    }
    qint64 count = -1;
    if (v.size() > 4) {
        count = whole(args, 4, v[4]);
        if (count < -1) {
            badArgument(args.position(4), QStringLiteral("替换次数须为 -1 或不小于 0"));
        }
    }
    const Qt::CaseSensitivity cs = v.size() > 5 ? comparison(args, 5, v[5]) : Qt::CaseSensitive;
    const QString whole = textOf(v[0]);
    if (start > whole.size()) {
        return QString();
    }
    const QString text = whole.mid(qsizetype(start - 1));
    const QString sought = textOf(v[1]);
    const QString with = textOf(v[2]);
    if (sought.isEmpty() || count == 0) {
        return text;
    }
    QString out;
    qsizetype from = 0;
    for (qint64 done = 0; count < 0 || done < count; ++done) {
        const qsizetype at = text.indexOf(sought, from, cs);
        if (at < 0) {
            break;
        }
        out += QStringView(text).sliced(from, at - from);
        out += with;
        from = at + sought.size();
    }
    out += QStringView(text).sliced(from);
    return out;
}

constexpr qint64 kMaxMadeText = 1 << 20;  // what Space and String may make

Value space(const ArgList& args, qsizetype) {
    const Value v = args[0];
    if (isNull(v)) {
        return {};
    }
    const qint64 n = whole(args, 0, v);
    if (n < 0 || n > kMaxMadeText) {
        badArgument(args.position(0), QStringLiteral("长度须在 0 到 %1 之间").arg(kMaxMadeText));
    }
    return QString(qsizetype(n), u' ');
}

Value string(const ArgList& args, qsizetype) {
    const auto v = all(args);
    if (anyNull(v)) {
        return {};
    }
    const qint64 n = whole(args, 0, v[0]);
    if (n < 0 || n > kMaxMadeText) {
        badArgument(args.position(0), QStringLiteral("长度须在 0 到 %1 之间").arg(kMaxMadeText));
    }
    QChar c;
    if (const auto* text = std::get_if<QString>(&v[1])) {
        if (text->isEmpty()) {
            badArgument(args.position(1), QStringLiteral("字符不能为空"));
        }
        c = text->front();
    } else {
        c = QChar(char16_t(whole(args, 1, v[1]) & 0xFFFF));
    }
    return QString(qsizetype(n), c);
}

// ---------------------------------------------------------------- dates

template <int Part>
Value datePart(const ArgList& args, qsizetype) {
    const Value v = args[0];
    if (isNull(v)) {
        return {};
    }
    const QDateTime dt = date(args, 0, v);
    switch (Part) {
        case 0:
            return qint64(dt.date().year());
        case 1:
            return qint64(dt.date().month());
        case 2:
            return qint64(dt.date().day());
        case 3:
            return qint64(dt.time().hour());
        case 4:
            return qint64(dt.time().minute());
        default:
            return qint64(dt.time().second());
    }
}

// Weekday(date [, first day]): 1 is Sunday unless another first day is given.
Value weekday(const ArgList& args, qsizetype) {
    const auto v = all(args);
    if (isNull(v[0])) {
        return {};
    }
    const int isoDay = date(args, 0, v[0]).date().dayOfWeek();  // Monday 1 .. Sunday 7
    const qint64 first = v.size() > 1 && !isNull(v[1]) ? whole(args, 1, v[1]) : 1;
    if (first < 1 || first > 7) {
        badArgument(args.position(1), QStringLiteral("一周的第一天须为 1 到 7"));
    }
    const int sundayBased = isoDay % 7 + 1;  // Sunday 1 .. Saturday 7
    return qint64((sundayBased - first + 7) % 7 + 1);
}

QDateTime utcDateTime(QDate day, QTime time = QTime(0, 0)) {
    return QDateTime(day, time, Qt::UTC);
}

// Months and days past their range carry over, as DateSerial(2024, 14, 0)
// is 2025-01-31.
Value dateSerial(const ArgList& args, qsizetype position) {
    const auto v = all(args);
    if (anyNull(v)) {
        return {};
    }
    const qint64 year = whole(args, 0, v[0]);
    const qint64 month = whole(args, 1, v[1]);
    const qint64 day = whole(args, 2, v[2]);
    if (std::llabs(year) > 10000 || std::llabs(month) > 120000 || std::llabs(day) > 3660000) {
        badArgument(position, QStringLiteral("日期超出范围"));
    }
    const qint64 months = year * 12 + (month - 1);
    const QDate first(int(months >= 0 ? months / 12 : (months - 11) / 12),
                      int((months % 12 + 12) % 12) + 1, 1);
    const QDate result = first.addDays(day - 1);
    if (!result.isValid() || result.year() < 100 || result.year() > 9999) {
        badArgument(position, QStringLiteral("日期超出范围"));
    }
    return utcDateTime(result);
}

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };

Interval interval(const ArgList& args, const Value& v) {
    const QString text = textOf(v).toLower();
    static const std::array<std::pair<const char*, Interval>, 10> kIntervals{{
        {"yyyy", Interval::Year},
        {"q", Interval::Quarter},
        {"m", Interval::Month},
        {"y", Interval::DayOfYear},
        {"d", Interval::Day},
        {"w", Interval::Weekday},
        {"ww", Interval::Week},
        {"h", Interval::Hour},
        {"n", Interval::Minute},
        {"s", Interval::Second},
    }};
    for (const auto& [name, kind] : kIntervals) {
        if (text == QLatin1String(name)) {
            return kind;
        }
    }
    badArgument(args.position(0), QStringLiteral("无法识别的时间间隔 '%1'").arg(textOf(v)));
}

Value dateAdd(const ArgList& args, qsizetype position) {
    const auto v = all(args);
    if (anyNull(v)) {
        return {};
    }
    const Interval kind = interval(args, v[0]);
    const qint64 n = whole(args, 1, v[1]);
    const QDateTime from = date(args, 2, v[2]);
    // No step of any interval may leave the years 100 to 9999; bounding the
    // count keeps the sums below in range too.
    if (std::llabs(n) > 400000000000LL || (kind <= Interval::Month && std::llabs(n) > 120000) ||
        ((kind == Interval::DayOfYear || kind == Interval::Day || kind == Interval::Weekday ||
          kind == Interval::Week) &&
         std::llabs(n) > 3700000)) {
        badArgument(position, QStringLiteral("日期超出范围"));
    }
    QDateTime to;
    switch (kind) {
        case Interval::Year:
            to = from.addYears(int(n));
            break;
        case Interval::Quarter:
            to = from.addMonths(int(n * 3));
            break;
        case Interval::Month:
            to = from.addMonths(int(n));
            break;
        case Interval::DayOfYear:
        case Interval::Day:
        case Interval::Weekday:
            to = from.addDays(n);
            break;
        case Interval::Week:
            to = from.addDays(n * 7);
            break;
        case Interval::Hour:
            to = from.addSecs(n * 3600);
            break;
        case Interval::Minute:
            to = from.addSecs(n * 60);
            break;
        case Interval::Second:
            to = from.addSecs(n);
            break;
    }
    if (!to.isValid() || to.date().year() < 100 || to.date().year() > 9999) {
        badArgument(position, QStringLiteral("日期超出范围"));
    }
    return to;
}

// The firstdayofweek argument: 1 Sunday .. 7 Saturday; 0 (as the system
// says) is Sunday, as on a Chinese or American Windows. As a Qt day of the
// week: Monday 1 .. Sunday 7.
int firstDayOfWeek(const ArgList& args, const std::vector<Value>& v, std::size_t i) {
    if (v.size() <= i || isNull(v[i])) {
        return 7;
    }
    const qint64 first = whole(args, i, v[i]);
    if (first < 0 || first > 7) {
        badArgument(args.position(i), QStringLiteral("一周的第一天须为 0 到 7"));
    }
    return first <= 1 ? 7 : int(first - 1);
}

// The firstweekofyear argument: 1 the week of January 1, 2 the first week
// with four days of the year, 3 the first whole week; 0 (the system's) is 1.
int firstWeekOfYear(const ArgList& args, const std::vector<Value>& v, std::size_t i) {
    if (v.size() <= i || isNull(v[i])) {
        return 1;
    }
    const qint64 first = whole(args, i, v[i]);
    if (first < 0 || first > 3) {
        badArgument(args.position(i), QStringLiteral("一年的第一周须为 0 到 3"));
    }
    return first == 0 ? 1 : int(first);
}

// The day that starts the week holding `day`.
QDate weekStart(QDate day, int firstDay) {
    return day.addDays(-((day.dayOfWeek() - firstDay + 7) % 7));
}

// The first day of week 1 of `year`.
QDate firstWeek(int year, int firstDay, int firstWeekRule) {
    const QDate jan1(year, 1, 1);
    const QDate start = weekStart(jan1, firstDay);
    const qint64 daysBefore = start.daysTo(jan1);  // of the old year in that week
    if (firstWeekRule == 2 && daysBefore > 3) {
        return start.addDays(7);  // fewer than four days of the new year
    }
    if (firstWeekRule == 3 && daysBefore > 0) {
        return start.addDays(7);  // not a whole week
    }
    return start;
}

// The week number DatePart("ww") gives. A day before week 1 is in the last
// week of the year before; with the four-day rule a day from next year's
// week 1 on is in week 1, so that Monday and rule 2 give ISO 8601 weeks.
qint64 weekOfYear(QDate day, int firstDay, int firstWeekRule) {
    QDate start = firstWeek(day.year(), firstDay, firstWeekRule);
    if (day < start) {
        start = firstWeek(day.year() - 1, firstDay, firstWeekRule);
    } else if (firstWeekRule == 2) {
        const QDate next = firstWeek(day.year() + 1, firstDay, firstWeekRule);
        if (day >= next) {
            start = next;
        }
    }
    return start.daysTo(day) / 7 + 1;
}

// DateDiff counts the boundaries crossed: from 12-31 to 01-01 is one year;
// "ww" counts the first days of the week crossed.
Value dateDiff(const ArgList& args, qsizetype) {
    const auto v = all(args);
    if (isNull(v[0]) || isNull(v[1]) || isNull(v[2])) {
        return {};
    }
    const Interval kind = interval(args, v[0]);
    const QDateTime a = date(args, 1, v[1]);
    const QDateTime b = date(args, 2, v[2]);
    const int firstDay = firstDayOfWeek(args, v, 3);
    firstWeekOfYear(args, v, 4);  // checked; no count of DateDiff depends on it
    const auto seconds = [](const QDateTime& t) {
        return QDate(1899, 12, 30).daysTo(t.date()) * 86400 +
               t.time().msecsSinceStartOfDay() / 1000;
    };
    switch (kind) {
        case Interval::Year:
            return qint64(b.date().year() - a.date().year());
        case Interval::Quarter:
            return qint64((b.date().year() * 4 + (b.date().month() - 1) / 3) -
                          (a.date().year() * 4 + (a.date().month() - 1) / 3));
        case Interval::Month:
            return qint64((b.date().year() * 12 + b.date().month()) -
                          (a.date().year() * 12 + a.date().month()));
        case Interval::DayOfYear:
        case Interval::Day:
            return qint64(a.date().daysTo(b.date()));
        case Interval::Weekday:
            return qint64(a.date().daysTo(b.date()) / 7);
        case Interval::Week:
            return qint64(weekStart(a.date(), firstDay).daysTo(weekStart(b.date(), firstDay)) / 7);
        case Interval::Hour:
            return qint64(seconds(b) / 3600 - seconds(a) / 3600);
        case Interval::Minute:
            return qint64(seconds(b) / 60 - seconds(a) / 60);
        case Interval::Second:
            return qint64(seconds(b) - seconds(a));
    }
    return {};
}

Value datePartOf(const ArgList& args, qsizetype) {
    const auto v = all(args);
    if (isNull(v[0]) || isNull(v[1])) {
        return {};
    }
    const Interval kind = interval(args, v[0]);
    const QDateTime t = date(args, 1, v[1]);
    const int firstDay = firstDayOfWeek(args, v, 2);
    const int firstWeekRule = firstWeekOfYear(args, v, 3);
    switch (kind) {
        case Interval::Year:
            return qint64(t.date().year());
        case Interval::Quarter:
            return qint64((t.date().month() - 1) / 3 + 1);
        case Interval::Month:
            return qint64(t.date().month());
        case Interval::DayOfYear:
            return qint64(t.date().dayOfYear());
        case Interval::Day:
            return qint64(t.date().day());
        case Interval::Weekday:
            return qint64((t.date().dayOfWeek() - firstDay + 7) % 7 + 1);
        case Interval::Week:
            return weekOfYear(t.date(), firstDay, firstWeekRule);
        case Interval::Hour:
            return qint64(t.time().hour());
        case Interval::Minute:
            return qint64(t.time().minute());
        case Interval::Second:
            return qint64(t.time().second());
    }
    return {};
}

// The wall-clock time, as Access reads it from the computer's clock.
Value now(const ArgList&, qsizetype) {
    const QDateTime local = QDateTime::currentDateTime();
    return utcDateTime(local.date(),
                       QTime(local.time().hour(), local.time().minute(), local.time().second()));
}

Value today(const ArgList&, qsizetype) {
    return utcDateTime(QDate::currentDate());
}

// ---------------------------------------------------------------- NULL

// Nz(x) in a query is empty text for NULL, Nz(x, y) is y.
Value nz(const ArgList& args, qsizetype) {
    const Value v = args[0];
    if (!isNull(v)) {
        return v;
    }
    return args.size() > 1 ? args[1] : Value(QString());
}

Value iif(const ArgList& args, qsizetype) {
    return truthOf(args[0]) == Truth::True ? args[1] : args[2];
}

Value isNullFunction(const ArgList& args, qsizetype) {
    return isNull(args[0]);
}

Value switchFunction(const ArgList& args, qsizetype position) {
    if (args.size() % 2 != 0) {
        badArgument(position, QStringLiteral("Switch 的参数须成对出现"));
    }
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        if (truthOf(args[i]) == Truth::True) {
            return args[i + 1];
        }
    }
    return {};
}

// ---------------------------------------------------------------- conversion

Value cstr(const ArgList& args, qsizetype) {
    const Value v = args[0];
    if (isNull(v)) {
        return {};
    }
    if (const auto* yes = std::get_if<bool>(&v)) {
        return *yes ? QStringLiteral("True") : QStringLiteral("False");
    }
    return textOf(v);
}

template <qint64 Low, qint64 High>
Value cwhole(const ArgList& args, qsizetype position) {
    const Value v = args[0];
    if (isNull(v)) {
        return {};
    }
    const qint64 n = whole(args, 0, v);
    if (n < Low || n > High) {
        raise(QStringLiteral("数值溢出（第 %1 个字符）。").arg(position + 1));
    }
    return n;
}

Value cdbl(const ArgList& args, qsizetype) {
    const Value v = args[0];
    return isNull(v) ? Value() : Value(number(args, 0, v));
}

Value cdate(const ArgList& args, qsizetype) {
    const Value v = args[0];
    return isNull(v) ? Value() : Value(date(args, 0, v));
}

Value cbool(const ArgList& args, qsizetype) {
    const Value v = args[0];
    if (isNull(v)) {
        return {};
    }
    if (const auto* text = std::get_if<QString>(&v)) {
        if (text->compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) {
            return true;
        }
        if (text->compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) {
            return false;
        }
    }
    return number(args, 0, v) != 0;
}

// &H1F and &O17, as Val reads them: blanks skipped, as many digits of the
// base as follow; four hex digits or fewer make an Integer (&HFFFF is -1),
// more a Long (&HFFFFFFFF is -1 too). nullopt when the text is no such number.
std::optional<double> radixNumber(const QString& text) {
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) {
            ++i;
        }
    };
    skipBlanks();
    if (i + 1 >= text.size() || text[i] != u'&') {
        return std::nullopt;
    }
    const QChar kind = text[i + 1].toUpper();
    if (kind != u'H' && kind != u'O') {
        return std::nullopt;
    }
    const int base = kind == u'H' ? 16 : 8;
    i += 2;
    quint64 value = 0;
    int digits = 0;
    for (; i < text.size(); ++i) {
        if (text[i] == u' ' || text[i] == u'\t') {
            continue;
        }
        const char16_t c = text[i].unicode();
        int d = -1;
        if (c >= u'0' && c <= u'9') {
            d = c - u'0';
        } else if (c >= u'a' && c <= u'f') {
            d = c - u'a' + 10;
        } else if (c >= u'A' && c <= u'F') {
            d = c - u'A' + 10;
        }
        if (d >= base) {
            d = -1;
        }
        if (d < 0) {
            break;
        }
        value = value * quint64(base) + quint64(d);
        if (value > 0xFFFFFFFFull) {
            return std::nullopt;  // beyond a Long: VBA overflows; no number
        }
        ++digits;
    }
    if (digits == 0) {
        return 0.0;
    }
    if (value <= 0xFFFF) {
        return double(qint16(quint16(value)));
    }
    return double(qint32(quint32(value)));
}

// Val reads as much of the text as makes a number, blanks ignored, and 0
// when nothing does.
Value val(const ArgList& args, qsizetype) {
    const Value v = args[0];
    if (isNull(v)) {
        return {};
    }
    if (!std::holds_alternative<QString>(v)) {
        return *numberOf(v);
    }
    if (const std::optional<double> radix = radixNumber(std::get<QString>(v))) {
        return *radix;
    }
    QString digits;
    bool point = false;
    for (const QChar c : std::get<QString>(v)) {
        if (c == u' ' || c == u'\t') {
            continue;
        }
        if ((c == u'-' || c == u'+') && digits.isEmpty()) {
            digits += c;
        } else if (c.isDigit() && c.unicode() < 128) {
            digits += c;
        } else if (c == u'.' && !point) {
            point = true;
            digits += c;
        } else {
            break;
        }
    }
    bool ok = false;
    const double n = digits.toDouble(&ok);
    return ok ? n : 0.0;
}

// Str gives a positive number a leading blank, where its sign would be.
Value str(const ArgList& args, qsizetype) {
    const Value v = args[0];
    if (isNull(v)) {
        return {};
    }
    const double n = number(args, 0, v);
    const QString text = textOf(std::holds_alternative<QString>(v) ? Value(n) : v);
    return n >= 0 ? u' ' + text : text;
}

// Int, Fix, Abs and Sgn keep a whole number whole.
template <int Kind>
Value rounding(const ArgList& args, qsizetype) {
    const Value v = args[0];
    if (isNull(v)) {
        return {};
    }
    if (const auto* w = std::get_if<qint64>(&v)) {
        switch (Kind) {
            case 2:
                return *w < 0 ? -*w : *w;
            case 3:
                return qint64(*w > 0 ? 1 : (*w < 0 ? -1 : 0));
            default:
                return *w;
        }
    }
    const double n = number(args, 0, v);
    switch (Kind) {
        case 0:
            return std::floor(n);
        case 1:
            return std::trunc(n);
        case 2:
            return std::fabs(n);
        default:
            return qint64(n > 0 ? 1 : (n < 0 ? -1 : 0));
    }
}

// Round(x [, places]) rounds half to even, as VBA does.
Value round(const ArgList& args, qsizetype) {
    const auto v = all(args);
    if (isNull(v[0])) {
        return {};
    }
    const qint64 places = v.size() > 1 && !isNull(v[1]) ? whole(args, 1, v[1]) : 0;
    if (places < 0 || places > 15) {
        badArgument(args.position(1), QStringLiteral("小数位数须在 0 到 15 之间"));
    }
    if (std::holds_alternative<qint64>(v[0])) {
        return v[0];
    }
    const double scale = std::pow(10.0, double(places));
    return std::nearbyint(number(args, 0, v[0]) * scale) / scale;
}

Value sqr(const ArgList& args, qsizetype) {
    const Value v = args[0];
    if (isNull(v)) {
        return {};
    }
    const double n = number(args, 0, v);
    if (n < 0) {
        badArgument(args.position(0), QStringLiteral("不能对负数开平方"));
    }
    return std::sqrt(n);
}

// ---------------------------------------------------------------- Format

Value format(const ArgList& args, qsizetype) {
    const auto v = all(args);
    if (isNull(v[0])) {
        return {};
    }
    return formatValue(v[0], v.size() > 1 && !isNull(v[1]) ? textOf(v[1]) : QString());
}

constexpr qint64 kIntegerLow = -32768;
constexpr qint64 kIntegerHigh = 32767;
constexpr qint64 kLongLow = -2147483648LL;
constexpr qint64 kLongHigh = 2147483647LL;

const Function kFunctions[] = {
    {u"Len", 1, 1, ExprType::Whole, len},
    {u"Left", 2, 2, ExprType::Text, left},
    {u"Right", 2, 2, ExprType::Text, right},
    {u"Mid", 2, 3, ExprType::Text, mid},
    {u"UCase", 1, 1, ExprType::Text, ucase},
    {u"LCase", 1, 1, ExprType::Text, lcase},
    {u"Trim", 1, 1, ExprType::Text, trim},
    {u"LTrim", 1, 1, ExprType::Text, ltrim},
    {u"RTrim", 1, 1, ExprType::Text, rtrim},
    {u"InStr", 2, 4, ExprType::Whole, instr},
    {u"Replace", 3, 6, ExprType::Text, replace},
    {u"Space", 1, 1, ExprType::Text, space},
    {u"String", 2, 2, ExprType::Text, string},
    {u"Year", 1, 1, ExprType::Whole, datePart<0>},
    {u"Month", 1, 1, ExprType::Whole, datePart<1>},
    {u"Day", 1, 1, ExprType::Whole, datePart<2>},
    {u"Hour", 1, 1, ExprType::Whole, datePart<3>},
    {u"Minute", 1, 1, ExprType::Whole, datePart<4>},
    {u"Second", 1, 1, ExprType::Whole, datePart<5>},
    {u"Weekday", 1, 2, ExprType::Whole, weekday},
    {u"DateSerial", 3, 3, ExprType::Date, dateSerial},
    {u"DateAdd", 3, 3, ExprType::Date, dateAdd},
    {u"DateDiff", 3, 5, ExprType::Whole, dateDiff},
    {u"DatePart", 2, 4, ExprType::Whole, datePartOf},
    {u"Date", 0, 0, ExprType::Date, today},
    {u"Now", 0, 0, ExprType::Date, now},
    {u"Nz", 1, 2, ExprType::Any, nz},
    {u"IIf", 3, 3, ExprType::Any, iif},
    {u"IsNull", 1, 1, ExprType::Bool, isNullFunction},
    {u"Switch", 2, 64, ExprType::Any, switchFunction},
    {u"CStr", 1, 1, ExprType::Text, cstr},
    {u"CInt", 1, 1, ExprType::Whole, cwhole<kIntegerLow, kIntegerHigh>},
    {u"CLng", 1, 1, ExprType::Whole, cwhole<kLongLow, kLongHigh>},
    {u"CDbl", 1, 1, ExprType::Number, cdbl},
    {u"CDate", 1, 1, ExprType::Date, cdate},
    {u"CBool", 1, 1, ExprType::Bool, cbool},
    {u"Val", 1, 1, ExprType::Number, val},
    {u"Str", 1, 1, ExprType::Text, str},
    {u"Int", 1, 1, ExprType::Any, rounding<0>},
    {u"Fix", 1, 1, ExprType::Any, rounding<1>},
    {u"Abs", 1, 1, ExprType::Any, rounding<2>},
    {u"Sgn", 1, 1, ExprType::Whole, rounding<3>},
    {u"Round", 1, 2, ExprType::Any, round},
    {u"Sqr", 1, 1, ExprType::Number, sqr},
    {u"Format", 1, 2, ExprType::Text, format},
};

}  // namespace

const Function* findFunction(const QString& name) {
    for (const Function& function : kFunctions) {
        if (name.compare(QStringView(function.name), Qt::CaseInsensitive) == 0) {
            return &function;
        }
    }
    return nullptr;
}

QStringList functionNames() {
    QStringList names;
    for (const Function& function : kFunctions) {
        names << QString::fromUtf16(function.name);
    }
    return names;
}

Value callFunction(const Function& function, const ArgList& args, qsizetype position) {
    return function.call(args, position);
}

}  // namespace vaskord::data
