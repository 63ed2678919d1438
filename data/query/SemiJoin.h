#pragma once

// EXISTS and IN of a subquery that refers to the query around it, answered
// from one run of the subquery instead of one run per outer row.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "data/Value.h"
#include "data/query/Expression.h"
#include "data/query/SqlParser.h"
#include "data/query/ValueOps.h"

namespace vaskord::data {

class Binder;

// The subquery's WHERE, split into its AND terms, falls in three parts:
//   - terms of its own rows only: applied when it runs, once;
//   - equalities inner = outer: the correlation, a hash key;
//   - any other term naming the outer row (b.x <> a.x): tested per outer
//     row on the inner values it needs, which are kept per key, each set of
//     them once.
// IN adds its item to the key. A row of the outer query then costs one hash
// lookup and a walk over its key's distinct values, however many inner
// rows there are. NULL answers as IN and EXISTS do over the rows the
// subquery would give that outer row: x IN an empty set is False, IN a set
// holding a NULL and not x is NULL, NULL IN a set not empty is NULL.
struct SemiJoin {
    bool in = false;
    // The outer side of each equality, bound in the subquery, where it reads
    // the outer row through OuterColumn.
    std::vector<std::unique_ptr<BoundExpr>> outerKeys;
    // The other terms naming the outer row, their inner columns read from a
    // kept entry (Slot: IN's item first, then the columns).
    std::vector<std::unique_ptr<BoundExpr>> residual;
    std::size_t stride = 0;
    std::vector<Value> entries;
    std::unordered_map<std::u16string, std::vector<std::uint32_t>> byKey;      // all entries
    std::unordered_map<std::u16string, std::vector<std::uint32_t>> byKeyItem;  // IN: key + item
    std::unordered_map<std::u16string, std::vector<std::uint32_t>> nullItem;   // IN: item NULL
    std::unique_ptr<EvalContext> scratch;

    // `item`: IN's left side, bound in the outer query.
    Truth test(const BoundExpr* item, EvalContext& row);

private:
    bool passes(std::uint32_t entry);
};

// The semi-join of an IN or EXISTS (`expr`) whose subquery refers to the
// query `outer` binds; nullptr when the subquery does not fit (GROUP BY,
// HAVING, TOP, UNION, a term naming the outer row inside a join's ON or a
// nested subquery), and it must run per row.
std::shared_ptr<SemiJoin> planSemiJoin(const SqlExpr& expr, Binder& outer);

}  // namespace vaskord::data
