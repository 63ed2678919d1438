#pragma once

#include <QString>
#include <optional>

#include "core/SongDeletion.h"
#include "core/SongFolderHandles.h"

namespace vaskord::test {

// One song file deleted by its path, with its folder opened for it alone:
// the checks of a deletion pass, reached for a single file.
inline bool deleteSongFile(const QString& path) {
    const std::optional<SongFilePlace> place = songFilePlace(path);
    if (!place) {
        return false;
    }
    SongFolderHandles folders;
    return disposeSongFileAt(folders.open(place->folder), place->name.toStdString(),
                             unlinkSongFile) == Disposal::Done;
}

}  // namespace vaskord::test
