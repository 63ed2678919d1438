// The examples the README and the man page show, held to the program: those
// that need nothing but the fixtures run and must print what the page says;
// every other line a page shows as vaskord-cli's output must be one of the
// program's own texts, so a reworded message cannot leave a page behind.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "core/Texts.h"

using namespace Qt::StringLiterals;
using namespace vaskord;

namespace {

struct Example {
    QString page;     // where it is shown
    QString command;  // after "$ ", continuation lines joined
    QStringList output;
};

QStringList pageLines(const QString& relative) {
    QFile file(QStringLiteral(VASKORD_SOURCE_DIR "/") + relative);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(relative);
    return QString::fromUtf8(file.readAll()).split(u'\n');
}

// README: a command indented four blanks after "$ ", its output indented
// alike until the next command or an unindented line.
QList<Example> readmeExamples() {
    QList<Example> examples;
    bool inExample = false;
    for (const QString& line : pageLines(u"README.md"_s)) {
        if (line.startsWith(u"    $ "_s)) {
            examples.append({u"README.md"_s, line.mid(6), {}});
            inExample = true;
        } else if (inExample && line.startsWith(u"    "_s)) {
            examples.last().output << line.mid(4);
        } else {
            inExample = false;
        }
    }
    return examples;
}

// The man page: inside .nf/.fi, "$ " starts a command, a closing "\\" goes on
// to the next line, and roff's "\-" is a "-".
QList<Example> manExamples() {
    QList<Example> examples;
    bool inExample = false;
    bool continues = false;
    for (QString line : pageLines(u"packaging/vaskord-cli.1"_s)) {
        line.replace(u"\\-"_s, u"-"_s).replace(u"\\(aq"_s, u"'"_s);
        if (line.startsWith(u".fi"_s) || line.startsWith(u".nf"_s)) {
            inExample = false;
            continues = false;
        } else if (continues) {
            continues = line.endsWith(u"\\\\"_s);
            examples.last().command += u' ' + line.chopped(continues ? 2 : 0).trimmed();
        } else if (line.startsWith(u"$ "_s)) {
            continues = line.endsWith(u"\\\\"_s);
            examples.append(
                {u"vaskord-cli.1"_s, line.mid(2).chopped(continues ? 2 : 0).trimmed(), {}});
            inExample = true;
        } else if (inExample) {
            examples.last().output << line;
        }
    }
    return examples;
}

QList<Example> allExamples() {
    return readmeExamples() + manExamples();
}

// A text of the table as a pattern: each %N stands for fills[N - 1], or for
// any text.
QString formOf(const QString& text, const QStringList& fills = {}) {
    static const QRegularExpression kPlaceholder(u"%(\\d)"_s);
    QString pattern;
    qsizetype from = 0;
    for (auto m = kPlaceholder.globalMatch(text); m.hasNext();) {
        const QRegularExpressionMatch placeholder = m.next();
        pattern += QRegularExpression::escape(text.mid(from, placeholder.capturedStart() - from));
        pattern += fills.value(placeholder.captured(1).toInt() - 1, u".+"_s);
        from = placeholder.capturedEnd();
    }
    return pattern + QRegularExpression::escape(text.mid(from));
}

// Why a file stayed where it was, in any of the program's words.
QString reasonForms() {
    QStringList forms;
    for (const QString& text : {texts::kInvalidFileName,
                                texts::kNotARegularFile,
                                texts::kFileReadOnly,
                                texts::kFileIsOpenLibrary,
                                texts::kKeepingFolderHasSameName,
                                texts::kKeepingSubfolderUnmade,
                                texts::kOriginalChangedWhileCopying,
                                texts::kSongFolderNoWriteRight,
                                texts::kKeepingFolderNoWriteRight,
                                texts::kKeepingDiskFull,
                                texts::kNotTrashed,
                                texts::kSongFolderForbidsTaking,
                                texts::kHomeTrashUnreachable,
                                texts::kFileSystemTrashUnusable,
                                texts::kTrashNamesExhausted,
                                texts::kHomeNotSet,
                                texts::kHomeMissing,
                                texts::kTrashUnmade,
                                texts::kTrashUnusable,
                                texts::kTrashInfoUnwritable}) {
        forms << formOf(text);
    }
    return u"(?:"_s + forms.join(u'|') + u')';
}

// Every line the program writes on standard error, the survey table, the SQL
// text of --show-sql and JSON lines.
QRegularExpression outputForms() {
    QStringList forms;
    for (const QString& text :
         {texts::kListingSummary, texts::kListedTotal, texts::kDeletionSummary,
          texts::kMovingSummary, texts::kTrashingSummary, texts::kFreedTotal, texts::kMovedTotal,
          texts::kTrashedTotal, texts::kRestoreSummary, texts::kOrphansSummary,
          texts::kMissingSummary, texts::kCopiesSummary, texts::kCliSetAsideOnly,
          texts::kCliSeeHelp, texts::kMoveRecordLineBroken, texts::kCliLikeOtherMode}) {
        forms << formOf(text);
    }
    for (const QString& refusal :
         {texts::kCliNotDeleted, texts::kCliNotMoved, texts::kCliNotTrashed}) {
        forms << formOf(refusal, {u".+"_s, reasonForms()});
    }
    forms << u"\\s*"_s + QStringList{texts::kCliSurveyBelow, texts::kCliSurveySongs,
                                     texts::kCliSurveyFiles, texts::kCliSurveyBytes}
                             .join(u"\\s+"_s);
    forms << u"\\s*\\d+\\s+\\d+\\s+\\d+\\s+[\\d.]+ (?:字节|KB|MB|GB|TB)"_s;
    forms << u"(?:%1|%2|%3)\\s+\\d+\\s+(?:%4|%5)(?:\\s+[\\d.]+ (?:字节|KB|MB|GB|TB))?"_s.arg(
        texts::kCliSurveyOrphans, texts::kCliSurveyMissing, texts::kCliSurveyCopies,
        texts::kCliFilesUnit, texts::kCliSongsUnit);
    forms << u" ?Select .+"_s << u"\\{.*\\}?"_s << QString();
    return QRegularExpression(u"^(?:"_s + forms.join(u'|') + u")$"_s);
}

// Runs an example as a shell would, with vaskord-cli found on the PATH, in
// the source tree, so that tests/fixtures/... names the fixtures.
QStringList run(const QString& command, const QString& folder) {
    QProcess shell;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"PATH"_s,
               QFileInfo(QStringLiteral(VASKORD_CLI)).path() + u':' + env.value(u"PATH"_s));
    shell.setProcessEnvironment(env);
    shell.setWorkingDirectory(folder);
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(u"/bin/sh"_s, {u"-c"_s, command});
    EXPECT_TRUE(shell.waitForFinished(60000));
    QStringList lines = QString::fromUtf8(shell.readAllStandardOutput()).split(u'\n');
    if (lines.constLast().isEmpty()) {
        lines.removeLast();
    }
    return lines;
}

bool isProgram(const Example& example) {
    return example.command.startsWith(u"vaskord-cli "_s) ||
           example.command.contains(u"&& vaskord-cli "_s);
}

bool runsOnFixtures(const Example& example) {
    return example.command.startsWith(u"vaskord-cli sql tests/fixtures/"_s);
}

TEST(DocumentedExamples, PagesShowExamples) {
    int readme = 0;
    int man = 0;
    for (const Example& example : allExamples()) {
        (example.page == u"README.md"_s ? readme : man) += isProgram(example) ? 1 : 0;
    }
    // A change of the pages' layout must not leave this test reading nothing.
    EXPECT_GE(readme, 25);
    EXPECT_GE(man, 10);
}

// Those that need only the fixtures, or that the command line refuses
// before it reads anything, print what the page says, line for line.
TEST(DocumentedExamples, RunnableOnesPrintWhatThePageSays) {
    QTemporaryDir scratch;
    int ran = 0;
    for (const Example& example : allExamples()) {
        const bool onFixtures = runsOnFixtures(example);
        const bool refused =
            !example.output.isEmpty() && example.output.constLast() == texts::kCliSeeHelp;
        if (!isProgram(example) || !(onFixtures || refused)) {
            continue;
        }
        ++ran;
        EXPECT_EQ(
            run(example.command, onFixtures ? QStringLiteral(VASKORD_SOURCE_DIR) : scratch.path()),
            example.output)
            << qPrintable(example.page) << ": " << qPrintable(example.command);
    }
    EXPECT_GE(ran, 8);
}

// The rest need a disk of songs the page describes; what they show of the
// program must still be the program's words. Those run on the fixtures are
// held to their whole output above, the engine's own messages included.
TEST(DocumentedExamples, EveryOutputLineIsTheProgramsWords) {
    const QRegularExpression forms = outputForms();
    ASSERT_TRUE(forms.isValid()) << qPrintable(forms.errorString());
    for (const Example& example : allExamples()) {
        if (!isProgram(example) || runsOnFixtures(example)) {
            continue;
        }
        for (const QString& line : example.output) {
            EXPECT_TRUE(forms.match(line).hasMatch())
                << qPrintable(example.page) << ": " << qPrintable(example.command) << "\n  "
                << qPrintable(line);
        }
    }
}

// A record a page shows begins with the header the program writes.
TEST(DocumentedExamples, MoveRecordShownAsWritten) {
    const QString header = QString::fromUtf8(texts::kMoveRecordHeader).chopped(1);
    int shown = 0;
    for (const Example& example : allExamples()) {
        if (example.command.startsWith(u"cat "_s) &&
            example.command.endsWith(u"vaskord-moves.tsv"_s)) {
            ++shown;
            EXPECT_EQ(example.output.value(0), header) << qPrintable(example.page);
        }
    }
    EXPECT_GE(shown, 1);
}

}  // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
