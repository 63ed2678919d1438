#pragma once

// Dates as an operator reads and types them: the short format with a
// four-digit year, and the forms a typed date may take. The date box, the
// result list and the command line's --before all go through here.

#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

namespace vaskord {

// The locale's short date format with the year in four digits. Many locales
// write a two-digit year there ("M/d/yy"), which loses the century: a date
// shown that way and read back lands in another century.
QString shortDateFormat(const QLocale& locale);

// The date an operator typed: the locale's short date order with a two- or
// four-digit year and with one- or two-digit day and month, the locale's long
// format, or the year first (2015-1-2, 2015/1/2). A two-digit year stands for
// 1950 to 2049. A year has no sign. A null date for an empty or blank text;
// std::nullopt when the text is no date.
std::optional<QDate> readTypedDate(const QString& text, const QLocale& locale);

// When a text readTypedDate refuses is written as one of its forms but names
// a day its month does not have (2015-02-30, 29.02.1900), the first day of
// that month: the operator is told the day does not exist, and how many days
// the month has, rather than that the form is wrong. std::nullopt otherwise.
std::optional<QDate> monthLackingTheDay(const QString& text, const QLocale& locale);

}  // namespace vaskord
