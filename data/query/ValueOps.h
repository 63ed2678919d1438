#pragma once

// Operations on field values with Access's rules, and the small text and
// logic helpers every part of the engine shares.

#include <QString>
#include <optional>
#include <string>
#include <string_view>

#include "data/Value.h"
#include "data/query/SqlParser.h"

namespace vaskord::data {

// A QString's UTF-16 units, as the folding and matching routines take them.
inline std::u16string_view view(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), std::size_t(text.size())};
}

// What Access does with values once they are read: NULL propagation,
// three-valued logic, arithmetic with its result types, comparison and the
// keys that make equal values meet (GROUP BY, DISTINCT, IN, joins).

// Three-valued logic: a comparison with NULL is neither true nor false, and
// only True lets a row through.
enum class Truth : std::uint8_t { False, True, Unknown };

inline Truth negate(Truth t) {
    return t == Truth::Unknown ? t : (t == Truth::True ? Truth::False : Truth::True);
}

// What a comparison gives for two values in this order (below 0, 0, above
// 0): `op` is one of the six comparisons.
inline Truth truthOfOrder(int order, SqlOp op) {
    bool result = false;
    switch (op) {
        case SqlOp::Equal:
            result = order == 0;
            break;
        case SqlOp::NotEqual:
            result = order != 0;
            break;
        case SqlOp::Less:
            result = order < 0;
            break;
        case SqlOp::LessEqual:
            result = order <= 0;
            break;
        case SqlOp::Greater:
            result = order > 0;
            break;
        default:
            result = order >= 0;
            break;
    }
    return result ? Truth::True : Truth::False;
}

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
