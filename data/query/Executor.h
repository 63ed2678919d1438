#pragma once

// The engine's entry: one SELECT over an open library, answered by a plain
// scan or by the general plan.

#include <QString>
#include <memory>

#include "data/access/Database.h"
#include "data/query/ResultSet.h"

namespace vaskord::data {

// Runs one SELECT over the open database. A plain scan of one table (named
// columns or *, a condition of columns, constants, LIKE and IS NULL, ORDER BY
// columns) tests the condition on the raw fields and sorts on codes made
// while scanning; every other statement goes through the general plan of
// SelectRunner.h. Throws DatabaseError.
// `environment`: the parameters' values and what the statement's saved
// queries keep; none for a statement without either.
std::unique_ptr<ResultSet> executeSelect(const std::shared_ptr<Database>& database,
                                         const QString& sql,
                                         std::shared_ptr<struct QueryEnvironment> environment = {});

}  // namespace vaskord::data
