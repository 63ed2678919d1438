#pragma once

// The rows of an open query as its callers read them: by row and selected
// column, as typed values or display text, and for a plain scan of one table
// straight from the stored bytes.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "data/Value.h"
#include "data/access/Database.h"

namespace vaskord::data {

class TableRows;

// The rows of an open query, filtered and in their final order.
class ResultSet {
public:
    virtual ~ResultSet() = default;

    virtual std::size_t size() const = 0;
    // The result's column names, in select order.
    virtual QStringList columnNames() const = 0;
    // Position of a column (any letter case), or -1.
    virtual int selectedIndex(const QString& name) const;
    virtual Value value(std::size_t row, int selectedIndex) const = 0;
    // Whether the column holds Currency: a number Access keeps to four
    // decimals exactly, which a query reading these rows sums exactly.
    virtual bool isCurrency(int /*selectedIndex*/) const { return false; }
    // displayText(value(row, selectedIndex)).
    QString fieldText(std::size_t row, int selectedIndex) const;
    virtual void readFieldText(std::size_t row, int selectedIndex, QString& text) const;
    // The rows as stored, when the result is a plain scan of one table: a
    // caller that writes many rows can then read their fields from the bytes.
    virtual const TableRows* storedRows() const { return nullptr; }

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
    bool isCurrency(int selectedIndex) const override {
        return column(selectedIndex).form == FieldForm::Currency;
    }
    // Without the typed value for text.
    void readFieldText(std::size_t row, int selectedIndex, QString& text) const override;
    const TableRows* storedRows() const override { return this; }

    const Database& database() const { return *m_db; }
    // The selected columns, in select order.
    const Column& column(int selectedIndex) const {
        return m_table.columns[std::size_t(m_selected[std::size_t(selectedIndex)])];
    }
    // The row's fields; valid until another row is asked for.
    const RowReader& reader(std::size_t row) const;

private:
    std::shared_ptr<Database> m_db;
    const Table& m_table;
    std::vector<int> m_selected;
    std::vector<RowLocation> m_rows;
    // The row last cracked: a list asks for several fields of one row in turn.
    mutable std::optional<RowReader> m_reader;
    mutable std::size_t m_readerRow = 0;
};

}  // namespace vaskord::data
