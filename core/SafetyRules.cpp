// The one check every way of taking a song file away or bringing it back
// asks before it touches the file; the rules themselves are numbered in the
// header, and the code here and in the ways cites them.

#include "core/SafetyRules.h"
#include "core/SongFiles.h"
#include "core/Texts.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace vaskord::rules {

namespace {

bool isTaking(Way way) {
    return way == Way::Unlink || way == Way::Move || way == Way::Trash;
}

std::vector<std::string> pathParts(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = path.starts_with('/') ? 1 : 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace

bool isPlainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

QString originalPathRefusal(const std::string& path) {
    if (path.find('\0') != std::string::npos) {
        return texts::kRecordedPathHasNul;
    }
    if (!path.starts_with('/')) {
        return texts::kRecordedPathNotAbsolute;
    }
    const std::vector<std::string> parts = pathParts(path);
    if (!std::all_of(parts.begin(), parts.end(), isPlainName)) {
        return texts::kRecordedPathHasDotParts;
    }
    if (!isSongFileName(parts.back())) {
        return texts::kRecordedPathNotSongFile;
    }
    return {};
}

Checked check(Way way, int folder, const std::string& name, const std::string& original,
              const std::vector<FileId>& keep) {
    Checked checked;
    // Rule 1: a NUL would cut the name short in the system call; a "/" or
    // ".." would leave the folder.
    if (folder < 0 || !isPlainName(name)) {
        checked.refusal = texts::kInvalidFileName;
        return checked;
    }
    if (!isTaking(way)) {
        if (QString refusal = originalPathRefusal(original); !refusal.isEmpty()) {
            checked.refusal = std::move(refusal);
            return checked;
        }
    }
    if (::fstatat(folder, name.c_str(), &checked.entry, AT_SYMLINK_NOFOLLOW) != 0) {
        checked.refusal = systemErrorText(errno);
        return checked;
    }
    checked.file = checked.entry;
    if (!isTaking(way)) {
        // Rule 2: only what a move of ours could have put there comes back.
        const bool link = S_ISLNK(checked.entry.st_mode) && way == Way::RestoreMoved;
        if (!S_ISREG(checked.entry.st_mode) && !link) {
            checked.refusal = texts::kKeptNotARegularFile;
        }
        return checked;
    }
    // Rule 2: the same view of the file as the lookup had: a link counts as
    // its target, so a link to a folder or to a protected file is refused
    // like the target, and only the link itself is taken.
    if (S_ISLNK(checked.entry.st_mode) && ::fstatat(folder, name.c_str(), &checked.file, 0) != 0) {
        checked.refusal = systemErrorText(errno);
        return checked;
    }
    if (!S_ISREG(checked.file.st_mode)) {
        checked.refusal = texts::kNotARegularFile;
        return checked;
    }
    if (way == Way::Trash && S_ISLNK(checked.entry.st_mode)) {
        checked.refusal = texts::kTrashTakesNoLink;
        return checked;
    }
    // Rule 3.
    if ((checked.file.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        checked.refusal = texts::kFileReadOnly;
        return checked;
    }
    // Rule 4.
    const auto kept = [&keep](const struct stat& st) {
        return std::find(keep.begin(), keep.end(), FileId::of(st)) != keep.end();
    };
    if (kept(checked.entry) || kept(checked.file)) {
        checked.refusal = texts::kFileIsOpenLibrary;
    }
    return checked;
}

qint64 freedBytes(const struct stat& entry) {
    if (!S_ISREG(entry.st_mode) || entry.st_nlink != 1) {
        return 0;
    }
    return static_cast<qint64>(entry.st_blocks) * 512;
}

files::Fd openParentNoLinks(const std::string& path, int base) {
    std::vector<std::string> parts = pathParts(path);
    parts.pop_back();
    files::Fd start = path.starts_with('/') || base < 0
                          ? files::Fd(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
                          : files::Fd(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    if (!start.valid()) {
        return start;
    }
    return files::openFolderChain(start.get(), parts, false, 0);
}

}  // namespace vaskord::rules
