#pragma once

#include <QElapsedTimer>
#include <QString>
#include <vector>

#include "core/SongDeletion.h"
#include "core/SongListing.h"
#include "data/Query.h"

namespace vaskord::cli {

// A progress line on a terminal for a walk that takes more than a second;
// silent when stderr is a file or a pipe, so scripts read only the results.
class WalkProgress {
public:
    // What the line counts: the records, and the files found where the walk
    // lists them (a walk that only looks counts none worth showing).
    enum class Counts { Records, RecordsAndFiles };
    WalkProgress(int recordCount, Counts counts);
    ~WalkProgress();
    WalkProgress(const WalkProgress&) = delete;
    WalkProgress& operator=(const WalkProgress&) = delete;

    void rowExamined();
    void songListed() { ++m_listed; }

private:
    void show();

    bool m_enabled;
    bool m_shown = false;
    Counts m_counts;
    int m_recordCount;
    int m_examined = 0;
    int m_listed = 0;
    qint64 m_lastShownMs = 0;
    QElapsedTimer m_timer;
};

// One self-updating line on a terminal while files are moved aside: files
// and bytes done of the total, and the rate. Silent when stderr is a file or
// a pipe.
class MovingProgress {
public:
    MovingProgress(QString action, qint64 files, qint64 bytes);
    ~MovingProgress();
    MovingProgress(const MovingProgress&) = delete;
    MovingProgress& operator=(const MovingProgress&) = delete;

    // Before each file; `bytesDone` is what has left the song folders so far.
    void fileStarting(qint64 bytesDone);
    // Takes the line away for a message; the next file shows it again.
    void clear();

private:
    void show();

    bool m_enabled;
    bool m_shown = false;
    QString m_action;
    qint64 m_files;
    qint64 m_bytes;
    qint64 m_filesDone = -1;
    qint64 m_bytesDone = 0;
    qint64 m_lastShownMs = -1;
    QElapsedTimer m_timer;
};

// The candidate query as the listing pass sees it, and as a listed song is
// written: with numbers and dates as the table holds them rather than as
// display text. The rows are in memory, so a field read twice reads the same.
class TypedCandidateRows final : public CandidateRows {
public:
    TypedCandidateRows(data::Query& query, WalkProgress& progress)
        : m_query(query), m_progress(progress) {}

    bool atEnd() const override { return m_query.atEnd(); }
    void next() override;
    QString fieldText(const QString& column) const override;
    void readFieldText(const QString& column, QString& text) const override;

    // A field of the current row, typed.
    data::Value value(const QString& column) const;

private:
    data::Query& m_query;
    WalkProgress& m_progress;
};

// Every listed song, ticked, for the deletion pass.
class ListedSongFiles final : public TickedRows {
public:
    // `size`: the file's length when it was listed, -1 if unknown.
    void append(const QString& path, qint64 size) {
        m_paths.push_back(path);
        m_sizes.push_back(size);
    }

    int count() const override { return static_cast<int>(m_paths.size()); }
    bool isTicked(int) const override { return true; }
    QString path(int row) const override { return m_paths.at(static_cast<size_t>(row)); }
    qint64 size(int row) const { return m_sizes.at(static_cast<size_t>(row)); }
    void removeRow(int row) override {
        m_paths.erase(m_paths.begin() + row);
        m_sizes.erase(m_sizes.begin() + row);
    }

private:
    std::vector<QString> m_paths;
    std::vector<qint64> m_sizes;
};

}  // namespace vaskord::cli
