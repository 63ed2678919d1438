#pragma once

// What a statement runs with and the statements made of other queries: the
// sources of a FROM clause (tables, saved queries, subqueries), UNION and
// TRANSFORM ... PIVOT.

#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "data/access/SavedQueries.h"
#include "data/query/Binder.h"
#include "data/query/DerivedRows.h"
#include "data/query/ResultSet.h"
#include "data/query/SqlParser.h"

namespace vaskord::data {

// The values of the parameters the caller gives, and the file's saved
// queries as far as the statement has needed them: one environment serves
// a statement and every saved query it reads, so a parameter two of them
// use is asked for once.
struct QueryEnvironment {
    std::map<QString, QString> parameters;  // case-folded name -> value as given

    void setParameter(const QString& name, const QString& value) {
        parameters[name.toCaseFolded()] = value;
    }
    const QString* parameter(const QString& name) const {
        const auto found = parameters.find(name.toCaseFolded());
        return found == parameters.end() ? nullptr : &found->second;
    }

    std::optional<std::vector<SavedQuery>> saved;
    std::map<QString, std::shared_ptr<const DerivedRows>> savedRows;  // by case-folded name
    QStringList running;  // saved queries being worked out, outermost first
    LikeMode likeMode = LikeMode::Ansi92;  // as the statement that reads them
    LikeSuspects* likeSuspects = nullptr;
};

// The sources of a SELECT's FROM clause, leftmost first: each table of the
// file, saved query (run once per statement) or subquery (run here).
// Throws DatabaseError for an unknown name, with its position, and for an
// alias used twice.
std::vector<Source> resolveSources(const std::shared_ptr<Database>& database,
                                   const std::shared_ptr<const SqlStatement>& statement,
                                   const SqlSelect& select);

// The rows of a UNION or of a TRANSFORM ... PIVOT.
std::unique_ptr<ResultSet> runUnion(const std::shared_ptr<Database>& database,
                                    const std::shared_ptr<const SqlStatement>& statement,
                                    const SqlSelect& select, const Binder* outer,
                                    EvalContext* outerRow);
std::unique_ptr<ResultSet> runCrosstab(const std::shared_ptr<Database>& database,
                                       const std::shared_ptr<const SqlStatement>& statement,
                                       const SqlSelect& select);

// The rows of a statement as the caller wrote it: its declared parameters
// checked first, in their order, then answered by a plain scan or the
// general plan.
std::unique_ptr<ResultSet> runStatement(const std::shared_ptr<Database>& database,
                                        const std::shared_ptr<const SqlStatement>& statement);

}  // namespace vaskord::data
