// Putting a song file back where it was taken from: the one move back that
// the keeping folder and the trash share, never over a file that stands there
// now, and the counts and summary a restore reports.

#include "core/SongRestore.h"

#include "core/DiskTypes.h"
#include "core/FileMoves.h"
#include "core/SafetyRules.h"
#include "core/Texts.h"

using namespace Qt::StringLiterals;

namespace vaskord {

void RestoreCounts::add(const RestoredSong& song) {
    if (song.brokenRecord) {
        ++broken;
        return;
    }
    switch (song.result) {
        case RestoredSong::Result::Restored:
            ++restored;
            return;
        case RestoredSong::Result::AlreadyInPlace:
            ++inPlace;
            return;
        case RestoredSong::Result::Failed:
            ++failed;
            return;
    }
}

QString restoreSummary(const RestoreCounts& counts) {
    return texts::kRestoreSummary.arg(QString::number(counts.restored),
                                      QString::number(counts.failed),
                                      QString::number(counts.inPlace));
}

bool moveBack(int keptFolder, const std::string& keptName, const struct stat& kept,
              int originalFolder, const std::string& originalName, RestoredSong& song) {
    int error = 0;
    switch (files::moveFileAt(
        keptFolder, keptName, kept, originalFolder, originalName, [] {}, &error)) {
        case files::MoveResult::Moved:
            song.result = RestoredSong::Result::Restored;
            return true;
        case files::MoveResult::Clash:
            song.reason = texts::kSameNameInPlace;
            return false;
        case files::MoveResult::Failed:
            song.reason = disks::errorText(error, originalFolder, disks::Side::SongFolder);
            return false;
    }
    return false;
}

}  // namespace vaskord
