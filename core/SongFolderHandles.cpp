// The song folders a run searches, each opened once as a handle, so that
// the files deleted are those in the folders the listing searched.

#include "core/SongFolderHandles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "base/FileNames.h"
#include "base/Files.h"
#include "base/SystemErrors.h"
#include "core/Texts.h"

using namespace Qt::StringLiterals;

namespace vaskord {

int SongFolderHandles::open(const QString& folder) {
    const QByteArray path = fileNameBytes(folder);
    const auto found = m_folders.find(path);
    if (found != m_folders.end()) {
        return found->second.fd.get();
    }
    Handle handle;
    // A NUL would cut the path short in the system call and name another
    // folder; text that spells no bytes (empty) names none.
    if (path.isEmpty() || path.contains('\0')) {
        handle.error = ENOENT;
    } else {
        handle.fd = files::openFolder(path.toStdString(), files::FolderUse::Search);
        handle.error = handle.fd.valid() ? 0 : errno;
    }
    return m_folders.emplace(path, std::move(handle)).first->second.fd.get();
}

int SongFolderHandles::openError(const QString& folder) const {
    const auto found = m_folders.find(fileNameBytes(folder));
    return found == m_folders.end() ? 0 : found->second.error;
}

std::optional<SongFilePlace> songFilePlace(const QString& path) {
    // A broken UTF-16 character (other than a byte carried from the disk)
    // spells no name: the name deleted would not be the name listed.
    if (!isFileNameText(path)) {
        return std::nullopt;
    }
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0 || slash == path.size() - 1) {
        return std::nullopt;
    }
    SongFilePlace place{path.left(slash + 1), fileNameBytes(path.mid(slash + 1))};
    if (place.name == "." || place.name == ".." || place.name.contains('\0')) {
        return std::nullopt;
    }
    return place;
}

bool songFileRemains(SongFolderHandles& folders, const QString& path) {
    const std::optional<SongFilePlace> place = songFilePlace(path);
    if (!place) {
        return false;
    }
    const int fd = folders.open(place->folder);
    struct stat st {};
    return fd >= 0 && ::fstatat(fd, place->name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

QString folderUnsearchableText(const QString& folder, int error) {
    return texts::songFolderUnreadable(folder, error);
}

QStringList unsearchableFolderTexts(const QStringList& folders, SongFolderHandles& handles) {
    QStringList texts;
    QStringList named;
    for (const QString& folder : folders) {
        if (handles.open(folder) < 0 && !named.contains(folder)) {
            named << folder;
            texts << folderUnsearchableText(folder, handles.openError(folder));
        }
    }
    return texts;
}

}  // namespace vaskord
