// The texts of the table that choose their words: by the way a pass took its
// files, or by the errno behind a failure where the bare cause would point
// the operator at the wrong thing.

#include "core/Texts.h"

#include <cerrno>

#include "base/SystemErrors.h"
#include "core/SafetyRules.h"

namespace vaskord::texts {

QString songFolderUnreadable(const QString& folder, int error, const QString& checkHint) {
    if (!checkHint.isEmpty() && error == ENOENT) {
        return kSongFolderMissing.arg(folder, checkHint);
    }
    if (!checkHint.isEmpty() && error == ENOTDIR) {
        return kSongFolderIsNoFolder.arg(folder, checkHint);
    }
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

QString homeTrashUnreachable(const QString& folder, bool anotherUsers) {
    return kHomeTrashUnreachable.arg(folder,
                                     anotherUsers ? kFolderOfAnotherUser : kNoRightToEnterFolder);
}

QString fileSystemTrashUnusable(const QString& top, int error) {
    // A disk's top folder belongs to whoever mounted it: "没有权限" alone
    // does not say that a trash was to be made there.
    const QString cause = error == EACCES || error == EPERM ? kNoRightToMakeTrash
                          : error == 0                      ? kTrashFolderNotOwn
                                                            : systemErrorText(error);
    return kFileSystemTrashUnusable.arg(top, cause);
}

QString keepingFolderRefused(const QString& folder, int error) {
    switch (error) {
        case EACCES:
        case EPERM:
            return kKeepingFolderNoWriteRight.arg(folder);
        case ENOSPC:
        case EDQUOT:
            return kKeepingDiskFull.arg(folder);
        default:
            return systemErrorText(error);
    }
}

QString notDeletedReason(const QString& folder, int error) {
    // Deleting takes the folder's write right, not the file's: "没有权限"
    // alone sends the operator to the file.
    return error == EACCES ? kSongFolderNoWriteRight.arg(folder) : systemErrorText(error);
}

QString cliOutputFailed(int error) {
    if (error == ENOSPC || error == EDQUOT) {
        return kCliOutputDiskFull;
    }
    return kCliOutputFailed.arg(systemErrorText(error == 0 ? EIO : error));
}

QString moveRecordUnreadable(const QString& folder, const QString& path, int error) {
    // A folder without a record is most often the wrong folder, not a lost file.
    if (error == ENOENT) {
        return kNoMoveRecord.arg(folder);
    }
    return kMoveRecordUnreadable.arg(path, systemErrorText(error));
}

}  // namespace vaskord::texts
