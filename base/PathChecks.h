#pragma once

// Checks on a path as text, shared by the library reader and the song
// folders: what cannot be used as it stands, and how to show it on one line.

#include <QString>

namespace vaskord {

// Whether the path lost bytes that were no UTF-8 when it became text.
bool holdsUndecodedBytes(const QString& path);

// The path as one line of text: control characters shown as \xHH.
QString visiblePath(const QString& path);

// Why a path whose name was no UTF-8 cannot be used, with the command that
// renames it.
QString undecodedPathText(const QString& path);

// Why the library path cannot be used as it stands; empty when it can.
QString libraryPathProblem(const QString& path);

}  // namespace vaskord
