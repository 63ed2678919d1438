// The song folder list as the operator types it: lines normalised into
// folders ending in "/", and the paths refused before any search.

#include "core/SongFolders.h"

#include <dirent.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <algorithm>

#include "base/FileNames.h"
#include "base/PathChecks.h"
#include "core/Texts.h"

using namespace Qt::StringLiterals;

namespace vaskord {

QStringList normalizeSongFolders(const QStringList& memoLines) {
    QStringList folders;
    folders.reserve(memoLines.size());
    for (const QString& line : memoLines) {
        // An empty line names no folder; given a trailing "/" it would become the
        // root folder and put every .mpg file there within reach of the deletion.
        if (line.isEmpty()) {
            continue;
        }
        // The last UTF-16 unit is enough: a surrogate half never equals "/".
        folders << (line.endsWith(u'/') ? line : line + u'/');
    }
    return folders;
}

bool memoHoldsFolder(const QStringList& memoLines, const QString& folder) {
    return memoLines.contains(folder, Qt::CaseSensitive);
}

QStringList addSongFolder(const QStringList& memoLines, const QString& folder) {
    if (folder.isEmpty() || memoHoldsFolder(memoLines, folder)) {
        return memoLines;
    }
    QStringList lines = memoLines;
    lines << folder;
    return lines;
}

QString songFolderProblem(const QString& folder) {
    const bool control = std::any_of(folder.cbegin(), folder.cend(),
                                     [](QChar c) { return c.category() == QChar::Other_Control; });
    if (control) {
        return texts::kSongFolderHasControlCharacters.arg(visiblePath(folder));
    }
    if (!folder.startsWith(u'/')) {
        return texts::kSongFolderNotAbsolute.arg(visiblePath(folder));
    }
    if (holdsUndecodedBytes(folder)) {
        return undecodedPathText(folder);
    }
    return {};
}

QString chosenFolderBytes(const QString& chosen) {
    if (!chosen.startsWith(u'/') || !holdsUndecodedBytes(chosen)) {
        return chosen;
    }
    QString found = u"/"_s;
    for (const QString& part : chosen.split(u'/', Qt::SkipEmptyParts)) {
        if (!holdsUndecodedBytes(part)) {
            found += part + u'/';
            continue;
        }
        DIR* dir = ::opendir(fileNameBytes(found).constData());
        if (dir == nullptr) {
            return chosen;
        }
        QStringList matches;
        while (const dirent* entry = ::readdir(dir)) {
            if (QFile::decodeName(entry->d_name) == part) {
                matches << fileNameText(entry->d_name);
            }
        }
        ::closedir(dir);
        if (matches.size() != 1) {
            return chosen;
        }
        found += matches.constFirst() + u'/';
    }
    if (!chosen.endsWith(u'/')) {
        found.chop(1);
    }
    return found;
}

QString songFolderBrowseStart(const QString& libraryPath) {
    if (!libraryPath.isEmpty()) {
        const QFileInfo library(libraryPath);
        if (library.isAbsolute() && QFileInfo(library.absolutePath()).isDir()) {
            return library.absolutePath();
        }
    }
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (!desktop.isEmpty() && QFileInfo(desktop).isDir()) {
        return desktop;
    }
    return QDir::homePath();
}

}  // namespace vaskord
