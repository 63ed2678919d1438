// Evaluates bound expressions over one row: fields are read from the row's
// bytes only when an expression asks for them, NULL travels as Access lets
// it, and AND/OR stop as soon as their answer is known.

#include "data/query/Expression.h"

#include "data/Errors.h"
#include "data/query/Binder.h"
#include "data/query/DerivedRows.h"
#include "data/query/Functions.h"
#include "data/query/SemiJoin.h"

namespace vaskord::data {

namespace {

Truth compare(const Value& a, const Value& b, SqlOp op) {
    const std::optional<int> order = compareForCondition(a, b);
    return order ? truthOfOrder(*order, op) : Truth::Unknown;
}

Truth logic(const BoundExpr& expr, EvalContext& ctx) {
    const Truth left = evaluateTruth(*expr.args[0], ctx);
    if (expr.op == SqlOp::And && left == Truth::False) {
        return Truth::False;
    }
    if (expr.op == SqlOp::Or && left == Truth::True) {
        return Truth::True;
    }
    const Truth right = evaluateTruth(*expr.args[1], ctx);
    if (expr.op == SqlOp::Xor) {
        if (left == Truth::Unknown || right == Truth::Unknown) {
            return Truth::Unknown;
        }
        return left != right ? Truth::True : Truth::False;
    }
    if (expr.op == SqlOp::And) {
        if (right == Truth::False) {
            return Truth::False;
        }
        return left == Truth::True && right == Truth::True ? Truth::True : Truth::Unknown;
    }
    if (right == Truth::True) {
        return Truth::True;
    }
    return left == Truth::False && right == Truth::False ? Truth::False : Truth::Unknown;
}

// x IN (a, b, ...): True on a match; otherwise NULL if the list holds a NULL.
Truth inList(const BoundExpr& expr, EvalContext& ctx) {
    const Value x = evaluate(*expr.args[0], ctx);
    if (isNull(x)) {
        return Truth::Unknown;
    }
    bool sawNull = false;
    for (std::size_t i = 1; i < expr.args.size(); ++i) {
        const Value item = evaluate(*expr.args[i], ctx);
        const std::optional<int> order = compareForCondition(x, item);
        if (!order) {
            sawNull = sawNull || isNull(item);
            continue;
        }
        if (*order == 0) {
            return Truth::True;
        }
    }
    return sawNull ? Truth::Unknown : Truth::False;
}

Truth inSet(const BoundExpr& expr, EvalContext& ctx) {
    const Value x = evaluate(*expr.args[0], ctx);
    if (isNull(x)) {
        return Truth::Unknown;
    }
    std::u16string key;
    appendKey(key, x);
    if (expr.set.count(key) != 0) {
        return Truth::True;
    }
    return expr.setHasNull ? Truth::Unknown : Truth::False;
}

// Access takes the two bounds in either order: BETWEEN 10 AND 1 is
// BETWEEN 1 AND 10. A NULL anywhere makes it NULL, bounds included: without
// the bound there is no range, so NOT BETWEEN is NULL too, not "below the
// other bound".
Truth between(const BoundExpr& expr, EvalContext& ctx) {
    const Value x = evaluate(*expr.args[0], ctx);
    if (isNull(x)) {
        return Truth::Unknown;
    }
    const Value low = evaluate(*expr.args[1], ctx);
    const Value high = evaluate(*expr.args[2], ctx);
    if (isNull(low) || isNull(high)) {
        return Truth::Unknown;
    }
    const std::optional<int> bounds = compareForCondition(low, high);
    const bool swap = bounds && *bounds > 0;
    const Truth above = compare(x, swap ? high : low, SqlOp::GreaterEqual);
    if (above == Truth::False) {
        return Truth::False;
    }
    const Truth below = compare(x, swap ? low : high, SqlOp::LessEqual);
    if (below == Truth::False) {
        return Truth::False;
    }
    return above == Truth::True && below == Truth::True ? Truth::True : Truth::Unknown;
}

Truth like(const BoundExpr& expr, EvalContext& ctx) {
    const Value x = evaluate(*expr.args[0], ctx);
    if (isNull(x)) {
        return Truth::Unknown;
    }
    foldCaseInto(view(textOf(x)), ctx.folded);
    return expr.pattern.matches(ctx.folded) != expr.negated ? Truth::True : Truth::False;
}

// x op ANY (values): True when some comparison is; ALL: when every one is.
// A NULL comparison makes a missing answer NULL, as in a chain of OR or AND.
Truth quantified(const Value& x, SqlOp op, bool all, const std::vector<Value>& values) {
    bool unknown = false;
    for (const Value& item : values) {
        const Truth t = compare(x, item, op);
        if (t == Truth::Unknown) {
            unknown = true;
        } else if ((t == Truth::True) != all) {
            return t;
        }
    }
    if (unknown) {
        return Truth::Unknown;
    }
    return all ? Truth::True : Truth::False;
}

void oneColumn(const ResultSet& rows, const BoundExpr& expr) {
    if (rows.columnNames().size() != 1) {
        raise(QStringLiteral("子查询只能选出一列（第 %1 个字符）。").arg(expr.position + 1));
    }
}

// A subquery that refers to the current row runs again for it. EXISTS: any
// row; IN: as IN of a list; ANY and ALL: as their comparisons.
Truth correlated(const BoundExpr& expr, EvalContext& ctx) {
    Value x;
    if (!expr.args.empty()) {
        x = evaluate(*expr.args[0], ctx);
        if (isNull(x) && expr.subqueryKind == SqlExpr::Kind::InSelect) {
            return Truth::Unknown;
        }
    }
    const std::unique_ptr<ResultSet> rows = expr.binder->runSubquery(*expr.subquery, ctx);
    if (expr.subqueryKind == SqlExpr::Kind::Exists) {
        return rows->size() > 0 ? Truth::True : Truth::False;
    }
    oneColumn(*rows, expr);
    if (expr.subqueryKind == SqlExpr::Kind::Quantified) {
        std::vector<Value> values;
        for (std::size_t row = 0; row < rows->size(); ++row) {
            values.push_back(rows->value(row, 0));
        }
        return quantified(x, expr.op, expr.all, values);
    }
    bool sawNull = false;
    for (std::size_t row = 0; row < rows->size(); ++row) {
        const Value item = rows->value(row, 0);
        const std::optional<int> order = compareForCondition(x, item);
        if (order && *order == 0) {
            return Truth::True;
        }
        sawNull = sawNull || isNull(item);
    }
    return sawNull ? Truth::Unknown : Truth::False;
}

}  // namespace

Value EvalContext::fieldValue(int source, const Column& column) {
    if (!derived.empty() && derived[std::size_t(source)] != nullptr) {
        const RowLocation location = locations[source];
        if (location.page == kNoRow) {
            return {};
        }
        return derived[std::size_t(source)]->at(location.page, std::size_t(column.number));
    }
    const RowReader* row = reader(source);
    if (row == nullptr) {
        return {};
    }
    return db.value(*row, column);
}

const RowReader* EvalContext::reader(int source) {
    std::optional<RowReader>& slot = readers[std::size_t(source)];
    if (!slot) {
        const RowLocation location = locations[source];
        if (location.page == kNoRow) {
            return nullptr;
        }
        slot.emplace(db, *tables[std::size_t(source)], location);
    }
    return &*slot;
}

Value ArgList::operator[](std::size_t i) const {
    return evaluate(*m_args[i], m_ctx);
}

qsizetype ArgList::position(std::size_t i) const {
    return m_args[i]->position;
}

Value scalarOf(const ResultSet& rows, qsizetype position) {
    if (rows.columnNames().size() != 1) {
        raise(QStringLiteral("子查询只能选出一列（第 %1 个字符）。").arg(position + 1));
    }
    if (rows.size() > 1) {
        raise(QStringLiteral("此子查询最多只能返回一条记录（第 %1 个字符）。").arg(position + 1));
    }
    return rows.size() == 0 ? Value() : rows.value(0, 0);
}

Truth evaluateTruth(const BoundExpr& expr, EvalContext& ctx) {
    switch (expr.kind) {
        case BoundExpr::Kind::Logic:
            return logic(expr, ctx);
        case BoundExpr::Kind::Unary:
            if (expr.op == SqlOp::Not) {
                return negate(evaluateTruth(*expr.args[0], ctx));
            }
            break;
        case BoundExpr::Kind::Compare:
            return compare(evaluate(*expr.args[0], ctx), evaluate(*expr.args[1], ctx), expr.op);
        case BoundExpr::Kind::Like:
            return like(expr, ctx);
        case BoundExpr::Kind::IsNull:
            return isNull(evaluate(*expr.args[0], ctx)) != expr.negated ? Truth::True
                                                                        : Truth::False;
        case BoundExpr::Kind::InList: {
            const Truth t = inList(expr, ctx);
            return expr.negated ? negate(t) : t;
        }
        case BoundExpr::Kind::InSet: {
            const Truth t = inSet(expr, ctx);
            return expr.negated ? negate(t) : t;
        }
        case BoundExpr::Kind::Between: {
            const Truth t = between(expr, ctx);
            return expr.negated ? negate(t) : t;
        }
        case BoundExpr::Kind::Subquery: {
            if (expr.subqueryKind == SqlExpr::Kind::Scalar) {
                break;
            }
            const Truth t = correlated(expr, ctx);
            return expr.negated ? negate(t) : t;
        }
        case BoundExpr::Kind::SemiJoin: {
            const Truth t =
                expr.semiJoin->test(expr.args.empty() ? nullptr : expr.args[0].get(), ctx);
            return expr.negated ? negate(t) : t;
        }
        case BoundExpr::Kind::Quantified:
            return quantified(evaluate(*expr.args[0], ctx), expr.op, expr.all, expr.values);
        default:
            break;
    }
    return truthOf(evaluate(expr, ctx));
}

ExprType typeOfValue(const Value& v) {
    if (std::holds_alternative<bool>(v)) {
        return ExprType::Bool;
    }
    if (std::holds_alternative<qint64>(v)) {
        return ExprType::Whole;
    }
    if (std::holds_alternative<double>(v)) {
        return ExprType::Number;
    }
    if (std::holds_alternative<QString>(v)) {
        return ExprType::Text;
    }
    if (std::holds_alternative<QDateTime>(v)) {
        return ExprType::Date;
    }
    return ExprType::Null;
}

Value evaluate(const BoundExpr& expr, EvalContext& ctx) {
    switch (expr.kind) {
        case BoundExpr::Kind::Column:
            return ctx.fieldValue(expr.source, *expr.column);
        case BoundExpr::Kind::OuterColumn:
            return ctx.outer->fieldValue(expr.source, *expr.column);
        case BoundExpr::Kind::Literal:
            return expr.literal;
        case BoundExpr::Kind::Slot:
            return ctx.groupValues[expr.slot];
        case BoundExpr::Kind::Unary:
            if (expr.op == SqlOp::Negate) {
                return negateValue(evaluate(*expr.args[0], ctx), expr.position);
            }
            return fromTruth(evaluateTruth(expr, ctx));
        case BoundExpr::Kind::Binary:
            return applyBinary(expr.op, evaluate(*expr.args[0], ctx), evaluate(*expr.args[1], ctx),
                               expr.position);
        case BoundExpr::Kind::Call: {
            ArgList args(expr.args, ctx);
            return callFunction(*expr.function, args, expr.position);
        }
        case BoundExpr::Kind::Subquery:
            if (expr.subqueryKind == SqlExpr::Kind::Scalar) {
                return scalarOf(*expr.binder->runSubquery(*expr.subquery, ctx), expr.position);
            }
            return fromTruth(evaluateTruth(expr, ctx));
        default:
            return fromTruth(evaluateTruth(expr, ctx));
    }
}

}  // namespace vaskord::data
