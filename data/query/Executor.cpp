// Where a SELECT starts: parsed, then either scanned plainly or handed to the
// general plan. The plain scan (the candidate query and every statement like
// it) tests its condition on the raw field bytes (ScanCondition.h) and sorts
// on codes made while scanning (SortKeys.h), so that no value is decoded for
// a row left out.

#include "data/query/Executor.h"

#include <algorithm>
#include <numeric>

#include "data/Errors.h"
#include "data/query/ScanCondition.h"
#include "data/query/SelectRunner.h"
#include "data/query/SortKeys.h"
#include "data/query/SqlParser.h"
#include "data/query/Statements.h"

namespace vaskord::data {

namespace {

std::vector<int> selectedColumns(const SqlSelect& select, const Table& table,
                                 const ScanBinder& binder) {
    std::vector<int> selected;
    if (select.items[0].star) {
        selected.resize(table.columns.size());
        std::iota(selected.begin(), selected.end(), 0);
        return selected;
    }
    for (const SqlSelectItem& item : select.items) {
        selected.push_back(binder.columnIndex(*item.expr));
    }
    return selected;
}

std::vector<SortKey> sortKeys(const SqlSelect& select, const ScanBinder& binder) {
    std::vector<SortKey> keys(select.orderBy.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
        keys[k].column = &binder.column(*select.orderBy[k].expr);
        keys[k].descending = select.orderBy[k].descending;
        keys[k].text = keys[k].column->valueClass == ValueClass::Text;
        if (keys[k].column->valueClass == ValueClass::Other) {
            raise(QStringLiteral("不能按列 '%1' 排序。").arg(keys[k].column->name));
        }
    }
    return keys;
}

std::unique_ptr<ResultSet> scanTable(const std::shared_ptr<Database>& database,
                                     const SqlStatement& statement) {
    const SqlSelect& select = statement.select;
    const Table& table = database->table(select.from->table.text, select.from->table.position);
    const ScanBinder binder(table, statement);
    std::vector<int> selected = selectedColumns(select, table, binder);
    const std::unique_ptr<ScanNode> filter = select.where ? binder.bind(*select.where) : nullptr;
    std::vector<SortKey> keys = sortKeys(select, binder);

    // Making room once spares the copies a growing buffer makes, and pages
    // never written to cost nothing.
    const std::size_t room = database->rowSlots(table);
    std::vector<RowLocation> rows;
    rows.reserve(room);
    std::vector<SortEntry> entries;
    if (!keys.empty()) {
        entries.reserve(room);
    }
    for (std::size_t k = 0; k < keys.size(); ++k) {
        keys[k].reserve(room, k < kCarriedKeys);
    }
    std::vector<RowLocation> pageRows;
    ScanRow ctx{*database, nullptr, {}, {}, {}};
    for (const std::uint32_t page : table.dataPages) {
        pageRows.clear();
        database->rowsOfPage(table, page, pageRows);
        for (const RowLocation& location : pageRows) {
            const RowReader row(*database, table, location);
            ctx.row = &row;
            if (filter && evaluate(*filter, ctx) != Truth::True) {
                continue;
            }
            rows.push_back(location);
            if (!keys.empty()) {
                addSortEntry(entries, keys, ctx);
            }
        }
    }

    if (!keys.empty()) {
        sortRows(rows, entries, keys);
    }
    return std::make_unique<TableRows>(database, table, std::move(selected), std::move(rows));
}

// Every name the plain scan would read is a column of its table: a name
// that is none is a parameter, or an error the general plan words.
bool namesAreColumns(const SqlExpr& expr, const Table& table) {
    if (expr.kind == SqlExpr::Kind::Column && table.columnIndex(expr.name) < 0) {
        return false;
    }
    return std::all_of(expr.args.begin(), expr.args.end(),
                       [&](const auto& arg) { return namesAreColumns(*arg, table); });
}

bool plainScanFits(const std::shared_ptr<Database>& database, const SqlSelect& select) {
    if (!select.unions.empty() || select.crosstab || !fitsPlainScan(select) ||
        select.from->subquery || !database->hasTable(select.from->table.text)) {
        return false;
    }
    const Table& table = database->table(select.from->table.text);
    if (select.where && !namesAreColumns(*select.where, table)) {
        return false;
    }
    for (const SqlSelectItem& item : select.items) {
        if (item.expr && !namesAreColumns(*item.expr, table)) {
            return false;
        }
    }
    return std::all_of(select.orderBy.begin(), select.orderBy.end(),
                       [&](const SqlOrderKey& key) { return namesAreColumns(*key.expr, table); });
}

}  // namespace

std::unique_ptr<ResultSet> runStatement(const std::shared_ptr<Database>& database,
                                        const std::shared_ptr<const SqlStatement>& statement) {
    const SqlSelect& select = statement->select;
    // Access asks for every declared parameter before it reads a row.
    for (const SqlParameter& parameter : select.parameters) {
        if (!statement->environment || !statement->environment->parameter(parameter.name.text)) {
            raise(QStringLiteral("缺少参数 '%1' 的值（第 %2 个字符）。")
                      .arg(parameter.name.text)
                      .arg(parameter.name.position + 1));
        }
    }
    if (!plainScanFits(database, select)) {
        return runGeneralSelect(database, statement, select, nullptr, nullptr);
    }
    return scanTable(database, *statement);
}

std::unique_ptr<ResultSet> executeSelect(const std::shared_ptr<Database>& database,
                                         const QString& sql, LikeMode likeMode,
                                         LikeSuspects* likeSuspects,
                                         std::shared_ptr<QueryEnvironment> environment) {
    auto statement = std::make_shared<SqlStatement>();
    statement->text = sql;
    statement->likeMode = likeMode;
    statement->likeSuspects = likeSuspects;
    statement->select = SqlParser(statement->text).parseSelect();
    statement->environment =
        environment ? std::move(environment) : std::make_shared<QueryEnvironment>();
    // The saved queries it reads take their patterns the same way.
    statement->environment->likeMode = likeMode;
    statement->environment->likeSuspects = likeSuspects;
    return runStatement(database, statement);
}

}  // namespace vaskord::data
