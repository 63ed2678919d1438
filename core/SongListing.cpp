// The listing pass: walks the candidate rows in order, finds each song's
// file and hands the listed rows to the front end, up to the display count.

#include "core/SongListing.h"

#include "core/SongFiles.h"
#include "core/Texts.h"

#include <QSet>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace vaskord {

int listSongFiles(CandidateRows& rows, SongFileFinder& finder, int limit,
                  const std::function<void(const SongRow&)>& addRow, qint64 bytesWanted,
                  bool eachFileOnce) {
    int matched = 0;
    qint64 bytesListed = 0;
    QSet<QString> counted;
    const QString codeColumn = u"S_Code"_s;
    // Nearly every row has no file: its number is read into the same string.
    QString code;
    // The limit counts listed songs, so rows without a file cost no share of it.
    while (!rows.atEnd() && matched < limit && (bytesWanted <= 0 || bytesListed < bytesWanted)) {
        rows.readFieldText(codeColumn, code);
        QString path = finder.find(code);
        bool again = false;  // this path was listed for an earlier row
        if (!path.isEmpty() && (bytesWanted > 0 || eachFileOnce)) {
            again = counted.contains(path);
            counted.insert(path);
        }
        if (!path.isEmpty() && !(eachFileOnce && again)) {
            ++matched;
            if (bytesWanted > 0 && !again) {
                bytesListed += std::max<qint64>(finder.foundSize(), 0);
            }
            addRow(SongRow{
                code,
                rows.fieldText(u"S_NAME"_s),
                rows.fieldText(u"S_Singer1"_s),
                rows.fieldText(u"S_Singer2"_s),
                rows.fieldText(u"S_CopyDest"_s),
                rows.fieldText(u"S_COUNT"_s),
                rows.fieldText(u"S_INPUTDATE"_s),
                std::move(path),
                finder.foundSize(),
            });
        }
        rows.next();
    }
    return matched;
}

int listSongFiles(data::Query& query, SongFileFinder& finder, int limit,
                  const std::function<void(const SongRow&)>& addRow, qint64 bytesWanted) {
    QueryRows rows(query);
    return listSongFiles(rows, finder, limit, addRow, bytesWanted);
}

QString queryingStatus() {
    return texts::kQueryingStatus;
}

QString findingFilesStatus(int recordCount) {
    return texts::kFindingFilesStatus.arg(recordCount);
}

QString listingSummary(int recordCount, int matched) {
    return texts::kListingSummary.arg(QString::number(recordCount), QString::number(matched));
}

}  // namespace vaskord
