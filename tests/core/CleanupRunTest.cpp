#include <gtest/gtest.h>

#include <QFile>

#include "TempTree.h"
#include "core/CleanupRun.h"
#include "data/Connection.h"
#include "data/Query.h"

using namespace Qt::StringLiterals;
using vaskord::CleanupRun;

namespace {

// Every listed song, ticked.
class ListedRows final : public vaskord::TickedRows {
public:
    int count() const override { return static_cast<int>(paths.size()); }
    bool isTicked(int) const override { return true; }
    QString path(int row) const override { return paths.at(row); }
    void removeRow(int row) override { paths.removeAt(row); }

    QStringList paths;
};

QByteArray edgeLibrary() {
    QFile file(QStringLiteral(VASKORD_FIXTURE_DIR "/songs-edge.mdb"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

// The library the listing read lies in the song folder under a song's name,
// and the operator opens another one before deleting: the run still leaves
// the one it listed alone, says why, and tells that a file remains.
TEST(CleanupRun, ListsThenDisposesThroughItsFoldersAndKeepsTheLibraryItRead) {
    TempTree t;
    ASSERT_TRUE(t.isValid());
    const QByteArray library = edgeLibrary();
    ASSERT_FALSE(library.isEmpty());
    t.file(u"歌曲/13008.mpg"_s, library);
    t.file(u"歌曲/13001.mpg"_s);
    t.file(u"歌曲/13005.mpg"_s);
    t.file(u"另一个曲库.mdb"_s, library);

    vaskord::data::Connection connection;
    connection.reopenOn(t.path(u"歌曲/13008.mpg"_s));
    vaskord::data::Query query;
    query.setConnection(&connection);
    vaskord::QueryInput input;
    input.libraryPath = t.path(u"歌曲/13008.mpg"_s);
    input.folderLines = {t.path(u"歌曲"_s), t.path(u"不存在"_s)};
    input.countText = u"100"_s;
    input.songNo = true;
    input.songNoText = u"1300"_s;
    const vaskord::CandidateQueryPlan plan = vaskord::planCandidateQuery(input);
    ASSERT_EQ(plan.prompt, QString());

    CleanupRun run;
    ListedRows rows;
    QStringList statuses;
    vaskord::ListingSteps steps;
    steps.status = [&](const QString& text) { statuses << text; };
    steps.listed = [&](const vaskord::SongRow& song) { rows.paths << song.path; };
    const vaskord::ListingResult listing = run.list(plan, query, steps);
    EXPECT_EQ(listing.summary(), u"符合条件的曲库记录数为:6,匹配歌曲文件的数量为:3"_s);
    EXPECT_EQ(listing.listedBytes, library.size());
    EXPECT_EQ(statuses, (QStringList{vaskord::queryingStatus(), vaskord::findingFilesStatus(6)}));
    ASSERT_EQ(listing.unsearchableFolders.size(), 1);
    EXPECT_TRUE(listing.unsearchableFolders[0].contains(t.path(u"不存在/"_s)));

    connection.reopenOn(t.path(u"另一个曲库.mdb"_s));
    QStringList refused;
    vaskord::DisposalSteps disposal;
    disposal.refused = [&](const QString& path, const QString&) { refused << path; };
    const vaskord::DisposalResult result = run.dispose(rows, disposal);
    EXPECT_EQ(result.summary, u" 已选中数量:3 删除歌曲 成功数量:2 失败数量:1 异常数量:0"_s);
    EXPECT_EQ(refused, QStringList{t.path(u"歌曲/13008.mpg"_s)});
    EXPECT_EQ(result.kept.text(),
              u"以下歌曲文件未能删除：\n这是正在使用的歌库文件（共 1 个）：\n    "_s +
                  t.path(u"歌曲/13008.mpg"_s));
    EXPECT_TRUE(result.filesRemain);
    EXPECT_EQ(rows.paths, QStringList{t.path(u"歌曲/13008.mpg"_s)});
    EXPECT_TRUE(t.holds(u"歌曲/13008.mpg"_s));
    EXPECT_FALSE(t.holds(u"歌曲/13001.mpg"_s));
    EXPECT_FALSE(t.holds(u"歌曲/13005.mpg"_s));
}
