#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

using namespace Qt::StringLiterals;

// The operator's texts of the song rules, read from the table's source as a
// translator reads it: every entry of its section, each held to the one
// wording style, and no text of the song rules left outside the table.
namespace {

QString sourceText(const QString& relative) {
    QFile file(QStringLiteral(VASKORD_SOURCE_DIR) + u'/' + relative);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The text of a C++ string literal, escapes as written.
const QRegularExpression kLiteral(uR"re("((?:[^"\\]|\\.)*)")re"_s);
const QRegularExpression kChinese(u"[\\x{4e00}-\\x{9fff}]"_s);

struct Entry {
    QString name;
    QString text;  // adjacent literals joined
};

// The entries of the song rules' section: `kName = QStringLiteral("…")` and
// `kName[] = "…"`, over one line or two.
QList<Entry> songRuleEntries() {
    const QString table = sourceText(u"core/Texts.h"_s);
    const qsizetype begin = table.indexOf(u"// ---- Song rules and the cleanup run ----"_s);
    const qsizetype end = table.indexOf(u"// ---- Command line ----"_s);
    if (begin < 0 || end < begin) {
        return {};
    }
    QList<Entry> entries;
    static const QRegularExpression kEntry(
        uR"re(\b(k\w+)(?:\[\])?\s*=\s*(?:QStringLiteral\()?((?:\s*"(?:[^"\\]|\\.)*")+))re"_s);
    const QString section = table.mid(begin, end - begin);
    for (auto m = kEntry.globalMatch(section); m.hasNext();) {
        const QRegularExpressionMatch entry = m.next();
        QString text;
        for (auto part = kLiteral.globalMatch(entry.captured(2)); part.hasNext();) {
            text += part.next().captured(1);
        }
        text.replace(u"\\t"_s, u"\t"_s).replace(u"\\n"_s, u"\n"_s).replace(u"\\\""_s, u"\""_s);
        entries.append({entry.captured(1), text});
    }
    return entries;
}

// The window's own texts, as it has always shown them, and the summaries that
// keep their form so the status line reads alike for every way.
const QStringList kDescribed = {
    u"kPromptNoLibrary"_s,
    u"kPromptNoSongFolders"_s,
    u"kPromptEmptyDate"_s,
    u"kPromptEmptySongNo"_s,
    u"kPromptEmptySongName"_s,
    u"kPromptEmptySinger"_s,
    u"kQueryingStatus"_s,
    u"kFindingFilesStatus"_s,
    u"kListingSummary"_s,
    u"kPromptEmptyListCannotSelect"_s,
    u"kPromptEmptyListCannotDelete"_s,
    u"kDeletingStatus"_s,
    u"kDeletionSummary"_s,
    u"kMovingSummary"_s,
    u"kTrashingSummary"_s,
    u"kRestoreSummary"_s,
};

TEST(Texts, TableHoldsTheSongRulesTexts) {
    const QList<Entry> entries = songRuleEntries();
    ASSERT_GT(entries.size(), 50) << "the table's section was not read";
    QStringList names;
    for (const Entry& entry : entries) {
        names << entry.name;
    }
    for (const QString& described : kDescribed) {
        EXPECT_TRUE(names.contains(described)) << described.toStdString();
    }
    EXPECT_EQ(names.removeDuplicates(), 0) << "each name once";
}

// Our own prose: full-width ，。：；（）; a space between Chinese and Latin
// words, numbers or placeholders; never a "." behind a path (the window's
// error box would seem to add it to the name); one term per thing.
TEST(Texts, OurTextsKeepToOneStyleAndOneTermPerThing) {
    static const QRegularExpression kUnspaced(
        u"[\\x{4e00}-\\x{9fff}][A-Za-z0-9%]|[A-Za-z0-9][\\x{4e00}-\\x{9fff}]"_s);
    static const QRegularExpression kDotAfterPath(u"%\\d\\.(?:\\s|$)"_s);
    const QStringList otherTerms = {u"曲库"_s,       u"目录"_s,     u"目标"_s,   u"歌曲路径"_s,
                                    u"歌曲库"_s,     u"移动歌曲"_s, u"移动后"_s, u"移动时"_s,
                                    u"数据库文件"_s, u"家目录"_s};
    for (const Entry& entry : songRuleEntries()) {
        if (kDescribed.contains(entry.name)) {
            continue;
        }
        SCOPED_TRACE(entry.name.toStdString() + ": " + entry.text.toStdString());
        if (entry.text.contains(kChinese)) {
            for (const QChar halfWidth : u",;:()"_s) {
                EXPECT_FALSE(entry.text.contains(halfWidth))
                    << "half-width " << char(halfWidth.unicode());
            }
        }
        EXPECT_FALSE(entry.text.contains(kUnspaced)) << "no space between Chinese and Latin";
        EXPECT_FALSE(entry.text.contains(kDotAfterPath)) << "a \".\" behind a path";
        EXPECT_FALSE(entry.text.endsWith(u'.')) << "ends in \".\"";
        for (const QString& term : otherTerms) {
            EXPECT_FALSE(entry.text.contains(term)) << "another term: " << term.toStdString();
        }
    }
}

// One place: no file of the song rules words a text of its own. The undone
// mark is a keyword of the move record's format, read back from old records,
// and so no text to word anew.
TEST(Texts, NoSongRuleWordsATextOutsideTheTable) {
    const QDir core(QStringLiteral(VASKORD_SOURCE_DIR) + u"/core"_s);
    const QStringList files = core.entryList({u"*.cpp"_s, u"*.h"_s}, QDir::Files);
    ASSERT_FALSE(files.isEmpty());
    for (const QString& file : files) {
        if (file.startsWith(u"Texts."_s)) {
            continue;
        }
        const QStringList lines = sourceText(u"core/"_s + file).split(u'\n');
        for (qsizetype n = 0; n < lines.size(); ++n) {
            QString code = lines[n];
            const qsizetype comment = code.indexOf(u"//"_s);
            if (comment >= 0 && !code.left(comment).contains(u'"')) {
                code.truncate(comment);
            }
            if (code.contains(u"kUndoneMark[] ="_s)) {
                continue;
            }
            for (auto m = kLiteral.globalMatch(code); m.hasNext();) {
                const QString literal = m.next().captured(1);
                EXPECT_FALSE(literal.contains(kChinese))
                    << file.toStdString() << ':' << n + 1 << ": " << literal.toStdString();
            }
        }
    }
}

}  // namespace
