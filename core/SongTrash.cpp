// Songs into the desktop's trash and back, laid out as freedesktop.org
// desktops share it: the home trash or the disk's own, .trashinfo written
// before the move, and restore distrusting every info file.

#include "core/SongTrash.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "base/FileNames.h"
#include "core/DiskTypes.h"
#include "core/FileMoves.h"
#include "core/SafetyRules.h"
#include "core/SongFiles.h"
#include "core/Texts.h"

using namespace Qt::StringLiterals;

namespace vaskord {

namespace {

const std::string kInfoSuffix = ".trashinfo";
// How many "10023.N.mpg" names to try when the trash already holds 10023.mpg.
constexpr int kMaxNameTries = 10000;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// The home trash and the folder below which it may be made. $XDG_DATA_HOME
// is made as the XDG base-directory rules say (0700) when missing;
// $HOME must exist: a missing home is never made up, nor a trash put
// wherever the program happens to run (a relative path counts as none).
struct HomeTrash {
    std::string base;
    std::string path;  // empty: no home trash
    QString missing;   // why there is none, for the operator
};

HomeTrash homeTrash() {
    const std::string dataHome = environment("XDG_DATA_HOME");
    if (dataHome.starts_with('/')) {
        return {"/", dataHome + "/Trash", {}};
    }
    const std::string home = environment("HOME");
    if (home.starts_with('/')) {
        return {home, home + "/.local/share/Trash", {}};
    }
    return {{}, {}, texts::kHomeNotSet};
}

// The device the home trash is or would be on: that of its existing part.
// Empty, or why the home trash cannot be reached: a folder on the way that
// this user may not enter (a .local made by another account) is named, since
// calling an existing home missing sends the operator after the wrong thing.
QString homeTrashDevice(const HomeTrash& home, dev_t* device) {
    std::string path = home.path;
    bool barred = false;  // a folder below `path` could not be looked into
    for (;;) {
        struct stat st {};
        if (::stat(path.c_str(), &st) == 0) {
            if (barred && S_ISDIR(st.st_mode)) {
                return texts::homeTrashUnreachable(fileNameText(path.c_str()),
                                                   st.st_uid != ::getuid());
            }
            *device = st.st_dev;
            return S_ISDIR(st.st_mode) ? QString()
                                       : texts::kHomeMissing.arg(fileNameText(home.base.c_str()));
        }
        barred = barred || errno == EACCES;
        if ((errno != ENOENT && errno != EACCES) || path.size() <= home.base.size()) {
            return texts::kHomeMissing.arg(fileNameText(home.base.c_str()));
        }
        path = files::splitPath(path).first;
    }
}

// Makes the missing folders between the base and the home trash, each
// private to the user; 0 or the errno of the folder that could not be made.
int makeHomeTrash(const HomeTrash& home) {
    for (size_t slash = home.path.find('/', home.base.size() + 1);;
         slash = home.path.find('/', slash + 1)) {
        if (::mkdir(home.path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) {
            return errno;
        }
        if (slash == std::string::npos) {
            return 0;
        }
    }
}

// A trash folder that has passed its checks, with its two subfolders.
struct TrashFolder {
    std::string path;
    std::string base;  // relative Path lines start here
    files::Fd files;
    files::Fd info;
};

bool openParts(TrashFolder& trash, int trashFd, bool create) {
    trash.files = files::openFolderChain(trashFd, {"files"}, create, 0700);
    trash.info = files::openFolderChain(trashFd, {"info"}, create, 0700);
    return trash.files.valid() && trash.info.valid();
}

// $topdir/.Trash is shared: it must be a real folder with the sticky bit, or
// anyone could read or steal what others trash there.
files::Fd sharedTrash(int top, bool create) {
    struct stat st {};
    if (::fstatat(top, ".Trash", &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        (st.st_mode & S_ISVTX) == 0) {
        return {};
    }
    const files::Fd shared = files::openFolderChain(top, {".Trash"}, false, 0);
    if (!shared.valid()) {
        return {};
    }
    const std::string uid = std::to_string(::getuid());
    if (create) {
        ::mkdirat(shared.get(), uid.c_str(), 0700);
    }
    struct stat own {};
    if (::fstatat(shared.get(), uid.c_str(), &own, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(own.st_mode) || own.st_uid != ::getuid()) {
        return {};
    }
    return files::openFolderChain(shared.get(), {uid}, false, 0);
}

// $topdir/.Trash-$uid: the user's own, made when first needed. `error`: why
// it could not be made, for the operator.
files::Fd ownTrash(int top, bool create, int* error = nullptr) {
    const std::string name = ".Trash-" + std::to_string(::getuid());
    if (create && ::mkdirat(top, name.c_str(), 0700) != 0 && errno != EEXIST && error) {
        *error = errno;
    }
    struct stat st {};
    // A disk without owners (FAT, exFAT) shows every folder as the account
    // it was mounted for: there the name alone says whose trash it is.
    if (::fstatat(top, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
        (st.st_uid != ::getuid() && disks::keepsOwners(top))) {
        return {};
    }
    return files::openFolderChain(top, {name}, false, 0);
}

// The top folder of the file system holding `canonical` (a path without
// links): the last folder upwards still on `device`.
std::string topFolder(const std::string& canonical, dev_t device) {
    std::string top = canonical;
    while (top != "/") {
        const std::string parent = files::splitPath(top).first;
        struct stat st {};
        if (::stat(parent.c_str(), &st) != 0 || st.st_dev != device) {
            break;
        }
        top = parent;
    }
    return top;
}

std::string deletionDate() {
    return QDateTime::currentDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s).toStdString();
}

// "10023.mpg", then "10023.2.mpg", "10023.3.mpg", ...
std::string trashName(const std::string& name, int attempt) {
    if (attempt == 1) {
        return name;
    }
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) {
        dot = name.size();
    }
    // Appended piece by piece: GCC 12 at -O3 takes `"." + std::string` for
    // an overlapping copy (-Wrestrict) and stops a build with -Werror.
    std::string numbered(name, 0, dot);
    numbered += '.';
    numbered += std::to_string(attempt);
    numbered.append(name, dot);
    return numbered;
}

}  // namespace

SongTrash::SongTrash() {
    const HomeTrash home = homeTrash();
    m_homeBase = home.base;
    m_homeTrash = home.path;
    m_noHome = home.missing;
}

namespace {

// A rename refused for want of rights is the song folder's doing as often as
// the trash's: a read-only song folder gives nothing up. Naming the trash then
// sends the operator to mend the wrong folder.
QString notTrashedText(int folderFd, const std::string& folder, const TrashFolder& trash,
                       int error) {
    if (disks::isDiskLack(error, folderFd)) {
        return texts::kNotTrashed.arg(QFile::decodeName(trash.path.c_str()),
                                      disks::errorText(error, folderFd, disks::Side::SongFolder));
    }
    if (error == EACCES || error == EPERM) {
        const auto writable = [](int fd) {
            return ::faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) == 0;
        };
        if (!writable(folderFd) || writable(trash.files.get())) {
            return texts::kSongFolderForbidsTaking.arg(fileNameText(folder.c_str()));
        }
    }
    return texts::kNotTrashed.arg(fileNameText(trash.path.c_str()), systemErrorText(error));
}

}  // namespace

Disposal SongTrash::disposeEntry(int folderFd, const std::string& name, const struct stat& st,
                                 bool) {
    const std::string folder = files::folderRealPath(folderFd);
    struct stat folderStat {};
    if (folder.empty() || ::fstat(folderFd, &folderStat) != 0 || folderStat.st_dev != st.st_dev) {
        return refuse(texts::kFileSystemUnknown);
    }
    const std::string canonical = (folder == "/" ? "" : folder) + '/' + name;

    TrashFolder trash;
    std::string recorded;  // the Path line's value, before escaping
    dev_t homeDevice{};
    const HomeTrash home{m_homeBase, m_homeTrash, m_noHome};
    // Without a home there is no telling which file system is the home's, so
    // no trash is right; a file is better left where it is.
    if (m_homeTrash.empty()) {
        return refuse(m_noHome);
    }
    if (const QString unreachable = homeTrashDevice(home, &homeDevice); !unreachable.isEmpty()) {
        return refuse(unreachable);
    }
    if (homeDevice == st.st_dev) {
        if (const int error = makeHomeTrash(home); error != 0) {
            return refuse(
                texts::kTrashUnmade.arg(fileNameText(m_homeTrash.c_str()), systemErrorText(error)));
        }
        const files::Fd homeFd = files::openFolder(m_homeTrash);
        struct stat homeStat {};
        if (!homeFd.valid() || ::fstat(homeFd.get(), &homeStat) != 0 ||
            homeStat.st_dev != st.st_dev || !openParts(trash, homeFd.get(), true)) {
            return refuse(texts::kTrashUnusable.arg(fileNameText(m_homeTrash.c_str())));
        }
        trash.path = m_homeTrash;
        recorded = canonical;
    } else {
        const std::string top = topFolder(folder, st.st_dev);
        const files::Fd topFd = files::openFolder(top);
        int error = topFd.valid() ? 0 : errno;
        files::Fd trashFd = topFd.valid() ? sharedTrash(topFd.get(), true) : files::Fd();
        trash.path = (top == "/" ? "" : top) + "/.Trash/" + std::to_string(::getuid());
        if (!trashFd.valid() && topFd.valid()) {
            trashFd = ownTrash(topFd.get(), true, &error);
            trash.path = (top == "/" ? "" : top) + "/.Trash-" + std::to_string(::getuid());
        }
        if (trashFd.valid() && !openParts(trash, trashFd.get(), true)) {
            error = errno;
            trashFd.reset();
        }
        if (!trashFd.valid()) {
            return refuse(texts::fileSystemTrashUnusable(fileNameText(top.c_str()), error));
        }
        // Within $topdir the path is relative, so the trash stays right
        // wherever the file system is mounted next time.
        recorded = canonical.substr(top == "/" ? 1 : top.size() + 1);
    }

    const std::string info = "[Trash Info]\nPath=" + files::escapeUriPath(recorded) +
                             "\nDeletionDate=" + deletionDate() + "\n";
    for (int attempt = 1; attempt <= kMaxNameTries; ++attempt) {
        const std::string candidate = trashName(name, attempt);
        const std::string infoName = candidate + kInfoSuffix;
        struct stat taken {};
        if (::fstatat(trash.files.get(), candidate.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
            continue;
        }
        // Creating the info file claims the name; only then does the file
        // move, and never over anything (rule 5).
        files::Fd infoFd(::openat(trash.info.get(), infoName.c_str(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFd.valid() && errno == EEXIST) {
            continue;
        }
        const auto dropInfo = [&] { ::unlinkat(trash.info.get(), infoName.c_str(), 0); };
        // Rule 7: the info file and its name are on disk before the file
        // moves, so a trashed file is never found without the path it came from.
        if (!infoFd.valid() || !files::writeAll(infoFd.get(), info.data(), info.size()) ||
            ::fsync(infoFd.get()) != 0 || ::close(infoFd.release()) != 0 ||
            ::fsync(trash.info.get()) != 0) {
            const int error = errno;
            dropInfo();
            return refuse(texts::kTrashInfoUnwritable.arg(systemErrorText(error)));
        }
        const int error = files::renameNoReplace(folderFd, name, trash.files.get(), candidate);
        if (error == 0) {
            // A rename lost to a crash leaves the file in its folder and an
            // info file that describes nothing, which readers pass over.
            return Disposal::Done;
        }
        dropInfo();
        if (error != EEXIST) {
            return refuse(notTrashedText(folderFd, folder, trash, error));
        }
    }
    return refuse(texts::kTrashNamesExhausted);
}

namespace {

struct TrashEntry {
    size_t trash;  // index into the list of trash folders
    std::string name;
    std::string original;
    std::string date;
    timespec written{};  // of the info file: orders two deletions within a second
};

// An info file is a few lines. One larger than this is no trash's: read in
// part, its Path could be cut short and name another place.
constexpr size_t kInfoLimit = 65536;

enum class InfoFile { Read, Unreadable, TooLarge };

InfoFile readInfoFile(int dir, const std::string& name, std::string* text) {
    // Rule 9: a FIFO among the info files must not hang the restore.
    files::Fd fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return InfoFile::Unreadable;
    }
    if (static_cast<size_t>(st.st_size) > kInfoLimit) {
        return InfoFile::TooLarge;
    }
    // One byte past the limit tells a file that grew since fstat.
    if (!files::appendToEnd(fd.get(), *text, kInfoLimit + 1)) {
        return InfoFile::Unreadable;
    }
    return text->size() > kInfoLimit ? InfoFile::TooLarge : InfoFile::Read;
}

// Path and DeletionDate of the [Trash Info] group; false when malformed.
bool parseInfo(const std::string& text, std::string* path, std::string* date) {
    std::istringstream lines(text);
    std::string line;
    bool inGroup = false;
    bool sawGroup = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            inGroup = line == "[Trash Info]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup) {
            continue;
        }
        if (line.starts_with("Path=")) {
            *path = files::unescape(line.substr(5));
        } else if (line.starts_with("DeletionDate=")) {
            *date = line.substr(13);
        }
    }
    return sawGroup && !path->empty();
}

// The path the kernel has for a folder the operator named, or for the
// nearest existing folder above it.
std::string existingRealPath(std::string path) {
    for (;;) {
        char resolved[PATH_MAX];
        if (::realpath(path.c_str(), resolved) != nullptr) {
            return resolved;
        }
        if (path == "/" || path.empty()) {
            return {};
        }
        path = files::splitPath(path).first;
    }
}

QString trashUnreadable(const std::string& path, int error) {
    return texts::kTrashUnreadable.arg(fileNameText(QByteArray::fromStdString(path)),
                                       systemErrorText(error));
}

// The home trash and the trashes at the top of the file systems holding
// `folders`; no other mount is opened, so a hung one elsewhere cannot hang us.
// A trash that is there but cannot be read goes into `unread`: a restore that
// did not look must not pass for one that found nothing. One that is not
// there holds nothing.
std::vector<TrashFolder> trashFolders(const std::vector<std::string>& folders,
                                      QStringList& unread) {
    std::vector<TrashFolder> found;
    std::set<std::pair<dev_t, ino_t>> seen;
    auto add = [&](files::Fd fd, std::string path, std::string base) {
        struct stat st {};
        if (!fd.valid() || ::fstat(fd.get(), &st) != 0 ||
            !seen.insert({st.st_dev, st.st_ino}).second) {
            return;
        }
        TrashFolder trash;
        trash.path = std::move(path);
        trash.base = std::move(base);
        if (openParts(trash, fd.get(), false)) {
            found.push_back(std::move(trash));
        } else if (errno != ENOENT) {
            unread << trashUnreadable(trash.path, errno);
        }
    };
    const HomeTrash homeFolder = homeTrash();
    const std::string& home = homeFolder.path;
    if (home.empty()) {
        unread << homeFolder.missing;
    } else {
        files::Fd homeFd = files::openFolder(home);
        if (!homeFd.valid() && errno != ENOENT) {
            unread << trashUnreadable(home, errno);
        }
        add(std::move(homeFd), home, {});
    }
    const std::string uid = std::to_string(::getuid());
    std::set<std::string> tops;
    for (const std::string& folder : folders) {
        const std::string real = existingRealPath(folder);
        struct stat st {};
        if (real.empty() || ::stat(real.c_str(), &st) != 0) {
            continue;
        }
        const std::string top = topFolder(real, st.st_dev);
        if (!tops.insert(top).second) {
            continue;
        }
        const files::Fd topFd = files::openFolder(top);
        if (!topFd.valid()) {
            continue;
        }
        const std::string prefix = top == "/" ? "" : top;
        add(sharedTrash(topFd.get(), false), prefix + "/.Trash/" + uid, top);
        add(ownTrash(topFd.get(), false), prefix + "/.Trash-" + uid, top);
    }
    return found;
}

// The song entries of `trashes`; the paths of info files refused as too
// large go to `oversized`.
std::vector<TrashEntry> songEntries(const std::vector<TrashFolder>& trashes,
                                    std::vector<std::string>* oversized) {
    std::vector<TrashEntry> entries;
    for (size_t t = 0; t < trashes.size(); ++t) {
        const int listFd = ::fcntl(trashes[t].info.get(), F_DUPFD_CLOEXEC, 0);
        DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (dir == nullptr) {
            const int error = errno;
            if (listFd >= 0) {
                ::close(listFd);
            }
            throw std::runtime_error(trashUnreadable(trashes[t].path, error).toStdString());
        }
        int listError = 0;
        for (;;) {
            // A read error is no end of the folder: the entries after it would
            // be missing from the restore with nothing said.
            errno = 0;
            const dirent* item = ::readdir(dir);
            if (item == nullptr) {
                listError = errno;
                break;
            }
            const std::string infoName = item->d_name;
            if (infoName.size() <= kInfoSuffix.size() || !infoName.ends_with(kInfoSuffix)) {
                continue;
            }
            TrashEntry entry{
                t, infoName.substr(0, infoName.size() - kInfoSuffix.size()), {}, {}, {}};
            struct stat infoStat {};
            if (::fstatat(trashes[t].info.get(), infoName.c_str(), &infoStat,
                          AT_SYMLINK_NOFOLLOW) == 0) {
                entry.written = infoStat.st_mtim;
            }
            std::string info;
            const InfoFile read = readInfoFile(trashes[t].info.get(), infoName, &info);
            if (read == InfoFile::TooLarge) {
                oversized->push_back(trashes[t].path + "/info/" + infoName);
                continue;
            }
            if (read != InfoFile::Read || !parseInfo(info, &entry.original, &entry.date)) {
                continue;
            }
            // Rule 8: a relative Path belongs to a trash at the top of a file
            // system; the check refuses any other and any ".." in it.
            if (!entry.original.starts_with('/') && !trashes[t].base.empty()) {
                entry.original =
                    (trashes[t].base == "/" ? "" : trashes[t].base) + '/' + entry.original;
            }
            // Another program's files are theirs; a name that is no song's is
            // not looked at further.
            if (!isSongFileName(files::splitPath(entry.original).second)) {
                continue;
            }
            entries.push_back(std::move(entry));
        }
        ::closedir(dir);
        if (listError != 0) {
            throw std::runtime_error(trashUnreadable(trashes[t].path, listError).toStdString());
        }
    }
    return entries;
}

// A path the operator gave, as info files hold paths: absolute as given, and
// with its folder resolved by the kernel as this program records it (the
// file itself is in the trash).
std::pair<std::string, std::string> asRecorded(const QString& path) {
    const std::string absolute =
        fileNameBytes(QDir::isAbsolutePath(path) ? path : QDir::currentPath() + u'/' + path)
            .toStdString();
    const auto [folder, name] = files::splitPath(absolute);
    char resolved[PATH_MAX];
    if (::realpath(folder.c_str(), resolved) == nullptr) {
        return {absolute, absolute};
    }
    const std::string real = resolved;
    return {absolute, (real == "/" ? "" : real) + '/' + name};
}

bool standsThere(const std::string& path) {
    const files::Fd folder = rules::openParentNoLinks(path);
    struct stat st {};
    return folder.valid() && ::fstatat(folder.get(), files::splitPath(path).second.c_str(), &st,
                                       AT_SYMLINK_NOFOLLOW) == 0;
}

RestoredSong restoreEntry(const std::vector<TrashFolder>& trashes, const TrashEntry& entry) {
    const TrashFolder& trash = trashes[entry.trash];
    RestoredSong song;
    song.original = entry.original;
    song.keptAt = trash.path + "/files/" + entry.name;
    struct stat kept {};
    if (::fstatat(trash.files.get(), entry.name.c_str(), &kept, AT_SYMLINK_NOFOLLOW) != 0 &&
        errno == ENOENT) {
        if (standsThere(entry.original)) {
            song.result = RestoredSong::Result::AlreadyInPlace;
            song.reason = texts::kAlreadyInPlace;
        } else {
            song.reason = texts::kTrashedFileGone;
        }
        return song;
    }
    const rules::Checked checked =
        rules::check(rules::Way::RestoreTrashed, trash.files.get(), entry.name, entry.original);
    if (!checked.allowed()) {
        song.reason = checked.refusal;
        return song;
    }
    const std::string name = files::splitPath(entry.original).second;
    // Rule 1: the recorded folders are walked without following a link.
    const files::Fd back = rules::openParentNoLinks(entry.original);
    if (!back.valid()) {
        song.reason = errno == ENOENT ? texts::kOriginalFolderGone : texts::kOriginalPathHasLinks;
        return song;
    }
    struct stat there {};
    if (::fstatat(back.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0) {
        song.reason = texts::kSameNameInPlace;
        return song;
    }
    if (moveBack(trash.files.get(), entry.name, checked.entry, back.get(), name, song)) {
        // The file is back; its info file would only describe nothing now.
        ::unlinkat(trash.info.get(), (entry.name + kInfoSuffix).c_str(), 0);
    }
    return song;
}

}  // namespace

RestoreCounts restoreTrashedSongs(const QStringList& folders, const QStringList& originals,
                                  const RestoreReport& report) {
    std::vector<std::string> scope;   // folders as info files hold paths
    std::vector<std::string> places;  // where the trashes are looked for
    for (const QString& folder : folders) {
        const std::string real = existingRealPath(fileNameBytes(folder).toStdString());
        if (!real.empty()) {
            scope.push_back(real == "/" ? real : real + '/');
            places.push_back(real);
        }
    }
    std::vector<std::pair<std::string, std::string>> wanted;
    for (const QString& original : originals) {
        wanted.push_back(asRecorded(original));
        places.push_back(files::splitPath(wanted.back().second).first);
    }
    QStringList unread;
    const std::vector<TrashFolder> trashes = trashFolders(places, unread);
    std::vector<std::string> oversized;
    std::vector<TrashEntry> entries = songEntries(trashes, &oversized);
    // Latest first within one original path.
    std::sort(entries.begin(), entries.end(), [](const TrashEntry& a, const TrashEntry& b) {
        if (a.original != b.original) {
            return a.original < b.original;
        }
        if (a.date != b.date) {
            return a.date > b.date;
        }
        return std::tie(a.written.tv_sec, a.written.tv_nsec) >
               std::tie(b.written.tv_sec, b.written.tv_nsec);
    });
    RestoreCounts counts;
    auto count = [&](const RestoredSong& song) {
        counts.add(song);
        report(song);
    };
    for (const QString& reason : unread) {
        RestoredSong trash;
        trash.brokenRecord = true;
        trash.reason = reason;
        count(trash);
    }
    for (const std::string& info : oversized) {
        RestoredSong broken;
        broken.brokenRecord = true;
        broken.reason =
            texts::kTrashInfoTooLarge.arg(fileNameText(QByteArray::fromStdString(info)));
        count(broken);
    }
    std::set<size_t> done;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string& original = entries[i].original;
        const bool inScope = std::any_of(scope.begin(), scope.end(), [&](const std::string& f) {
            return original.size() > f.size() && original.starts_with(f);
        });
        if (inScope) {
            done.insert(i);
            count(restoreEntry(trashes, entries[i]));
        }
    }
    for (const auto& [given, recorded] : wanted) {
        bool any = false;
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].original == recorded || entries[i].original == given) {
                any = true;
                if (done.insert(i).second) {
                    count(restoreEntry(trashes, entries[i]));
                }
            }
        }
        if (!any) {
            RestoredSong song;
            song.original = recorded;
            if (standsThere(recorded)) {
                song.result = RestoredSong::Result::AlreadyInPlace;
                song.reason = texts::kAlreadyInPlace;
            } else {
                song.reason = unread.isEmpty() ? texts::kNotInTrash : texts::kNotInReadTrash;
            }
            count(song);
        }
    }
    return counts;
}

}  // namespace vaskord
