// The deletion pass over the ticked rows of a listing: each file checked by
// the safety rules through its folder's handle and then unlinked or handed to
// a way of moving it aside, with the counts and the summaries of the pass.

#include "core/SongDeletion.h"
#include "base/FileNames.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <exception>
#include <functional>

#include "core/FileSizes.h"
#include "core/SongDisposal.h"

using namespace Qt::StringLiterals;

namespace vaskord {

Disposal unlinkSongFile(int folderFd, const std::string& name, const struct stat&) {
    return ::unlinkat(folderFd, name.c_str(), 0) == 0 ? Disposal::Done : Disposal::Refused;
}

Disposal disposeSongFileAt(int folderFd, const std::string& name, const DisposeSongFile& dispose,
                           const std::vector<FileId>& keep, QString* reason) {
    const rules::Checked checked = rules::check(rules::Way::Unlink, folderFd, name, {}, keep);
    if (!checked.allowed()) {
        if (reason != nullptr) {
            *reason = checked.refusal;
        }
        return Disposal::Refused;
    }
    const Disposal outcome = dispose(folderFd, name, checked.file);
    if (outcome == Disposal::Refused && reason != nullptr) {
        *reason = systemErrorText(errno);
    }
    return outcome;
}

namespace {

// One file handed to the pass's way, until its outcome is known.
struct Handed {
    int row = 0;
    QString path;
    struct stat entry {};
};

class Pass {
public:
    Pass(TickedRows& rows, SongFolderHandles& folders, const DeletionPass& pass)
        : m_rows(rows), m_folders(folders), m_pass(pass) {}

    DeletionCounts run() {
        for (int row = m_rows.count() - 1; row >= 0; --row) {
            if (!m_rows.isTicked(row)) {
                continue;
            }
            if (m_pass.stopRequested && m_pass.stopRequested()) {
                break;
            }
            ++m_counts.ticked;
            QString path;
            try {
                path = m_rows.path(row);
                hand(row, path);
            } catch (const std::exception& error) {
                ++m_counts.faulted;
                tellRefused(path, QString::fromUtf8(error.what()));
            } catch (...) {
                ++m_counts.faulted;
                tellRefused(path, texts::kUnknownFault);
            }
            settle(false);
        }
        settle(true);
        // A batch settles after later rows were handed, so rows go only once
        // the pass is over, last first, and every index stays valid till then.
        std::sort(m_gone.begin(), m_gone.end(), std::greater<>());
        for (const int row : m_gone) {
            m_rows.removeRow(row);
        }
        return m_counts;
    }

private:
    void hand(int row, const QString& path) {
        Handed handed{row, path, {}};
        const std::optional<SongFilePlace> place = songFilePlace(handed.path);
        if (!place) {
            outcome(handed, Disposal::Refused, texts::kNotAFileInAFolder);
            return;
        }
        const int folder = m_folders.open(place->folder);
        if (folder < 0) {
            outcome(handed, Disposal::Refused, systemErrorText(m_folders.openError(place->folder)));
            return;
        }
        const std::string name = place->name.toStdString();
        const rules::Checked checked = rules::check(wayOfPass(), folder, name, {}, m_pass.keep);
        if (!checked.allowed()) {
            outcome(handed, Disposal::Refused, checked.refusal);
            return;
        }
        handed.entry = checked.entry;
        if (m_pass.disposal != nullptr) {
            const Disposal result = m_pass.disposal->disposeInBatch(folder, name, checked.file);
            if (result == Disposal::Pending) {
                m_pending.push_back(std::move(handed));
            } else {
                outcome(handed, result, m_pass.disposal->failureReason());
            }
            return;
        }
        const Disposal result = m_pass.dispose(folder, name, checked.file);
        const int error = errno;
        outcome(handed, result, result == Disposal::Refused ? systemErrorText(error) : QString());
    }

    rules::Way wayOfPass() const {
        return m_pass.disposal != nullptr ? m_pass.disposal->way() : rules::Way::Unlink;
    }

    void settle(bool all) {
        if (m_pass.disposal == nullptr || m_pending.empty()) {
            return;
        }
        try {
            for (const SongDisposal::Settled& settled : m_pass.disposal->settle(all)) {
                if (m_pending.empty()) {
                    break;
                }
                outcome(m_pending.front(), settled.outcome, settled.reason);
                m_pending.pop_front();
            }
        } catch (...) {
            m_counts.faulted += static_cast<int>(m_pending.size());
            m_pending.clear();
        }
    }

    void outcome(const Handed& handed, Disposal result, const QString& reason) {
        if (result == Disposal::Done) {
            ++m_counts.deleted;
            m_counts.freedBytes += rules::freedBytes(handed.entry);
            if (S_ISREG(handed.entry.st_mode)) {
                m_counts.takenBytes += handed.entry.st_size;
            }
            m_gone.push_back(handed.row);
            return;
        }
        ++m_counts.failed;
        tellRefused(handed.path, reason);
    }

    void tellRefused(const QString& path, const QString& reason) const {
        if (m_pass.refused) {
            m_pass.refused(path, reason);
        }
    }

    TickedRows& m_rows;
    SongFolderHandles& m_folders;
    const DeletionPass& m_pass;
    DeletionCounts m_counts;
    std::deque<Handed> m_pending;
    std::vector<int> m_gone;
};

}  // namespace

DeletionCounts deleteTickedSongFiles(TickedRows& rows, SongFolderHandles& folders,
                                     const DeletionPass& pass) {
    return Pass(rows, folders, pass).run();
}

DeletionCounts deleteTickedSongFiles(TickedRows& rows, const DeletionPass& pass) {
    SongFolderHandles folders;
    return deleteTickedSongFiles(rows, folders, pass);
}

QString deletingStatus() {
    return texts::kDeletingStatus;
}

namespace {

// The counts of a pass, in the words of what it did with the files.
QString passSummary(const DeletionCounts& counts, const QString& text) {
    return text.arg(QString::number(counts.ticked), QString::number(counts.deleted),
                    QString::number(counts.failed), QString::number(counts.faulted));
}

}  // namespace

QString deletionSummary(const DeletionCounts& counts) {
    return passSummary(counts, texts::kDeletionSummary);
}

QString movingSummary(const DeletionCounts& counts) {
    return passSummary(counts, texts::kMovingSummary);
}

QString trashingSummary(const DeletionCounts& counts) {
    return passSummary(counts, texts::kTrashingSummary);
}

QString movedTotal(qint64 bytes) {
    return texts::kMovedTotal.arg(sizeText(bytes));
}

QString trashedTotal(qint64 bytes) {
    return texts::kTrashedTotal.arg(sizeText(bytes));
}

void KeptSongFiles::add(const QString& path, const QString& reason) {
    const auto group = std::find_if(m_groups.begin(), m_groups.end(),
                                    [&reason](const Group& g) { return g.reason == reason; });
    if (group == m_groups.end()) {
        m_groups.push_back({reason, {path}});
    } else {
        group->paths << path;
    }
}

QString KeptSongFiles::text() const {
    // A prompt taller than the screen hides its button; the paths of one
    // reason usually share their cause, so a few stand for the rest.
    constexpr qsizetype kPathsShown = 5;
    QStringList lines{texts::keptFilesHeading(m_way)};
    for (const Group& group : m_groups) {
        lines << texts::kKeptReasonCount.arg(group.reason, QString::number(group.paths.size()));
        for (qsizetype i = 0; i < std::min(group.paths.size(), kPathsShown); ++i) {
            lines << u"    "_s + readablePath(group.paths[i]);
        }
        if (group.paths.size() > kPathsShown) {
            lines << texts::kKeptMorePaths.arg(group.paths.size() - kPathsShown);
        }
    }
    return lines.join(u'\n');
}

}  // namespace vaskord
