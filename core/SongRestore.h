#pragma once

// What a restore reports of each song it looked at, and the move back that
// both ways of keeping files (a keeping folder, the trash) use.

#include <sys/stat.h>

#include <QString>
#include <functional>
#include <string>

namespace vaskord {

// One file a restore looked at.
struct RestoredSong {
    enum class Result {
        Restored,
        AlreadyInPlace,  // restored before: the file is back and nothing is kept
        Failed,
    };
    std::string original;  // where it belongs
    std::string keptAt;    // where it was kept
    Result result = Result::Failed;
    // Not a file but a part of a record that could not be read: reason says which.
    bool brokenRecord = false;
    QString reason;  // for Failed and AlreadyInPlace, in the operator's words
};

struct RestoreCounts {
    int restored = 0;
    int failed = 0;
    int inPlace = 0;
    int broken = 0;  // parts of a record skipped as unreadable

    // Counts one song by its result, or one broken part of a record.
    void add(const RestoredSong& song);
    // Nothing failed and nothing was skipped: a restore that passed over a
    // line may have left a song behind, so it is no success.
    bool complete() const { return failed == 0 && broken == 0; }
};

using RestoreReport = std::function<void(const RestoredSong&)>;

QString restoreSummary(const RestoreCounts& counts);

// Moves a kept file back to where it belongs, never over a file there, and
// records the outcome in `song`. True when the file is back.
bool moveBack(int keptFolder, const std::string& keptName, const struct stat& kept,
              int originalFolder, const std::string& originalName, RestoredSong& song);

}  // namespace vaskord
