#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/SongDeletion.h"
#include "core/SongListing.h"
#include "core/SongQuery.h"

namespace vaskord {

namespace data {
class Connection;
class Query;
}  // namespace data
class SongDisposal;
class SongFileFinder;

// What the listing found, for the operator.
struct ListingResult {
    int recordCount = 0;
    int matched = 0;
    qint64 listedBytes = 0;  // every listed song's file, as often as it is listed
    // One text per song folder that could not be searched: its songs are
    // hidden, so a short listing does not mean there are no more.
    QStringList unsearchableFolders;

    QString summary() const { return listingSummary(recordCount, matched); }
};

// What a front end shows while the listing works; each step may be left out.
struct ListingSteps {
    // The stage the run is at: querying, then finding files.
    std::function<void(const QString& status)> status;
    // Right after the query opened, with its number of rows.
    std::function<void(int recordCount)> queried;
    // After each row examined, listed or not.
    std::function<void()> rowExamined;
    // Each listed song, while the query's current row is that song's.
    std::function<void(const SongRow& song)> listed;
    // Lists a file once though several rows share its song number. The
    // window lists every row, as it always has; the command line, whose
    // lines and counts feed scripts, lists files.
    bool eachFileOnce = false;
    // What to check for a song folder that is not there, in the front end's words.
    QString folderCheckHint;
};

// How a disposal pass takes the files and what a front end sees of it.
struct DisposalSteps {
    // Moves the files aside (a keeping folder, the trash); null deletes them.
    SongDisposal* disposal = nullptr;
    // Files never touched, besides the library the run read.
    std::vector<FileId> keep;
    // Asked before each ticked row; true ends the pass with what was done.
    std::function<bool()> stopRequested;
    // Each file that stays, as it happens, with the reason (rule 11).
    std::function<void(const QString& path, const QString& reason)> refused;
};

struct DisposalResult {
    DeletionCounts counts;
    KeptSongFiles kept;    // the files that stayed, by reason, for one prompt
    bool stopped = false;  // stopRequested ended the pass
    // A ticked row's file still stands at its path after the pass. A file
    // already gone (a song listed twice, or removed meanwhile) counts as
    // failed, but stands nowhere and so is no reason for alarm.
    bool filesRemain = false;
    QString summary;  // the counts, in the words of the way the files went
    QString total;    // the space freed, or what left the song folders
};

// The pass over `rows` through `folders`: deletes each ticked row's file, or
// hands it to `steps.disposal`, and removes the rows of the files that went.
DisposalResult disposeTickedFiles(TickedRows& rows, SongFolderHandles& folders,
                                  const DisposalSteps& steps);

// One cleanup as the window and the command line make it: the candidate query
// of a plan over the library, the listing of the songs whose files are found,
// and the disposal of listed files through the folder handles the listing
// opened, so that no file goes from a folder the operator was not shown. Lives
// from one listing to the next.
class CleanupRun {
public:
    CleanupRun();
    ~CleanupRun();
    CleanupRun(const CleanupRun&) = delete;
    CleanupRun& operator=(const CleanupRun&) = delete;

    // Runs the plan's SQL on `query`, attached to the library's connection,
    // and lists in query order each song whose file one of the plan's folders
    // holds, up to the plan's limit or, with `bytesWanted` (> 0), until the
    // listed files hold that many bytes. The query stays open. Database
    // errors throw; the songs listed until then stay listed.
    ListingResult list(const CandidateQueryPlan& plan, data::Query& query,
                       const ListingSteps& steps, qint64 bytesWanted = -1);

    // Disposes of the ticked rows' files through the folders the last listing
    // opened; the library it read, and the one open now, stay whatever their
    // names. Without a listing the folders are opened for this pass alone.
    DisposalResult dispose(TickedRows& rows, const DisposalSteps& steps);

private:
    std::unique_ptr<SongFileFinder> m_finder;
    const data::Connection* m_connection = nullptr;
    std::optional<FileId> m_listedLibrary;
};

}  // namespace vaskord
