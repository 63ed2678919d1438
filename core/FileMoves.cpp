// The file-system steps under moving a song aside and back: folder chains
// walked without links, copies across disks written under a temporary name,
// synced and then named, and the trash's escaped paths.

#include "core/FileMoves.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace vaskord::files {

namespace {

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool exists(int dir, const std::string& name) {
    struct stat st {};
    return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// What a disk lacks of what the ways rely on, learned once per disk: from its
// kind where that tells (FUSE), else from its first refusal. The fallbacks are
// sound on any disk, so a device number reused by another disk later in a
// long session costs speed, never safety.
enum Lack : unsigned {
    kNoReplaceRename = 1,  // renameat2 RENAME_NOREPLACE
    kHardLinks = 2,
    kModes = 4,          // fchmod: rights the disk does not keep
    kDurableSyncfs = 8,  // syncfs does not reach the disk itself
};

std::mutex g_lacksMutex;
std::map<dev_t, unsigned> g_lacks;

dev_t deviceOf(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_dev : dev_t(0);
}

unsigned lacksOf(int fd) {
    const dev_t device = deviceOf(fd);
    const std::lock_guard lock(g_lacksMutex);
    const auto known = g_lacks.find(device);
    if (known != g_lacks.end()) {
        return known->second;
    }
    // A FUSE driver is asked to sync no file system: syncfs reaches its
    // page cache at most, fsync of each file the driver itself.
    struct statfs fs {};
    const unsigned lacks =
        ::fstatfs(fd, &fs) == 0 && fs.f_type == FUSE_SUPER_MAGIC ? kDurableSyncfs : 0U;
    g_lacks[device] = lacks;
    return lacks;
}

void noteLack(int fd, Lack lack) {
    const unsigned lacks = lacksOf(fd);
    const std::lock_guard lock(g_lacksMutex);
    g_lacks[deviceOf(fd)] = lacks | lack;
}

// A refusal that says the disk has no such call, not that this call failed.
bool unsupported(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTTY;
}

// Some drivers (fusefat) date a file anew when it is renamed: its time is put
// back to what it was, so that the record still describes it.
void keepTime(int dir, const std::string& name, const struct stat& was) {
    struct stat now {};
    if (storedStat(dir, name, &now) != 0 || !S_ISREG(now.st_mode) || now.st_size != was.st_size ||
        (now.st_mtim.tv_sec == was.st_mtim.tv_sec && now.st_mtim.tv_nsec == was.st_mtim.tv_nsec)) {
        return;
    }
    const std::array<timespec, 2> times = {was.st_atim, was.st_mtim};
    if (::utimensat(dir, name.c_str(), times.data(), AT_SYMLINK_NOFOLLOW) == 0) {
        const Fd file(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (file.valid()) {
            ::fsync(file.get());
        }
    }
}

// The source as it was when its copy began, against what the name holds now.
bool unchanged(const struct stat& a, const struct stat& b) {
    return sameFile(a, b) && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
           a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
           a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

bool sameCtime(const struct stat& a, const struct stat& b) {
    return a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// All but the link count and ctime as when the copy began: what unlinking
// another name of the file (a hard link moved before it) changes.
bool onlyLinksChanged(const struct stat& now, const struct stat& then) {
    return sameFile(now, then) && S_ISREG(now.st_mode) && now.st_nlink != then.st_nlink &&
           now.st_mode == then.st_mode && now.st_size == then.st_size &&
           now.st_mtim.tv_sec == then.st_mtim.tv_sec && now.st_mtim.tv_nsec == then.st_mtim.tv_nsec;
}

// Whether two open regular files of one size hold the same bytes.
bool sameBytes(int a, int b) {
    struct stat first {};
    struct stat second {};
    if (::fstat(a, &first) != 0 || ::fstat(b, &second) != 0 || !S_ISREG(first.st_mode) ||
        !S_ISREG(second.st_mode) || first.st_size != second.st_size) {
        return false;
    }
    std::vector<char> left(1 << 20);
    std::vector<char> right(left.size());
    for (;;) {
        const ssize_t got = readAll(a, left.data(), left.size());
        if (got < 0 || readAll(b, right.data(), right.size()) != got) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        if (std::memcmp(left.data(), right.data(), static_cast<size_t>(got)) != 0) {
            return false;
        }
    }
}

Fd openToRead(int dir, const std::string& name) {
    return Fd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

// Whether the original still holds, byte for byte, what its named copy holds.
bool sameContent(const Copy& copy) {
    const Fd original = openToRead(copy.from.get(), copy.name);
    const Fd copied = openToRead(copy.to.get(), copy.named ? copy.final : copy.temp);
    struct stat st {};
    return original.valid() && copied.valid() && ::fstat(original.get(), &st) == 0 &&
           sameFile(st, copy.source) && sameBytes(original.get(), copied.get());
}

constexpr char kTemporaryMark[] = ".vaskord-";

// The process id a temporary's name carries, or 0 for any other name.
pid_t temporaryOwner(const std::string& name) {
    const size_t mark = name.rfind(kTemporaryMark);
    if (!name.starts_with('.') || mark == std::string::npos) {
        return 0;
    }
    const std::string rest = name.substr(mark + std::strlen(kTemporaryMark));
    const size_t dash = rest.find('-');
    const auto digits = [](const std::string& text) {
        return !text.empty() && text.size() < 10 &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (dash == std::string::npos || !digits(rest.substr(0, dash)) ||
        !digits(rest.substr(dash + 1))) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(rest.substr(0, dash)));
}

// Never ends in ".mpg", so neither a listing nor a restore takes it for a song.
std::string temporaryName(const std::string& name) {
    static unsigned counter = 0;
    return '.' + name.substr(0, 180) + kTemporaryMark + std::to_string(::getpid()) + '-' +
           std::to_string(++counter);
}

int copyLink(int fromDir, const std::string& name, const struct stat& st, Copy* copy) {
    std::vector<char> target(static_cast<size_t>(st.st_size) + 2);
    const ssize_t length = ::readlinkat(fromDir, name.c_str(), target.data(), target.size());
    if (length < 0) {
        return errno;
    }
    if (static_cast<size_t>(length) >= target.size() - 1) {
        return ESTALE;  // the link changed under us
    }
    target[static_cast<size_t>(length)] = '\0';
    if (::fstatat(fromDir, name.c_str(), &copy->source, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (!sameFile(copy->source, st)) {
        return ESTALE;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        copy->temp = temporaryName(copy->final);
        if (::symlinkat(target.data(), copy->to.get(), copy->temp.c_str()) == 0) {
            const std::array<timespec, 2> times = {st.st_atim, st.st_mtim};
            (void)::utimensat(copy->to.get(), copy->temp.c_str(), times.data(),
                              AT_SYMLINK_NOFOLLOW);
            return 0;
        }
        const int error = errno;
        copy->temp.clear();
        if (error != EEXIST) {
            return error;
        }
    }
    return EEXIST;
}

int copyData(int fromDir, const std::string& name, const struct stat& st, bool sync, Copy* copy) {
    // O_NONBLOCK: a FIFO that took the name since the check cannot hang us.
    Fd source(::openat(fromDir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!source.valid()) {
        return errno;
    }
    if (::fstat(source.get(), &copy->source) != 0) {
        return errno;
    }
    if (!sameFile(copy->source, st) || !S_ISREG(copy->source.st_mode)) {
        return ESTALE;  // another file took the name since it was listed
    }
    Fd target;
    for (int attempt = 0; attempt < 100 && !target.valid(); ++attempt) {
        copy->temp = temporaryName(copy->final);
        target = Fd(::openat(copy->to.get(), copy->temp.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!target.valid()) {
            const int error = errno;
            copy->temp.clear();  // someone else's, or nothing
            if (error != EEXIST) {
                return error;
            }
        }
    }
    if (!target.valid()) {
        return EEXIST;
    }
    const struct stat& from = copy->source;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t got = readAll(source.get(), buffer.data(), buffer.size());
        if (got < 0) {
            return errno;
        }
        if (got == 0) {
            break;
        }
        if (!writeAll(target.get(), buffer.data(), static_cast<size_t>(got))) {
            return errno;
        }
    }
    // Owner and times are kept where the system lets us; the rights always.
    if (::fchown(target.get(), from.st_uid, from.st_gid) != 0) {
        // Only root gives a file away: the copy stays the mover's.
    }
    if ((lacksOf(target.get()) & kModes) == 0 &&
        ::fchmod(target.get(), from.st_mode & 07777) != 0) {
        // FAT keeps no rights: the copy has what the disk gives every file.
        if (!unsupported(errno) && errno != EPERM) {
            return errno;
        }
        noteLack(target.get(), kModes);
    }
    const std::array<timespec, 2> times = {from.st_atim, from.st_mtim};
    (void)::futimens(target.get(), times.data());
    if (sync && ::fsync(target.get()) != 0) {
        return errno;
    }
    return ::close(target.release()) == 0 ? 0 : errno;
}

bool isHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int hexValue(char c) {
    if (c <= '9') {
        return c - '0';
    }
    return (c | 0x20) - 'a' + 10;
}

void appendEscaped(std::string& out, unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0xf];
}

}  // namespace

int renameNoReplace(int fromDir, const std::string& from, int toDir, const std::string& to) {
    const unsigned lacks = lacksOf(toDir);
    if ((lacks & kNoReplaceRename) == 0) {
        if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) {
            return 0;
        }
        if (!unsupported(errno)) {
            return errno;
        }
        noteLack(toDir, kNoReplaceRename);
    }
    if ((lacks & kHardLinks) == 0) {
        if (::linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) == 0) {
            ::unlinkat(fromDir, from.c_str(), 0);
            return 0;
        }
        // exFAT and FAT say EPERM: they have no links at all.
        if (!unsupported(errno) && errno != EPERM) {
            return errno;
        }
        noteLack(toDir, kHardLinks);
    }
    Fd claim(
        ::openat(toDir, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    struct stat claimed {};
    if (!claim.valid() || ::fstat(claim.get(), &claimed) != 0) {
        return errno;
    }
    claim = Fd();
    struct stat now {};
    // Another program may have put its own file there meanwhile: that one is
    // never replaced.
    if (::fstatat(toDir, to.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(now, claimed) ||
        now.st_size != 0) {
        return EEXIST;
    }
    if (::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0) {
        return 0;
    }
    const int error = errno;
    ::unlinkat(toDir, to.c_str(), 0);
    return error;
}

Fd openFolderChain(int base, const std::vector<std::string>& names, bool create, mode_t mode) {
    Fd current(::fcntl(base, F_DUPFD_CLOEXEC, 0));
    for (const std::string& name : names) {
        if (!current.valid()) {
            break;
        }
        if (create && ::mkdirat(current.get(), name.c_str(), mode) != 0 && errno != EEXIST) {
            return Fd();
        }
        current = Fd(
            ::openat(current.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    return current;
}

int copyToTemporary(int fromDir, const std::string& name, const struct stat& st, int toDir,
                    const std::string& toName, bool sync, Copy* copy) {
    copy->from = Fd(::fcntl(fromDir, F_DUPFD_CLOEXEC, 0));
    copy->to = Fd(::fcntl(toDir, F_DUPFD_CLOEXEC, 0));
    if (!copy->from.valid() || !copy->to.valid()) {
        return errno;
    }
    copy->name = name;
    copy->final = toName;
    copy->named = false;
    const int error = S_ISLNK(st.st_mode)   ? copyLink(fromDir, name, st, copy)
                      : S_ISREG(st.st_mode) ? copyData(fromDir, name, st, sync, copy)
                                            : EINVAL;
    if (error != 0) {
        dropCopy(*copy);
    }
    return error;
}

void dropDeadClaim(int dir, const std::string& name) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        st.st_size == 0 && st.st_uid == ::geteuid()) {
        ::unlinkat(dir, name.c_str(), 0);
    }
}

int nameCopy(Copy& copy) {
    // The copy is durable now: what its disk holds of it is what the record says.
    if (storedStat(copy.to.get(), copy.temp, &copy.kept) != 0) {
        const int error = errno;
        dropCopy(copy);
        return error;
    }
    if (const int error = renameNoReplace(copy.to.get(), copy.temp, copy.to.get(), copy.final);
        error != 0) {
        dropCopy(copy);
        return error;
    }
    copy.named = true;
    keepTime(copy.to.get(), copy.final, copy.kept);
    return 0;
}

int unlinkOriginal(const Copy& copy) {
    struct stat now {};
    if (::fstatat(copy.from.get(), copy.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    // Rule 6: a write to the original during the copy would be lost with it.
    if (!unchanged(now, copy.source)) {
        // Another of its names went meanwhile (a hard link moved before it):
        // the ctime no longer tells whether it was written to, the bytes do,
        // and no write may come between their comparison and the unlink.
        struct stat after {};
        if (!onlyLinksChanged(now, copy.source) || !sameContent(copy) ||
            ::fstatat(copy.from.get(), copy.name.c_str(), &after, AT_SYMLINK_NOFOLLOW) != 0 ||
            !sameFile(after, now) || !sameCtime(after, now)) {
            return ESTALE;
        }
    }
    return ::unlinkat(copy.from.get(), copy.name.c_str(), 0) == 0 ? 0 : errno;
}

void dropCopy(Copy& copy) {
    if (copy.to.valid()) {
        const std::string& name = copy.named ? copy.final : copy.temp;
        if (!name.empty()) {
            ::unlinkat(copy.to.get(), name.c_str(), 0);
        }
    }
    copy.named = false;
    copy.temp.clear();
}

void removeDeadTemporaries(int dir) {
    const int listFd = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* list = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (list == nullptr) {
        if (listFd >= 0) {
            ::close(listFd);
        }
        return;
    }
    std::vector<std::string> dead;
    while (const dirent* item = ::readdir(list)) {
        const pid_t owner = temporaryOwner(item->d_name);
        // Signal 0 only asks whether the process is there; EPERM: it is,
        // but another user's.
        if (owner > 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH) {
            dead.emplace_back(item->d_name);
        }
    }
    ::closedir(list);
    for (const std::string& name : dead) {
        struct stat st {};
        // Only what a copy of ours can be: a file or a link, never a folder.
        if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))) {
            ::unlinkat(dir, name.c_str(), 0);
        }
    }
}

bool identicalFiles(int dirA, const std::string& nameA, int dirB, const std::string& nameB) {
    const Fd a = openToRead(dirA, nameA);
    const Fd b = openToRead(dirB, nameB);
    return a.valid() && b.valid() && sameBytes(a.get(), b.get());
}

int syncFileSystems(const std::vector<int>& fds) {
    std::vector<dev_t> done;
    for (const int fd : fds) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            return errno;
        }
        if (std::find(done.begin(), done.end(), st.st_dev) != done.end()) {
            continue;
        }
        if ((lacksOf(fd) & kDurableSyncfs) == 0) {
            if (::syncfs(fd) == 0) {
                done.push_back(st.st_dev);
                continue;
            }
            if (!unsupported(errno)) {
                return errno;
            }
            noteLack(fd, kDurableSyncfs);
        }
        // Each file and folder by itself: its copies were synced as written.
        if (::fsync(fd) != 0 && !unsupported(errno)) {
            return errno;
        }
    }
    return 0;
}

bool syncfsReachesDisk(int fd) {
    return (lacksOf(fd) & kDurableSyncfs) == 0;
}

int storedStat(int dir, const std::string& name, struct stat* st) {
    // A FUSE driver is asked again, past what the kernel remembers of the file.
    struct statx sx {};
    if (::statx(dir, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_STATX_FORCE_SYNC, STATX_BASIC_STATS,
                &sx) == 0 &&
        ::fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0) {
        st->st_size = static_cast<off_t>(sx.stx_size);
        st->st_mtim = {static_cast<time_t>(sx.stx_mtime.tv_sec),
                       static_cast<long>(sx.stx_mtime.tv_nsec)};
        return 0;
    }
    return -1;
}

MoveResult moveFileAt(int fromDir, const std::string& name, const struct stat& st, int toDir,
                      const std::string& toName, const std::function<void()>& beforeOriginalGoes,
                      int* error) {
    auto fail = [error](int code) {
        if (error != nullptr) {
            *error = code;
        }
        return code == EEXIST ? MoveResult::Clash : MoveResult::Failed;
    };
    struct stat destination {};
    if (::fstat(toDir, &destination) != 0) {
        return fail(errno);
    }
    bool announced = false;
    if (destination.st_dev == st.st_dev) {
        if (exists(toDir, toName)) {
            return fail(EEXIST);
        }
        beforeOriginalGoes();
        announced = true;
        // No sync after a rename: should the system go down before it reaches
        // the disk, the file is simply still where it was, which the record's
        // reader takes as "in place".
        const int code = renameNoReplace(fromDir, name, toDir, toName);
        if (code == 0) {
            keepTime(toDir, toName, st);
            return MoveResult::Moved;
        }
        // One device mounted twice still refuses a rename between the mounts.
        if (code != EXDEV) {
            return fail(code);
        }
    }
    // Rule 5: a clash is known before a byte is copied.
    if (exists(toDir, toName)) {
        return fail(EEXIST);
    }
    Copy copy;
    if (const int code = copyToTemporary(fromDir, name, st, toDir, toName, true, &copy);
        code != 0) {
        return fail(code);
    }
    if (const int code = nameCopy(copy); code != 0) {
        return fail(code);
    }
    if (::fsync(toDir) != 0 && errno != EINVAL) {
        const int code = errno;
        dropCopy(copy);
        return fail(code);
    }
    try {
        if (!announced) {
            beforeOriginalGoes();
        }
    } catch (...) {
        dropCopy(copy);
        throw;
    }
    if (const int code = unlinkOriginal(copy); code != 0) {
        dropCopy(copy);
        return fail(code == EEXIST ? ESTALE : code);
    }
    return MoveResult::Moved;
}

std::string escapeField(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == '%') {
            appendEscaped(out, byte);
        } else {
            out += c;
        }
    }
    return out;
}

std::string escapeUriPath(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' ||
                                c == '~' || c == '/';
        if (unreserved) {
            out += c;
        } else {
            appendEscaped(out, static_cast<unsigned char>(c));
        }
    }
    return out;
}

std::string unescape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2])) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::pair<std::string, std::string> splitPath(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return {".", path};
    }
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

std::string folderRealPath(int folderFd) {
    const std::string link = "/proc/self/fd/" + std::to_string(folderFd);
    std::array<char, PATH_MAX + 1> buffer{};
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    if (length <= 0 || buffer[0] != '/') {
        return {};
    }
    std::string path(buffer.data(), static_cast<size_t>(length));
    // A folder removed meanwhile reads "... (deleted)": not a place to return to.
    struct stat byPath {
    }, byFd{};
    if (::stat(path.c_str(), &byPath) != 0 || ::fstat(folderFd, &byFd) != 0 ||
        !sameFile(byPath, byFd)) {
        return {};
    }
    return path;
}

}  // namespace vaskord::files
