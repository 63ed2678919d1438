#pragma once

// The engine's entry: one SELECT over an open library, answered by a plain
// scan or by the general plan.

#include <QString>
#include <memory>

#include "data/access/Database.h"
#include "data/query/Like.h"
#include "data/query/ResultSet.h"

namespace vaskord::data {

// Runs one SELECT over the open database. A plain scan of one table (named
// columns or *, a condition of columns, constants, LIKE and IS NULL, ORDER BY
// columns) tests the condition on the raw fields and sorts on codes made
// while scanning; every other statement goes through the general plan of
// SelectRunner.h. LIKE reads its patterns in `likeMode`; a pattern that
// holds the other mode's wildcards is noted in `likeSuspects` (when given)
// with whether it matched anything. Throws DatabaseError.
std::unique_ptr<ResultSet> executeSelect(const std::shared_ptr<Database>& database,
                                         const QString& sql, LikeMode likeMode = LikeMode::Ansi92,
                                         LikeSuspects* likeSuspects = nullptr);

}  // namespace vaskord::data
