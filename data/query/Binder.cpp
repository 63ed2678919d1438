// Turns the parser's expressions into bound ones: each name found in exactly
// one source, each function in the function table, each aggregate given a
// slot, and each comparison checked for types Access would refuse. A subquery
// of IN or EXISTS that stands on its own runs here, once, before the outer
// rows; one that names a column of the outer query runs for each outer row.

#include "data/query/Binder.h"

#include <algorithm>
#include <functional>

#include <QDate>
#include <QRegularExpression>
#include <QTime>

#include "data/Errors.h"
#include "data/query/DerivedRows.h"
#include "data/query/Functions.h"
#include "data/query/Joins.h"
#include "data/query/SelectRunner.h"
#include "data/query/SemiJoin.h"
#include "data/query/Statements.h"

using namespace Qt::StringLiterals;

namespace vaskord::data {

namespace {

bool isNumericType(ExprType t) {
    return t == ExprType::Bool || t == ExprType::Whole || t == ExprType::Number ||
           t == ExprType::Currency || t == ExprType::Date;
}

ExprType arithmeticType(SqlOp op, ExprType a, ExprType b) {
    if (op == SqlOp::Concatenate) {
        return ExprType::Text;
    }
    if (a == ExprType::Null || b == ExprType::Null) {
        return ExprType::Null;
    }
    if (a == ExprType::Any || b == ExprType::Any) {
        return ExprType::Any;
    }
    const auto whole = [](ExprType t) { return t == ExprType::Whole || t == ExprType::Bool; };
    // Currency with Currency or a whole number stays Currency, exact, as
    // Access keeps it: a sum of prices then adds up to the cent.
    const bool currency = (a == ExprType::Currency && (whole(b) || b == ExprType::Currency)) ||
                          (b == ExprType::Currency && whole(a));
    if (currency && (op == SqlOp::Add || op == SqlOp::Subtract || op == SqlOp::Multiply)) {
        return ExprType::Currency;
    }
    switch (op) {
        case SqlOp::Add:
            if (a == ExprType::Text && b == ExprType::Text) {
                return ExprType::Text;
            }
            [[fallthrough]];
        case SqlOp::Subtract:
            if (a == ExprType::Date && b == ExprType::Date) {
                return op == SqlOp::Add ? ExprType::Date : ExprType::Number;
            }
            if (a == ExprType::Date || (b == ExprType::Date && op == SqlOp::Add)) {
                return ExprType::Date;
            }
            [[fallthrough]];
        case SqlOp::Multiply:
            return whole(a) && whole(b) ? ExprType::Whole : ExprType::Number;
        case SqlOp::IntegerDivide:
        case SqlOp::Modulo:
            return ExprType::Whole;
        default:
            return ExprType::Number;
    }
}

std::unique_ptr<BoundExpr> node(BoundExpr::Kind kind, const SqlExpr& at, ExprType type) {
    auto bound = std::make_unique<BoundExpr>();
    bound->kind = kind;
    bound->op = at.op;
    bound->negated = at.negated;
    bound->position = at.position;
    bound->type = type;
    return bound;
}

}  // namespace

ExprType columnType(const Column& column) {
    switch (column.form) {
        case FieldForm::YesNo:
            return ExprType::Bool;
        case FieldForm::Whole:
            return ExprType::Whole;
        case FieldForm::Currency:
            return ExprType::Currency;
        case FieldForm::Real:
            return ExprType::Number;
        case FieldForm::Date:
            return ExprType::Date;
        case FieldForm::Text:
        case FieldForm::Memo:
            return ExprType::Text;
        case FieldForm::Guid:
        case FieldForm::Ole:
        case FieldForm::Bytes:
            break;
    }
    return ExprType::Binary;
}

Binder::Binder(std::shared_ptr<Database> database, std::shared_ptr<const SqlStatement> statement,
               std::vector<Source> sources, const Binder* outer)
    : m_db(std::move(database)),
      m_statement(std::move(statement)),
      m_sources(std::move(sources)),
      m_outer(outer),
      m_sql(m_statement->text) {}

ExprType Binder::typeOf(int source, const Column& column) const {
    const Source& from = m_sources[std::size_t(source)];
    if (from.derived) {
        const ExprType type = from.derived->types[std::size_t(column.number)];
        return type == ExprType::Null ? ExprType::Any : type;
    }
    return columnType(column);
}

std::unique_ptr<ResultSet> Binder::runSubquery(const SqlSelect& subquery, EvalContext& row) const {
    return runGeneralSelect(m_db, m_statement, subquery, this, &row);
}

QString Binder::textOf(const SqlExpr& expr) const {
    if (expr.end <= expr.position || expr.end > m_sql.size()) {
        return expr.name;
    }
    return m_sql.sliced(expr.position, expr.end - expr.position).toString();
}

void Binder::resolve(const SqlExpr& name, int& source, const Column*& column) const {
    if (find(name, source, column)) {
        return;
    }
    const QString shown = name.qualifier.isEmpty() ? name.name : name.qualifier + u'.' + name.name;
    if (m_sources.size() == 1 && name.qualifier.isEmpty()) {
        raise(QStringLiteral("表 '%1' 中找不到列 '%2'（第 %3 个字符）。")
                  .arg(m_sources[0].table->name, name.name)
                  .arg(name.position + 1));
    }
    raise(QStringLiteral("找不到列 '%1'（第 %2 个字符）。").arg(shown).arg(name.position + 1));
}

bool Binder::find(const SqlExpr& name, int& source, const Column*& column) const {
    source = -1;
    column = nullptr;
    const QString shown = name.qualifier.isEmpty() ? name.name : name.qualifier + u'.' + name.name;
    for (std::size_t s = 0; s < m_sources.size(); ++s) {
        if (!name.qualifier.isEmpty() &&
            name.qualifier.compare(m_sources[s].name, Qt::CaseInsensitive) != 0) {
            continue;
        }
        const int index = m_sources[s].table->columnIndex(name.name);
        if (index < 0) {
            continue;
        }
        if (column != nullptr) {
            raise(QStringLiteral("列 '%1' 有歧义：FROM 子句中不止一个表有此列（第 %2 个字符）。")
                      .arg(shown)
                      .arg(name.position + 1));
        }
        source = int(s);
        column = &m_sources[s].table->columns[std::size_t(index)];
    }
    return column != nullptr;
}

int Binder::onlySource(const BoundExpr& expr) {
    if (expr.kind == BoundExpr::Kind::Column) {
        return expr.source;
    }
    // A correlated subquery may read any source of the row: it waits for the
    // whole row, not just the sources its arguments name.
    if (expr.kind == BoundExpr::Kind::Subquery || expr.kind == BoundExpr::Kind::SemiJoin) {
        return -2;
    }
    int found = -1;
    for (const auto& arg : expr.args) {
        const int s = onlySource(*arg);
        if (s == -2 || (s >= 0 && found >= 0 && s != found)) {
            return -2;
        }
        if (s >= 0) {
            found = s;
        }
    }
    return found;
}

bool Binder::containsAggregate(const SqlExpr& expr) {
    if (expr.kind == SqlExpr::Kind::CountStar ||
        (expr.kind == SqlExpr::Kind::Call && aggregateKind(expr.name))) {
        return true;
    }
    for (const auto& arg : expr.args) {
        if (containsAggregate(*arg)) {
            return true;
        }
    }
    return false;
}

// The same expression however it is spelled: names resolved, case and
// blanks ignored. A select-list S_Singer1 meets a GROUP BY Ok_Song.S_Singer1.
QString Binder::canonical(const SqlExpr& expr) const {
    QString out = QString::number(int(expr.kind)) + u':' + QString::number(int(expr.op)) + u':' +
                  QString::number(int(expr.negated));
    switch (expr.kind) {
        case SqlExpr::Kind::Column: {
            int source;
            const Column* column;
            if (!find(expr, source, column)) {
                return out + QStringLiteral("p") + expr.qualifier.toCaseFolded() + u'.' +
                       expr.name.toCaseFolded();
            }
            return out + QStringLiteral("c%1.%2").arg(source).arg(column->number);
        }
        case SqlExpr::Kind::Literal:
        case SqlExpr::Kind::Like: {
            std::u16string key;
            appendKey(key, expr.literal);
            out += QString::fromStdU16String(key);
            break;
        }
        case SqlExpr::Kind::Call:
            out += expr.name.toLower();
            break;
        default:
            break;
    }
    out += u'(';
    for (const auto& arg : expr.args) {
        out += canonical(*arg) + u',';
    }
    return out + u')';
}

// Whether a subquery names a column that only this query has: then it runs
// again for each row. Subqueries inside it are not looked into: one level.
bool Binder::refersOutside(const SqlSelect& subquery) const {
    if (!subquery.unions.empty()) {
        return std::any_of(subquery.unions.begin(), subquery.unions.end(),
                           [&](const SqlUnionPart& part) { return refersOutside(*part.select); });
    }
    const Binder own(m_db, m_statement, resolveSources(m_db, m_statement, subquery));
    std::function<bool(const SqlExpr&)> outside = [&](const SqlExpr& e) {
        int source;
        const Column* column;
        if (e.kind == SqlExpr::Kind::Column) {
            return !own.find(e, source, column) && find(e, source, column);
        }
        return std::any_of(e.args.begin(), e.args.end(),
                           [&](const auto& a) { return outside(*a); });
    };
    std::function<bool(const SqlFrom&)> inJoins = [&](const SqlFrom& f) {
        return (f.on && outside(*f.on)) || (f.left && inJoins(*f.left)) ||
               (f.right && inJoins(*f.right));
    };
    for (const SqlSelectItem& item : subquery.items) {
        if (item.expr && outside(*item.expr)) {
            return true;
        }
    }
    for (const auto& key : subquery.groupBy) {
        if (outside(*key)) {
            return true;
        }
    }
    for (const SqlOrderKey& key : subquery.orderBy) {
        if (outside(*key.expr)) {
            return true;
        }
    }
    return (subquery.where && outside(*subquery.where)) ||
           (subquery.having && outside(*subquery.having)) || inJoins(*subquery.from);
}

void Binder::startGrouping(const std::vector<std::unique_ptr<SqlExpr>>& keys) {
    for (const auto& key : keys) {
        if (containsAggregate(*key)) {
            raise(QStringLiteral("GROUP BY 中不能有聚合函数（第 %1 个字符）。")
                      .arg(key->position + 1));
        }
        m_keyTexts.push_back(canonical(*key));
        m_keys.push_back(bindRow(*key));
    }
}

void Binder::mismatch(const SqlExpr& at) const {
    // A select list or ORDER BY is no condition, whatever binds inside it.
    raise((m_inCondition && !m_inValue
               ? QStringLiteral("条件表达式中的数据类型不匹配：第 %1 个字符处的 '%2'。")
               : QStringLiteral("表达式中的数据类型不匹配：第 %1 个字符处的 '%2'。"))
              .arg(at.position + 1)
              .arg(textOf(at)));
}

std::unique_ptr<BoundExpr> Binder::bindValue(const SqlExpr& expr, bool grouped) {
    m_inValue = true;
    try {
        auto bound = bind(expr, grouped);
        m_inValue = false;
        return bound;
    } catch (...) {
        m_inValue = false;
        throw;
    }
}

// Numbers compare with numbers and dates (a date is a day count to Access),
// text only with text; binary data with nothing.
void Binder::checkComparable(const BoundExpr& a, const BoundExpr& b, const SqlExpr& at) const {
    const SqlExpr& left = *at.args[0];
    const SqlExpr& right = *at.args[1];
    if (a.type == ExprType::Binary) {
        mismatch(left);
    }
    if (b.type == ExprType::Binary) {
        mismatch(right);
    }
    if ((a.type == ExprType::Text && isNumericType(b.type)) ||
        (b.type == ExprType::Text && isNumericType(a.type))) {
        mismatch(left.kind == SqlExpr::Kind::Literal ? left : right);
    }
}

std::unique_ptr<BoundExpr> Binder::bind(const SqlExpr& expr, bool grouped) {
    if (grouped && !m_inAggregate) {
        const bool aggregate = expr.kind == SqlExpr::Kind::CountStar ||
                               (expr.kind == SqlExpr::Kind::Call && aggregateKind(expr.name));
        if (!aggregate && !m_keyTexts.empty() && expr.kind != SqlExpr::Kind::Literal) {
            const QString text = canonical(expr);
            for (std::size_t k = 0; k < m_keyTexts.size(); ++k) {
                if (m_keyTexts[k] == text) {
                    auto slot = node(BoundExpr::Kind::Slot, expr, m_keys[k]->type);
                    slot->slot = int(k);
                    return slot;
                }
            }
        }
        if (expr.kind == SqlExpr::Kind::Column) {
            raise(QStringLiteral("查询中的表达式 '%1'（第 %2 个字符）不在 GROUP BY 中，"
                                 "也不是聚合函数的一部分。")
                      .arg(textOf(expr))
                      .arg(expr.position + 1));
        }
    }
    return bindNode(expr, grouped);
}

std::unique_ptr<BoundExpr> Binder::bindNode(const SqlExpr& expr, bool grouped) {
    switch (expr.kind) {
        case SqlExpr::Kind::Column: {
            int source;
            const Column* column;
            // A name of the query around a subquery, where the subquery has none.
            if (m_outer != nullptr && !find(expr, source, column) &&
                m_outer->find(expr, source, column)) {
                auto bound =
                    node(BoundExpr::Kind::OuterColumn, expr, m_outer->typeOf(source, *column));
                bound->source = source;
                bound->column = column;
                return bound;
            }
            if (!find(expr, source, column)) {
                return bindUnknownName(expr);
            }
            auto bound = node(BoundExpr::Kind::Column, expr, typeOf(source, *column));
            bound->source = source;
            bound->column = column;
            return bound;
        }
        case SqlExpr::Kind::Literal: {
            auto bound = node(BoundExpr::Kind::Literal, expr, typeOfValue(expr.literal));
            bound->literal = expr.literal;
            return bound;
        }
        case SqlExpr::Kind::Unary: {
            auto operand = bind(*expr.args[0], grouped);
            ExprType type = ExprType::Bool;
            if (expr.op == SqlOp::Negate) {
                type = operand->type == ExprType::Bool ? ExprType::Whole : operand->type;
                if (type == ExprType::Text) {
                    type = ExprType::Any;
                }
            }
            auto bound = node(BoundExpr::Kind::Unary, expr, type);
            bound->args.push_back(std::move(operand));
            return bound;
        }
        case SqlExpr::Kind::Binary: {
            auto a = bind(*expr.args[0], grouped);
            auto b = bind(*expr.args[1], grouped);
            BoundExpr::Kind kind = BoundExpr::Kind::Binary;
            ExprType type = ExprType::Bool;
            if (expr.op == SqlOp::And || expr.op == SqlOp::Or || expr.op == SqlOp::Xor) {
                kind = BoundExpr::Kind::Logic;
            } else if (isComparison(expr.op)) {
                kind = BoundExpr::Kind::Compare;
                checkComparable(*a, *b, expr);
            } else {
                if (a->type == ExprType::Binary) {
                    mismatch(*expr.args[0]);
                }
                if (b->type == ExprType::Binary) {
                    mismatch(*expr.args[1]);
                }
                type = arithmeticType(expr.op, a->type, b->type);
            }
            auto bound = node(kind, expr, type);
            bound->args.push_back(std::move(a));
            bound->args.push_back(std::move(b));
            return bound;
        }
        case SqlExpr::Kind::Like: {
            auto a = bind(*expr.args[0], grouped);
            if (a->type == ExprType::Date || a->type == ExprType::Binary) {
                mismatch(*expr.args[0]);
            }
            auto bound = node(BoundExpr::Kind::Like, expr, ExprType::Bool);
            const QString& pattern = std::get<QString>(expr.literal);
            bound->pattern = LikePattern(view(pattern), m_statement->likeMode);
            bound->pattern.reportTo(m_statement->likeSuspects, expr.position, pattern);
            bound->args.push_back(std::move(a));
            return bound;
        }
        case SqlExpr::Kind::IsNull:
        case SqlExpr::Kind::InList:
        case SqlExpr::Kind::Between: {
            const BoundExpr::Kind kind =
                expr.kind == SqlExpr::Kind::IsNull   ? BoundExpr::Kind::IsNull
                : expr.kind == SqlExpr::Kind::InList ? BoundExpr::Kind::InList
                                                     : BoundExpr::Kind::Between;
            auto bound = node(kind, expr, ExprType::Bool);
            for (const auto& arg : expr.args) {
                bound->args.push_back(bind(*arg, grouped));
            }
            for (std::size_t i = 1; i < bound->args.size(); ++i) {
                const BoundExpr& x = *bound->args[0];
                const BoundExpr& y = *bound->args[i];
                if (x.type == ExprType::Binary || y.type == ExprType::Binary ||
                    (x.type == ExprType::Text && isNumericType(y.type)) ||
                    (y.type == ExprType::Text && isNumericType(x.type))) {
                    mismatch(*expr.args[i]);
                }
            }
            return bound;
        }
        case SqlExpr::Kind::InSelect:
        case SqlExpr::Kind::Exists:
        case SqlExpr::Kind::Scalar:
        case SqlExpr::Kind::Quantified:
            return bindSubquery(expr, grouped);
        case SqlExpr::Kind::Call:
        case SqlExpr::Kind::CountStar:
            return bindCall(expr, grouped);
    }
    return node(BoundExpr::Kind::Literal, expr, ExprType::Null);
}

std::unique_ptr<BoundExpr> Binder::bindCall(const SqlExpr& expr, bool grouped) {
    const std::optional<AggregateKind> aggregate =
        expr.kind == SqlExpr::Kind::CountStar ? AggregateKind::CountRows : aggregateKind(expr.name);
    if (aggregate) {
        if (!grouped) {
            raise(QStringLiteral("此处不能使用聚合函数 %1（第 %2 个字符）。")
                      .arg(expr.kind == SqlExpr::Kind::CountStar ? QStringLiteral("Count")
                                                                 : expr.name)
                      .arg(expr.position + 1));
        }
        if (m_inAggregate) {
            raise(QStringLiteral("聚合函数不能嵌套（第 %1 个字符）。").arg(expr.position + 1));
        }
        AggregateCall call;
        call.kind = *aggregate;
        ExprType argumentType = ExprType::Whole;
        if (expr.kind != SqlExpr::Kind::CountStar) {
            if (expr.args.size() != 1) {
                raise(QStringLiteral("函数 %1 须有一个参数（第 %2 个字符）。")
                          .arg(expr.name)
                          .arg(expr.position + 1));
            }
            m_inAggregate = true;
            call.argument = bind(*expr.args[0], false);
            m_inAggregate = false;
            argumentType = call.argument->type;
            if (argumentType == ExprType::Binary ||
                (argumentType == ExprType::Text && *aggregate != AggregateKind::Count &&
                 *aggregate != AggregateKind::Min && *aggregate != AggregateKind::Max &&
                 *aggregate != AggregateKind::First && *aggregate != AggregateKind::Last)) {
                mismatch(*expr.args[0]);
            }
        }
        auto slot = node(BoundExpr::Kind::Slot, expr, aggregateType(*aggregate, argumentType));
        slot->slot = int(m_keys.size() + m_aggregates.size());
        m_aggregates.push_back(std::move(call));
        return slot;
    }
    const Function* function = findFunction(expr.name);
    if (function == nullptr) {
        raise(QStringLiteral("表达式中的函数 '%1' 未定义（第 %2 个字符）。")
                  .arg(expr.name)
                  .arg(expr.position + 1));
    }
    const int count = int(expr.args.size());
    if (count < function->minArgs || count > function->maxArgs) {
        raise(
            QStringLiteral("函数 %1 的参数个数不对：有 %2 个，应为 %3（第 %4 个字符）。")
                .arg(QString::fromUtf16(function->name))
                .arg(count)
                .arg(function->minArgs == function->maxArgs
                         ? QString::number(function->minArgs)
                         : QStringLiteral("%1 到 %2").arg(function->minArgs).arg(function->maxArgs))
                .arg(expr.position + 1));
    }
    auto bound = node(BoundExpr::Kind::Call, expr, function->type);
    bound->function = function;
    for (const auto& arg : expr.args) {
        bound->args.push_back(bind(*arg, grouped));
    }
    return bound;
}

// A subquery that stands on its own runs once, here: IN gets a set of keys,
// EXISTS a truth, a scalar subquery its value, ANY and ALL the values. One
// that refers to the query around it is, for IN and EXISTS, run once too and
// looked up by its correlation (SemiJoin.h) where it fits; otherwise it runs
// again for each row.
std::unique_ptr<BoundExpr> Binder::bindSubquery(const SqlExpr& expr, bool grouped) {
    const bool scalar = expr.kind == SqlExpr::Kind::Scalar;
    const ExprType type = scalar ? ExprType::Any : ExprType::Bool;
    if (refersOutside(*expr.subquery)) {
        if (grouped) {
            raise(QStringLiteral("引用外层查询的子查询不能用在分组查询中（第 %1 个字符）。")
                      .arg(expr.position + 1));
        }
        std::unique_ptr<BoundExpr> item;
        if (expr.kind == SqlExpr::Kind::InSelect || expr.kind == SqlExpr::Kind::Quantified) {
            item = bind(*expr.args[0], grouped);
        }
        if (expr.kind == SqlExpr::Kind::InSelect || expr.kind == SqlExpr::Kind::Exists) {
            if (auto semi = planSemiJoin(expr, *this)) {
                auto bound = node(BoundExpr::Kind::SemiJoin, expr, ExprType::Bool);
                bound->semiJoin = std::move(semi);
                if (item) {
                    bound->args.push_back(std::move(item));
                }
                return bound;
            }
        }
        auto bound = node(BoundExpr::Kind::Subquery, expr, type);
        bound->subquery = expr.subquery.get();
        bound->binder = this;
        bound->subqueryKind = expr.kind;
        bound->all = expr.all;
        if (item) {
            bound->args.push_back(std::move(item));
        }
        return bound;
    }
    const std::unique_ptr<ResultSet> rows =
        runGeneralSelect(m_db, m_statement, *expr.subquery, nullptr, nullptr);
    if (expr.kind == SqlExpr::Kind::Exists) {
        auto bound = node(BoundExpr::Kind::Literal, expr, ExprType::Bool);
        bound->literal = rows->size() > 0;
        return bound;
    }
    if (rows->columnNames().size() != 1) {
        raise(QStringLiteral("%1子查询只能选出一列（第 %2 个字符）。")
                  .arg(expr.kind == SqlExpr::Kind::InSelect ? QStringLiteral("IN 中的") : QString())
                  .arg(expr.subquery->items.empty() ? expr.position + 1
                                                    : expr.subquery->items[0].position + 1));
    }
    if (scalar) {
        auto bound = node(BoundExpr::Kind::Literal, expr, ExprType::Any);
        bound->literal = scalarOf(*rows, expr.position);
        bound->type = typeOfValue(bound->literal);
        return bound;
    }
    if (expr.kind == SqlExpr::Kind::Quantified) {
        auto bound = node(BoundExpr::Kind::Quantified, expr, ExprType::Bool);
        bound->all = expr.all;
        bound->args.push_back(bind(*expr.args[0], grouped));
        for (std::size_t row = 0; row < rows->size(); ++row) {
            bound->values.push_back(rows->value(row, 0));
        }
        return bound;
    }
    auto bound = node(BoundExpr::Kind::InSet, expr, ExprType::Bool);
    bound->args.push_back(bind(*expr.args[0], grouped));
    for (std::size_t row = 0; row < rows->size(); ++row) {
        const Value v = rows->value(row, 0);
        if (isNull(v)) {
            bound->setHasNull = true;
            continue;
        }
        std::u16string key;
        appendKey(key, v);
        bound->set.insert(std::move(key));
    }
    return bound;
}

namespace {

// A parameter's value as given, read as its declared type.
Value parameterValue(const QString& name, const QString& given, const QString& declared,
                     qsizetype position) {
    const QString type = declared.toUpper();
    const auto refuse = [&]() -> Value {
        raise(QStringLiteral("参数 '%1' 的值 '%2' 不是 %3 类型（第 %4 个字符）。")
                  .arg(name, given, declared)
                  .arg(position + 1));
    };
    bool ok = false;
    static const QRegularExpression date(QStringLiteral(
        R"(^\s*(\d{4})-(\d{1,2})-(\d{1,2})(?:[ T](\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*$)"));
    const auto asDate = [&]() -> std::optional<Value> {
        const QRegularExpressionMatch m = date.match(given);
        if (!m.hasMatch()) {
            return std::nullopt;
        }
        const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        const QTime time = m.capturedLength(4) == 0
                               ? QTime(0, 0)
                               : QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                                       m.capturedLength(6) ? m.captured(6).toInt() : 0);
        if (!day.isValid() || !time.isValid()) {
            return std::nullopt;
        }
        return Value(QDateTime(day, time, Qt::UTC));
    };
    static const QStringList texts = {u"TEXT"_s,    u"MEMO"_s,   u"CHAR"_s,
                                      u"VARCHAR"_s, u"STRING"_s, u"LONGTEXT"_s};
    static const QStringList wholes = {u"BYTE"_s, u"SHORT"_s,    u"LONG"_s,   u"INTEGER"_s,
                                       u"INT"_s,  u"SMALLINT"_s, u"COUNTER"_s};
    static const QStringList numbers = {
        u"SINGLE"_s, u"DOUBLE"_s, u"IEEESINGLE"_s, u"IEEEDOUBLE"_s, u"CURRENCY"_s,
        u"MONEY"_s,  u"FLOAT"_s,  u"REAL"_s,       u"NUMERIC"_s,    u"DECIMAL"_s};
    static const QStringList dates = {u"DATETIME"_s, u"DATE"_s, u"TIME"_s};
    static const QStringList truths = {u"BIT"_s, u"YESNO"_s, u"LOGICAL"_s, u"BOOLEAN"_s};
    if (texts.contains(type)) {
        return given;
    }
    if (wholes.contains(type)) {
        const qint64 v = given.trimmed().toLongLong(&ok);
        return ok ? Value(v) : refuse();
    }
    if (numbers.contains(type)) {
        const double v = given.trimmed().toDouble(&ok);
        return ok ? Value(v) : refuse();
    }
    if (dates.contains(type)) {
        const auto v = asDate();
        return v ? *v : refuse();
    }
    if (truths.contains(type)) {
        const QString t = given.trimmed().toLower();
        if (t == u"true" || t == u"yes" || t == u"on" || t == u"-1" || t == u"1") {
            return true;
        }
        if (t == u"false" || t == u"no" || t == u"off" || t == u"0") {
            return false;
        }
        return refuse();
    }
    // Undeclared: text, which Access reads as a number where it meets one;
    // a date as the date it spells.
    if (const auto v = asDate()) {
        return *v;
    }
    return given;
}

}  // namespace

// A name no source has: Yes, No, On and Off are Access's truth constants; a
// parameter the statement declares, or any name written in brackets, is a
// parameter whose value the caller gives (typed as declared; undeclared, of
// no type known before it runs); anything else is an unknown
// column.
std::unique_ptr<BoundExpr> Binder::bindUnknownName(const SqlExpr& expr) {
    const bool bracketed = expr.position < m_sql.size() && m_sql[expr.position] == u'[';
    if (expr.qualifier.isEmpty() && !bracketed) {
        static const QStringList yes = {u"YES"_s, u"ON"_s};
        static const QStringList no = {u"NO"_s, u"OFF"_s};
        const QString word = expr.name.toUpper();
        if (yes.contains(word) || no.contains(word)) {
            auto bound = node(BoundExpr::Kind::Literal, expr, ExprType::Bool);
            bound->literal = yes.contains(word);
            return bound;
        }
    }
    const QString name = expr.qualifier.isEmpty() ? expr.name : expr.qualifier + u'.' + expr.name;
    const SqlParameter* declared = nullptr;
    for (const SqlParameter& parameter : m_statement->select.parameters) {
        if (parameter.name.text.compare(name, Qt::CaseInsensitive) == 0) {
            declared = &parameter;
        }
    }
    if (declared == nullptr && !(bracketed && expr.qualifier.isEmpty())) {
        int source;
        const Column* column;
        resolve(expr, source, column);  // throws: no such column
    }
    const QString* given =
        m_statement->environment ? m_statement->environment->parameter(name) : nullptr;
    if (given == nullptr) {
        raise(QStringLiteral("缺少参数 '%1' 的值（第 %2 个字符）。")
                  .arg(name)
                  .arg(expr.position + 1));
    }
    Value value =
        parameterValue(name, *given, declared ? declared->type : QString(), expr.position);
    auto bound =
        node(BoundExpr::Kind::Literal, expr, declared ? typeOfValue(value) : ExprType::Any);
    bound->literal = std::move(value);
    return bound;
}

}  // namespace vaskord::data
