// The part of moving a song file aside that every way shares: the checks of
// the safety rules once more on the entry as it stands, before the way takes
// it, so that a keeping folder and the trash refuse what a deletion refuses.

#include "core/SongDisposal.h"

#include "core/SafetyRules.h"

using namespace Qt::StringLiterals;

namespace vaskord {

Disposal SongDisposal::dispose(int folderFd, const std::string& name, const struct stat&) {
    return take(folderFd, name, false);
}

Disposal SongDisposal::disposeInBatch(int folderFd, const std::string& name, const struct stat&) {
    return take(folderFd, name, true);
}

Disposal SongDisposal::take(int folderFd, const std::string& name, bool mayDefer) {
    m_reason.clear();
    // Rules 1 to 3 once more, on the entry as it is now.
    const rules::Checked checked = rules::check(way(), folderFd, name);
    if (!checked.allowed()) {
        return refuse(checked.refusal);
    }
    return disposeEntry(folderFd, name, checked.entry, mayDefer);
}

}  // namespace vaskord
