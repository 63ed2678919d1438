#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/SongFolderHandles.h"

namespace vaskord {

// How a song's file name ends: its number, then this.
inline constexpr std::string_view kSongFileSuffix = ".mpg";

// Whether a name is a song file's: something before the suffix, and the
// suffix in any letter case (".mpg", ".MPG" and ".Mpg" alike, as an operator
// sees them on a disk shared with Windows machines). ".mpg" alone is a
// hidden file and no song.
bool isSongFileName(std::string_view name);

// Whether a song number may name a file inside a song folder. A number with
// "/" or NUL, or equal to "." or "..", could reach outside the folders and
// matches no file; so does an empty number (".mpg" is a hidden file, no song)
// and one holding a broken UTF-16 character, which no file name spells.
bool isSafeSongCode(const QString& songCode);

// The song's file in the first folder that holds a regular file
// folder + code + ".mpg", or empty. One file test per folder.
QString FindSongFile(const QStringList& songFolders, const QString& songCode);

// A song's file as the finder confirmed it.
struct FoundSongFile {
    int folder = -1;   // index of the song folder, in search order
    qint64 size = -1;  // -1 when only its presence was asked for
    FileId id;         // zero when only its presence was asked for
};

// What a lookup must learn of a song's file. On a share where each look at
// a file costs a round trip, the folder listing (which names each entry's
// type) answers "is it there" alone; size and identity take a look at it.
enum class FileFacts {
    Presence,
    SizeAndId,
};

// An entry of a song folder whose name ends in ".mpg" in any letter case.
struct SongFolderEntry {
    int folder = -1;
    QByteArray name;  // as the file system holds it
    // Whether findEvery has looked up a song number that matches the name
    // without its suffix when letter case and compatibility forms are set
    // aside, so that the entry may be that song's file on a disk read
    // without case. Points into the finder, which must outlive the entry.
    const bool* claimed = nullptr;
};

// FindSongFile for a whole query. Gives the same answers, but once a query has
// looked up many songs it reads each folder once and answers from its entries,
// confirming a hit with one test of the exact path; so the cost follows the
// number of files rather than rows × folders. Lives for one query only.
class SongFileFinder {
public:
    explicit SongFileFinder(QStringList songFolders);
    ~SongFileFinder();
    SongFileFinder(const SongFileFinder&) = delete;
    SongFileFinder& operator=(const SongFileFinder&) = delete;

    QString find(const QString& songCode);
    // The size in bytes of the file the last find found, from the test that
    // confirmed it; -1 when it found none.
    qint64 foundSize() const;

    // The song folders, opened once when the finder was made. A deletion that
    // follows the listing goes through the same handles, so it removes files
    // only in the folders the listing looked into.
    SongFolderHandles& folderHandles();

    // For a look at the whole disk: reads every folder at once and keeps each
    // entry whose name ends in ".mpg" in any letter case. A folder whose names
    // cannot be read (search right only) is still searched per song.
    void readWholeFolders();
    // find() asked of every folder instead of the first: each folder that
    // holds the song's file, in search order. With FileFacts::Presence a
    // regular file the listing names exactly is taken as it stands; a link,
    // an entry of unknown type or a name in another letter case is looked at.
    std::vector<FoundSongFile> findEvery(const QString& songCode,
                                         FileFacts facts = FileFacts::SizeAndId);
    // The entries readWholeFolders() kept, folder by folder.
    const std::vector<SongFolderEntry>& folderEntries() const;
    int folderCount() const;
    QString folderPath(int folder) const;  // as given, ending in "/"
    // The path find gives for the song's file in that folder.
    QString songFilePathIn(int folder, const QString& songCode) const;
    int folderFd(int folder) const;  // -1 when it could not be opened
    // Whether all the folder's names were read, so its entries are complete.
    bool folderWhollyRead(int folder) const;

    // File-system calls made so far (stat, directory reads), for benchmarks.
    // A look at a file takes one; a listing one per entry read, plus two.
    std::uint64_t fileSystemCalls() const;

private:
    struct Impl;
    Impl* m_impl;
};

}  // namespace vaskord
