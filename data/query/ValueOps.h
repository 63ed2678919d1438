#pragma once

#include <QString>
#include <optional>
#include <string>

#include "data/Value.h"
#include "data/query/SqlParser.h"

namespace vaskord::data {

// What Access does with values once they are read: NULL propagation,
// three-valued logic, arithmetic with its result types, comparison and the
// keys that make equal values meet (GROUP BY, DISTINCT, IN, joins).

// Three-valued logic: a comparison with NULL is neither true nor false, and
// only True lets a row through.
enum class Truth : std::uint8_t { False, True, Unknown };

Truth truthOf(const Value& value);
Value fromTruth(Truth truth);

// The order of ORDER BY: NULL first, Yes/No, whole and other numbers and
// dates by number (a date is a day count to Access), text without letter case
// after every number.
int compareValues(const Value& a, const Value& b);
// A comparison as a condition makes it: NULL on either side gives nothing.
std::optional<int> compareForCondition(const Value& a, const Value& b);

// Appends a form of the value that equals another's exactly when the two
// are the same to Access: numbers by value, text without case.
void appendKey(std::u16string& key, const Value& value);

// The number Access makes of a value: Yes/No as -1/0, a date as its day
// count, text read as a number. nullopt for text that is no number.
std::optional<double> numberOf(const Value& value);
// The text Access makes of a value for & and the text functions.
QString textOf(const Value& value);

// + - * / \ Mod ^ and &, NULL propagating as Access propagates it (only &
// takes NULL as empty text). Throws DatabaseError, naming `position`, for
// division by zero and for text that is no number.
Value applyBinary(SqlOp op, const Value& a, const Value& b, qsizetype position);
Value negateValue(const Value& value, qsizetype position);

// The whole number of a double as VBA rounds it (half to even), or nullopt
// when it does not fit.
std::optional<qint64> roundToWhole(double value);

}  // namespace vaskord::data
