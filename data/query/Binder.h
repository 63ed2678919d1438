#pragma once

// Binding: the parser's expressions turned into ones that know their
// columns, functions, aggregate slots and result types, checked as Access
// checks them before it reads a row.

#include <QString>
#include <QStringView>
#include <memory>
#include <vector>

#include "data/access/Database.h"
#include "data/query/Aggregates.h"
#include "data/query/Expression.h"
#include "data/query/ResultSet.h"
#include "data/query/SqlParser.h"

namespace vaskord::data {

// A table of the FROM clause, under the name the query calls it by.
struct Source {
    const Table* table = nullptr;
    QString name;  // the alias, or the table's name
};

// An aggregate the select list, HAVING or ORDER BY calls, with its argument
// bound to the row (none for Count(*)).
struct AggregateCall {
    AggregateKind kind = AggregateKind::CountRows;
    std::unique_ptr<BoundExpr> argument;
};

// Binds the expressions of one SELECT to its sources: names to columns,
// function names to functions, and, once grouping is set up, GROUP BY
// expressions and aggregates to the slots of a group. Checks the types
// Access checks before it reads a row. Throws DatabaseError naming the
// position.
class Binder {
public:
    // `outer`: the binder of the query around a subquery, whose columns the
    // subquery may name.
    Binder(std::shared_ptr<Database> database, std::shared_ptr<const SqlStatement> statement,
           std::vector<Source> sources, const Binder* outer = nullptr);

    const std::vector<Source>& sources() const { return m_sources; }

    // An expression over one row of the sources.
    std::unique_ptr<BoundExpr> bindRow(const SqlExpr& expr) { return bind(expr, false); }
    // An expression whose value is shown or sorted on, not tested (the select
    // list, ORDER BY): a type mismatch in it is not called a condition's.
    std::unique_ptr<BoundExpr> bindValue(const SqlExpr& expr, bool grouped);

    // From here on expressions are bound over groups: a GROUP BY expression
    // is the group's key, an aggregate its result, and any other column
    // reference an error.
    void startGrouping(const std::vector<std::unique_ptr<SqlExpr>>& keys);
    std::unique_ptr<BoundExpr> bindGroup(const SqlExpr& expr) { return bind(expr, true); }
    std::vector<std::unique_ptr<BoundExpr>>& groupKeys() { return m_keys; }
    std::vector<AggregateCall>& aggregates() { return m_aggregates; }

    static bool containsAggregate(const SqlExpr& expr);

    // The column of the table a name stands for: `source` and `column` set.
    // Throws when no source or more than one has it.
    void resolve(const SqlExpr& name, int& source, const Column*& column) const;
    // The same without the error for a name no source has: false then.
    bool find(const SqlExpr& name, int& source, const Column*& column) const;
    // Runs a subquery that refers to this binder's query, for its current row.
    std::unique_ptr<ResultSet> runSubquery(const SqlSelect& subquery, EvalContext& row) const;
    // The sources an expression reads; -1 for none, -2 for several.
    static int onlySource(const BoundExpr& expr);

    QString textOf(const SqlExpr& expr) const;

private:
    std::unique_ptr<BoundExpr> bind(const SqlExpr& expr, bool grouped);
    std::unique_ptr<BoundExpr> bindNode(const SqlExpr& expr, bool grouped);
    std::unique_ptr<BoundExpr> bindCall(const SqlExpr& expr, bool grouped);
    std::unique_ptr<BoundExpr> bindSubquery(const SqlExpr& expr, bool grouped);
    QString canonical(const SqlExpr& expr) const;
    bool refersOutside(const SqlSelect& subquery) const;
    void checkComparable(const BoundExpr& a, const BoundExpr& b, const SqlExpr& at) const;
    [[noreturn]] void mismatch(const SqlExpr& at) const;

    std::shared_ptr<Database> m_db;
    std::shared_ptr<const SqlStatement> m_statement;
    std::vector<Source> m_sources;
    const Binder* m_outer;
    QStringView m_sql;
    std::vector<QString> m_keyTexts;  // canonical forms of the GROUP BY expressions
    std::vector<std::unique_ptr<BoundExpr>> m_keys;
    std::vector<AggregateCall> m_aggregates;
    bool m_inAggregate = false;
    bool m_inValue = false;  // binding through bindValue
};

ExprType columnType(const Column& column);

}  // namespace vaskord::data
