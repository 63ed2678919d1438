#pragma once

#include <string>
#include <vector>

#include "data/query/ResultSet.h"

namespace vaskord::cli {

// Writes the rows of a query's result as JSON Lines. The rows of a plain scan
// are written straight from their bytes: no Value, QString or QDateTime per
// field. The common types are read through the same reader calls as
// Database::value and written in the forms of JsonText.h; every other type,
// any field the fast reading does not accept, and every other result go
// through ResultSet::value, so both ways give the same line.
class JsonRowWriter {
public:
    explicit JsonRowWriter(const data::ResultSet& rows);

    // One object, keys in select order, and a line feed.
    void append(std::size_t row, std::string& out) const;

private:
    void appendStored(const data::RowReader& row, const data::Column& column,
                      std::string& out) const;

    const data::ResultSet& m_rows;
    const data::TableRows* m_stored;
    std::vector<std::string> m_keys;  // `{"name":` for the first, `,"name":` after
    mutable std::u16string m_text;    // reused for every text field
};

}  // namespace vaskord::cli
