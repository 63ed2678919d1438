#pragma once

// The queries saved in an Access file, with their SQL as Access shows it.

#include <QString>
#include <memory>
#include <vector>

namespace vaskord::data {

class Database;

// What a saved query does, as the TYPE row of its attributes records it.
// Only Select, Crosstab and Union give rows; the rest change the file.
enum class SavedQueryKind {
    Select,
    MakeTable,
    Append,
    Update,
    Delete,
    Crosstab,
    DataDefinition,
    PassThrough,
    Union,
    Unknown,
};

struct SavedQuery {
    QString name;
    SavedQueryKind kind = SavedQueryKind::Unknown;
    QString sql;  // empty for Unknown
};

// Whether running the query only reads: a select, crosstab or union.
bool givesRows(SavedQueryKind kind);

// The saved queries of the file in the catalog's order, leaving out those
// Access keeps for forms and reports (named ~sq_...). Throws DatabaseError
// for an MSysQueries that cannot be read.
std::vector<SavedQuery> readSavedQueries(Database& database);

}  // namespace vaskord::data
