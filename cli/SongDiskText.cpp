// What the commands over the whole song disk write: the survey table, plain
// text laid out in columns for a terminal, where a Chinese character is two
// columns wide, and the JSON Lines of orphans, copies and the survey.

#include "cli/SongDiskText.h"

#include <QList>
#include <QStringList>
#include <algorithm>

#include "cli/JsonLine.h"
#include "core/FileSizes.h"
#include "core/Texts.h"

using namespace Qt::StringLiterals;

namespace vaskord::cli {

namespace {

// Columns a character takes on a terminal: East Asian wide and full-width
// forms take two.
int columnsOf(const QString& text) {
    int columns = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                          (u >= 0xFFE0 && u <= 0xFFE6);
        columns += c.isLowSurrogate() ? 0 : wide ? 2 : 1;
    }
    return columns;
}

enum class Align { Left, Right };

// Lines of cells, each column as wide as its widest cell, two blanks apart.
QString laidOut(const QList<QStringList>& rows, const QList<Align>& aligns) {
    QList<int> widths(aligns.size(), 0);
    for (const QStringList& row : rows) {
        for (qsizetype i = 0; i < row.size(); ++i) {
            widths[i] = std::max(widths[i], columnsOf(row[i]));
        }
    }
    QString text;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype i = 0; i < row.size(); ++i) {
            const QString padding(widths[i] - columnsOf(row[i]), u' ');
            line += (i == 0 ? QString() : u"  "_s) +
                    (aligns[i] == Align::Right ? padding + row[i] : row[i] + padding);
        }
        // Trailing blanks of a left-aligned last cell say nothing.
        while (line.endsWith(u' ')) {
            line.chop(1);
        }
        text += line + u'\n';
    }
    return text;
}

}  // namespace

QString surveyTable(const SongDiskLook& look) {
    QList<QStringList> thresholds = {{texts::kCliSurveyBelow, texts::kCliSurveySongs,
                                      texts::kCliSurveyFiles, texts::kCliSurveyBytes}};
    for (const ThresholdFigures& figures : look.thresholds) {
        thresholds.append({QString::number(figures.countBelow), QString::number(figures.songs),
                           QString::number(figures.files), sizeText(figures.bytes)});
    }
    const QList<QStringList> disk = {
        {texts::kCliSurveyOrphans, QString::number(qint64(look.orphans.size())),
         texts::kCliFilesUnit, sizeText(look.orphanBytes())},
        {texts::kCliSurveyMissing, QString::number(look.missing), texts::kCliSongsUnit, QString()},
        {texts::kCliSurveyCopies, QString::number(qint64(look.copies.size())), texts::kCliFilesUnit,
         sizeText(look.copyBytes())},
    };
    return laidOut(thresholds, {Align::Right, Align::Right, Align::Right, Align::Right}) + u'\n' +
           laidOut(disk, {Align::Left, Align::Right, Align::Left, Align::Right});
}

std::string orphanLines(const SongDiskLook& look) {
    std::string out;
    for (const OrphanFile& orphan : look.orphans) {
        QList<JsonField> fields;
        appendPathFields(fields, u"path"_s, orphan.path);
        fields.append({u"size"_s, data::Value(orphan.size)});
        appendJsonLine(out, fields);
    }
    return out;
}

std::string copyLines(const SongDiskLook& look) {
    std::string out;
    for (const ExtraCopy& copy : look.copies) {
        QList<JsonField> fields{{u"S_Code"_s, data::Value(copy.code)}};
        appendPathFields(fields, u"path"_s, copy.path);
        appendPathFields(fields, u"used"_s, copy.used);
        fields.append({u"size"_s, data::Value(copy.size)});
        appendJsonLine(out, fields);
    }
    return out;
}

std::string surveyLines(const SongDiskLook& look) {
    std::string out;
    for (const ThresholdFigures& figures : look.thresholds) {
        appendJsonLine(out, {{u"count_below"_s, data::Value(qint64(figures.countBelow))},
                             {u"songs"_s, data::Value(figures.songs)},
                             {u"files"_s, data::Value(figures.files)},
                             {u"bytes"_s, data::Value(figures.bytes)}});
    }
    const QList<std::tuple<QString, qint64, qint64>> kinds = {
        {u"orphans"_s, qint64(look.orphans.size()), look.orphanBytes()},
        {u"missing"_s, look.missing, 0},
        {u"copies"_s, qint64(look.copies.size()), look.copyBytes()},
    };
    for (const auto& [kind, count, bytes] : kinds) {
        appendJsonLine(out, {{u"kind"_s, data::Value(kind)},
                             {u"count"_s, data::Value(count)},
                             {u"bytes"_s, data::Value(bytes)}});
    }
    return out;
}

}  // namespace vaskord::cli
