// The texts of the table that choose their words: by the way a pass took its
// files, or by the errno behind a failure where the bare cause would point
// the operator at the wrong thing.

#include "core/Texts.h"

#include <cerrno>

#include "base/SystemErrors.h"
#include "core/SafetyRules.h"

namespace vaskord::texts {

QString songFolderUnreadable(const QString& folder, int error) {
    // Opening a folder needs the right to read it; "没有权限" alone leaves
    // open which right, and on what.
    const QString cause =
        error == EACCES || error == EPERM ? kNoRightToReadFolder : systemErrorText(error);
    return kSongFolderUnreadable.arg(folder, cause);
}

QString keptFilesHeading(rules::Way way) {
    switch (way) {
        case rules::Way::Move:
            return kNotMovedHeading;
        case rules::Way::Trash:
            return kNotTrashedHeading;
        default:
            return kNotDeletedHeading;
    }
}

QString keepingFolderUnopenable(const QString& folder, int error, bool restoring) {
    if (error == ENOENT) {
        return (restoring ? kKeepingFolderToRestoreMissing : kKeepingFolderMissing).arg(folder);
    }
    return kKeepingFolderUnopenable.arg(folder, systemErrorText(error));
}

QString moveRecordUnreadable(const QString& folder, const QString& path, int error) {
    // A folder without a record is most often the wrong folder, not a lost file.
    if (error == ENOENT) {
        return kNoMoveRecord.arg(folder);
    }
    return kMoveRecordUnreadable.arg(path, systemErrorText(error));
}

}  // namespace vaskord::texts
