#pragma once

#include <sys/stat.h>

#include <QString>
#include <string>
#include <vector>

#include "core/SongDeletion.h"

namespace vaskord {

// A way of taking a song file out of its folder that can be undone: moving it
// into a keeping folder or into the trash. Plugs into the deletion pass in
// place of unlinking, so every check of the pass still applies.
class SongDisposal {
public:
    virtual ~SongDisposal() = default;

    // Takes the entry `name` of the folder open as `folderFd` away and keeps
    // it elsewhere; `file` describes the song file it names (a link's target
    // for a link). Checks the file first (core/SafetyRules.h); a refusal says
    // why in failureReason(); a fault of the platform throws. Done or Refused.
    Disposal dispose(int folderFd, const std::string& name, const struct stat& file);
    // The same, but a way that batches may answer Pending and settle the file
    // later (settle()), so one sync serves many files (rule 6).
    Disposal disposeInBatch(int folderFd, const std::string& name, const struct stat& file);

    struct Settled {
        Disposal outcome = Disposal::Refused;
        QString reason;  // for Refused
    };
    // Settles files left Pending, oldest first: every one with `all`,
    // otherwise those whose batch is full (maybe none).
    virtual std::vector<Settled> settle(bool /*all*/) { return {}; }

    // dispose() as the deletion pass takes its action.
    DisposeSongFile action() {
        return [this](int folderFd, const std::string& name, const struct stat& file) {
            return dispose(folderFd, name, file);
        };
    }

    virtual rules::Way way() const = 0;
    QString failureReason() const { return m_reason; }

protected:
    // `entry` describes the name itself: a link is moved as a link.
    virtual Disposal disposeEntry(int folderFd, const std::string& name, const struct stat& entry,
                                  bool mayDefer) = 0;

    Disposal refuse(QString reason) {
        m_reason = std::move(reason);
        return Disposal::Refused;
    }

private:
    Disposal take(int folderFd, const std::string& name, bool mayDefer);

    QString m_reason;
};

}  // namespace vaskord
