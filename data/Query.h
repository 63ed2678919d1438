#pragma once

// A query over the open library: SQL text in, rows out, one current row at a
// time. The rows are all read when the query opens, so a cursor can move
// over them without touching the file again.

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <string>

#include "data/Connection.h"
#include "data/Value.h"
#include "data/query/Like.h"

namespace vaskord::data {

class ResultSet;  // the rows of an open query

// A query component: an SQL text of the Access dialect run over a connection.
// The rows are read whole when the query opens, so recordCount() is exact.
class Query final {
public:
    Query();
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void setConnection(Connection* connection) { m_connection = connection; }
    Connection* connection() const { return m_connection; }

    QString sql() const { return m_sql; }
    void setSql(const QString& sql) { m_sql = sql; }

    // The wildcards LIKE reads. ANSI-92 unless set: the OLE DB provider's,
    // which the window's candidate query is written for. std::nullopt: as
    // the file's "ANSI Query Mode" says, ANSI-89 where it says nothing.
    void setLikeMode(std::optional<LikeMode> mode) { m_likeMode = mode; }
    // The mode the last open() read its patterns in.
    LikeMode likeModeUsed() const { return m_likeModeUsed; }
    // After open(): the LIKE patterns that hold the other mode's wildcards
    // and matched nothing, as written.
    QStringList unmatchedOtherModePatterns() const;

    // Parses and runs the SQL over the library as its file is now (see
    // Connection::currentDatabase). Throws DatabaseError (no connection,
    // unknown table or column, syntax error with its position, unreadable
    // page or file).
    void open();
    void close();
    bool isOpen() const;

    int recordCount() const;
    // The selected columns in select order, spelled as the table spells them.
    QStringList columnNames() const;

    // Cursor over the rows; the first row is current right after open().
    bool atEnd() const;
    void next();
    // Field of the current row by column name (any letter case).
    // Throws DatabaseError for a column that is not selected.
    Value value(const QString& column) const;
    QString fieldText(const QString& column) const;
    // The same, into `text`: a caller that keeps `text` from row to row lets
    // its storage be reused instead of allocating a string per row.
    void readFieldText(const QString& column, QString& text) const;
    // The rows of the open query, for a caller that writes them all; the
    // current row is rows().current. Throws DatabaseError unless open.
    const ResultSet& rows() const;

private:
    // Throws unless the query is open, on a row, and selects the column.
    int checkedIndex(const QString& column) const;

    Connection* m_connection = nullptr;
    QString m_sql;
    std::optional<LikeMode> m_likeMode = LikeMode::Ansi92;
    LikeMode m_likeModeUsed = LikeMode::Ansi92;
    LikeSuspects m_likeSuspects;
    std::unique_ptr<ResultSet> m_result;
};

}  // namespace vaskord::data
