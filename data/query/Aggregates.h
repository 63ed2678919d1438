#pragma once

// The aggregate functions of a grouped query: what each keeps while the rows
// of a group go by, and the type of what it gives.

#include <QString>
#include <optional>

#include "data/Value.h"
#include "data/query/Expression.h"

namespace vaskord::data {

// The aggregate functions of Access SQL.
enum class AggregateKind : std::uint8_t {
    CountRows,  // Count(*)
    Count,
    Sum,
    Avg,
    Min,
    Max,
    First,
    Last,
    StDev,
    StDevP,
    Var,
    VarP
};

std::optional<AggregateKind> aggregateKind(const QString& name);

// The type of the aggregate's result, from its argument's: Count is a Long,
// Avg, StDev and Var are Doubles, Sum keeps whole numbers whole (and a
// Currency sum Currency), the others give what they were given.
ExprType aggregateType(AggregateKind kind, ExprType argument);

// One aggregate over one group, fed a value per row.
class Accumulator {
public:
    // `currency`: the values are Currency, summed exactly in ten-thousandths.
    Accumulator(AggregateKind kind, bool currency) : m_kind(kind), m_currency(currency) {}
    // Throws DatabaseError for Sum or Avg of text that is no number.
    void add(const Value& value);
    // Over no rows Count gives 0 and every other aggregate NULL.
    Value result() const;

private:
    AggregateKind m_kind;
    bool m_currency;
    qint64 m_count = 0;          // rows (Count(*)) or values that are not NULL
    bool m_whole = true;         // Sum: every value so far a whole number
    long double m_wholeSum = 0;  // Sum of whole numbers, exact far past 2^53
    double m_sum = 0;
    double m_mean = 0;  // Welford's running mean and squared deviations
    double m_squares = 0;
    Value m_kept;  // Min, Max, First, Last
};

}  // namespace vaskord::data
