// vaskord-cli: the window's query and deletion, run from a shell or a script,
// and a way back for files moved aside instead of deleted.

#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/FileNames.h"
#include "base/StandardStreams.h"
#include "base/ToolkitTexts.h"
#include "cli/CommandLine.h"
#include "cli/JsonLine.h"
#include "cli/JsonRows.h"
#include "cli/SongDiskText.h"
#include "cli/SongRows.h"
#include "core/CleanupRun.h"
#include "core/FileMoves.h"
#include "core/FileSizes.h"
#include "core/SongDeletion.h"
#include "core/SongDisk.h"
#include "core/SongDisposal.h"
#include "core/SongFiles.h"
#include "core/SongFolderHandles.h"
#include "core/SongListing.h"
#include "core/SongMove.h"
#include "core/SongQuery.h"
#include "core/SongRestore.h"
#include "core/SongTrash.h"
#include "core/Texts.h"
#include "data/Query.h"
#include "data/USysset.h"

using namespace Qt::StringLiterals;
using namespace vaskord;
using namespace vaskord::cli;

namespace {

// Standard output was closed at start and now writes to /dev/null: no
// listing can reach anyone.
bool g_outputWasClosed = false;

// The signal that asked a deletion to stop, or 0.
volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void requestStop(int signal) {
    g_stopSignal = signal;
}

// From here on an interrupt, a kill or a closed terminal lets the deletion
// finish the file at hand and report what it did. SA_RESTART: writing the
// list goes on undisturbed. Until then nothing is half done, and the signal
// ends the run at once, whatever it waits for (a keeping folder or library
// on a hung mount).
void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        ::sigaction(signal, &action, nullptr);
    }
}

void writeOut(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

// A full disk or a closed pipe must not pass for a complete listing.
void flushResults() {
    if (g_outputWasClosed) {
        throw std::runtime_error(texts::kCliOutputClosed.toStdString());
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        throw std::runtime_error(texts::kCliOutputFailed.toStdString());
    }
}

void writeErr(const QString& line) {
    std::fflush(stdout);  // keeps the order of results and messages on one terminal
    // A name carried with its bytes is shown decoded, never as broken UTF-8.
    const QByteArray bytes = readablePath(line).toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

int runSql(const Invocation& invocation) {
    data::Tsysset sysset;
    sysset.conDB.reopenOn(invocation.library);
    data::Query query;
    query.setConnection(&sysset.conDB);
    query.setSql(invocation.sql);
    query.setLikeMode(invocation.likeMode);
    query.open();
    // Rows gather in one buffer that leaves in large writes.
    constexpr std::size_t kWriteAt = std::size_t(256) << 10;
    std::string out;
    out.reserve(kWriteAt + 64 * 1024);
    const JsonRowWriter json(query.rows());
    for (; !query.atEnd(); query.next()) {
        json.append(query.rows().current, out);
        if (out.size() >= kWriteAt) {
            writeOut(out);
            out.clear();
        }
    }
    writeOut(out);
    // A pattern of the other mode's wildcards that matched nothing was most
    // likely written for that mode: say so, and how to ask for it.
    const bool ansi89 = query.likeModeUsed() == data::LikeMode::Ansi89;
    const QString otherWildcards = ansi89 ? u"%_"_s : u"*?#"_s;
    for (const QString& pattern : query.unmatchedOtherModePatterns()) {
        QStringList held;
        for (const QChar c : otherWildcards) {
            if (pattern.contains(c)) {
                held << QString(c);
            }
        }
        writeErr(texts::kCliLikeOtherMode.arg(pattern, ansi89 ? u"89"_s : u"92"_s,
                                              ansi89 ? u"92"_s : u"89"_s, held.join(u' ')));
    }
    return kExitDone;
}

// The disposal a command asks for: a keeping folder, the trash, or none. A
// keeping folder that cannot take the files stops the run before the library
// is even read.
std::unique_ptr<SongDisposal> disposalOf(const Invocation& invocation) {
    if (!invocation.moveTo.isEmpty()) {
        return std::make_unique<SongMover>(invocation.moveTo);
    }
    if (invocation.trash) {
        return std::make_unique<SongTrash>();
    }
    return nullptr;
}

// Names each song folder the run could not search (`unsearchable`), or could
// not read through (`unread`); true when there was one.
bool reportFolderProblems(const QStringList& unsearchable,
                          const std::vector<QString>& unread = {}) {
    for (const QString& text : unsearchable) {
        writeErr(text);
    }
    for (const QString& folder : unread) {
        writeErr(texts::kCliFolderUnread.arg(folder));
    }
    return !unsearchable.isEmpty() || !unread.empty();
}

// The disposal pass of a run, given the way it goes and what it keeps.
using DisposeListed = std::function<DisposalResult(const DisposalSteps&)>;

// The deletion pass over every listed file: deleted, or set aside by
// `disposal` when there is one. Writes the counts and returns the exit status.
int removeListedFiles(const Invocation& invocation, SongDisposal* disposal,
                      const ListedSongFiles& listed, qint64 listedBytes, std::vector<FileId> keep,
                      const DisposeListed& dispose) {
    // Nothing is deleted unless the list of what goes has been written.
    flushResults();
    DisposalSteps steps;
    steps.disposal = disposal;
    steps.keep = std::move(keep);
    std::unique_ptr<MovingProgress> progress;
    if (disposal) {
        progress = std::make_unique<MovingProgress>(
            invocation.trash ? texts::kCliTrashing : texts::kCliMoving, listed.count(),
            listedBytes);
    }
    // Says why a file stays where it is, which the counts alone cannot.
    const QString& notTaken = !disposal          ? texts::kCliNotDeleted
                              : invocation.trash ? texts::kCliNotTrashed
                                                 : texts::kCliNotMoved;
    steps.refused = [&notTaken, &progress](const QString& path, const QString& reason) {
        if (progress) {
            progress->clear();
        }
        writeErr(notTaken.arg(readablePath(path), reason));
    };
    // Asked before each file, last row first: what the rows after it held is done.
    int visited = 0;
    qint64 bytesDone = 0;
    steps.stopRequested = [&] {
        if (progress) {
            progress->fileStarting(bytesDone);
            const int row = listed.count() - 1 - visited++;
            bytesDone += row >= 0 ? std::max<qint64>(listed.size(row), 0) : 0;
        }
        return g_stopSignal != 0;
    };
    const DisposalResult result = dispose(steps);
    progress.reset();
    writeErr(result.summary);
    writeErr(result.total);
    if (g_stopSignal != 0) {
        return 128 + g_stopSignal;
    }
    // A script must not take a file that is still there for a deleted one.
    return result.filesRemain ? kExitFailed : kExitDone;
}

// One listed song as a JSON line: the row's fields as the table holds them,
// then the file's path and size.
std::string songLine(const data::Query& query, const SongRow& song) {
    QList<JsonField> fields;
    for (const QString& column : {u"S_Code"_s, u"S_NAME"_s, u"S_Singer1"_s, u"S_Singer2"_s,
                                  u"S_CopyDest"_s, u"S_COUNT"_s, u"S_INPUTDATE"_s}) {
        fields.append({column, query.value(column)});
    }
    appendPathFields(fields, u"path"_s, song.path);
    fields.append({u"size"_s, song.size < 0 ? data::Value() : data::Value(song.size)});
    std::string line;
    appendJsonLine(line, fields);
    return line;
}

// Lists the plan's songs as JSON lines, with a progress line on a terminal,
// and keeps their files in `listed` for a deletion, which catches the stop
// signals from the moment the library has been read.
ListingResult listSongs(CleanupRun& run, const CandidateQueryPlan& plan, data::Query& query,
                        const Invocation& invocation, ListedSongFiles& listed) {
    std::optional<WalkProgress> progress;
    ListingSteps steps;
    steps.queried = [&](int recordCount) {
        if (invocation.command == Command::Delete) {
            catchStopSignals();
        }
        progress.emplace(recordCount);
    };
    steps.rowExamined = [&] { progress->rowExamined(); };
    steps.listed = [&](const SongRow& song) {
        writeOut(songLine(query, song));
        listed.append(song.path, song.size);
        progress->songListed();
    };
    return run.list(plan, query, steps, invocation.freeBytes);
}

// The query button, then for delete the delete button with every row ticked.
int runFindOrDelete(const Invocation& invocation) {
    const bool deletes = invocation.command == Command::Delete;
    const CandidateQueryPlan plan = planCandidateQuery(invocation.input);
    if (!plan.prompt.isEmpty()) {
        writeErr(plan.prompt);
        return kExitUsage;
    }
    if (invocation.showSql) {
        writeErr(plan.sql);
    }
    const std::unique_ptr<SongDisposal> disposal = deletes ? disposalOf(invocation) : nullptr;

    data::Tsysset sysset;
    sysset.conDB.reopenOn(invocation.input.libraryPath);
    data::Query query;
    query.setConnection(&sysset.conDB);
    CleanupRun run;
    ListedSongFiles listed;
    const ListingResult listing = listSongs(run, plan, query, invocation, listed);
    writeErr(listing.summary());
    writeErr(listedTotal(listing.matched, listing.listedBytes));
    // A folder that cannot be searched hides its songs: the run is no success.
    const bool searchFailed = reportFolderProblems(listing.unsearchableFolders);
    if (!deletes) {
        return searchFailed ? kExitFailed : kExitDone;
    }
    const int exitCode = removeListedFiles(
        invocation, disposal.get(), listed, listing.listedBytes, {},
        [&](const DisposalSteps& disposalSteps) { return run.dispose(listed, disposalSteps); });
    return exitCode != kExitDone ? exitCode : searchFailed ? kExitFailed : kExitDone;
}

// Songs whose file is in none of the folders, most requested first.
int runMissing(const Invocation& invocation) {
    const CandidateQueryPlan plan = planSongsByRequestsQuery(invocation.input);
    if (!plan.prompt.isEmpty()) {
        writeErr(plan.prompt);
        return kExitUsage;
    }
    if (invocation.showSql) {
        writeErr(plan.sql);
    }
    data::Tsysset sysset;
    sysset.conDB.reopenOn(invocation.input.libraryPath);
    data::Query query;
    query.setConnection(&sysset.conDB);
    query.setSql(plan.sql);
    query.open();
    SongFileFinder finder(plan.songFolders);
    qint64 missing = 0;
    {
        WalkProgress progress(query.recordCount());
        TypedCandidateRows rows(query, progress);
        missing = listMissingSongs(rows, finder, [&] {
            QList<JsonField> fields;
            for (const QString& column : {u"S_Code"_s, u"S_NAME"_s, u"S_Singer1"_s, u"S_Singer2"_s,
                                          u"S_CopyDest"_s, u"S_COUNT"_s, u"S_INPUTDATE"_s}) {
                fields.append({column, rows.value(column)});
            }
            std::string line;
            appendJsonLine(line, fields);
            writeOut(line);
        });
    }
    writeErr(missingSummary(missing));
    return reportFolderProblems(unsearchableFolderTexts(plan.songFolders, finder.folderHandles()))
               ? kExitFailed
               : kExitDone;
}

// orphans, copies and survey: one look over the library and the folders.
int runSongDisk(const Invocation& invocation) {
    const CandidateQueryPlan plan = planCandidateQuery(invocation.input);
    if (!plan.prompt.isEmpty()) {
        writeErr(plan.prompt);
        return kExitUsage;
    }
    const bool setsAside = !invocation.moveTo.isEmpty() || invocation.trash;
    const std::unique_ptr<SongDisposal> disposal = disposalOf(invocation);

    data::Tsysset sysset;
    sysset.conDB.reopenOn(invocation.input.libraryPath);
    data::Query query;
    query.setConnection(&sysset.conDB);
    query.setSql(songDiskSql());
    query.open();
    if (setsAside) {
        catchStopSignals();
    }
    SongFileFinder finder(plan.songFolders);
    SongDiskLook look;
    {
        WalkProgress progress(query.recordCount());
        TypedCandidateRows rows(query, progress);
        look = lookOverSongDisk(
            rows, finder,
            invocation.command == Command::Survey ? surveyThresholds() : std::vector<int>{},
            invocation.command != Command::Orphans);
    }

    ListedSongFiles listed;
    std::vector<FileId> keep;
    if (const auto library = sysset.conDB.libraryFileId()) {
        keep.push_back(*library);
    }
    switch (invocation.command) {
        case Command::Orphans:
            writeOut(orphanLines(look));
            writeErr(orphansSummary(qint64(look.orphans.size()), look.orphanBytes()));
            for (const OrphanFile& orphan : look.orphans) {
                listed.append(orphan.path, orphan.size);
            }
            break;
        case Command::Copies:
            writeOut(copyLines(look));
            writeErr(copiesSummary(qint64(look.copies.size()), look.copyBytes()));
            for (const ExtraCopy& copy : look.copies) {
                listed.append(copy.path, copy.size);
                // The copy that is played stays, whatever path reaches it.
                keep.push_back(copy.usedId);
            }
            break;
        default:
            writeOut(invocation.json ? surveyLines(look)
                                     : surveyTable(look).toUtf8().toStdString());
    }
    const bool folderFailed = reportFolderProblems(
        unsearchableFolderTexts(plan.songFolders, finder.folderHandles()), look.unreadFolders);
    if (!disposal) {
        return folderFailed ? kExitFailed : kExitDone;
    }
    const qint64 listedBytes =
        invocation.command == Command::Orphans ? look.orphanBytes() : look.copyBytes();
    const int exitCode = removeListedFiles(
        invocation, disposal.get(), listed, listedBytes, keep, [&](const DisposalSteps& steps) {
            return disposeTickedFiles(listed, finder.folderHandles(), steps);
        });
    return exitCode != kExitDone ? exitCode : folderFailed ? kExitFailed : kExitDone;
}

// Puts moved or trashed files back; one JSON line per file, then the counts.
int runRestore(const Invocation& invocation) {
    const auto report = [](const RestoredSong& song) {
        if (song.brokenRecord) {
            writeErr(song.reason);
            return;
        }
        QList<JsonField> fields;
        appendPathFields(fields, u"path"_s, fileNameText(song.original));
        appendPathFields(fields, u"from"_s, fileNameText(song.keptAt));
        fields.append({u"restored"_s, data::Value(song.result == RestoredSong::Result::Restored)});
        fields.append(
            {u"reason"_s, song.reason.isEmpty() ? data::Value() : data::Value(song.reason)});
        std::string line;
        appendJsonLine(line, fields);
        writeOut(line);
    };
    const RestoreCounts counts =
        invocation.trash
            ? restoreTrashedSongs(invocation.restoreFolders, invocation.restoreFiles, report)
            : restoreMovedSongs(invocation.moveTo, report);
    writeErr(restoreSummary(counts));
    return counts.complete() ? kExitDone : kExitFailed;
}

int run(const Invocation& invocation) {
    switch (invocation.command) {
        case Command::Help:
            writeOut(helpText().toUtf8().toStdString());
            return kExitDone;
        case Command::Version:
            writeOut("vaskord-cli " VASKORD_VERSION "\n");
            return kExitDone;
        case Command::Sql:
            return runSql(invocation);
        case Command::Find:
        case Command::Delete:
            return runFindOrDelete(invocation);
        case Command::Restore:
            return runRestore(invocation);
        case Command::Missing:
            return runMissing(invocation);
        case Command::Orphans:
        case Command::Copies:
        case Command::Survey:
            return runSongDisk(invocation);
    }
    return kExitUsage;
}

}  // namespace

int main(int argc, char* argv[]) {
    g_outputWasClosed = openClosedStandardStreams().output;
    QCoreApplication app(argc, argv);
    installToolkitChineseTexts();
    // Taken from argv itself: Qt's own list would put U+FFFD in place of the
    // bytes of a folder named in GBK, and so name another folder.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << fileNameText(argv[i]);
    }
    const Invocation invocation = parseCommandLine(arguments);
    if (!invocation.usageError.isEmpty()) {
        writeErr(invocation.usageError);
        return kExitUsage;
    }
    if (!invocation.nameEncoding.isEmpty()) {
        setNameEncoding(invocation.nameEncoding);
    }
    // The one place where database and file-system errors reach the operator.
    try {
        const int exitCode = run(invocation);
        flushResults();
        return exitCode;
    } catch (const std::exception& error) {
        writeErr(QString::fromUtf8(error.what()));
        return kExitFailed;
    }
}
