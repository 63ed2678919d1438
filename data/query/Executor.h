#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data/JsonRows.h"
#include "data/Value.h"
#include "data/access/Database.h"

namespace vaskord::data {

// The rows of an open query, filtered and in their final order.
class ResultSet {
public:
    virtual ~ResultSet() = default;

    virtual std::size_t size() const = 0;
    // The result's column names, as the JSON keys give them.
    virtual QStringList columnNames() const = 0;
    // Position of a column (any letter case), or -1.
    virtual int selectedIndex(const QString& name) const;
    virtual Value value(std::size_t row, int selectedIndex) const = 0;
    // displayText(value(row, selectedIndex)).
    QString fieldText(std::size_t row, int selectedIndex) const;
    virtual void readFieldText(std::size_t row, int selectedIndex, QString& text) const;
    // The fields of a row as one JSON object and a line feed.
    virtual void appendJsonLine(std::size_t row, std::string& out) const = 0;

    std::size_t current = 0;  // the cursor of the query that owns this set
};

// The rows of one table, each only its address; a field is decoded when it
// is asked for. What a plain scan of one table gives.
class TableRows final : public ResultSet {
public:
    TableRows(std::shared_ptr<Database> database, const Table& table, std::vector<int> selected,
              std::vector<RowLocation> rows);

    std::size_t size() const override { return m_rows.size(); }
    QStringList columnNames() const override;
    int selectedIndex(const QString& name) const override;
    Value value(std::size_t row, int selectedIndex) const override;
    // Without the typed value for text.
    void readFieldText(std::size_t row, int selectedIndex, QString& text) const override;
    void appendJsonLine(std::size_t row, std::string& out) const override;

private:
    const RowReader& reader(std::size_t row) const;

    std::shared_ptr<Database> m_db;
    const Table& m_table;
    std::vector<int> m_selected;
    std::vector<RowLocation> m_rows;
    // The row last cracked: a list asks for several fields of one row in turn.
    mutable std::optional<RowReader> m_reader;
    mutable std::size_t m_readerRow = 0;
    mutable std::optional<JsonRowWriter> m_json;
};

// Runs one SELECT over the open database. A plain scan of one table (named
// columns or *, a condition of columns, constants, LIKE and IS NULL, ORDER BY
// columns) tests the condition on the raw fields and sorts on codes made
// while scanning; every other statement goes through the general plan of
// SelectRunner.h. Throws DatabaseError.
std::unique_ptr<ResultSet> executeSelect(const std::shared_ptr<Database>& database,
                                         const QString& sql);

}  // namespace vaskord::data
