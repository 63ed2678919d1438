// Turns the parser's expressions into bound ones: each name found in exactly
// one source, each function in the function table, each aggregate given a
// slot, and each comparison checked for types Access would refuse. A subquery
// of IN or EXISTS that stands on its own runs here, once, before the outer
// rows; one that names a column of the outer query runs for each outer row.

#include "data/query/Binder.h"

#include <algorithm>
#include <functional>

#include "data/Errors.h"
#include "data/query/Functions.h"
#include "data/query/Joins.h"
#include "data/query/SelectRunner.h"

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

ExprType literalType(const Value& v) {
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
            resolve(expr, source, column);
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
    std::vector<const SqlFrom*> leaves;
    collectSources(*subquery.from, leaves);
    std::vector<Source> inner;
    for (const SqlFrom* leaf : leaves) {
        inner.push_back({&m_db->table(leaf->table.text, leaf->table.position),
                         leaf->alias.text.isEmpty() ? leaf->table.text : leaf->alias.text});
    }
    const Binder own(m_db, m_statement, inner);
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
    raise((m_inValue ? QStringLiteral("表达式中的数据类型不匹配：第 %1 个字符处的 '%2'。")
                     : QStringLiteral("条件表达式中的数据类型不匹配：第 %1 个字符处的 '%2'。"))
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
                auto bound = node(BoundExpr::Kind::OuterColumn, expr, columnType(*column));
                bound->source = source;
                bound->column = column;
                return bound;
            }
            resolve(expr, source, column);
            auto bound = node(BoundExpr::Kind::Column, expr, columnType(*column));
            bound->source = source;
            bound->column = column;
            return bound;
        }
        case SqlExpr::Kind::Literal: {
            auto bound = node(BoundExpr::Kind::Literal, expr, literalType(expr.literal));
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

// IN (SELECT ...) and EXISTS (SELECT ...) of a subquery that stands on its
// own: it runs once, and its answer is a set of keys or a truth.
std::unique_ptr<BoundExpr> Binder::bindSubquery(const SqlExpr& expr, bool grouped) {
    if (refersOutside(*expr.subquery)) {
        if (grouped) {
            raise(QStringLiteral("引用外层查询的子查询不能用在分组查询中（第 %1 个字符）。")
                      .arg(expr.position + 1));
        }
        auto bound = node(BoundExpr::Kind::Subquery, expr, ExprType::Bool);
        bound->subquery = expr.subquery.get();
        bound->binder = this;
        if (expr.kind == SqlExpr::Kind::InSelect) {
            bound->args.push_back(bind(*expr.args[0], grouped));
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
        raise(QStringLiteral("IN 中的子查询只能选出一列（第 %1 个字符）。")
                  .arg(expr.subquery->items.empty() ? expr.position + 1
                                                    : expr.subquery->items[0].position + 1));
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

}  // namespace vaskord::data
