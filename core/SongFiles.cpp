// Finding each song's file: the song folders are listed once into a table
// of names, and each candidate's number is looked up there and confirmed on
// disk through the folder's handle.

#include "core/SongFiles.h"

#include "base/FileNames.h"
#include "core/SongFolderHandles.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace Qt::StringLiterals;

namespace vaskord {

namespace {

// After this many lookups in one query, reading each folder once is cheaper
// than testing every folder for every further row.
constexpr std::uint64_t kLookupsBeforeReadingFolders = 64;

const QString kSongSuffixText = QString::fromLatin1(kSongFileSuffix);

QString songFilePath(const QString& folder, const QString& songCode) {
    return folder + songCode + kSongSuffixText;
}

QByteArray songFileName(const QString& songCode) {
    return fileNameBytes(songCode + kSongSuffixText);
}

// The test follows symbolic links, so a link to a song file counts as the
// file; a folder of the name does not count.
bool holdsRegularFile(int folderFd, const QByteArray& name, struct stat* found = nullptr) {
    struct stat st {};
    if (folderFd < 0 || ::fstatat(folderFd, name.constData(), &st, 0) != 0 ||
        !S_ISREG(st.st_mode)) {
        return false;
    }
    if (found != nullptr) {
        *found = st;
    }
    return true;
}

// Two names that any file system might treat as one name get the same key:
// letter case folded and compatibility forms decomposed. A key may be coarser
// than the file system (a hit is always confirmed by a test of the exact path),
// but never finer, or a file would be missed.
QString nameKey(const QString& name) {
    // Most song numbers are ASCII, where both steps come down to lower case.
    const bool ascii =
        std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    if (ascii) {
        return name.toLower();
    }
    return name.normalized(QString::NormalizationForm_KD).toCaseFolded();
}

}  // namespace

bool isSongFileName(std::string_view name) {
    return name.size() > kSongFileSuffix.size() &&
           ::strncasecmp(name.data() + name.size() - kSongFileSuffix.size(), kSongFileSuffix.data(),
                         kSongFileSuffix.size()) == 0;
}

bool isSafeSongCode(const QString& songCode) {
    // An empty code would name ".mpg", a hidden file and no song. A broken
    // UTF-16 character has no file name: encoding would put another character
    // in its place, so the path listed and the file deleted could differ.
    if (songCode.isEmpty() || songCode == u"."_s || songCode == u".."_s) {
        return false;
    }
    // One pass: this runs for every row of a query.
    bool plain = true;
    for (const QChar c : songCode) {
        if (c == u'/' || c == u'\0') {
            return false;
        }
        plain = plain && !c.isSurrogate();
    }
    return plain || songCode.isValidUtf16();
}

QString FindSongFile(const QStringList& songFolders, const QString& songCode) {
    if (!isSafeSongCode(songCode)) {
        return {};
    }
    SongFolderHandles handles;
    const QByteArray name = songFileName(songCode);
    for (const QString& folder : songFolders) {
        if (holdsRegularFile(handles.open(folder), name)) {
            return songFilePath(folder, songCode);
        }
    }
    return {};
}

struct SongFileFinder::Impl {
    enum class Listing {
        Unread,  // not read yet, or could not be read: tested per row
        Read,    // its song names are in songsByKey
        Absent,  // the folder does not exist or is no folder: it holds no file
    };
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const {
            return std::hash<std::string_view>{}(name);
        }
    };
    struct Folder {
        QString path;
        int fd = -1;  // owned by handles
        Listing listing = Listing::Unread;
        // Once read: each name ending in ".mpg" in any letter case, exactly
        // as the folder holds it, with the type the listing gave (d_type).
        std::unordered_map<std::string, unsigned char, NameHash, std::equal_to<>> songNames;
    };

    SongFolderHandles handles;
    std::vector<Folder> folders;
    // Key of a song number -> the read folders holding a name with that key
    // followed by ".mpg", in folder order. One table for all folders, so a row
    // without a file costs one lookup whatever the number of folders.
    // Keyed by UTF-16 units with a plain byte hash: the lookup runs once per
    // row of the query, and Qt's seeded string hash costs more than the rest.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view key) const {
            return std::hash<std::u16string_view>{}(key);
        }
    };
    struct KeyHolders {
        std::vector<int> folders;
        bool claimed = false;  // a song number of this key was looked up by findEvery
    };
    std::unordered_map<std::u16string, KeyHolders, KeyHash, std::equal_to<>> songsByKey;
    // One bit per hash value of the keys above, about 32 bits per key: small
    // enough to stay in cache while the rows pass through it, so a number
    // without a file is turned away without walking the table's nodes.
    std::vector<std::uint64_t> keyBits;
    bool anyUnread = true;
    std::uint64_t lookups = 0;
    std::uint64_t calls = 0;
    bool foldersRead = false;
    std::u16string keyBuffer;
    qint64 foundSize = -1;
    struct stat foundStat {};
    bool keepEntries = false;
    std::vector<SongFolderEntry> entries;

    bool testFile(const Folder& folder, const QByteArray& name) {
        ++calls;
        if (!holdsRegularFile(folder.fd, name, &foundStat)) {
            return false;
        }
        foundSize = foundStat.st_size;
        return true;
    }

    // testFile, answered from the listing where that is enough: a regular
    // file of the exact name is there; a folder, a FIFO or a device of the
    // name is no song file. A link counts as its target and an unknown type
    // is unknown, so both are looked at; so is a name the listing holds in
    // another letter case only, which a file system without case may match.
    bool holdsFile(const Folder& folder, const QByteArray& name, FileFacts facts) {
        if (facts == FileFacts::Presence && folder.listing == Listing::Read) {
            const auto listed =
                folder.songNames.find(std::string_view(name.constData(), name.size()));
            if (listed != folder.songNames.end() && listed->second != DT_LNK &&
                listed->second != DT_UNKNOWN) {
                foundStat = {};
                return listed->second == DT_REG;
            }
        }
        return testFile(folder, name);
    }

    void readFolder(int index) {
        Folder& folder = folders[index];
        // A folder that could not be opened holds no file the pass could reach.
        if (folder.fd < 0) {
            folder.listing = Listing::Absent;
            return;
        }
        // Listed through its handle, so the names read are those of the folder
        // that the tests and the deletion use. A folder with the search right
        // only cannot be read: the exact-name test stays the only answer.
        ++calls;
        const int readFd = ::openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        DIR* dir = readFd < 0 ? nullptr : ::fdopendir(readFd);
        if (dir == nullptr) {
            if (readFd >= 0) {
                ::close(readFd);
            }
            return;
        }
        QStringList stems;
        decltype(Folder::songNames) songNames;
        std::vector<SongFolderEntry> kept;
        std::vector<qsizetype> keptStem;  // the index in stems of each kept entry
        bool complete = true;
        for (;;) {
            ++calls;
            errno = 0;
            const dirent* entry = ::readdir(dir);
            if (entry == nullptr) {
                complete = errno == 0;
                break;
            }
            // Keys are made from the name as the file system holds it, so a name
            // that is no valid UTF-8 only ever meets a code that encodes to it.
            QString key = nameKey(fileNameText(entry->d_name));
            if (key.endsWith(kSongSuffixText)) {
                key.chop(kSongSuffixText.size());
                songNames.emplace(entry->d_name, entry->d_type);
                if (keepEntries && isSongFileName(entry->d_name)) {
                    kept.push_back({index, QByteArray(entry->d_name), nullptr});
                    keptStem.push_back(stems.size());
                }
                stems << key;
            }
        }
        ++calls;
        ::closedir(dir);
        if (!complete) {
            return;
        }
        std::vector<const bool*> claimedByStem(std::size_t(stems.size()), nullptr);
        for (qsizetype i = 0; i < stems.size(); ++i) {
            KeyHolders& key = songsByKey[stems[i].toStdU16String()];
            std::vector<int>& holders = key.folders;
            // Two names of one key in a folder (10023.mpg, 10023.MPG) list it once.
            if (holders.empty() || holders.back() != index) {
                holders.push_back(index);
            }
            // The table's values stay where they are while it grows.
            claimedByStem[std::size_t(i)] = &key.claimed;
        }
        for (std::size_t i = 0; i < kept.size(); ++i) {
            kept[i].claimed = claimedByStem[std::size_t(keptStem[i])];
        }
        folder.listing = Listing::Read;
        folder.songNames = std::move(songNames);
        // In name order, so two looks at one disk list it alike.
        std::sort(kept.begin(), kept.end(), [](const SongFolderEntry& a, const SongFolderEntry& b) {
            return a.name < b.name;
        });
        std::move(kept.begin(), kept.end(), std::back_inserter(entries));
    }

    void readFolders() {
        for (int i = 0; i < static_cast<int>(folders.size()); ++i) {
            readFolder(i);
        }
        anyUnread = std::any_of(folders.begin(), folders.end(),
                                [](const Folder& f) { return f.listing == Listing::Unread; });
        std::size_t words = 16;
        while (words * 64 < songsByKey.size() * 32) {
            words *= 2;
        }
        keyBits.assign(words, 0);
        for (const auto& entry : songsByKey) {
            const std::size_t bit = keyBit(KeyHash{}(entry.first));
            keyBits[bit / 64] |= std::uint64_t(1) << (bit % 64);
        }
        foldersRead = true;
    }

    std::size_t keyBit(std::size_t hash) const { return hash & (keyBits.size() * 64 - 1); }

    bool mayBeListed(std::u16string_view key) const {
        const std::size_t bit = keyBit(KeyHash{}(key));
        return (keyBits[bit / 64] >> (bit % 64)) & 1;
    }

    QString findPerRow(const QString& songCode) {
        const QByteArray name = songFileName(songCode);
        for (const Folder& folder : folders) {
            if (testFile(folder, name)) {
                return songFilePath(folder.path, songCode);
            }
        }
        return {};
    }

    // The key of the name the exact-path test would look up, byte for byte.
    // Decomposing and folding go character by character and "." starts a
    // character of its own, so the key of code + ".mpg" is the key of the
    // code followed by ".mpg".
    std::u16string_view keyOf(const QString& songCode) {
        // Nearly every row of a query has no file, so the common case (an
        // ASCII number) is folded into a buffer kept from row to row.
        const qsizetype length = songCode.size();
        keyBuffer.resize(std::size_t(length));
        for (qsizetype i = 0; i < length; ++i) {
            const char16_t c = songCode[i].unicode();
            if (c >= 0x80) {
                keyBuffer = nameKey(songCode).toStdU16String();
                break;
            }
            keyBuffer[std::size_t(i)] = c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
        }
        return keyBuffer;
    }

    FoundSongFile foundIn(int folder, FileFacts facts) const {
        if (facts == FileFacts::Presence) {
            return {folder, -1, FileId{}};
        }
        return {folder, foundStat.st_size, FileId::of(foundStat)};
    }

    // findInListings for every folder: the same tests, none skipped after a hit.
    std::vector<FoundSongFile> findEveryInListings(const QString& songCode, FileFacts facts) {
        std::vector<FoundSongFile> every;
        const std::u16string_view key = keyOf(songCode);
        if (!anyUnread && !mayBeListed(key)) {
            return every;
        }
        const auto listed = songsByKey.find(key);
        if (listed == songsByKey.end() && !anyUnread) {
            return every;
        }
        if (listed != songsByKey.end()) {
            listed->second.claimed = true;
        }
        const QByteArray name = songFileName(songCode);
        for (int i = 0; i < static_cast<int>(folders.size()); ++i) {
            const Folder& folder = folders[std::size_t(i)];
            if (folder.listing == Listing::Absent) {
                continue;
            }
            if (folder.listing == Listing::Read &&
                (listed == songsByKey.end() ||
                 std::find(listed->second.folders.begin(), listed->second.folders.end(), i) ==
                     listed->second.folders.end())) {
                continue;
            }
            if (holdsFile(folder, name, facts)) {
                every.push_back(foundIn(i, facts));
            }
        }
        return every;
    }

    QString findInListings(const QString& songCode) {
        const std::u16string_view key = keyOf(songCode);
        if (!anyUnread && !mayBeListed(key)) {
            return {};
        }
        const auto found = songsByKey.find(key);
        if (found == songsByKey.end() && !anyUnread) {
            return {};
        }
        static const std::vector<int> kNoHolders;
        const std::vector<int>& holders =
            found == songsByKey.end() ? kNoHolders : found->second.folders;
        const QByteArray name = songFileName(songCode);
        auto holder = holders.cbegin();
        for (int i = 0; i < static_cast<int>(folders.size()); ++i) {
            const Folder& folder = folders[i];
            const bool listed = holder != holders.cend() && *holder == i;
            if (listed) {
                ++holder;
            }
            if (folder.listing == Listing::Absent || (folder.listing == Listing::Read && !listed)) {
                continue;
            }
            if (testFile(folder, name)) {
                return songFilePath(folder.path, songCode);
            }
        }
        return {};
    }
};

SongFileFinder::SongFileFinder(QStringList songFolders) : m_impl(new Impl) {
    m_impl->folders.reserve(songFolders.size());
    // Every folder is opened now, once: lookups, listings and a deletion that
    // follows all work in the folders as they were at this moment.
    for (QString& folder : songFolders) {
        const int fd = m_impl->handles.open(folder);
        m_impl->folders.push_back({std::move(folder), fd, Impl::Listing::Unread, {}});
    }
}

SongFileFinder::~SongFileFinder() {
    delete m_impl;
}

QString SongFileFinder::find(const QString& songCode) {
    m_impl->foundSize = -1;
    if (!isSafeSongCode(songCode)) {
        return {};
    }
    ++m_impl->lookups;
    if (m_impl->lookups <= kLookupsBeforeReadingFolders) {
        return m_impl->findPerRow(songCode);
    }
    if (!m_impl->foldersRead) {
        m_impl->readFolders();
    }
    return m_impl->findInListings(songCode);
}

void SongFileFinder::readWholeFolders() {
    if (m_impl->foldersRead) {
        return;
    }
    m_impl->keepEntries = true;
    m_impl->readFolders();
}

std::vector<FoundSongFile> SongFileFinder::findEvery(const QString& songCode, FileFacts facts) {
    m_impl->foundSize = -1;
    if (!isSafeSongCode(songCode)) {
        return {};
    }
    if (!m_impl->foldersRead) {
        m_impl->readFolders();
    }
    return m_impl->findEveryInListings(songCode, facts);
}

const std::vector<SongFolderEntry>& SongFileFinder::folderEntries() const {
    return m_impl->entries;
}

int SongFileFinder::folderCount() const {
    return static_cast<int>(m_impl->folders.size());
}

QString SongFileFinder::folderPath(int folder) const {
    return m_impl->folders.at(std::size_t(folder)).path;
}

QString SongFileFinder::songFilePathIn(int folder, const QString& songCode) const {
    return songFilePath(folderPath(folder), songCode);
}

int SongFileFinder::folderFd(int folder) const {
    return m_impl->folders.at(std::size_t(folder)).fd;
}

bool SongFileFinder::folderWhollyRead(int folder) const {
    return m_impl->folders.at(std::size_t(folder)).listing != Impl::Listing::Unread;
}

qint64 SongFileFinder::foundSize() const {
    return m_impl->foundSize;
}

SongFolderHandles& SongFileFinder::folderHandles() {
    return m_impl->handles;
}

std::uint64_t SongFileFinder::fileSystemCalls() const {
    return m_impl->calls;
}

}  // namespace vaskord
