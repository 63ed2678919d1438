// The rows a query hands out: a cursor's view of the result, by row and
// selected column. A plain scan keeps only each row's address and decodes a
// field when it is read; the general plan's results are in SelectRunner.h.

#include "data/query/ResultSet.h"

namespace vaskord::data {

QString ResultSet::fieldText(std::size_t row, int selectedIndex) const {
    QString text;
    readFieldText(row, selectedIndex, text);
    return text;
}

int ResultSet::selectedIndex(const QString& name) const {
    const QStringList names = columnNames();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0) {
            return int(i);
        }
    }
    return -1;
}

void ResultSet::readFieldText(std::size_t row, int selectedIndex, QString& text) const {
    text = displayText(value(row, selectedIndex));
}

TableRows::TableRows(std::shared_ptr<Database> database, const Table& table,
                     std::vector<int> selected, std::vector<RowLocation> rows)
    : m_db(std::move(database)),
      m_table(table),
      m_selected(std::move(selected)),
      m_rows(std::move(rows)) {}

QStringList TableRows::columnNames() const {
    QStringList names;
    for (const int index : m_selected) {
        names.append(m_table.columns[std::size_t(index)].name);
    }
    return names;
}

int TableRows::selectedIndex(const QString& name) const {
    // A caller that walks the rows asks by the name as the table spells it,
    // field after field, row after row: that match costs a plain comparison.
    for (std::size_t i = 0; i < m_selected.size(); ++i) {
        if (m_table.columns[std::size_t(m_selected[i])].name == name) {
            return int(i);
        }
    }
    for (std::size_t i = 0; i < m_selected.size(); ++i) {
        if (m_table.columns[std::size_t(m_selected[i])].name.compare(name, Qt::CaseInsensitive) ==
            0) {
            return int(i);
        }
    }
    return -1;
}

const RowReader& TableRows::reader(std::size_t row) const {
    if (!m_reader || m_readerRow != row) {
        m_reader.reset();
        m_reader.emplace(*m_db, m_table, m_rows[row]);
        m_readerRow = row;
        // Rows are read in sorted order, which jumps about the file: ask for a
        // row a little ahead so its page is in cache when the caller gets there.
        // Both ends: the column count is at the start, the offsets and the
        // null mask at the end.
        constexpr std::size_t kPrefetchDistance = 32;
        if (row + kPrefetchDistance < m_rows.size()) {
            const RowLocation ahead = m_rows[row + kPrefetchDistance];
            const std::uint8_t* bytes = m_db->rowBytes(ahead);
            __builtin_prefetch(bytes);
            if (ahead.length > 0) {
                __builtin_prefetch(bytes + ahead.length - 1);
            }
        }
    }
    return *m_reader;
}

Value TableRows::value(std::size_t row, int selectedIndex) const {
    return m_db->value(reader(row), column(selectedIndex));
}

void TableRows::readFieldText(std::size_t row, int selectedIndex, QString& text) const {
    const Column& field = column(selectedIndex);
    // A listing reads a text field, the song number, on every row it passes.
    if (field.form == FieldForm::Text && !field.calculated) {
        const FieldBytes bytes = reader(row).field(field);
        if (bytes.isNull()) {
            text = QString();
        } else {
            m_db->decodeTextInto(bytes.data, bytes.length, text);
        }
        return;
    }
    text = displayText(value(row, selectedIndex));
}

}  // namespace vaskord::data
