#pragma once

#include <QString>
#include <QStringList>

#include "base/PathChecks.h"

namespace vaskord {

// The search list for one query: each memo line, in order, ending in "/".
// Empty lines name no folder and are left out (never turned into "/").
QStringList normalizeSongFolders(const QStringList& memoLines);

// Whether the memo already holds the folder, compared exactly: folders whose
// names differ only in letter case are different folders on Linux.
bool memoHoldsFolder(const QStringList& memoLines, const QString& folder);

// The memo after adding a folder: unchanged when it already holds it or when
// no folder was chosen (empty text).
QStringList addSongFolder(const QStringList& memoLines, const QString& folder);

// Why a path cannot be used as it stands, for an operator; empty when it can.
// A control character (a line break above all) is refused: in the memo it
// would split one folder into two lines. A relative song folder is refused:
// it would be searched, and emptied, under whatever the working folder is.
// A name whose bytes are no UTF-8 is taken as those bytes (base/FileNames.h);
// one that reached us with its bytes replaced by U+FFFD would name another
// file, so it is refused with the command that renames it.
QString songFolderProblem(const QString& folder);

// The folder a chooser meant when it gave `chosen`: the toolkit's chooser
// shows a name that is no UTF-8 with U+FFFD in place of its bytes, which
// names another folder. Each such part of the path is matched against the
// names its parent folder holds, decoded the same way; where exactly one
// matches, its bytes are taken (base/FileNames.h). Unchanged when nothing
// needs matching or the match is not one folder.
QString chosenFolderBytes(const QString& chosen);

// Where the folder chooser starts: the folder of the library in use, as song
// folders usually lie near it; else the desktop folder, or home where there is none.
QString songFolderBrowseStart(const QString& libraryPath = {});

}  // namespace vaskord
