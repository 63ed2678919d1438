// The rows of `vaskord-cli sql` as JSON Lines, one object a row with the keys
// in select order. The candidate query and every plain scan are written from
// the row bytes, which keeps the largest outputs as fast as the reader; the
// forms of the values are those of JsonText.h either way.

#include "cli/JsonRows.h"

#include "cli/JsonText.h"
#include "data/access/FieldValues.h"

namespace vaskord::cli {

using data::Column;
using data::FieldBytes;
using data::FieldForm;

JsonRowWriter::JsonRowWriter(const data::ResultSet& rows)
    : m_rows(rows), m_stored(rows.storedRows()) {
    for (const QString& name : rows.columnNames()) {
        std::string key = m_keys.empty() ? "{" : ",";
        appendJsonString(
            key, {reinterpret_cast<const char16_t*>(name.utf16()), std::size_t(name.size())});
        key += ':';
        m_keys.push_back(std::move(key));
    }
}

void JsonRowWriter::append(std::size_t row, std::string& out) const {
    if (m_keys.empty()) {
        out += "{}\n";
        return;
    }
    if (m_stored != nullptr) {
        const data::RowReader& reader = m_stored->reader(row);
        for (std::size_t c = 0; c < m_keys.size(); ++c) {
            out += m_keys[c];
            appendStored(reader, m_stored->column(int(c)), out);
        }
    } else {
        for (std::size_t c = 0; c < m_keys.size(); ++c) {
            out += m_keys[c];
            appendJsonValue(out, m_rows.value(row, int(c)));
        }
    }
    out += "}\n";
}

void JsonRowWriter::appendStored(const data::RowReader& row, const Column& column,
                                 std::string& out) const {
    if (column.form == FieldForm::YesNo) {
        out += row.boolValue(column) ? "true" : "false";
        return;
    }
    const FieldBytes field = row.field(column);
    if (field.isNull()) {
        out += "null";
        return;
    }
    const data::Database& db = m_stored->database();
    // A calculated result may be stored in another type than the column's;
    // a field shorter than its type is damage that Database::value names.
    if (!column.calculated && field.length >= data::storedSize(column.type)) {
        switch (column.form) {
            case FieldForm::Whole:
                appendJsonWhole(out, data::wholeValue(column, field));
                return;
            case FieldForm::Real:
                appendJsonNumber(out, data::numberValue(row, column, field));
                return;
            case FieldForm::Date:
                if (!appendJsonDate(out, data::dateNumber(column, field))) {
                    out += "null";
                }
                return;
            case FieldForm::Text:
                db.decodeTextInto(field.data, field.length, m_text);
                appendJsonString(out, m_text);
                return;
            case FieldForm::Memo:
                db.readMemoInto(column, field, m_text);
                appendJsonString(out, m_text);
                return;
            default:
                break;
        }
    }
    appendJsonValue(out, db.value(row, column));
}

}  // namespace vaskord::cli
