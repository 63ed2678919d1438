// Moving song files into a keeping folder and back by its record. The record
// is the only way back, so it is written before a file leaves (and whole),
// and read back trusting nothing in it (core/SafetyRules.h, rules 6 to 8).

#include "core/SongMove.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDateTime>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <optional>
#include <stdexcept>
#include <vector>

#include "base/FileNames.h"
#include "core/DiskTypes.h"
#include "core/Texts.h"

using namespace Qt::StringLiterals;

namespace vaskord {

namespace {

// A batch across file systems ends at whichever comes first: enough files
// that one syncfs pays off, or enough bytes that the page cache is not
// flooded with copies not yet on disk.
constexpr size_t kBatchFiles = 128;
constexpr qint64 kBatchBytes = qint64(256) << 20;

std::vector<std::string> splitNames(const std::string& path) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        names.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

// The subfolder of the keeping folder that mirrors a song folder. ".." would
// climb out of the keeping folder, so it is kept as a name of its own.
std::vector<std::string> mirrorOf(const std::string& folderPath) {
    std::vector<std::string> mirror;
    for (std::string& name : splitNames(folderPath)) {
        if (name.empty() || name == ".") {
            continue;
        }
        mirror.push_back(name == ".." ? std::string("%2E%2E") : std::move(name));
    }
    return mirror;
}

std::string joined(const std::vector<std::string>& names, const std::string& last) {
    std::string path;
    for (const std::string& name : names) {
        path += name + '/';
    }
    return path + last;
}

[[noreturn]] void fail(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

// Two runs on one keeping folder take turns at the record: while one holds
// this, no other appends, so the size it saw before its write is the one to
// cut back to, never cutting another run's line (rule 7).
// A run holds its turn through whole steps too (naming copies up to their
// originals' unlink; a restore), so `held` counts the turns one run nests.
class RecordTurn final {
public:
    RecordTurn(int fd, int* held) : m_fd(fd), m_held(held) {
        if ((*m_held)++ > 0) {
            m_fd = -1;
            return;
        }
        while (::flock(m_fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                m_fd = -1;  // a file system without locks: as before them
                return;
            }
        }
    }
    ~RecordTurn() {
        if (--*m_held == 0 && m_fd >= 0) {
            ::flock(m_fd, LOCK_UN);
        }
    }
    RecordTurn(const RecordTurn&) = delete;
    RecordTurn& operator=(const RecordTurn&) = delete;

private:
    int m_fd;
    int* m_held;
};

// The record's last byte, read through a handle of its own: fusefat puts
// the next append to a handle that was read from past the end it asked for,
// leaving zeros where the line belongs. Unknown reads as a cut line: an end
// of line too many is an empty line, which the reader passes over.
char lastRecordByte(int folder, const struct stat& record) {
    const files::Fd fd(
        ::openat(folder, kMoveRecordName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    char last = 0;
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || st.st_dev != record.st_dev ||
        st.st_ino != record.st_ino || ::pread(fd.get(), &last, 1, record.st_size - 1) != 1) {
        return 0;
    }
    return last;
}

std::string nowText() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

struct RecordLine {
    int number = 0;  // in the file, from 1
    std::string original;
    std::string relative;
    bool sized = false;  // written by a version that records size and mtime
    // The mtime is the kept file's as its disk holds it; in lines of earlier
    // versions the original's, which a disk may hold only to the second.
    bool keptAsStored = false;
    qint64 size = 0;
    timespec mtime{};
    timespec originalMtime{};  // with keptAsStored
    bool link = false;         // a link was moved; unsaid before the sixth field
};

constexpr char kFileKind[] = "file";
constexpr char kLinkKind[] = "link";

std::string mtimeText(const timespec& t) {
    std::string nanos = std::to_string(t.tv_nsec);
    return std::to_string(t.tv_sec) + '.' + std::string(9 - nanos.size(), '0') + nanos;
}

const char* kindText(const struct stat& st) {
    return S_ISLNK(st.st_mode) ? kLinkKind : kFileKind;
}

// A record line of a file moved: its size and mtime as the keeping disk holds
// them (rule 8), its kind, and the original's mtime to put back on its return.
std::string recordLine(const std::string& original, const std::string& relative,
                       const struct stat& kept, const timespec& originalMtime) {
    return files::escapeField(original) + '\t' + files::escapeField(relative) + '\t' + nowText() +
           '\t' + std::to_string(kept.st_size) + '\t' + mtimeText(kept.st_mtim) + '\t' +
           kindText(kept) + '\t' + mtimeText(originalMtime) + '\n';
}

// Rule 8: FAT holds times to 2 s, exFAT and ext4 with small inodes to 10 ms
// or 1 s, NTFS to 100 ns, and each rounds down.
constexpr time_t kCoarsestTimeStep = 2;

bool keptAsRecorded(const RecordLine& line, const struct stat& kept) {
    if (kept.st_size != line.size) {
        return false;
    }
    const timespec& now = kept.st_mtim;
    if (line.keptAsStored) {
        return now.tv_sec == line.mtime.tv_sec && now.tv_nsec == line.mtime.tv_nsec;
    }
    // Lines of earlier versions hold the original's time: the kept file's is
    // that time as its disk holds it, never later, less than a step earlier.
    const bool notLater = now.tv_sec < line.mtime.tv_sec ||
                          (now.tv_sec == line.mtime.tv_sec && now.tv_nsec <= line.mtime.tv_nsec);
    return notLater && line.mtime.tv_sec - now.tv_sec < kCoarsestTimeStep;
}

// Digits only, and a value a qint64 holds: nineteen nines do not fit, and
// a record is anyone's text.
std::optional<qint64> number(const std::string& text) {
    if (text.empty() ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    qint64 value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool isTimeText(const std::string& text) {
    static const QRegularExpression pattern(
        u"^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d(Z|[+-]\\d\\d:\\d\\d)$"_s);
    return pattern.match(QString::fromLatin1(text)).hasMatch();
}

std::vector<std::string> fieldsOf(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) {
            return fields;
        }
        start = tab + 1;
    }
}

// One line as a move writes it; nothing for a line cut short or glued to the
// next (rule 7).
std::optional<timespec> parseMtime(const std::string& text) {
    const size_t dot = text.find('.');
    if (dot == std::string::npos || dot + 10 != text.size()) {
        return std::nullopt;
    }
    const std::optional<qint64> seconds = number(text.substr(0, dot));
    const std::optional<qint64> nanoseconds = number(text.substr(dot + 1));
    if (!seconds || !nanoseconds) {
        return std::nullopt;
    }
    return timespec{static_cast<time_t>(*seconds), static_cast<long>(*nanoseconds)};
}

std::optional<RecordLine> parseLine(const std::vector<std::string>& fields) {
    if ((fields.size() != 3 && fields.size() != 5 && fields.size() != 6 && fields.size() != 7) ||
        !isTimeText(fields[2])) {
        return std::nullopt;
    }
    RecordLine line;
    line.original = files::unescape(fields[0]);
    line.relative = files::unescape(fields[1]);
    if (fields.size() >= 6) {
        if (fields[5] != kFileKind && fields[5] != kLinkKind) {
            return std::nullopt;
        }
        line.link = fields[5] == kLinkKind;
    }
    if (fields.size() >= 5) {
        const std::optional<qint64> size = number(fields[3]);
        const std::optional<timespec> mtime = parseMtime(fields[4]);
        if (!size || !mtime) {
            return std::nullopt;
        }
        line.sized = true;
        line.size = *size;
        line.mtime = *mtime;
    }
    if (fields.size() == 7) {
        const std::optional<timespec> originalMtime = parseMtime(fields[6]);
        if (!originalMtime) {
            return std::nullopt;
        }
        line.keptAsStored = true;
        line.originalMtime = *originalMtime;
    }
    return line;
}

std::string readRecordText(int folder, const QString& destination) {
    const QString path = destination + u'/' + QLatin1String(kMoveRecordName);
    // Rule 9: a FIFO in the record's place must not hang the restore.
    files::Fd fd(::openat(folder, kMoveRecordName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        const int error = errno;
        fail(texts::moveRecordUnreadable(destination, path, error));
    }
    if (!S_ISREG(st.st_mode)) {
        fail(texts::kMoveRecordUnreadable.arg(path, texts::kMoveRecordNotAFile));
    }
    std::string text;
    if (!files::appendToEnd(fd.get(), text)) {
        const int error = errno;
        fail(texts::moveRecordUnreadable(destination, path, error));
    }
    return text;
}

std::vector<RecordLine> readRecord(int folder, const QString& destination,
                                   const RestoreReport& report) {
    const std::string text = readRecordText(folder, destination);
    std::vector<RecordLine> lines;
    int number = 0;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool whole = end != std::string::npos;
        if (!whole) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // A Windows editor or a Samba client ends lines with "\r\n".
        if (whole && line.ends_with('\r')) {
            line.pop_back();
        }
        ++number;
        if (line.empty()) {
            continue;
        }
        const std::vector<std::string> fields = fieldsOf(line);
        if (line.starts_with(kUndoneMark) && fields.size() == 3 && fields[0] == kUndoneMark) {
            const std::string original = files::unescape(fields[1]);
            const std::string relative = files::unescape(fields[2]);
            for (auto done = lines.rbegin(); done != lines.rend(); ++done) {
                if (done->original == original && done->relative == relative) {
                    lines.erase(std::next(done).base());
                    break;
                }
            }
            continue;
        }
        if (line[0] == '#') {
            continue;
        }
        std::optional<RecordLine> parsed = whole ? parseLine(fields) : std::nullopt;
        if (!parsed) {
            RestoredSong broken;
            broken.brokenRecord = true;
            broken.reason = texts::kMoveRecordLineBroken.arg(number);
            report(broken);
            continue;
        }
        parsed->number = number;
        lines.push_back(std::move(*parsed));
    }
    return lines;
}

// Rule 12: the temporaries dead runs left in a folder go when a run first
// comes there.
void sweepOnce(std::set<std::pair<dev_t, ino_t>>& swept, int folder) {
    struct stat st {};
    if (folder >= 0 && ::fstat(folder, &st) == 0 && swept.insert({st.st_dev, st.st_ino}).second) {
        files::removeDeadTemporaries(folder);
    }
}

RestoredSong restoreOne(int folder, const QString& destination, const RecordLine& line,
                        std::set<std::pair<dev_t, ino_t>>& swept) {
    RestoredSong song;
    song.original = line.original;
    song.keptAt = fileNameBytes(destination).toStdString() + '/' + line.relative;
    // Rule 8: only the path a move of ours gives a file is a place to take
    // it from, and only an absolute song path a place to put it.
    if (QString refusal = rules::originalPathRefusal(line.original); !refusal.isEmpty()) {
        song.reason = std::move(refusal);
        return song;
    }
    if (line.relative != line.original.substr(1)) {
        song.reason = texts::kRecordedPathsDisagree;
        return song;
    }
    std::vector<std::string> kept = splitNames(line.relative);
    const std::string keptName = kept.back();
    kept.pop_back();
    const files::Fd keptFolder = files::openFolderChain(folder, kept, false, 0);
    const int keptError = errno;
    struct stat keptStat {};
    const bool keptThere = keptFolder.valid() && ::fstatat(keptFolder.get(), keptName.c_str(),
                                                           &keptStat, AT_SYMLINK_NOFOLLOW) == 0;
    const std::string originalName = files::splitPath(line.original).second;
    // Rule 1: the recorded folders are walked without following a link.
    const files::Fd back = rules::openParentNoLinks(line.original);
    const int backError = errno;
    struct stat originalStat {};
    sweepOnce(swept, keptFolder.get());
    sweepOnce(swept, back.get());
    const bool originalThere = back.valid() && ::fstatat(back.get(), originalName.c_str(),
                                                         &originalStat, AT_SYMLINK_NOFOLLOW) == 0;

    if (!keptFolder.valid() && (keptError == ELOOP || keptError == ENOTDIR)) {
        // Rule 1: a link where the mirror of the song's folder should be.
        song.reason = texts::kKeptPathHasLinks;
        return song;
    }
    if (!keptThere) {
        if (originalThere) {
            song.result = RestoredSong::Result::AlreadyInPlace;
            song.reason = texts::kAlreadyInPlace;
        } else {
            song.reason = texts::kMovedFileGone;
        }
        return song;
    }
    const rules::Checked checked =
        rules::check(rules::Way::RestoreMoved, keptFolder.get(), keptName, line.original);
    if (!checked.allowed()) {
        song.reason = checked.refusal;
        return song;
    }
    // Rule 8: a line without size and mtime cannot tell a whole copy from
    // one cut short by the versions that wrote such lines.
    if (!line.sized) {
        song.reason = texts::kRecordLineUnchecked;
        return song;
    }
    // Rule 2: a link comes back only where the line says a link was moved.
    if (S_ISLNK(checked.entry.st_mode) != line.link) {
        song.reason = texts::kKeptKindDiffers;
        return song;
    }
    struct stat stored {};
    if (files::storedStat(keptFolder.get(), keptName, &stored) != 0 ||
        !keptAsRecorded(line, stored)) {
        song.reason = texts::kKeptFileChanged;
        return song;
    }
    if (!back.valid()) {
        song.reason =
            backError == ENOENT ? texts::kOriginalFolderGone : texts::kOriginalPathHasLinks;
        return song;
    }
    if (originalThere) {
        // Rule 12: a move or restore killed between naming a copy and taking
        // the file it copied left the same song twice; the kept one goes once
        // both are proven the same bytes.
        if (files::identicalFiles(keptFolder.get(), keptName, back.get(), originalName) &&
            ::unlinkat(keptFolder.get(), keptName.c_str(), 0) == 0) {
            song.result = RestoredSong::Result::AlreadyInPlace;
            song.reason = texts::kLeftoverCopyRemoved;
            return song;
        }
        song.reason = texts::kSameNameInPlace;
        return song;
    }
    if (moveBack(keptFolder.get(), keptName, checked.entry, back.get(), originalName, song) &&
        line.keptAsStored && S_ISREG(checked.entry.st_mode)) {
        // The keeping disk may have held the time coarser than the song's own.
        const std::array<timespec, 2> times = {timespec{0, UTIME_OMIT}, line.originalMtime};
        ::utimensat(back.get(), originalName.c_str(), times.data(), AT_SYMLINK_NOFOLLOW);
    }
    return song;
}

}  // namespace

SongMover::SongMover(const QString& destination) : m_destination(destination) {
    m_folder = files::openFolder(fileNameBytes(destination).toStdString());
    if (!m_folder.valid()) {
        const int error = errno;
        fail(texts::keepingFolderUnopenable(destination, error));
    }
    const QString path = destination + u'/' + QLatin1String(kMoveRecordName);
    // Rule 9: O_NONBLOCK, so a FIFO in the record's place is refused at once.
    m_record = files::Fd(::openat(m_folder.get(), kMoveRecordName,
                                  O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                                  0644));
    struct stat st {};
    if (!m_record.valid() || ::fstat(m_record.get(), &st) != 0) {
        const int error = errno;
        if (error == EISDIR) {
            fail(texts::kMoveRecordUnwritable.arg(path, texts::kMoveRecordIsAFolder));
        }
        // The record is refused as often for the folder it is to be made in.
        if (error == EACCES && ::faccessat(m_folder.get(), ".", W_OK | X_OK, AT_EACCESS) != 0) {
            fail(texts::keepingFolderRefused(destination, error));
        }
        fail(texts::kMoveRecordUnwritable.arg(path, systemErrorText(error)));
    }
    if (!S_ISREG(st.st_mode)) {
        fail(texts::kMoveRecordUnwritable.arg(path, texts::kMoveRecordNotAFile));
    }
    record({}, true);
}

SongMover::~SongMover() {
    // A batch the pass did not settle leaves only copies under temporary names.
    for (Pending& pending : m_pending) {
        files::dropCopy(pending.copy);
    }
}

void SongMover::record(const std::string& lines, bool sync) {
    // Takes errno at once, before building the text can change it.
    const auto failRecordWrite = [this](int error) {
        fail(texts::kMoveRecordUnwritable.arg(m_destination + u'/' + QLatin1String(kMoveRecordName),
                                              systemErrorText(error)));
    };
    const RecordTurn turn(m_record.get(), &m_turns);
    struct stat before {};
    if (::fstat(m_record.get(), &before) != 0) {
        const int error = errno;
        failRecordWrite(error);
    }
    std::string text;
    if (before.st_size == 0) {
        text = texts::kMoveRecordHeader;
    } else {
        // Rule 7: a line cut short by a crash ends here, so the next line is
        // not glued to it; the reader then skips it alone.
        if (lastRecordByte(m_folder.get(), before) != '\n') {
            text = "\n";
        }
    }
    text += lines;
    if (text.empty()) {
        return;
    }
    if (!files::writeAll(m_record.get(), text.data(), text.size())) {
        const int error = errno;
        // Rule 7: a line is whole or not there; the record ended with a line
        // end before this write.
        if (::ftruncate(m_record.get(), before.st_size) != 0) {
            // The torn line stays; restore skips it as broken.
        }
        failRecordWrite(error);
    }
    if (sync && ::fsync(m_record.get()) != 0) {
        const int error = errno;
        // Rule 7: a line that may not be on disk vouches for no move; the
        // move it was for is refused.
        if (::ftruncate(m_record.get(), before.st_size) != 0) {
            // The line stays; its restore finds the file in place and says so.
        }
        failRecordWrite(error);
    }
}

void SongMover::recordUndone(const std::string& original, const std::string& relative) {
    try {
        record(std::string(kUndoneMark) + '\t' + files::escapeField(original) + '\t' +
                   files::escapeField(relative) + '\n',
               true);
    } catch (const std::exception&) {
        // The line stays; its restore finds the file in place and says so.
    }
}

QString SongMover::clashText(const std::string& relative) const {
    return texts::kKeepingFolderHasSameName.arg(m_destination + u'/' +
                                                fileNameText(QByteArray::fromStdString(relative)));
}

void SongMover::sweep(int folder) {
    sweepOnce(m_swept, folder);
}

bool SongMover::clearLeftover(int into, int folderFd, const std::string& name) {
    // Rule 12: a live run naming copies holds its turn until their originals
    // are gone, so a copy seen now beside its original is a dead run's.
    const RecordTurn turn(m_record.get(), &m_turns);
    return files::identicalFiles(into, name, folderFd, name) &&
           ::unlinkat(into, name.c_str(), 0) == 0;
}

Disposal SongMover::disposeEntry(int folderFd, const std::string& name, const struct stat& st,
                                 bool mayDefer) {
    // The folder as the kernel knows it: the same however the song folder was
    // spelled, and free of links and "..".
    const std::string folderPath = files::folderRealPath(folderFd);
    if (folderPath.empty()) {
        return refuse(texts::kSongFolderPathUnknown);
    }
    const std::vector<std::string> mirror = mirrorOf(folderPath);
    const files::Fd into = files::openFolderChain(m_folder.get(), mirror, true, 0755);
    if (!into.valid()) {
        const int error = errno;
        if (disks::isDiskLack(error, m_folder.get())) {
            return refuse(texts::kKeepingSubfolderUnmade.arg(
                disks::errorText(error, m_folder.get(), disks::Side::KeepingFolder)));
        }
        return refuse(error == EACCES || error == ENOSPC || error == EDQUOT
                          ? texts::keepingFolderRefused(m_destination, error)
                          : texts::kKeepingSubfolderUnmade.arg(systemErrorText(error)));
    }
    const std::string relative = joined(mirror, name);
    // Rule 13: an empty file under the song's name is a claim a dead run left.
    if (st.st_size > 0) {
        files::dropDeadClaim(into.get(), name);
    }
    const std::string original =
        folderPath.ends_with('/') ? folderPath + name : folderPath + '/' + name;
    struct stat intoStat {};
    if (::fstat(into.get(), &intoStat) != 0) {
        return refuse(systemErrorText(errno));
    }
    sweep(into.get());
    // Rule 5: a clash is known before a byte is copied; rule 12: unless it
    // is a whole copy a dead run left beside this very song.
    struct stat there {};
    if (::fstatat(into.get(), name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        !clearLeftover(into.get(), folderFd, name)) {
        return refuse(clashText(relative));
    }
    if (intoStat.st_dev != st.st_dev) {
        // FAT ends a file at 4 GiB: such a song is refused before a byte is
        // copied, not when the copy reaches the limit.
        if (S_ISREG(st.st_mode) && st.st_size >= disks::kFatLargestFile + 1 &&
            disks::typeOf(into.get()) == u"FAT"_s) {
            return refuse(texts::kKeepingDiskFileTooLarge.arg(u"FAT"_s, u"4 GiB"_s));
        }
        Pending pending;
        pending.relative = relative;
        pending.original = original;
        if (const int error =
                files::copyToTemporary(folderFd, name, st, into.get(), name,
                                       !files::syncfsReachesDisk(into.get()), &pending.copy);
            error != 0) {
            return refuse(disks::isDiskLack(error, into.get())
                              ? disks::errorText(error, into.get(), disks::Side::KeepingFolder)
                              : texts::keepingFolderRefused(m_destination, error));
        }
        m_pendingBytes += pending.copy.source.st_size;
        m_pending.push_back(std::move(pending));
        if (mayDefer) {
            return Disposal::Pending;
        }
        const std::vector<Settled> settled = settle(true);
        if (settled.back().outcome != Disposal::Done) {
            return refuse(settled.back().reason);
        }
        return Disposal::Done;
    }
    // One file system: the line is on disk before the rename (rule 7), and
    // the rename keeps the file as its disk holds it.
    struct stat stored {};
    if (files::storedStat(folderFd, name, &stored) != 0) {
        return refuse(systemErrorText(errno));
    }
    if (stored.st_ino != st.st_ino) {
        return refuse(texts::kOriginalChangedWhileCopying);
    }
    const std::string line = recordLine(original, relative, stored, stored.st_mtim);
    bool recorded = false;
    int error = 0;
    const files::MoveResult result = files::moveFileAt(
        folderFd, name, st, into.get(), name,
        [&] {
            record(line, true);
            recorded = true;
        },
        &error);
    if (result == files::MoveResult::Moved) {
        return Disposal::Done;
    }
    if (recorded) {
        recordUndone(original, relative);  // rule 7
    }
    return refuse(result == files::MoveResult::Clash
                      ? clashText(relative)
                      : disks::errorText(error, into.get(), disks::Side::KeepingFolder));
}

std::vector<SongDisposal::Settled> SongMover::settle(bool all) {
    if (m_pending.empty() ||
        (!all && m_pending.size() < kBatchFiles && m_pendingBytes < kBatchBytes)) {
        return {};
    }
    std::vector<Pending> batch = std::move(m_pending);
    m_pending.clear();
    m_pendingBytes = 0;
    std::vector<Settled> settled(batch.size());
    auto refuseAll = [&](const QString& reason) {
        for (size_t i = 0; i < batch.size(); ++i) {
            if (settled[i].outcome != Disposal::Done && settled[i].reason.isEmpty()) {
                files::dropCopy(batch[i].copy);
                settled[i] = {Disposal::Refused, reason};
            }
        }
        return settled;
    };
    // Rule 6: every copy of the batch is on disk before any is named.
    std::vector<int> folders;
    for (const Pending& pending : batch) {
        folders.push_back(pending.copy.to.get());
    }
    if (const int error = files::syncFileSystems(folders); error != 0) {
        return refuseAll(systemErrorText(error));
    }
    std::string lines;
    for (Pending& pending : batch) {
        // The copy is durable: what its disk holds of it is what the line says
        // (rule 8); naming keeps it so (files::nameCopy).
        struct stat kept = pending.copy.source;
        if (files::storedStat(pending.copy.to.get(), pending.copy.temp, &kept) != 0) {
            const int error = errno;
            return refuseAll(
                disks::errorText(error, pending.copy.to.get(), disks::Side::KeepingFolder));
        }
        lines += recordLine(pending.original, pending.relative, kept, pending.copy.source.st_mtim);
    }
    // Held up to the last original's unlink: another run that finds a named
    // copy beside its original finds it only once this run is done or dead
    // (rule 12).
    const RecordTurn turn(m_record.get(), &m_turns);
    // Rule 7: the lines are on disk before any copy takes its song's name,
    // so a run killed from here on leaves no named copy without its line.
    try {
        record(lines, true);
    } catch (const std::exception& error) {
        return refuseAll(QString::fromUtf8(error.what()));
    }
    for (size_t i = 0; i < batch.size(); ++i) {
        if (const int error = files::nameCopy(batch[i].copy); error != 0) {
            settled[i] = {Disposal::Refused, error == EEXIST
                                                 ? clashText(batch[i].relative)
                                                 : disks::errorText(error, batch[i].copy.to.get(),
                                                                    disks::Side::KeepingFolder)};
            recordUndone(batch[i].original, batch[i].relative);
        }
    }
    // Rule 6: the names are on disk before any original goes.
    if (const int error = files::syncFileSystems(folders); error != 0) {
        for (size_t i = 0; i < batch.size(); ++i) {
            if (batch[i].copy.named) {
                recordUndone(batch[i].original, batch[i].relative);
            }
        }
        return refuseAll(systemErrorText(error));
    }
    for (size_t i = 0; i < batch.size(); ++i) {
        if (!batch[i].copy.named) {
            continue;
        }
        const int error = files::unlinkOriginal(batch[i].copy);
        if (error == 0) {
            settled[i] = {Disposal::Done, {}};
            continue;
        }
        // Rule 6: the original stays, so the copy and its line go.
        files::dropCopy(batch[i].copy);
        recordUndone(batch[i].original, batch[i].relative);
        settled[i] = {Disposal::Refused, error == ESTALE ? texts::kOriginalChangedWhileCopying
                                                         : systemErrorText(error)};
    }
    return settled;
}

RestoreCounts restoreMovedSongs(const QString& destination, const RestoreReport& report) {
    const files::Fd folder = files::openFolder(fileNameBytes(destination).toStdString());
    if (!folder.valid()) {
        const int error = errno;
        fail(texts::keepingFolderUnopenable(destination, error, true));
    }
    RestoreCounts counts;
    const auto count = [&](const RestoredSong& song) {
        counts.add(song);
        report(song);
    };
    // Rule 12: one run at a time brings files back or clears leftovers; a
    // move naming copies holds its turn until their originals are gone.
    const files::Fd turnFd(
        ::openat(folder.get(), kMoveRecordName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    int held = 0;
    std::optional<RecordTurn> turn;
    struct stat turnStat {};
    if (turnFd.valid() && ::fstat(turnFd.get(), &turnStat) == 0 && S_ISREG(turnStat.st_mode)) {
        turn.emplace(turnFd.get(), &held);
    }
    const std::vector<RecordLine> lines = readRecord(folder.get(), destination, count);
    std::set<std::pair<dev_t, ino_t>> swept;
    // Latest first: a song moved, restored and moved again comes back from
    // its last place, and the earlier line then finds it in place.
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        count(restoreOne(folder.get(), destination, *line, swept));
    }
    return counts;
}

}  // namespace vaskord
