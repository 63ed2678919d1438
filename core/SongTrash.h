#pragma once

#include <QString>
#include <QStringList>

#include "core/SongDisposal.h"
#include "core/SongRestore.h"

namespace vaskord {

// The desktop's trash (freedesktop.org): a file on the home's file system
// goes to the home trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash),
// any other to the trash at the top of its own file system, $topdir/.Trash/$uid
// when the administrator provides a sticky $topdir/.Trash, else
// $topdir/.Trash-$uid (on a disk without owners, FAT or exFAT, known by its
// name alone). Each file gets info/NAME.trashinfo with its original
// path and the deletion date, written before the file moves to files/NAME.
// Never copies: a file that cannot be renamed into a trash stays where it is.
class SongTrash final : public SongDisposal {
public:
    // Reads HOME and XDG_DATA_HOME now.
    SongTrash();

    rules::Way way() const override { return rules::Way::Trash; }

protected:
    Disposal disposeEntry(int folderFd, const std::string& name, const struct stat& entry,
                          bool mayDefer) override;

private:
    std::string m_homeBase;   // must exist for the home trash to be made
    std::string m_homeTrash;  // empty without a usable HOME
    QString m_noHome;         // why not, then
};

// Puts trashed song files (.mpg) back where their .trashinfo says they were,
// as rule 8 of core/SafetyRules.h allows: those whose original path lies in
// one of `folders`, and those named in `originals`. Looks in the home trash
// and the trashes of the file systems of those folders and files only. Of
// several trashed files with one original path the latest comes back first;
// nothing is ever overwritten. A file already back counts as in place.
// Reports each file.
RestoreCounts restoreTrashedSongs(const QStringList& folders, const QStringList& originals,
                                  const RestoreReport& report);

}  // namespace vaskord
