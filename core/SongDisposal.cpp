#include "core/SongDisposal.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "core/FileMoves.h"
#include "core/FileSizes.h"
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

QString restoreSummary(const RestoreCounts& counts) {
    return u" 恢复歌曲文件 成功数量:"_s + QString::number(counts.restored) + u" 失败数量:"_s +
           QString::number(counts.failed) + u" 已在原处数量:"_s + QString::number(counts.inPlace);
}

namespace {

QString passSummary(const DeletionCounts& counts, const QString& action) {
    return u" 已选中数量:"_s + QString::number(counts.ticked) + u' ' + action + u" 成功数量:"_s +
           QString::number(counts.deleted) + u" 失败数量:"_s + QString::number(counts.failed) +
           u" 异常数量:"_s + QString::number(counts.faulted);
}

}  // namespace

QString movingSummary(const DeletionCounts& counts) {
    return passSummary(counts, u"移动歌曲"_s);
}

QString trashingSummary(const DeletionCounts& counts) {
    return passSummary(counts, u"移入回收站"_s);
}

QString movedTotal(qint64 bytes) {
    return u"已移走:"_s + sizeText(bytes);
}

QString trashedTotal(qint64 bytes) {
    return u"已移入回收站:"_s + sizeText(bytes);
}

bool moveBack(int keptFolder, const std::string& keptName, const struct stat& kept,
              int originalFolder, const std::string& originalName, RestoredSong& song) {
    int error = 0;
    switch (files::moveFileAt(
        keptFolder, keptName, kept, originalFolder, originalName, [] {}, &error)) {
        case files::MoveResult::Moved:
            song.result = RestoredSong::Result::Restored;
            return true;
        case files::MoveResult::Clash:
            song.reason = u"原处已有同名文件, 未覆盖"_s;
            return false;
        case files::MoveResult::Failed:
            song.reason = systemErrorText(error);
            return false;
    }
    return false;
}

}  // namespace vaskord
