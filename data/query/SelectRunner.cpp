// The general plan of a SELECT: every part of Access's SELECT beyond a plain
// scan of one table. The FROM clause gives tuples of row locations (see
// Joins.h); WHERE keeps some; they are grouped or taken one by one into the
// select list's values and the sort keys; DISTINCT, ORDER BY and TOP then
// work on those values.

#include "data/query/SelectRunner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "data/query/Like.h"

#include "data/Errors.h"
#include "data/query/Binder.h"
#include "data/query/Joins.h"

namespace vaskord::data {

namespace {

void andTerms(const BoundExpr& expr, std::vector<const BoundExpr*>& terms) {
    if (expr.kind == BoundExpr::Kind::Logic && expr.op == SqlOp::And) {
        andTerms(*expr.args[0], terms);
        andTerms(*expr.args[1], terms);
        return;
    }
    terms.push_back(&expr);
}

// One sort key's values for every row, in the order compareValues gives them
// (NULL, numbers, text without case) but packed: a number as a double, a text
// case-folded in one shared buffer. A row of the plain plan costs a few
// bytes per key instead of a Value and a string of its own.
class SortColumn {
public:
    void add(const Value& value) {
        if (isNull(value)) {
            m_kinds.push_back(kNull);
            m_numbers.push_back(0);
            m_lengths.push_back(0);
        } else if (const auto* text = std::get_if<QString>(&value)) {
            m_kinds.push_back(kText);
            m_numbers.push_back(double(m_text.size()));
            foldCaseInto(view(*text), m_folded);
            m_text += m_folded;
            m_lengths.push_back(std::uint32_t(m_folded.size()));
        } else {
            const double n = *numberOf(value);
            m_kinds.push_back(kNumber);
            m_numbers.push_back(std::isnan(n) ? -std::numeric_limits<double>::infinity() : n);
            m_lengths.push_back(0);
        }
    }

    int compare(std::uint32_t x, std::uint32_t y) const {
        if (m_kinds[x] != m_kinds[y]) {
            return m_kinds[x] < m_kinds[y] ? -1 : 1;
        }
        if (m_kinds[x] == kText) {
            const int c = text(x).compare(text(y));
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        const double a = m_numbers[x];
        const double b = m_numbers[y];
        return a < b ? -1 : (a > b ? 1 : 0);
    }

private:
    static constexpr std::uint8_t kNull = 0;
    static constexpr std::uint8_t kNumber = 1;
    static constexpr std::uint8_t kText = 2;

    std::u16string_view text(std::uint32_t row) const {
        return std::u16string_view(m_text).substr(std::size_t(m_numbers[row]), m_lengths[row]);
    }

    std::vector<std::uint8_t> m_kinds;
    std::vector<double> m_numbers;         // a number, or where a text starts in m_text
    std::vector<std::uint32_t> m_lengths;  // a text's length in m_text
    std::u16string m_text;
    std::u16string m_folded;
};

// A column of the result: its name, and where its value comes from.
struct Output {
    QString name;
    int source = -1;  // a plain column of a source: -1 for an expression
    std::unique_ptr<BoundExpr> expr;
};

// An ORDER BY key: an output column, or an expression of its own.
struct OrderKey {
    int output = -1;
    std::unique_ptr<BoundExpr> expr;
    bool descending = false;
};

class TupleRows;

class Plan {
public:
    Plan(const std::shared_ptr<Database>& database, std::shared_ptr<const SqlStatement> statement,
         const SqlSelect& select, const Binder* outer, EvalContext* outerRow)
        : m_select(select),
          m_binder(database, std::move(statement), sources(database, select), outer),
          m_ctx(*database, tables()) {
        m_ctx.outer = outerRow;
    }

    // Runs the plan; the rows it gives may keep the plan to work out their
    // values as they are read.
    static std::unique_ptr<ResultSet> run(std::unique_ptr<Plan> plan);

private:
    friend class TupleRows;

    std::vector<Source> sources(const std::shared_ptr<Database>& database,
                                const SqlSelect& select) {
        std::vector<const SqlFrom*> leaves;
        collectSources(*select.from, leaves);
        std::vector<Source> found;
        for (const SqlFrom* leaf : leaves) {
            Source source;
            source.table = &database->table(leaf->table.text, leaf->table.position);
            source.name = leaf->alias.text.isEmpty() ? leaf->table.text : leaf->alias.text;
            for (const Source& other : found) {
                if (other.name.compare(source.name, Qt::CaseInsensitive) == 0) {
                    raise(QStringLiteral("FROM 子句中的表名或别名 '%1' 重复（第 %2 个字符）。")
                              .arg(source.name)
                              .arg(leaf->position + 1));
                }
            }
            found.push_back(source);
        }
        m_tables.clear();
        for (const Source& source : found) {
            m_tables.push_back(source.table);
        }
        return found;
    }
    std::vector<const Table*> tables() const { return m_tables; }

    bool grouped() const;
    void prepare();
    void bindOutputs(bool grouped);
    void bindOrder(bool grouped);
    void addRow(std::vector<Value>& cells);
    std::vector<std::uint32_t> keptTuples();
    void groupRows(std::vector<Value>& cells);
    template <typename Compare>
    void sortAndTop(std::vector<std::uint32_t>& order, Compare compareRows) const;
    QStringList names() const;

    const SqlSelect& m_select;
    std::vector<const Table*> m_tables;
    Binder m_binder;
    EvalContext m_ctx;
    std::vector<Output> m_outputs;
    std::vector<int> m_itemOutput;  // each select item's output, -1 for a star
    std::vector<OrderKey> m_order;
    bool m_grouped = false;
    std::unique_ptr<BoundExpr> m_where;
    std::unique_ptr<BoundExpr> m_having;
    Tuples m_tuples;
};

// The rows of a plan without grouping or DISTINCT: tuples of row locations
// in their final order, each row's values worked out when it is read.
class TupleRows final : public ResultSet {
public:
    TupleRows(std::unique_ptr<Plan> plan, std::vector<std::uint32_t> rows);
    ~TupleRows() override;

    std::size_t size() const override { return m_rows.size(); }
    QStringList columnNames() const override { return m_names; }
    Value value(std::size_t row, int selectedIndex) const override;

private:
    void moveTo(std::size_t row) const;

    std::unique_ptr<Plan> m_plan;
    std::vector<std::uint32_t> m_rows;  // tuples of the plan, in order
    QStringList m_names;
    mutable std::size_t m_current = std::size_t(-1);
};

bool Plan::grouped() const {
    if (!m_select.groupBy.empty() || m_select.having) {
        return true;
    }
    for (const SqlSelectItem& item : m_select.items) {
        if (item.expr && Binder::containsAggregate(*item.expr)) {
            return true;
        }
    }
    for (const SqlOrderKey& key : m_select.orderBy) {
        if (Binder::containsAggregate(*key.expr)) {
            return true;
        }
    }
    return false;
}

// Names as Access gives them: the alias, else a column's own name, else
// Expr1000, Expr1001, ... by the item's place in the list. Two columns of
// one name from different tables are told apart by their table.
void Plan::bindOutputs(bool grouped) {
    const std::vector<Source>& sources = m_binder.sources();
    for (std::size_t i = 0; i < m_select.items.size(); ++i) {
        const SqlSelectItem& item = m_select.items[i];
        m_itemOutput.push_back(item.star ? -1 : int(m_outputs.size()));
        if (item.star) {
            if (grouped) {
                raise(QStringLiteral("不能对用 * 选出的列分组或求聚合（第 %1 个字符）。")
                          .arg(item.position + 1));
            }
            bool found = false;
            for (std::size_t s = 0; s < sources.size(); ++s) {
                if (!item.starTable.isEmpty() &&
                    item.starTable.compare(sources[s].name, Qt::CaseInsensitive) != 0) {
                    continue;
                }
                found = true;
                for (const Column& column : sources[s].table->columns) {
                    Output out;
                    out.name = column.name;
                    out.source = int(s);
                    out.expr = std::make_unique<BoundExpr>();
                    out.expr->kind = BoundExpr::Kind::Column;
                    out.expr->source = int(s);
                    out.expr->column = &column;
                    out.expr->type = columnType(column);
                    m_outputs.push_back(std::move(out));
                }
            }
            if (!found) {
                raise(QStringLiteral("找不到表 '%1'（第 %2 个字符）。")
                          .arg(item.starTable)
                          .arg(item.position + 1));
            }
            continue;
        }
        Output out;
        out.expr = m_binder.bindValue(*item.expr, grouped);
        if (!item.alias.text.isEmpty()) {
            out.name = item.alias.text;
        } else if (item.expr->kind == SqlExpr::Kind::Column) {
            int source;
            const Column* column;
            m_binder.resolve(*item.expr, source, column);
            out.name = column->name;
            out.source = source;
        } else {
            out.name = QStringLiteral("Expr%1").arg(1000 + i);
        }
        m_outputs.push_back(std::move(out));
    }
    std::vector<bool> clashes(m_outputs.size(), false);
    for (std::size_t i = 0; i < m_outputs.size(); ++i) {
        for (std::size_t j = 0; j < m_outputs.size(); ++j) {
            const Output& a = m_outputs[i];
            const Output& b = m_outputs[j];
            if (i != j && a.source >= 0 && b.source >= 0 && a.source != b.source &&
                a.name.compare(b.name, Qt::CaseInsensitive) == 0) {
                clashes[i] = true;
            }
        }
    }
    for (std::size_t i = 0; i < m_outputs.size(); ++i) {
        if (clashes[i]) {
            Output& out = m_outputs[i];
            out.name = sources[std::size_t(out.source)].name + u'.' + out.name;
        }
    }
}

// A key is a place in the select list (ORDER BY 2), an alias, or an
// expression. Without ORDER BY, Access gives groups and DISTINCT rows in
// the order of their values, as it finds them by sorting.
void Plan::bindOrder(bool grouped) {
    for (const SqlOrderKey& key : m_select.orderBy) {
        OrderKey order;
        order.descending = key.descending;
        const SqlExpr& expr = *key.expr;
        if (expr.kind == SqlExpr::Kind::Literal && std::holds_alternative<qint64>(expr.literal)) {
            const qint64 place = std::get<qint64>(expr.literal);
            if (place < 1 || place > qint64(m_outputs.size())) {
                raise(QStringLiteral("ORDER BY 中的序号 %1 超出选出的列数 %2（第 %3 个字符）。")
                          .arg(place)
                          .arg(m_outputs.size())
                          .arg(expr.position + 1));
            }
            order.output = int(place - 1);
        } else if (expr.kind == SqlExpr::Kind::Column && expr.qualifier.isEmpty()) {
            for (std::size_t item = 0; item < m_select.items.size(); ++item) {
                const SqlSelectItem& selected = m_select.items[item];
                if (!selected.star &&
                    selected.alias.text.compare(expr.name, Qt::CaseInsensitive) == 0) {
                    order.output = m_itemOutput[item];
                    break;
                }
            }
        }
        if (order.output < 0) {
            order.expr = m_binder.bindValue(expr, grouped);
        }
        // DISTINCT keeps one row of several: it can only be ordered by what
        // it selects, as Access says.
        if (m_select.distinct && order.output < 0) {
            for (std::size_t i = 0; i < m_outputs.size(); ++i) {
                const BoundExpr& out = *m_outputs[i].expr;
                if (order.expr->kind == BoundExpr::Kind::Column &&
                    out.kind == BoundExpr::Kind::Column && out.source == order.expr->source &&
                    out.column == order.expr->column) {
                    order.output = int(i);
                    order.expr.reset();
                    break;
                }
            }
            if (order.output < 0) {
                raise(QStringLiteral("ORDER BY 子句与 DISTINCT 冲突：'%1' 不在选择列表中（第 %2 "
                                     "个字符）。")
                          .arg(m_binder.textOf(expr))
                          .arg(expr.position + 1));
            }
        }
        m_order.push_back(std::move(order));
    }
    if (!m_order.empty()) {
        return;
    }
    if (grouped) {
        for (std::size_t k = 0; k < m_binder.groupKeys().size(); ++k) {
            OrderKey order;
            order.expr = std::make_unique<BoundExpr>();
            order.expr->kind = BoundExpr::Kind::Slot;
            order.expr->slot = int(k);
            m_order.push_back(std::move(order));
        }
    } else if (m_select.distinct) {
        for (std::size_t i = 0; i < m_outputs.size(); ++i) {
            OrderKey order;
            order.output = int(i);
            m_order.push_back(std::move(order));
        }
    }
}

// The current row's (or group's) values: the columns, then the sort keys
// that are no column.
void Plan::addRow(std::vector<Value>& cells) {
    for (const Output& out : m_outputs) {
        cells.push_back(evaluate(*out.expr, m_ctx));
    }
    for (const OrderKey& key : m_order) {
        if (key.expr) {
            cells.push_back(evaluate(*key.expr, m_ctx));
        }
    }
}

void Plan::prepare() {
    m_grouped = grouped();
    std::vector<const BoundExpr*> whereTerms;
    if (m_select.where) {
        if (Binder::containsAggregate(*m_select.where)) {
            raise(QStringLiteral("WHERE 子句中不能有聚合函数（第 %1 个字符）。")
                      .arg(m_select.where->position + 1));
        }
        m_where = m_binder.bindRow(*m_select.where);
        andTerms(*m_where, whereTerms);
    }
    if (m_grouped) {
        m_binder.startGrouping(m_select.groupBy);
    }
    bindOutputs(m_grouped);
    if (m_select.having) {
        m_having = m_binder.bindGroup(*m_select.having);
    }
    bindOrder(m_grouped);
    m_tuples = joinSources(*m_select.from, m_binder, m_ctx, whereTerms);
}

// Sorts the rows by the keys (ties keep their order) and keeps TOP's rows.
// `compareRows` orders two rows by all keys, DESC applied.
template <typename Compare>
void Plan::sortAndTop(std::vector<std::uint32_t>& order, Compare compareRows) const {
    if (!m_order.empty()) {
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint32_t x, std::uint32_t y) { return compareRows(x, y) < 0; });
    }
    // TOP n PERCENT rounds up; with ORDER BY the rows tied with the last one
    // kept are kept too.
    if (!m_select.top) {
        return;
    }
    std::size_t keep = std::size_t(m_select.top->count);
    if (m_select.top->percent) {
        keep = std::size_t(std::ceil(double(order.size()) * double(m_select.top->count) / 100.0));
    }
    if (keep >= order.size()) {
        return;
    }
    while (!m_select.orderBy.empty() && keep > 0 && keep < order.size() &&
           compareRows(order[keep - 1], order[keep]) == 0) {
        ++keep;
    }
    order.resize(keep);
}

QStringList Plan::names() const {
    QStringList names;
    for (const Output& out : m_outputs) {
        names << out.name;
    }
    return names;
}

// Rows one by one without DISTINCT: only the rows' locations and their sort
// keys are kept; the select list is worked out as each row is read.
std::vector<std::uint32_t> Plan::keptTuples() {
    std::vector<SortColumn> keys(m_order.size());
    std::vector<std::uint32_t> kept;
    for (std::size_t i = 0; i < m_tuples.size(); ++i) {
        m_ctx.setRow(m_tuples.row(i));
        if (m_where && evaluateTruth(*m_where, m_ctx) != Truth::True) {
            continue;
        }
        kept.push_back(std::uint32_t(i));
        for (std::size_t k = 0; k < m_order.size(); ++k) {
            const OrderKey& key = m_order[k];
            keys[k].add(
                evaluate(key.expr ? *key.expr : *m_outputs[std::size_t(key.output)].expr, m_ctx));
        }
    }
    if (m_order.empty() && !m_select.top) {
        return kept;
    }
    std::vector<std::uint32_t> order(kept.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = std::uint32_t(i);
    }
    sortAndTop(order, [&](std::uint32_t x, std::uint32_t y) {
        for (std::size_t k = 0; k < keys.size(); ++k) {
            const int c = keys[k].compare(x, y);
            if (c != 0) {
                return m_order[k].descending ? -c : c;
            }
        }
        return 0;
    });
    for (std::uint32_t& row : order) {
        row = kept[row];
    }
    return order;
}

// Groups meet by the keys of their GROUP BY values (text without case); each
// keeps the values its first row gave. Every group gives its row's values,
// then the sort keys that are no column.
void Plan::groupRows(std::vector<Value>& cells) {
    const std::vector<std::unique_ptr<BoundExpr>>& keys = m_binder.groupKeys();
    std::vector<AggregateCall>& calls = m_binder.aggregates();
    std::unordered_map<std::u16string, std::size_t> index;
    std::vector<std::vector<Value>> groupKeys;
    std::vector<std::vector<Accumulator>> accumulators;
    const auto newGroup = [&] {
        accumulators.emplace_back();
        for (const AggregateCall& call : calls) {
            accumulators.back().emplace_back(
                call.kind, call.argument && call.argument->type == ExprType::Currency);
        }
    };
    std::u16string key;
    std::vector<Value> values(keys.size());
    for (std::size_t i = 0; i < m_tuples.size(); ++i) {
        m_ctx.setRow(m_tuples.row(i));
        if (m_where && evaluateTruth(*m_where, m_ctx) != Truth::True) {
            continue;
        }
        key.clear();
        for (std::size_t k = 0; k < keys.size(); ++k) {
            values[k] = evaluate(*keys[k], m_ctx);
            appendKey(key, values[k]);
        }
        auto [at, added] = index.try_emplace(key, groupKeys.size());
        if (added) {
            groupKeys.push_back(values);
            newGroup();
        }
        std::vector<Accumulator>& group = accumulators[at->second];
        for (std::size_t a = 0; a < calls.size(); ++a) {
            group[a].add(calls[a].argument ? evaluate(*calls[a].argument, m_ctx) : Value());
        }
    }
    // Aggregates without GROUP BY answer once, even over no rows.
    if (keys.empty() && groupKeys.empty()) {
        groupKeys.emplace_back();
        newGroup();
    }
    std::vector<Value> groupRow;
    m_ctx.setRow(nullptr);
    for (std::size_t g = 0; g < groupKeys.size(); ++g) {
        groupRow = groupKeys[g];
        for (const Accumulator& accumulator : accumulators[g]) {
            groupRow.push_back(accumulator.result());
        }
        m_ctx.groupValues = groupRow.data();
        if (m_having && evaluateTruth(*m_having, m_ctx) != Truth::True) {
            continue;
        }
        addRow(cells);
    }
    m_ctx.groupValues = nullptr;
}

std::unique_ptr<ResultSet> Plan::run(std::unique_ptr<Plan> plan) {
    plan->prepare();
    if (!plan->m_grouped && !plan->m_select.distinct) {
        std::vector<std::uint32_t> rows = plan->keptTuples();
        return std::make_unique<TupleRows>(std::move(plan), std::move(rows));
    }
    std::vector<Value> cells;
    if (plan->m_grouped) {
        plan->groupRows(cells);
    } else {
        for (std::size_t i = 0; i < plan->m_tuples.size(); ++i) {
            plan->m_ctx.setRow(plan->m_tuples.row(i));
            if (plan->m_where && evaluateTruth(*plan->m_where, plan->m_ctx) != Truth::True) {
                continue;
            }
            plan->addRow(cells);
        }
    }
    const std::size_t visible = plan->m_outputs.size();
    std::size_t stride = visible;
    std::vector<std::size_t> keyAt;
    for (const OrderKey& key : plan->m_order) {
        keyAt.push_back(key.expr ? stride++ : std::size_t(key.output));
    }
    const std::size_t rows = stride == 0 ? 0 : cells.size() / stride;
    std::vector<std::uint32_t> order(rows);
    for (std::size_t i = 0; i < rows; ++i) {
        order[i] = std::uint32_t(i);
    }
    if (plan->m_select.distinct) {
        std::unordered_map<std::u16string, bool> seen;
        std::vector<std::uint32_t> kept;
        std::u16string key;
        for (const std::uint32_t row : order) {
            key.clear();
            for (std::size_t c = 0; c < visible; ++c) {
                appendKey(key, cells[row * stride + c]);
            }
            if (seen.try_emplace(key, true).second) {
                kept.push_back(row);
            }
        }
        order = std::move(kept);
    }
    plan->sortAndTop(order, [&](std::uint32_t x, std::uint32_t y) {
        for (std::size_t k = 0; k < keyAt.size(); ++k) {
            const int c = compareValues(cells[x * stride + keyAt[k]], cells[y * stride + keyAt[k]]);
            if (c != 0) {
                return plan->m_order[k].descending ? -c : c;
            }
        }
        return 0;
    });
    return std::make_unique<ValueRows>(plan->names(), stride, std::move(cells), std::move(order));
}

TupleRows::TupleRows(std::unique_ptr<Plan> plan, std::vector<std::uint32_t> rows)
    : m_plan(std::move(plan)), m_rows(std::move(rows)), m_names(m_plan->names()) {}

TupleRows::~TupleRows() = default;

void TupleRows::moveTo(std::size_t row) const {
    if (m_current != row) {
        m_plan->m_ctx.setRow(m_plan->m_tuples.row(m_rows[row]));
        m_current = row;
    }
}

Value TupleRows::value(std::size_t row, int selectedIndex) const {
    moveTo(row);
    return evaluate(*m_plan->m_outputs[std::size_t(selectedIndex)].expr, m_plan->m_ctx);
}

}  // namespace

ValueRows::ValueRows(QStringList names, std::size_t stride, std::vector<Value> cells,
                     std::vector<std::uint32_t> order)
    : m_names(std::move(names)),
      m_stride(stride),
      m_cells(std::move(cells)),
      m_order(std::move(order)) {}

Value ValueRows::value(std::size_t row, int selectedIndex) const {
    return m_cells[std::size_t(m_order[row]) * m_stride + std::size_t(selectedIndex)];
}

std::unique_ptr<ResultSet> runGeneralSelect(const std::shared_ptr<Database>& database,
                                            std::shared_ptr<const SqlStatement> statement,
                                            const SqlSelect& select, const Binder* outer,
                                            EvalContext* outerRow) {
    return Plan::run(
        std::make_unique<Plan>(database, std::move(statement), select, outer, outerRow));
}

}  // namespace vaskord::data
