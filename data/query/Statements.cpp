// Statements built from other queries. A FROM clause may name a saved query
// of the file or hold a subquery: either is run once and read as a table of
// values (DerivedRows.h). A UNION runs its parts in turn; a crosstab runs
// its SELECT twice, once for the row headings and once grouped by the pivot
// too, and spreads the second over one column per pivot value.

#include "data/query/Statements.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "data/Errors.h"
#include "data/query/Joins.h"
#include "data/query/SelectRunner.h"
#include "data/query/ValueOps.h"

namespace vaskord::data {

namespace {

// Saved queries may read saved queries; a chain longer than this is a loop
// Access would refuse as well.
constexpr int kMaxSavedDepth = 50;

std::shared_ptr<const DerivedRows> savedQueryRows(const std::shared_ptr<Database>& database,
                                                  const std::shared_ptr<QueryEnvironment>& shared,
                                                  const SqlName& name) {
    QueryEnvironment& environment = *shared;
    if (!environment.saved) {
        environment.saved = readSavedQueries(*database);
    }
    const SavedQuery* saved = nullptr;
    for (const SavedQuery& query : *environment.saved) {
        if (query.name.compare(name.text, Qt::CaseInsensitive) == 0) {
            saved = &query;
        }
    }
    if (saved == nullptr) {
        return nullptr;
    }
    if (!givesRows(saved->kind)) {
        raise(QStringLiteral("'%1' 是操作查询，只列出，不运行（第 %2 个字符）。")
                  .arg(saved->name)
                  .arg(name.position + 1));
    }
    const QString key = saved->name.toCaseFolded();
    const auto cached = environment.savedRows.find(key);
    if (cached != environment.savedRows.end()) {
        return cached->second;
    }
    if (environment.running.contains(key) || environment.running.size() >= kMaxSavedDepth) {
        raise(QStringLiteral("保存的查询 '%1' 直接或间接引用了它自己。").arg(saved->name));
    }
    environment.running.append(key);
    auto statement = std::make_shared<SqlStatement>();
    statement->text = saved->sql;
    statement->environment = shared;
    statement->likeMode = environment.likeMode;
    statement->likeSuspects = environment.likeSuspects;
    std::shared_ptr<const DerivedRows> rows;
    try {
        statement->select = SqlParser(statement->text).parseSelect();
        rows = materialize(*runStatement(database, statement), saved->name);
    } catch (const DatabaseError& error) {
        environment.running.removeLast();
        raise(QStringLiteral("保存的查询 '%1'：%2")
                  .arg(saved->name, QString::fromUtf8(error.what())));
    }
    environment.running.removeLast();
    environment.savedRows.emplace(key, rows);
    return rows;
}

// A pivot value as a column name, the same in every locale.
QString headingOf(const Value& v) {
    if (isNull(v)) {
        return QStringLiteral("<>");
    }
    if (const auto* d = std::get_if<double>(&v)) {
        return QString::number(*d, 'g', 15);
    }
    if (const auto* date = std::get_if<QDateTime>(&v)) {
        return date->time() == QTime(0, 0) ? date->toString(QStringLiteral("yyyy-MM-dd"))
                                           : date->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    return displayText(v);
}

std::u16string keyOf(const Value* values, std::size_t count) {
    std::u16string key;
    for (std::size_t i = 0; i < count; ++i) {
        appendKey(key, values[i]);
    }
    return key;
}

}  // namespace

std::vector<Source> resolveSources(const std::shared_ptr<Database>& database,
                                   const std::shared_ptr<const SqlStatement>& statement,
                                   const SqlSelect& select) {
    std::vector<const SqlFrom*> leaves;
    collectSources(*select.from, leaves);
    std::vector<Source> found;
    for (const SqlFrom* leaf : leaves) {
        Source source;
        source.name = leaf->alias.text.isEmpty() ? leaf->table.text : leaf->alias.text;
        if (leaf->subquery) {
            source.derived = materialize(
                *runGeneralSelect(database, statement, *leaf->subquery, nullptr, nullptr),
                source.name);
        } else if (database->hasTable(leaf->table.text)) {
            source.table = &database->table(leaf->table.text);
        } else if (statement->environment && (source.derived = savedQueryRows(
                                                  database, statement->environment, leaf->table))) {
        } else if (leaf->table.text.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive)) {
            source.table = &database->table(leaf->table.text, leaf->table.position);  // throws: a system table
        } else {
            raise(QStringLiteral("找不到表 '%1'（第 %2 个字符）。")
                      .arg(leaf->table.text)
                      .arg(leaf->table.position + 1));
        }
        if (source.derived) {
            source.table = &source.derived->table;
        }
        for (const Source& other : found) {
            if (other.name.compare(source.name, Qt::CaseInsensitive) == 0) {
                raise(QStringLiteral("FROM 子句中的表名或别名 '%1' 重复（第 %2 个字符）。")
                          .arg(source.name)
                          .arg(leaf->position + 1));
            }
        }
        found.push_back(std::move(source));
    }
    return found;
}

// Parts joined left to right: UNION drops the rows the result already has,
// UNION ALL keeps them. ORDER BY names a column of the first part or its
// place; without it a UNION that dropped duplicates gives its rows in the
// order of their values, as Access, which finds them by sorting, does.
std::unique_ptr<ResultSet> runUnion(const std::shared_ptr<Database>& database,
                                    const std::shared_ptr<const SqlStatement>& statement,
                                    const SqlSelect& select, const Binder* outer,
                                    EvalContext* outerRow) {
    QStringList names;
    std::size_t width = 0;
    std::vector<Value> cells;
    bool sorted = false;
    for (std::size_t p = 0; p < select.unions.size(); ++p) {
        const SqlUnionPart& part = select.unions[p];
        const std::unique_ptr<ResultSet> rows =
            runGeneralSelect(database, statement, *part.select, outer, outerRow);
        if (p == 0) {
            names = rows->columnNames();
            width = std::size_t(names.size());
        } else if (std::size_t(rows->columnNames().size()) != width) {
            raise(QStringLiteral("UNION 各部分选出的列数不同：第 %1 部分有 %2 列，第 1 部分有 %3 "
                                 "列（第 %4 个字符）。")
                      .arg(p + 1)
                      .arg(rows->columnNames().size())
                      .arg(width)
                      .arg(part.select->items.empty() ? 1 : part.select->items[0].position + 1));
        }
        for (std::size_t row = 0; row < rows->size(); ++row) {
            for (std::size_t c = 0; c < width; ++c) {
                cells.push_back(rows->value(row, int(c)));
            }
        }
        if (p > 0 && !part.all) {
            sorted = true;
            std::unordered_set<std::u16string> seen;
            std::vector<Value> kept;
            for (std::size_t at = 0; width > 0 && at < cells.size(); at += width) {
                if (seen.insert(keyOf(&cells[at], width)).second) {
                    kept.insert(kept.end(), std::make_move_iterator(cells.begin() + qsizetype(at)),
                                std::make_move_iterator(cells.begin() + qsizetype(at + width)));
                }
            }
            cells = std::move(kept);
        }
    }
    struct Key {
        std::size_t column;
        bool descending;
    };
    std::vector<Key> keys;
    for (const SqlOrderKey& key : select.orderBy) {
        const SqlExpr& e = *key.expr;
        qsizetype column = -1;
        if (e.kind == SqlExpr::Kind::Literal && std::holds_alternative<qint64>(e.literal)) {
            const qint64 place = std::get<qint64>(e.literal);
            column = place >= 1 && place <= qint64(width) ? qsizetype(place - 1) : -1;
        } else if (e.kind == SqlExpr::Kind::Column) {
            for (qsizetype c = 0; c < names.size() && column < 0; ++c) {
                if (names[c].compare(e.name, Qt::CaseInsensitive) == 0) {
                    column = c;
                }
            }
        }
        if (column < 0) {
            raise(QStringLiteral("UNION 的 ORDER BY 只能用第 1 部分选出的列名或序号（第 %1 "
                                 "个字符）。")
                      .arg(e.position + 1));
        }
        keys.push_back({std::size_t(column), key.descending});
    }
    if (keys.empty() && sorted) {
        for (std::size_t c = 0; c < width; ++c) {
            keys.push_back({c, false});
        }
    }
    const std::size_t count = width == 0 ? 0 : cells.size() / width;
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i) {
        order[i] = std::uint32_t(i);
    }
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t x, std::uint32_t y) {
        for (const Key& key : keys) {
            const int c =
                compareValues(cells[x * width + key.column], cells[y * width + key.column]);
            if (c != 0) {
                return key.descending ? c > 0 : c < 0;
            }
        }
        return false;
    });
    return std::make_unique<ValueRows>(names, width, std::move(cells), std::move(order));
}

// TRANSFORM value SELECT headings FROM ... GROUP BY keys PIVOT p: the
// SELECT as written gives the rows (its GROUP BY keys added out of sight),
// and SELECT keys, p, value ... GROUP BY keys, p the cells. A cell no row
// reaches is NULL.
std::unique_ptr<ResultSet> runCrosstab(const std::shared_ptr<Database>& database,
                                       const std::shared_ptr<const SqlStatement>& statement,
                                       const SqlSelect& select) {
    const SqlCrosstab& crosstab = *select.crosstab;
    const std::size_t keyCount = select.groupBy.size();

    std::unique_ptr<SqlSelect> headings = cloneSelect(select);
    headings->crosstab.reset();
    for (const auto& key : select.groupBy) {
        SqlSelectItem item;
        item.expr = cloneExpr(*key);
        item.position = key->position;
        headings->items.push_back(std::move(item));
    }
    const std::unique_ptr<ResultSet> rows =
        runGeneralSelect(database, statement, *headings, nullptr, nullptr);
    const std::size_t visible = std::size_t(rows->columnNames().size()) - keyCount;

    auto cellsSelect = std::make_unique<SqlSelect>();
    cellsSelect->from = cloneFrom(*select.from);
    if (select.where) {
        cellsSelect->where = cloneExpr(*select.where);
    }
    for (const auto& key : select.groupBy) {
        SqlSelectItem item;
        item.expr = cloneExpr(*key);
        item.position = key->position;
        cellsSelect->items.push_back(std::move(item));
        cellsSelect->groupBy.push_back(cloneExpr(*key));
    }
    for (const SqlExpr* e : {crosstab.pivot.get(), crosstab.value.get()}) {
        SqlSelectItem item;
        item.expr = cloneExpr(*e);
        item.position = e->position;
        cellsSelect->items.push_back(std::move(item));
    }
    cellsSelect->groupBy.push_back(cloneExpr(*crosstab.pivot));
    const std::unique_ptr<ResultSet> cells =
        runGeneralSelect(database, statement, *cellsSelect, nullptr, nullptr);

    // The pivot's columns: those IN names, else every value met, in order.
    std::vector<Value> pivots;
    if (!crosstab.columns.empty()) {
        for (const auto& column : crosstab.columns) {
            if (column->kind != SqlExpr::Kind::Literal) {
                raise(QStringLiteral("PIVOT ... IN 中只能是常量（第 %1 个字符）。")
                          .arg(column->position + 1));
            }
            pivots.push_back(column->literal);
        }
    } else {
        std::unordered_set<std::u16string> seen;
        for (std::size_t row = 0; row < cells->size(); ++row) {
            Value v = cells->value(row, int(keyCount));
            std::u16string key;
            appendKey(key, v);
            if (seen.insert(key).second) {
                pivots.push_back(std::move(v));
            }
        }
        std::stable_sort(pivots.begin(), pivots.end(),
                         [](const Value& a, const Value& b) { return compareValues(a, b) < 0; });
    }
    std::unordered_map<std::u16string, std::size_t> pivotColumn;
    for (std::size_t p = 0; p < pivots.size(); ++p) {
        std::u16string key;
        appendKey(key, pivots[p]);
        pivotColumn.emplace(std::move(key), p);
    }

    std::unordered_map<std::u16string, std::size_t> rowOf;
    std::vector<Value> keyValues(keyCount);
    for (std::size_t row = 0; row < rows->size(); ++row) {
        for (std::size_t k = 0; k < keyCount; ++k) {
            keyValues[k] = rows->value(row, int(visible + k));
        }
        rowOf.emplace(keyOf(keyValues.data(), keyCount), row);
    }

    const std::size_t width = visible + pivots.size();
    std::vector<Value> out(rows->size() * width);
    for (std::size_t row = 0; row < rows->size(); ++row) {
        for (std::size_t c = 0; c < visible; ++c) {
            out[row * width + c] = rows->value(row, int(c));
        }
    }
    for (std::size_t cell = 0; cell < cells->size(); ++cell) {
        for (std::size_t k = 0; k < keyCount; ++k) {
            keyValues[k] = cells->value(cell, int(k));
        }
        const auto row = rowOf.find(keyOf(keyValues.data(), keyCount));
        std::u16string pivotKey;
        appendKey(pivotKey, cells->value(cell, int(keyCount)));
        const auto column = pivotColumn.find(pivotKey);
        if (row == rowOf.end() || column == pivotColumn.end()) {
            continue;  // a row HAVING left out, or a value IN leaves out
        }
        out[row->second * width + visible + column->second] = cells->value(cell, int(keyCount + 1));
    }
    QStringList names = rows->columnNames().mid(0, qsizetype(visible));
    for (std::size_t p = 0; p < pivots.size(); ++p) {
        names << (crosstab.columns.empty() ? headingOf(pivots[p]) : displayText(pivots[p]));
    }
    std::vector<std::uint32_t> order(rows->size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = std::uint32_t(i);
    }
    return std::make_unique<ValueRows>(names, width, std::move(out), std::move(order));
}

}  // namespace vaskord::data
