// The one cleanup run of both programs: plan, query, listing and disposal,
// with the folder handles of the listing carried to the disposal and the
// library kept out of it. The window and the command line differ only in what
// they show along the way, which they hand in as steps.

#include "core/CleanupRun.h"

#include <algorithm>

#include "core/FileSizes.h"
#include "core/SongDisposal.h"
#include "core/SongFiles.h"
#include "core/SongFolderHandles.h"
#include "data/Connection.h"
#include "data/Query.h"

namespace vaskord {

namespace {

// Rows that tell each row examined, for a front end's progress.
class ExaminedRows final : public CandidateRows {
public:
    ExaminedRows(CandidateRows& rows, const std::function<void()>& rowExamined)
        : m_rows(rows), m_rowExamined(rowExamined) {}

    bool atEnd() const override { return m_rows.atEnd(); }
    void next() override {
        m_rows.next();
        if (m_rowExamined) {
            m_rowExamined();
        }
    }
    QString fieldText(const QString& column) const override { return m_rows.fieldText(column); }
    void readFieldText(const QString& column, QString& text) const override {
        m_rows.readFieldText(column, text);
    }

private:
    CandidateRows& m_rows;
    const std::function<void()>& m_rowExamined;
};

void tell(const std::function<void(const QString&)>& status, const QString& text) {
    if (status) {
        status(text);
    }
}

void describe(DisposalResult& result, const SongDisposal* disposal) {
    const rules::Way way = disposal != nullptr ? disposal->way() : rules::Way::Unlink;
    switch (way) {
        case rules::Way::Move:
            result.summary = movingSummary(result.counts);
            result.total = movedTotal(result.counts.takenBytes);
            return;
        case rules::Way::Trash:
            result.summary = trashingSummary(result.counts);
            result.total = trashedTotal(result.counts.takenBytes);
            return;
        default:
            result.summary = deletionSummary(result.counts);
            result.total = freedTotal(result.counts.freedBytes);
    }
}

}  // namespace

DisposalResult disposeTickedFiles(TickedRows& rows, SongFolderHandles& folders,
                                  const DisposalSteps& steps) {
    DisposalResult result;
    result.kept =
        KeptSongFiles(steps.disposal != nullptr ? steps.disposal->way() : rules::Way::Unlink);
    DeletionPass pass;
    pass.disposal = steps.disposal;
    pass.keep = steps.keep;
    pass.stopRequested = [&steps, &result] {
        result.stopped = steps.stopRequested && steps.stopRequested();
        return result.stopped;
    };
    pass.refused = [&steps, &result](const QString& path, const QString& reason) {
        result.kept.add(path, reason);
        if (steps.refused) {
            steps.refused(path, reason);
        }
    };
    result.counts = deleteTickedSongFiles(rows, folders, pass);
    describe(result, steps.disposal);
    if (!result.stopped) {
        for (int row = 0; row < rows.count() && !result.filesRemain; ++row) {
            result.filesRemain = rows.isTicked(row) && songFileRemains(folders, rows.path(row));
        }
    }
    return result;
}

CleanupRun::CleanupRun() = default;
CleanupRun::~CleanupRun() = default;

ListingResult CleanupRun::list(const CandidateQueryPlan& plan, data::Query& query,
                               const ListingSteps& steps, qint64 bytesWanted) {
    m_finder.reset();
    m_connection = query.connection();
    tell(steps.status, queryingStatus());
    query.setSql(plan.sql);
    query.open();
    m_listedLibrary = m_connection != nullptr ? m_connection->libraryFileId() : std::nullopt;
    ListingResult result;
    result.recordCount = query.recordCount();
    if (steps.queried) {
        steps.queried(result.recordCount);
    }
    tell(steps.status, findingFilesStatus(result.recordCount));

    // The folders open once, here: the disposal goes through the same handles.
    m_finder = std::make_unique<SongFileFinder>(plan.songFolders);
    QueryRows queryRows(query);
    ExaminedRows rows(queryRows, steps.rowExamined);
    result.matched = listSongFiles(
        rows, *m_finder, plan.limit,
        [&](const SongRow& song) {
            result.listedBytes += std::max<qint64>(song.size, 0);
            if (steps.listed) {
                steps.listed(song);
            }
        },
        bytesWanted, steps.eachFileOnce);
    result.unsearchableFolders =
        unsearchableFolderTexts(plan.songFolders, m_finder->folderHandles(), steps.folderCheckHint);
    return result;
}

DisposalResult CleanupRun::dispose(TickedRows& rows, const DisposalSteps& steps) {
    DisposalSteps withLibrary = steps;
    // The library may lie in a song folder under a song's name.
    for (const std::optional<FileId>& library :
         {m_listedLibrary,
          m_connection != nullptr ? m_connection->libraryFileId() : std::nullopt}) {
        if (library) {
            withLibrary.keep.push_back(*library);
        }
    }
    if (m_finder) {
        return disposeTickedFiles(rows, m_finder->folderHandles(), withLibrary);
    }
    SongFolderHandles folders;
    return disposeTickedFiles(rows, folders, withLibrary);
}

}  // namespace vaskord
