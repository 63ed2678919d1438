#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

#include "core/SongFolderHandles.h"

namespace vaskord {

class CandidateRows;
class SongFileFinder;

// A file in a song folder that belongs to no song of the library.
struct OrphanFile {
    QString path;  // its bytes as base/FileNames.h carries them
    qint64 size = 0;
    FileId id;
};

// A song's file in a later folder than the one find uses: never played.
struct ExtraCopy {
    QString code;
    QString path;  // the extra copy
    QString used;  // the copy find lists, in the first folder holding one
    qint64 size = 0;
    FileId usedId;
};

// What a request-count threshold would list: the rows below it, and the
// distinct files find would list for it with no limit, with their bytes.
struct ThresholdFigures {
    int countBelow = 0;
    qint64 songs = 0;
    qint64 files = 0;
    qint64 bytes = 0;
};

// The song disk as a whole, matched by the rule find uses.
struct SongDiskLook {
    std::vector<OrphanFile> orphans;
    std::vector<ExtraCopy> copies;
    std::vector<ThresholdFigures> thresholds;
    qint64 missing = 0;  // rows whose file is in none of the folders
    // Folders whose names could not all be read: files there may be orphans
    // or copies that this look cannot see.
    std::vector<QString> unreadFolders;

    qint64 orphanBytes() const;
    qint64 copyBytes() const;
};

// Every row of the song table, as lookOverSongDisk reads it.
QString songDiskSql();

// The thresholds of the survey.
const std::vector<int>& surveyThresholds();

// One pass over `rows` (every row of the library, with S_Code and S_COUNT)
// and one read of each folder, whatever the number of `thresholds`:
// - a file is an orphan when it lies directly in a song folder, is a regular
//   file (a link counts as its target), ends in ".mpg" in any letter case,
//   and its stem is no song number even ignoring letter case, since a disk
//   shared with Windows machines may be read without case;
// - a song's extra copies are its files (as find matches them) in the
//   folders after the first holding one, that are other files than that one;
// - a threshold's files are the distinct files of songs below it.
// A song file is looked at (stat) only for what is asked: its size below the
// highest threshold, and its identity where `withCopies` and the song has
// files in several folders; else the folder listing says it is there.
SongDiskLook lookOverSongDisk(CandidateRows& rows, SongFileFinder& finder,
                              const std::vector<int>& thresholds, bool withCopies = true);

// Hands every row without a song file to `missingRow`, in the rows' order.
// Returns their number.
qint64 listMissingSongs(CandidateRows& rows, SongFileFinder& finder,
                        const std::function<void()>& missingRow);

// The summaries on standard error.
QString orphansSummary(qint64 files, qint64 bytes);
QString missingSummary(qint64 songs);
QString copiesSummary(qint64 files, qint64 bytes);

}  // namespace vaskord
