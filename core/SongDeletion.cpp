#include "core/SongDeletion.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>

#include "core/SongDisposal.h"

using namespace Qt::StringLiterals;

namespace vaskord {

Disposal unlinkSongFile(int folderFd, const std::string& name, const struct stat&) {
    return ::unlinkat(folderFd, name.c_str(), 0) == 0 ? Disposal::Done : Disposal::Refused;
}

Disposal disposeSongFileAt(int folderFd, const std::string& name, const DisposeSongFile& dispose,
                           const std::vector<FileId>& keep, QString* reason) {
    const auto refuse = [reason](QString why) {
        if (reason != nullptr) {
            *reason = std::move(why);
        }
        return Disposal::Refused;
    };
    // A NUL would cut the name short in the system call; a "/" or ".." would
    // leave the folder.
    if (folderFd < 0 || name.empty() || name == "." || name == ".." ||
        name.find('/') != std::string::npos || name.find('\0') != std::string::npos) {
        return refuse(u"不是歌曲文件的路径"_s);
    }
    struct stat entry {};
    if (::fstatat(folderFd, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
        return refuse(errno == ENOENT ? u"文件已不存在"_s : systemErrorText(errno));
    }
    // The same view of the file as the lookup had: a link counts as its
    // target, so a link to a folder or to a protected file is refused like the
    // target, and only the link itself is removed.
    struct stat file = entry;
    if (S_ISLNK(entry.st_mode) && ::fstatat(folderFd, name.c_str(), &file, 0) != 0) {
        return refuse(u"符号链接指向的文件不存在"_s);
    }
    if (!S_ISREG(file.st_mode)) {
        return refuse(u"不是普通文件"_s);
    }
    // Operators protect songs by taking away every write right; Linux would
    // delete such a file anyway (the folder's rights decide), so refuse here.
    if ((file.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        return refuse(u"文件是只读的 (受保护)"_s);
    }
    const auto kept = [&keep](const struct stat& st) {
        return std::find(keep.begin(), keep.end(), FileId::of(st)) != keep.end();
    };
    if (kept(entry) || kept(file)) {
        return refuse(u"这是正在使用的歌库文件"_s);
    }
    errno = 0;
    const Disposal outcome = dispose(folderFd, name, file);
    if (outcome == Disposal::Refused) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            return refuse(u"没有在歌曲路径中删除文件的权限"_s);
        }
        return refuse(error == 0 ? u"文件系统拒绝删除"_s : systemErrorText(error));
    }
    return outcome;
}

bool deleteSongFile(const QString& path) {
    const std::optional<SongFilePlace> place = songFilePlace(path);
    if (!place) {
        return false;
    }
    SongFolderHandles folders;
    return disposeSongFileAt(folders.open(place->folder), place->name.toStdString(),
                             unlinkSongFile) == Disposal::Done;
}

namespace {

void tellKept(const DeletionPass& pass, const QString& path, const QString& reason) {
    if (pass.fileKept) {
        pass.fileKept(path, reason);
    }
}

}  // namespace

DeletionCounts deleteTickedSongFiles(TickedRows& rows, SongFolderHandles& folders,
                                     const DeletionPass& pass) {
    DeletionCounts counts;
    // Last to first, so removing a row leaves the indexes still to visit valid.
    for (int row = rows.count() - 1; row >= 0; --row) {
        if (!rows.isTicked(row)) {
            continue;
        }
        if (pass.stopRequested && pass.stopRequested()) {
            break;
        }
        ++counts.ticked;
        Disposal outcome = Disposal::Refused;
        QString path;
        QString reason;
        try {
            path = rows.path(row);
            const std::optional<SongFilePlace> place = songFilePlace(path);
            if (!place) {
                reason = u"不是歌曲文件的路径"_s;
            } else if (const int folderFd = folders.open(place->folder); folderFd < 0) {
                reason = folderUnsearchableText(place->folder, folders.openError(place->folder));
            } else {
                outcome = disposeSongFileAt(folderFd, place->name.toStdString(), pass.dispose,
                                            pass.keep, &reason);
            }
        } catch (const std::exception& error) {
            ++counts.faulted;
            tellKept(pass, path, QString::fromUtf8(error.what()));
            continue;
        } catch (...) {
            ++counts.faulted;
            tellKept(pass, path, u"未知错误"_s);
            continue;
        }
        if (outcome == Disposal::Done) {
            ++counts.deleted;
            rows.removeRow(row);
        } else {
            ++counts.failed;
            tellKept(pass, path, reason);
        }
    }
    return counts;
}

DeletionCounts deleteTickedSongFiles(TickedRows& rows, const DeletionPass& pass) {
    SongFolderHandles folders;
    return deleteTickedSongFiles(rows, folders, pass);
}

QString deletingStatus() {
    return u"请耐心等待,正在删除文件..."_s;
}

QString deletionSummary(const DeletionCounts& counts) {
    return u" 已选中数量:"_s + QString::number(counts.ticked) + u" 删除歌曲 成功数量:"_s +
           QString::number(counts.deleted) + u" 失败数量:"_s + QString::number(counts.failed) +
           u" 异常数量:"_s + QString::number(counts.faulted);
}

void KeptSongFiles::add(const QString& path, const QString& reason) {
    const auto group = std::find_if(m_groups.begin(), m_groups.end(),
                                    [&reason](const Group& g) { return g.reason == reason; });
    if (group == m_groups.end()) {
        m_groups.push_back({reason, {path}});
    } else {
        group->paths << path;
    }
}

QString KeptSongFiles::text() const {
    // A prompt taller than the screen hides its button; the paths of one
    // reason usually share their cause, so a few stand for the rest.
    constexpr qsizetype kPathsShown = 5;
    QStringList lines{u"以下歌曲文件未能删除:"_s};
    for (const Group& group : m_groups) {
        lines << group.reason + u" (共 "_s + QString::number(group.paths.size()) + u" 个):"_s;
        for (qsizetype i = 0; i < std::min(group.paths.size(), kPathsShown); ++i) {
            lines << u"    "_s + group.paths[i];
        }
        if (group.paths.size() > kPathsShown) {
            lines << u"    …… 另有 "_s + QString::number(group.paths.size() - kPathsShown) +
                         u" 个"_s;
        }
    }
    return lines.join(u'\n');
}

}  // namespace vaskord
