#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <map>
#include <optional>

#include "base/FileId.h"
#include "base/Files.h"

namespace vaskord {

// The song folders of one pass, each opened once and kept open until the pass
// ends. Every file is then found, checked and removed relative to its
// folder's handle, so a folder renamed or swapped for a link meanwhile cannot
// send the pass into another folder: it stays in the folder it opened first.
// A folder path is taken as the kernel takes it: a link to a folder is
// followed when it is opened, ".." is the kernel's, never shortened as text.
class SongFolderHandles {
public:
    SongFolderHandles() = default;
    SongFolderHandles(const SongFolderHandles&) = delete;
    SongFolderHandles& operator=(const SongFolderHandles&) = delete;

    // The folder's handle, opened at the first call; -1 when it cannot be
    // opened or searched, and openError() tells why.
    int open(const QString& folder);
    // The errno of the folder's failed open; 0 when it is open or not tried.
    int openError(const QString& folder) const;

private:
    struct Handle {
        files::Fd fd;
        int error = 0;
    };
    std::map<QByteArray, Handle> m_folders;  // by the path's bytes
};

// Where a listed song file lies: its folder (ending in "/") and its name in
// that folder, as the file system holds it.
struct SongFilePlace {
    QString folder;
    QByteArray name;
};

// Splits a listed path where the listing joined folder and file name (the
// name holds no "/"). Nothing for a path that names no file in a folder.
std::optional<SongFilePlace> songFilePlace(const QString& path);

// Whether anything, even a dangling link, still stands at a listed path,
// looked up in the folder as `folders` opened it.
bool songFileRemains(SongFolderHandles& folders, const QString& path);

// Why a song folder cannot be searched, for an operator, naming the folder;
// `checkHint`: what to check when it is not there, in the front end's words.
QString folderUnsearchableText(const QString& folder, int error, const QString& checkHint = {});

// folderUnsearchableText for each of `folders` that `handles` cannot open, in
// order and once each: a folder that cannot be searched hides its songs, and
// an empty listing must not pass for "no such songs".
QStringList unsearchableFolderTexts(const QStringList& folders, SongFolderHandles& handles,
                                    const QString& checkHint = {});

}  // namespace vaskord
