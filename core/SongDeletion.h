#pragma once

#include <sys/stat.h>

#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <vector>

#include "core/SafetyRules.h"
#include "core/SongFolderHandles.h"
#include "core/Texts.h"

namespace vaskord {

class SongDisposal;

// The prompts of the two list buttons when the result list has no rows.
using texts::kPromptEmptyListCannotDelete;
using texts::kPromptEmptyListCannotSelect;

// What became of one song file handed to a disposal action.
enum class Disposal {
    Done,     // the file is gone from its folder
    Refused,  // refused or failed; the file stays
    Pending,  // part of a batch a SongDisposal settles later
};

// Disposes of one song file that passed every check: the entry `name` in the
// folder open as `folderFd`, where `file` describes the song file it names (a
// link's target for a link). Called with the same handle the file was found
// and checked through. May throw: the pass counts that as faulted.
using DisposeSongFile =
    std::function<Disposal(int folderFd, const std::string& name, const struct stat& file)>;

// The default action: unlinkat(), which never removes a folder even if the
// name has become one since the check.
Disposal unlinkSongFile(int folderFd, const std::string& name, const struct stat& file);

// Checks the entry `name` in the folder open as `folderFd` as rules 1 to 4 of
// core/SafetyRules.h say and hands it to `dispose`. With `reason`, a refusal
// says there why.
Disposal disposeSongFileAt(int folderFd, const std::string& name, const DisposeSongFile& dispose,
                           const std::vector<FileId>& keep = {}, QString* reason = nullptr);

// The rows the deletion pass works on, by index.
class TickedRows {
public:
    virtual ~TickedRows() = default;
    virtual int count() const = 0;
    virtual bool isTicked(int row) const = 0;
    virtual QString path(int row) const = 0;
    virtual void removeRow(int row) = 0;
};

struct DeletionCounts {
    int ticked = 0;
    int deleted = 0;
    int failed = 0;
    int faulted = 0;
    qint64 freedBytes = 0;  // rule 10: blocks given back by files whose last link went
    qint64 takenBytes = 0;  // the length of the regular files taken away
};

// How one deletion pass disposes of files and when it stops.
struct DeletionPass {
    DisposeSongFile dispose = unlinkSongFile;
    // Takes the place of `dispose` when set: a way that may batch its files
    // and settles them before the pass ends.
    SongDisposal* disposal = nullptr;
    // Files never disposed of, by identity: the open library, which may lie in
    // a song folder under a song's name.
    std::vector<FileId> keep;
    // Asked before each ticked row; true ends the pass with what was done.
    std::function<bool()> stopRequested;
    // Told of each file that stays, with the reason (rule 11); for a row that
    // faulted, the exception's message (and an empty path when the row could
    // not even give its path).
    std::function<void(const QString& path, const QString& reason)> refused;
};

// Visits the rows last to first; disposes of each ticked row's file relative
// to its folder's handle in `folders` and, once the pass is over, removes the
// rows of the files that went; a refusal counts as failed, an exception as
// faulted, and either keeps the row.
DeletionCounts deleteTickedSongFiles(TickedRows& rows, SongFolderHandles& folders,
                                     const DeletionPass& pass = {});
// The same pass with the folders of the ticked rows opened for it, once each.
DeletionCounts deleteTickedSongFiles(TickedRows& rows, const DeletionPass& pass = {});

QString deletingStatus();
QString deletionSummary(const DeletionCounts& counts);
// The deletion summary's counts for a pass that moved files away instead,
// and what left the song folders: "已移走：3.2 GB", "已移入回收站：3.2 GB".
// Neither frees space the way a deletion does, so neither says it does.
QString movingSummary(const DeletionCounts& counts);
QString trashingSummary(const DeletionCounts& counts);
QString movedTotal(qint64 bytes);
QString trashedTotal(qint64 bytes);

// The files a pass kept, grouped by reason, for one prompt after the summary:
// the counts alone do not tell the operator what to mend.
class KeptSongFiles {
public:
    // `way` names the failure in the heading: not deleted, moved or trashed.
    explicit KeptSongFiles(rules::Way way = rules::Way::Unlink) : m_way(way) {}
    void add(const QString& path, const QString& reason);
    bool isEmpty() const { return m_groups.empty(); }
    // Each reason in the order first met, with its number of files and the
    // first few of their paths.
    QString text() const;

private:
    struct Group {
        QString reason;
        QStringList paths;
    };
    rules::Way m_way;
    std::vector<Group> m_groups;
};

}  // namespace vaskord
