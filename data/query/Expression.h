#pragma once

// A bound expression and its evaluation over the current row of the FROM
// clause: what the general plan computes for WHERE, the select list, GROUP BY
// and ORDER BY.

#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "data/Value.h"
#include "data/access/Database.h"
#include "data/query/Like.h"
#include "data/query/SqlParser.h"
#include "data/query/ValueOps.h"

namespace vaskord::data {

// The type an expression has before any row is read, as Access decides it:
// what a comparison may meet and what the result column holds. Any is a
// function whose type depends on its arguments' values. Currency is a number
// Access keeps to four decimals exactly; its sums stay exact.
enum class ExprType : std::uint8_t { Null, Bool, Whole, Number, Currency, Date, Text, Binary, Any };

struct Function;
struct BoundExpr;
struct EvalContext;
struct DerivedRows;
struct SemiJoin;

// A function's arguments, evaluated only when asked for: IIf and Switch
// evaluate the branch they take and no other.
class ArgList {
public:
    ArgList(const std::vector<std::unique_ptr<BoundExpr>>& args, EvalContext& ctx)
        : m_args(args), m_ctx(ctx) {}
    std::size_t size() const { return m_args.size(); }
    Value operator[](std::size_t i) const;
    qsizetype position(std::size_t i) const;

private:
    const std::vector<std::unique_ptr<BoundExpr>>& m_args;
    EvalContext& m_ctx;
};

// An expression with its names bound: columns to a source and a column,
// functions to their code, aggregates and group keys to slots of the group.
struct BoundExpr {
    enum class Kind : std::uint8_t {
        Column,
        Literal,
        Unary,
        Binary,
        Compare,
        Logic,
        Like,
        IsNull,
        InList,
        InSet,
        Between,
        Call,
        Slot,
        OuterColumn,  // a column of the query around a subquery
        Subquery,    // EXISTS, IN, a value or ANY/ALL of a subquery that refers to the query around
                     // it
        SemiJoin,    // EXISTS or IN of such a subquery, answered from one run of it
        Quantified,  // args[0] op ANY/ALL of the values in `values`
    };
    Kind kind = Kind::Literal;
    SqlOp op = SqlOp::Equal;
    bool negated = false;
    bool all = false;  // Quantified: ALL
    ExprType type = ExprType::Null;
    qsizetype position = 0;
    int source = 0;                  // Column
    const Column* column = nullptr;  // Column
    Value literal;                   // Literal
    LikePattern pattern;             // Like
    const Function* function = nullptr;
    int slot = 0;                            // Slot: a group key or an aggregate's result
    std::unordered_set<std::u16string> set;  // InSet: keys of the subquery's values
    bool setHasNull = false;
    std::vector<std::unique_ptr<BoundExpr>> args;
    std::vector<Value> values;             // Quantified: the subquery's values
    const SqlSelect* subquery = nullptr;   // Subquery: run again for each row
    const class Binder* binder = nullptr;  // Subquery: the binder of the query around it
    SqlExpr::Kind subqueryKind = SqlExpr::Kind::Exists;  // Subquery: what it asks of the rows
    std::shared_ptr<SemiJoin> semiJoin;                  // SemiJoin
};

// One row as the expressions see it: a row of each source (absent for the
// side an outer join found no match on), read field by field when asked,
// and the slots of the current group.
struct EvalContext {
    explicit EvalContext(const Database& database, std::vector<const Table*> sources)
        : db(database), tables(std::move(sources)), readers(tables.size()) {}

    void setRow(const RowLocation* tuple) {
        locations = tuple;
        for (auto& reader : readers) {
            reader.reset();
        }
    }
    const RowReader* reader(int source);
    // A column of a source: a table's field, or a derived row's value.
    Value fieldValue(int source, const Column& column);

    const Database& db;
    std::vector<const Table*> tables;
    std::vector<const DerivedRows*> derived;  // per source: null for a table
    const RowLocation* locations = nullptr;
    std::vector<std::optional<RowReader>> readers;
    const Value* groupValues = nullptr;
    EvalContext* outer = nullptr;  // the row of the query around a subquery
    std::u16string folded;         // reused for LIKE
};

// A tuple slot with no row: the side of an outer join that found no match.
inline constexpr std::uint32_t kNoRow = 0xFFFFFFFFu;

// The type a value stands for: a literal's, or a derived table's cell.
ExprType typeOfValue(const Value& v);

Value evaluate(const BoundExpr& expr, EvalContext& ctx);
// The one value of a subquery used as a value: NULL without rows, an error
// beyond one row or one column.
Value scalarOf(const class ResultSet& rows, qsizetype position);
Truth evaluateTruth(const BoundExpr& expr, EvalContext& ctx);

}  // namespace vaskord::data
