#pragma once

#include <QString>
#include <functional>

#include "data/Query.h"

namespace vaskord {

class SongFileFinder;

// What the listing pass needs of an open candidate query.
class CandidateRows {
public:
    virtual ~CandidateRows() = default;
    virtual bool atEnd() const = 0;
    virtual void next() = 0;
    // The field of the current row as display text.
    virtual QString fieldText(const QString& column) const = 0;
    // The same, into `text`: a caller that keeps `text` from row to row lets
    // its storage be reused instead of allocating a string per row.
    virtual void readFieldText(const QString& column, QString& text) const {
        text = fieldText(column);
    }
};

// An open candidate query's rows as the listing pass reads them.
class QueryRows final : public CandidateRows {
public:
    explicit QueryRows(data::Query& query) : m_query(query) {}
    bool atEnd() const override { return m_query.atEnd(); }
    void next() override { m_query.next(); }
    QString fieldText(const QString& column) const override { return m_query.fieldText(column); }
    void readFieldText(const QString& column, QString& text) const override {
        m_query.readFieldText(column, text);
    }

private:
    data::Query& m_query;
};

// One row of the result list: song number, then the seven sub-items.
struct SongRow {
    QString code;
    QString name;
    QString singer1;
    QString singer2;
    QString copyDest;
    QString count;
    QString inputDate;
    QString path;      // the song file's full path
    qint64 size = -1;  // its size in bytes when it was found
};

// Walks the rows in order and hands each song whose file exists to addRow,
// until the rows run out or `limit` songs are listed. Returns how many were
// listed. An exception from the rows ends the pass with the rows handed so far.
// With `bytesWanted` (> 0) the pass also ends once the files listed hold that
// many bytes: the song whose file reaches it is the last one listed. A path
// listed twice counts once there, since removing it frees its bytes once.
// With `eachFileOnce` a row whose file an earlier row listed (two rows of one
// song number) is passed over: one file, one line, one count.
int listSongFiles(CandidateRows& rows, SongFileFinder& finder, int limit,
                  const std::function<void(const SongRow&)>& addRow, qint64 bytesWanted = -1,
                  bool eachFileOnce = false);
// The same over an open candidate query.
int listSongFiles(data::Query& query, SongFileFinder& finder, int limit,
                  const std::function<void(const SongRow&)>& addRow, qint64 bytesWanted = -1);

QString queryingStatus();
QString findingFilesStatus(int recordCount);
QString listingSummary(int recordCount, int matched);

}  // namespace vaskord
