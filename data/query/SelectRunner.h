#pragma once

// The general plan of a SELECT, for every statement a plain scan of one
// table does not answer, and the rows it gives as values.

#include <QStringView>
#include <memory>

#include "data/query/ResultSet.h"
#include "data/query/SqlParser.h"

namespace vaskord::data {

// Rows whose values are worked out: the results of expressions, groups and
// joins. Kept as values, in their final order.
class ValueRows final : public ResultSet {
public:
    // `currency`: which columns hold Currency; none when empty.
    ValueRows(QStringList names, std::size_t stride, std::vector<Value> cells,
              std::vector<std::uint32_t> order, std::vector<bool> currency = {});

    std::size_t size() const override { return m_order.size(); }
    QStringList columnNames() const override { return m_names; }
    Value value(std::size_t row, int selectedIndex) const override;
    bool isCurrency(int selectedIndex) const override {
        return std::size_t(selectedIndex) < m_currency.size() &&
               m_currency[std::size_t(selectedIndex)];
    }

private:
    QStringList m_names;
    std::vector<bool> m_currency;
    std::size_t m_stride;  // values per row: the columns, then sort keys
    std::vector<Value> m_cells;
    std::vector<std::uint32_t> m_order;
};

// The general plan: FROM (tables and joins) → WHERE → GROUP BY and
// aggregates → HAVING → the select list → DISTINCT → ORDER BY → TOP.
// `select` is the statement or one of its subqueries; `outer` and `outerRow`
// the query around a subquery that refers to it, and its current row.
std::unique_ptr<ResultSet> runGeneralSelect(const std::shared_ptr<Database>& database,
                                            std::shared_ptr<const SqlStatement> statement,
                                            const SqlSelect& select, const class Binder* outer,
                                            struct EvalContext* outerRow);

}  // namespace vaskord::data
