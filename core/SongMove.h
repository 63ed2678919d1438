#pragma once

#include <QString>
#include <set>
#include <utility>

#include "core/FileMoves.h"
#include "core/SongDisposal.h"
#include "core/SongRestore.h"

namespace vaskord {

// The record of moves inside the keeping folder, one line per file: original
// path, path relative to the keeping folder, local time with its UTC offset,
// the kept file's size in bytes and its mtime (seconds.nanoseconds since
// 1970) as the keeping disk holds them, what was moved ("file", or "link" for
// a link moved as a link) and the original's mtime; tab-separated, with '%',
// tabs, line ends and other control bytes as %XX. Records of earlier versions
// lack the last field, the last two or the last four, and hold the original's
// mtime in the fifth (rule 8 of core/SafetyRules.h says how each is judged). A move that failed
// after its line was written gets a second line, kUndoneMark, original and
// path again, that cancels it (rule 7 of core/SafetyRules.h).
inline constexpr char kMoveRecordName[] = "vaskord-moves.tsv";
inline constexpr char kUndoneMark[] = "# 未移动";

// Moves song files into a keeping folder instead of deleting them. Each song
// folder gets its own subfolder there, mirroring its path (/srv/ktv/a/10023.mpg
// goes to DIR/srv/ktv/a/10023.mpg), so songs of two folders never meet. The
// record line of a file is on disk before the file leaves its folder. Across
// file systems the files of a batch are copied, synced with one syncfs and
// named together before their originals go (rule 6).
class SongMover final : public SongDisposal {
public:
    // Throws, with the reason for the operator, when `destination` is no
    // folder or the record in it cannot be written.
    explicit SongMover(const QString& destination);
    ~SongMover() override;

    std::vector<Settled> settle(bool all) override;
    rules::Way way() const override { return rules::Way::Move; }

protected:
    Disposal disposeEntry(int folderFd, const std::string& name, const struct stat& entry,
                          bool mayDefer) override;

private:
    struct Pending {
        files::Copy copy;
        std::string relative;
        std::string original;
    };

    void record(const std::string& lines, bool sync);
    void recordUndone(const std::string& original, const std::string& relative);
    QString clashText(const std::string& relative) const;
    bool clearLeftover(int into, int folderFd, const std::string& name);
    void sweep(int folder);

    QString m_destination;
    files::Fd m_folder;
    files::Fd m_record;
    std::vector<Pending> m_pending;
    qint64 m_pendingBytes = 0;
    int m_turns = 0;                            // turns at the record held, nested
    std::set<std::pair<dev_t, ino_t>> m_swept;  // folders rid of dead runs' temporaries
};

// Puts every file the record in `destination` lists back where it was, the
// latest move first, never over an existing file, as rule 8 allows; reports
// each, and each broken line (brokenRecord). Throws when there is no readable
// record.
RestoreCounts restoreMovedSongs(const QString& destination, const RestoreReport& report);

}  // namespace vaskord
