#include <gtest/gtest.h>
#include <unistd.h>

#include <QSet>
#include <optional>
#include <vector>

#include "TempTree.h"
#include "core/SongDisk.h"
#include "core/SongFiles.h"
#include "core/SongListing.h"

using namespace Qt::StringLiterals;

namespace {

// Song table rows in memory: a song number and a request count (none: NULL).
struct Song {
    QString code;
    std::optional<int> count;
};

class SongRows final : public vaskord::CandidateRows {
public:
    explicit SongRows(std::vector<Song> songs) : m_songs(std::move(songs)) {}

    bool atEnd() const override { return m_pos >= m_songs.size(); }
    void next() override { ++m_pos; }
    QString fieldText(const QString& column) const override {
        const Song& song = m_songs.at(m_pos);
        if (column == u"S_Code"_s) {
            return song.code;
        }
        return song.count ? QString::number(*song.count) : QString();
    }

private:
    std::vector<Song> m_songs;
    std::size_t m_pos = 0;
};

class SongDisk : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_tree.isValid());
        m_tree.folder(u"甲"_s);
        m_tree.folder(u"乙"_s);
    }

    vaskord::SongDiskLook look(std::vector<Song> songs, const std::vector<int>& thresholds = {}) {
        SongRows rows(std::move(songs));
        vaskord::SongFileFinder finder({m_tree.path(u"甲/"_s), m_tree.path(u"乙/"_s)});
        return vaskord::lookOverSongDisk(rows, finder, thresholds);
    }

    QStringList orphanNames(const vaskord::SongDiskLook& found) const {
        QStringList names;
        for (const vaskord::OrphanFile& orphan : found.orphans) {
            names << orphan.path.mid(m_tree.root().size());
        }
        return names;
    }

    TempTree m_tree;
};

// Names that any file system might take for a song's name belong to it,
// whatever the script: folded case and compatibility forms alike.
TEST_F(SongDisk, NonLatinNamesMeetTheirSongsAsLooselyAsAnyFileSystem) {
    m_tree.file(u"甲/爱你.MPG"_s, "1");
    m_tree.file(u"甲/ab.mpg"_s, "22");            // song ＡＢ, full-width
    m_tree.file(u"甲/STRASSE.mpg"_s, "333");      // song straße
    m_tree.file(u"乙/爱你一万年.mpg"_s, "4444");  // no song
    m_tree.file(u"乙/爱你 .mpg"_s, "55555");      // a trailing blank is another name
    const vaskord::SongDiskLook found =
        look({{u"爱你"_s, 1}, {u"ＡＢ"_s, 2}, {u"песня"_s, 3}, {u"straße"_s, 4}});
    EXPECT_EQ(orphanNames(found),
              QStringList({u"甲/STRASSE.mpg"_s, u"乙/爱你 .mpg"_s, u"乙/爱你一万年.mpg"_s}));
    EXPECT_EQ(found.orphanBytes(), 3 + 4 + 5);
    // Yet find matches exact names only: on this file system none of the
    // songs has its file.
    EXPECT_EQ(found.missing, 4);
}

TEST_F(SongDisk, ThresholdsCountEachFileOnceAtItsLeastRequestedSong) {
    m_tree.file(u"甲/10001.mpg"_s, "1");
    m_tree.file(u"甲/10002.mpg"_s, "22");
    m_tree.file(u"乙/10003.mpg"_s, "333");
    const vaskord::SongDiskLook found = look(
        {
            {u"10001"_s, 4},
            {u"10001"_s, 0},             // the same song twice: its file lists from threshold 1
            {u"10002"_s, std::nullopt},  // no request count: below no threshold
            {u"10003"_s, 2},
            {u"10004"_s, 0},  // no file
        },
        {1, 3, 5});
    ASSERT_EQ(found.thresholds.size(), 3u);
    const std::vector<std::tuple<int, qint64, qint64, qint64>> expected = {
        {1, 2, 1, 1}, {3, 3, 2, 1 + 3}, {5, 4, 2, 1 + 3}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const vaskord::ThresholdFigures& f = found.thresholds[i];
        EXPECT_EQ(std::tuple(f.countBelow, f.songs, f.files, f.bytes), expected[i]) << i;
    }
    EXPECT_EQ(found.missing, 1);
    EXPECT_TRUE(found.orphans.empty());
}

TEST_F(SongDisk, OneFileUnderTwoNamesIsNoCopy) {
    m_tree.file(u"甲/10001.mpg"_s, "1");
    ASSERT_EQ(::link(QFile::encodeName(m_tree.path(u"甲/10001.mpg"_s)).constData(),
                     QFile::encodeName(m_tree.path(u"乙/10001.mpg"_s)).constData()),
              0);
    m_tree.file(u"甲/10002.mpg"_s, "1");
    m_tree.file(u"乙/10002.mpg"_s, "22");
    const vaskord::SongDiskLook found = look({{u"10001"_s, 0}, {u"10002"_s, 0}});
    ASSERT_EQ(found.copies.size(), 1u);
    EXPECT_EQ(found.copies[0].code, u"10002"_s);
    EXPECT_EQ(found.copies[0].path, m_tree.path(u"乙/10002.mpg"_s));
    EXPECT_EQ(found.copies[0].used, m_tree.path(u"甲/10002.mpg"_s));
    EXPECT_EQ(found.copyBytes(), 2);
}

// Without thresholds the listing's entry types answer "is it there"; with
// them each file is looked at for its size. Both count the same songs as
// missing: a link counts as its target, a folder of the name is no file.
TEST_F(SongDisk, EntryTypesAndLooksAgreeOnWhatIsASongFile) {
    m_tree.file(u"甲/10001.mpg"_s, "1");
    m_tree.file(u"别处/歌.dat"_s, "22");
    m_tree.link(u"甲/10002.mpg"_s, m_tree.path(u"别处/歌.dat"_s));
    m_tree.link(u"甲/10003.mpg"_s, m_tree.path(u"别处"_s));
    m_tree.folder(u"甲/10004.mpg"_s);
    m_tree.link(u"甲/10005.mpg"_s, m_tree.path(u"没有"_s));
    const std::vector<Song> songs = {{u"10001"_s, 0}, {u"10002"_s, 0}, {u"10003"_s, 0},
                                     {u"10004"_s, 0}, {u"10005"_s, 0}, {u"10006"_s, 0}};
    for (const std::vector<int>& thresholds : {std::vector<int>{}, std::vector<int>{1}}) {
        const vaskord::SongDiskLook found = look(songs, thresholds);
        EXPECT_EQ(found.missing, 4) << thresholds.size();
        EXPECT_TRUE(found.orphans.empty());
        if (!thresholds.empty()) {
            EXPECT_EQ(found.thresholds[0].files, 2);
            EXPECT_EQ(found.thresholds[0].bytes, 1 + 2);
        }
    }
}

TEST_F(SongDisk, AFolderNamedTwiceShowsEachOrphanOnce) {
    m_tree.file(u"甲/旧歌.mpg"_s, "1");
    m_tree.link(u"别名"_s, m_tree.path(u"甲"_s));
    for (const QString& second : {u"甲/"_s, u"别名/"_s}) {
        SongRows rows({});
        vaskord::SongFileFinder finder({m_tree.path(u"甲/"_s), m_tree.path(second)});
        const vaskord::SongDiskLook found = vaskord::lookOverSongDisk(rows, finder, {});
        EXPECT_EQ(orphanNames(found), QStringList{u"甲/旧歌.mpg"_s}) << qPrintable(second);
    }
}

}  // namespace
