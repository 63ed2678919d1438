#pragma once

// The FROM clause as tuples of row locations: each table read once and the
// joins made pair by pair, as the parentheses nest them.

#include <vector>

#include "data/access/Rows.h"
#include "data/query/Binder.h"
#include "data/query/Expression.h"
#include "data/query/SqlParser.h"

namespace vaskord::data {

// Rows of the FROM clause: each one row location per source, in the order
// the sources stand in the query; kNoRow where an outer join found no match.
struct Tuples {
    std::size_t width = 0;
    std::vector<RowLocation> cells;

    std::size_t size() const { return width == 0 ? 0 : cells.size() / width; }
    const RowLocation* row(std::size_t i) const { return cells.data() + i * width; }
};

// The tables of a FROM clause, leftmost first: the order of the sources.
void collectSources(const SqlFrom& from, std::vector<const SqlFrom*>& tables);

// Reads the sources and joins them as the FROM clause says. Joins on
// equalities (an ON made of them, or WHERE equalities between the two sides
// of a comma) go through a hash table built on the right side; any other
// condition is tested on each pair. `whereTerms` are WHERE's AND terms,
// bound: a term of one source that no outer join can leave NULL is tested
// as that source is read, so that a join meets only the rows WHERE keeps.
// WHERE itself is still applied by the caller.
Tuples joinSources(const SqlFrom& from, Binder& binder, EvalContext& ctx,
                   const std::vector<const BoundExpr*>& whereTerms);

}  // namespace vaskord::data
