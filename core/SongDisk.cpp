// The song disk as a whole: files no song owns, songs without a file, songs
// kept twice, and what each request-count threshold would free. All of it
// comes from one pass over the library and one read of each song folder, and
// matches a song to its file exactly as the listing does.

#include "core/SongDisk.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "base/FileNames.h"
#include "core/FileSizes.h"
#include "core/SongFiles.h"
#include "core/SongListing.h"
#include "core/Texts.h"

using namespace Qt::StringLiterals;

namespace vaskord {

namespace {

struct FileIdHash {
    std::size_t operator()(const FileId& id) const {
        return std::hash<std::uint64_t>{}(std::uint64_t(id.inode) * 0x9E3779B97F4A7C15ULL ^
                                          std::uint64_t(id.device));
    }
};

// A listed file and the fewest requests of the songs that list it.
struct ListedFile {
    qint64 size = 0;
    double fewestRequests = std::numeric_limits<double>::infinity();
};

// The orphans among the entries the finder kept: names whose stem meets no
// song number's key (the claim findEvery made). Names are kept as the bytes
// the folder holds, whatever their encoding.
std::vector<OrphanFile> orphansAmong(const SongFileFinder& finder) {
    std::vector<OrphanFile> orphans;
    // A folder named twice (once through a link) shows its files twice; each
    // is listed once, or setting it aside would fail the second time. Two
    // names of one file (hard links) are two entries: both are listed, as
    // both must go before its space comes back.
    std::vector<FileId> folderIds;
    for (int folder = 0; folder < finder.folderCount(); ++folder) {
        struct stat st {};
        const int fd = finder.folderFd(folder);
        folderIds.push_back(fd >= 0 && ::fstat(fd, &st) == 0 ? FileId::of(st) : FileId{});
    }
    std::set<std::tuple<dev_t, ino_t, QByteArray>> seen;
    for (const SongFolderEntry& entry : finder.folderEntries()) {
        if (*entry.claimed) {
            continue;
        }
        // As the listing tests a song file: a link counts as its target, a
        // folder or a device of the name is no song file.
        struct stat st {};
        if (::fstatat(finder.folderFd(entry.folder), entry.name.constData(), &st, 0) != 0 ||
            !S_ISREG(st.st_mode) ||
            !seen.emplace(folderIds[std::size_t(entry.folder)].device,
                          folderIds[std::size_t(entry.folder)].inode, entry.name)
                 .second) {
            continue;
        }
        orphans.push_back({finder.folderPath(entry.folder) + fileNameText(entry.name), st.st_size,
                           FileId::of(st)});
    }
    return orphans;
}

}  // namespace

qint64 SongDiskLook::orphanBytes() const {
    // A file under two names frees its bytes once.
    qint64 bytes = 0;
    std::unordered_set<FileId, FileIdHash> counted;
    for (const OrphanFile& orphan : orphans) {
        bytes += counted.insert(orphan.id).second ? orphan.size : 0;
    }
    return bytes;
}

qint64 SongDiskLook::copyBytes() const {
    qint64 bytes = 0;
    for (const ExtraCopy& copy : copies) {
        bytes += copy.size;
    }
    return bytes;
}

QString songDiskSql() {
    return u" Select S_Code,S_COUNT from Ok_Song"_s;
}

const std::vector<int>& surveyThresholds() {
    static const std::vector<int> kThresholds = {1, 2, 3, 5, 10, 20, 50, 100};
    return kThresholds;
}

SongDiskLook lookOverSongDisk(CandidateRows& rows, SongFileFinder& finder,
                              const std::vector<int>& thresholds, bool withCopies) {
    finder.readWholeFolders();
    SongDiskLook look;
    std::unordered_map<FileId, ListedFile, FileIdHash> listed;
    std::unordered_set<FileId, FileIdHash> copiesSeen;
    std::vector<qint64> songsBelow(thresholds.size(), 0);
    // Only the thresholds count bytes, and only of songs below the highest:
    // any other song file the listing names is not looked at.
    const double highest =
        thresholds.empty() ? 0 : *std::max_element(thresholds.begin(), thresholds.end());
    const QString codeColumn = u"S_Code"_s;
    const QString countColumn = u"S_COUNT"_s;
    QString code;
    QString countText;
    for (; !rows.atEnd(); rows.next()) {
        rows.readFieldText(codeColumn, code);
        rows.readFieldText(countColumn, countText);
        // A row without a request count is below no threshold, as in the query.
        bool counted = false;
        const double requests = countText.toDouble(&counted);
        for (std::size_t i = 0; counted && i < thresholds.size(); ++i) {
            songsBelow[i] += requests < thresholds[i] ? 1 : 0;
        }
        const FileFacts facts =
            counted && requests < highest ? FileFacts::SizeAndId : FileFacts::Presence;
        std::vector<FoundSongFile> every = finder.findEvery(code, facts);
        // A copy is told from the used file itself by device and inode: its
        // files are looked at only when a song has them in several folders.
        if (withCopies && every.size() > 1 && facts == FileFacts::Presence) {
            every = finder.findEvery(code, FileFacts::SizeAndId);
        }
        if (every.empty()) {
            ++look.missing;
            continue;
        }
        const FoundSongFile& used = every.front();
        if (facts == FileFacts::SizeAndId) {
            ListedFile& file = listed.try_emplace(used.id, ListedFile{used.size}).first->second;
            if (counted) {
                file.fewestRequests = std::min(file.fewestRequests, requests);
            }
        }
        // A later folder that is the first one under another path (a link, a
        // bind mount) holds the used file itself, which is no copy.
        for (std::size_t i = 1; withCopies && i < every.size(); ++i) {
            if (every[i].id != used.id && copiesSeen.insert(every[i].id).second) {
                look.copies.push_back({code, finder.songFilePathIn(every[i].folder, code),
                                       finder.songFilePathIn(used.folder, code), every[i].size,
                                       used.id});
            }
        }
    }
    // Least requested first: each threshold's files are a prefix.
    std::vector<ListedFile> byRequests;
    byRequests.reserve(listed.size());
    for (const auto& [id, file] : listed) {
        byRequests.push_back(file);
    }
    listed.clear();
    std::sort(byRequests.begin(), byRequests.end(), [](const ListedFile& a, const ListedFile& b) {
        return a.fewestRequests < b.fewestRequests;
    });
    for (std::size_t i = 0; i < thresholds.size(); ++i) {
        ThresholdFigures figures{thresholds[i], songsBelow[i], 0, 0};
        for (const ListedFile& file : byRequests) {
            if (!(file.fewestRequests < thresholds[i])) {
                break;
            }
            ++figures.files;
            figures.bytes += file.size;
        }
        look.thresholds.push_back(figures);
    }
    // Every song number has been looked up: an entry no lookup claimed is no
    // song's file.
    look.orphans = orphansAmong(finder);
    for (int folder = 0; folder < finder.folderCount(); ++folder) {
        if (finder.folderFd(folder) >= 0 && !finder.folderWhollyRead(folder)) {
            look.unreadFolders.push_back(finder.folderPath(folder));
        }
    }
    return look;
}

qint64 listMissingSongs(CandidateRows& rows, SongFileFinder& finder,
                        const std::function<void()>& missingRow) {
    qint64 missing = 0;
    const QString codeColumn = u"S_Code"_s;
    QString code;
    for (; !rows.atEnd(); rows.next()) {
        rows.readFieldText(codeColumn, code);
        if (finder.findEvery(code, FileFacts::Presence).empty()) {
            ++missing;
            missingRow();
        }
    }
    return missing;
}

QString orphansSummary(qint64 files, qint64 bytes) {
    return texts::kOrphansSummary.arg(QString::number(files), sizeText(bytes));
}

QString missingSummary(qint64 songs) {
    return texts::kMissingSummary.arg(songs);
}

QString copiesSummary(qint64 files, qint64 bytes) {
    return texts::kCopiesSummary.arg(QString::number(files), sizeText(bytes));
}

}  // namespace vaskord
