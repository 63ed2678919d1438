#pragma once

// Rows that come from a query rather than a table: a subquery in FROM, a
// saved query, the parts of a UNION. They are worked out once and kept as
// values; a query reads them as it reads a table.

#include <QString>
#include <memory>
#include <vector>

#include "data/Value.h"
#include "data/access/TableDefinition.h"
#include "data/query/Expression.h"
#include "data/query/ResultSet.h"

namespace vaskord::data {

// A query's rows as a table: `table` names the columns (a column's number is
// its place), and each row's values follow one another in `cells`. A row
// location's page is the row's index.
struct DerivedRows {
    Table table;
    std::vector<ExprType> types;  // each column's type, as its values show it
    std::vector<Value> cells;

    std::size_t width() const { return table.columns.size(); }
    std::size_t size() const { return width() == 0 ? 0 : cells.size() / width(); }
    const Value& at(std::size_t row, std::size_t column) const {
        return cells[row * width() + column];
    }
};

// Reads every row of `rows` into values, under the name `name`.
std::shared_ptr<DerivedRows> materialize(const ResultSet& rows, const QString& name);

}  // namespace vaskord::data
