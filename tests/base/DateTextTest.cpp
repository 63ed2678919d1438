// The one rule for a typed date, as the window's date box and the command
// line's --before read it: what is a date, what is no date at all, and what
// is written as a date but names a day that does not exist.

#include <gtest/gtest.h>

#include "base/DateText.h"
#include "tests/CaseName.h"

using namespace Qt::StringLiterals;

namespace {

struct TypedDateCase {
    const char* name;
    const char* locale;
    QString text;
    std::optional<QDate> date;  // std::nullopt: no date
    // Written as a date, but its month lacks the day: the first of that month.
    std::optional<QDate> monthLackingTheDay = std::nullopt;
};

class TypedDate : public ::testing::TestWithParam<TypedDateCase> {};

TEST_P(TypedDate, ReadsTheDayOrSaysWhyNot) {
    const TypedDateCase& c = GetParam();
    const QLocale locale(QString::fromLatin1(c.locale));
    EXPECT_EQ(vaskord::readTypedDate(c.text, locale), c.date) << qPrintable(c.text);
    EXPECT_EQ(vaskord::monthLackingTheDay(c.text, locale), c.monthLackingTheDay)
        << qPrintable(c.text);
}

INSTANTIATE_TEST_SUITE_P(
    DateText, TypedDate,
    ::testing::Values(
        TypedDateCase{"YearFirstPadded", "C", u"2015-01-01"_s, QDate(2015, 1, 1)},
        TypedDateCase{"YearFirstOneDigit", "C", u"2015-1-1"_s, QDate(2015, 1, 1)},
        TypedDateCase{"YearFirstSlashes", "en_US", u"2015/1/2"_s, QDate(2015, 1, 2)},
        TypedDateCase{"LocaleOrder", "en_US", u"1/2/15"_s, QDate(2015, 1, 2)},
        TypedDateCase{"Blank", "zh_CN", u"  "_s, QDate()},
        // A year carries no sign: "-2015" is no year before the common era,
        // and "+2015" is no way to write one.
        TypedDateCase{"MinusYear", "C", u"-2015-01-01"_s, std::nullopt},
        TypedDateCase{"PlusYear", "C", u"+2015-01-01"_s, std::nullopt},
        TypedDateCase{"MinusYearLast", "de_DE", u"1.1.-2015"_s, std::nullopt},
        TypedDateCase{"NoDate", "zh_CN", u"明天"_s, std::nullopt},
        TypedDateCase{"MonthThirteen", "C", u"2015-13-01"_s, std::nullopt},
        TypedDateCase{"DayThirtyTwo", "C", u"2015-01-32"_s, std::nullopt},
        // Written as a date, but the month has no such day.
        TypedDateCase{"ThirtiethOfFebruary", "C", u"2015-02-30"_s, std::nullopt, QDate(2015, 2, 1)},
        TypedDateCase{"LeapDayOfACommonYear", "C", u"2015-2-29"_s, std::nullopt, QDate(2015, 2, 1)},
        TypedDateCase{"ThirtyFirstOfApril", "zh_CN", u"2015/4/31"_s, std::nullopt,
                      QDate(2015, 4, 1)},
        TypedDateCase{"LocaleOrderNoSuchDay", "de_DE", u"31.04.2015"_s, std::nullopt,
                      QDate(2015, 4, 1)},
        TypedDateCase{"DayZero", "zh_CN", u"2015/4/0"_s, std::nullopt, QDate(2015, 4, 1)},
        TypedDateCase{"NoLeapDayIn1900", "de_DE", u"29.02.1900"_s, std::nullopt,
                      QDate(1900, 2, 1)}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
