// Where a SELECT starts: parsed, then either scanned plainly or handed to the
// general plan. The plain scan (the candidate query and every statement like
// it) tests its condition on the raw field bytes (ScanCondition.h) and sorts
// on codes made while scanning (SortKeys.h), so that no value is decoded for
// a row left out.

#include "data/query/Executor.h"

#include <numeric>

#include "data/Errors.h"
#include "data/query/ScanCondition.h"
#include "data/query/SelectRunner.h"
#include "data/query/SortKeys.h"
#include "data/query/SqlParser.h"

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

}  // namespace

std::unique_ptr<ResultSet> executeSelect(const std::shared_ptr<Database>& database,
                                         const QString& sql, LikeMode likeMode,
                                         LikeSuspects* likeSuspects) {
    auto statement = std::make_shared<SqlStatement>();
    statement->text = sql;
    statement->likeMode = likeMode;
    statement->likeSuspects = likeSuspects;
    statement->select = SqlParser(statement->text).parseSelect();
    const SqlSelect& select = statement->select;
    if (!fitsPlainScan(select)) {
        return runGeneralSelect(database, statement, select, nullptr, nullptr);
    }
    return scanTable(database, *statement);
}

}  // namespace vaskord::data
