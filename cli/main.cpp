// vaskord-cli: the window's query and deletion, run from a shell or a script,
// and a way back for files moved aside instead of deleted.

#include <QCoreApplication>
#include <QFile>
#include <csignal>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "cli/CommandLine.h"
#include "cli/JsonLine.h"
#include "cli/JsonRows.h"
#include "cli/SongDiskText.h"
#include "cli/SongRows.h"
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
#include "core/SongTrash.h"
#include "base/StandardStreams.h"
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
        throw std::runtime_error("无法写出结果 (标准输出已关闭)。");
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        throw std::runtime_error("无法写出结果 (标准输出写入失败)。");
    }
}

void writeErr(const QString& line) {
    std::fflush(stdout);  // keeps the order of results and messages on one terminal
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
}

int runSql(const Invocation& invocation) {
    data::Tsysset sysset;
    sysset.conDB.reopenOn(invocation.library);
    data::Query query;
    query.setConnection(&sysset.conDB);
    query.setSql(invocation.sql);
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

// Names each song folder the run could not search, or (`whole`) not read
// through; true when there was one.
bool reportFolderProblems(const QStringList& folders, SongFileFinder& finder,
                          const std::vector<QString>& unread = {}) {
    bool failed = false;
    for (const QString& text : unsearchableFolderTexts(folders, finder.folderHandles())) {
        writeErr(text);
        failed = true;
    }
    for (const QString& folder : unread) {
        writeErr(u"无法读取歌曲路径 "_s + folder +
                 u": 没有列出该目录内容的权限, 其中的文件未能全部查看。"_s);
        failed = true;
    }
    return failed;
}

// The deletion pass over every listed file: deleted, or set aside by
// `disposal` when there is one. `keep` are files never touched. Writes the
// counts and returns the exit status.
int removeListedFiles(const Invocation& invocation, SongDisposal* disposal, ListedSongFiles& listed,
                      SongFileFinder& finder, const std::vector<FileId>& keep, qint64 listedBytes) {
    // Nothing is deleted unless the list of what goes has been written.
    flushResults();
    DeletionPass pass;
    pass.keep = keep;
    pass.disposal = disposal;
    std::unique_ptr<MovingProgress> progress;
    if (disposal) {
        progress = std::make_unique<MovingProgress>(
            invocation.trash ? u"移入回收站"_s : u"移动歌曲文件"_s, listed.count(), listedBytes);
    }
    // Says why a file stays where it is, which the counts alone cannot.
    const QString notTaken = disposal ? u"未能移走 "_s : u"未能删除 "_s;
    pass.refused = [&notTaken, &progress](const QString& path, const QString& reason) {
        if (progress) {
            progress->clear();
        }
        writeErr(notTaken + path + u": "_s + reason);
    };
    // Asked before each file, last row first: what the rows after it held is done.
    int visited = 0;
    qint64 bytesDone = 0;
    pass.stopRequested = [&] {
        if (progress) {
            progress->fileStarting(bytesDone);
            const int row = listed.count() - 1 - visited++;
            bytesDone += row >= 0 ? std::max<qint64>(listed.size(row), 0) : 0;
        }
        return g_stopSignal != 0;
    };
    const DeletionCounts counts = deleteTickedSongFiles(listed, finder.folderHandles(), pass);
    progress.reset();
    if (!invocation.moveTo.isEmpty()) {
        writeErr(movingSummary(counts));
        writeErr(movedTotal(counts.takenBytes));
    } else if (invocation.trash) {
        writeErr(trashingSummary(counts));
        writeErr(trashedTotal(counts.takenBytes));
    } else {
        writeErr(deletionSummary(counts));
        writeErr(freedTotal(counts.freedBytes));
    }
    if (g_stopSignal != 0) {
        return 128 + g_stopSignal;
    }
    // A script must not take a file that is still there for a deleted one. A
    // file already gone (a song number listed twice, or removed meanwhile)
    // counts as failed in the summary, as in the window, but is no failure.
    for (int row = 0; row < listed.count(); ++row) {
        if (songFileRemains(finder.folderHandles(), listed.path(row))) {
            return kExitFailed;
        }
    }
    return kExitDone;
}

// The query button, then for delete the delete button with every row ticked.
int runFindOrDelete(const Invocation& invocation) {
    if (invocation.command == Command::Delete && !invocation.confirmed) {
        writeErr(u"删除歌曲文件须加上 --yes 确认; 未删除任何文件。"_s);
        return kExitUsage;
    }
    const CandidateQueryPlan plan = planCandidateQuery(invocation.input);
    if (!plan.prompt.isEmpty()) {
        writeErr(plan.prompt);
        return kExitUsage;
    }
    if (invocation.showSql) {
        writeErr(plan.sql);
    }
    // A keeping folder that cannot take the files stops the run before the
    // library is even read.
    const std::unique_ptr<SongDisposal> disposal =
        invocation.command == Command::Delete ? disposalOf(invocation) : nullptr;

    data::Tsysset sysset;
    sysset.conDB.reopenOn(invocation.input.libraryPath);
    data::Query qrySong;
    qrySong.setConnection(&sysset.conDB);
    qrySong.setSql(plan.sql);
    qrySong.open();
    const int recordCount = qrySong.recordCount();
    if (invocation.command == Command::Delete) {
        catchStopSignals();
    }

    ListedSongFiles listed;
    int matched = 0;
    qint64 listedBytes = 0;
    // Opens the song folders once: the deletion goes through the same handles.
    SongFileFinder finder(plan.songFolders);
    {
        WalkProgress progress(recordCount);
        TypedCandidateRows rows(qrySong, progress);
        matched = listSongFiles(
            rows, finder, plan.limit,
            [&](const SongRow& song) {
                QList<JsonField> fields;
                for (const QString& column :
                     {u"S_Code"_s, u"S_NAME"_s, u"S_Singer1"_s, u"S_Singer2"_s, u"S_CopyDest"_s,
                      u"S_COUNT"_s, u"S_INPUTDATE"_s}) {
                    fields.append({column, rows.value(column)});
                }
                fields.append({u"path"_s, song.path});
                const qint64 size = song.size;
                fields.append({u"size"_s, size < 0 ? data::Value() : data::Value(size)});
                listedBytes += std::max<qint64>(size, 0);
                std::string line;
                appendJsonLine(line, fields);
                writeOut(line);
                listed.append(song.path, song.size);
                progress.songListed();
            },
            invocation.freeBytes);
    }
    writeErr(listingSummary(recordCount, matched));
    writeErr(listedTotal(matched, listedBytes));
    // A folder that cannot be searched hides its songs: the run is no success.
    const bool searchFailed = reportFolderProblems(plan.songFolders, finder);
    if (invocation.command == Command::Find) {
        return searchFailed ? kExitFailed : kExitDone;
    }

    std::vector<FileId> keep;
    if (const auto library = sysset.conDB.libraryFileId()) {
        keep.push_back(*library);
    }
    const int exitCode =
        removeListedFiles(invocation, disposal.get(), listed, finder, keep, listedBytes);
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
    return reportFolderProblems(plan.songFolders, finder) ? kExitFailed : kExitDone;
}

// orphans, copies and survey: one look over the library and the folders.
int runSongDisk(const Invocation& invocation) {
    const CandidateQueryPlan plan = planCandidateQuery(invocation.input);
    if (!plan.prompt.isEmpty()) {
        writeErr(plan.prompt);
        return kExitUsage;
    }
    const bool setsAside = !invocation.moveTo.isEmpty() || invocation.trash;
    if (setsAside && !invocation.confirmed) {
        writeErr(u"移走文件须加上 --yes 确认; 未移走任何文件。"_s);
        return kExitUsage;
    }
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
            invocation.command == Command::Survey ? surveyThresholds() : std::vector<int>{});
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
    const bool folderFailed = reportFolderProblems(plan.songFolders, finder, look.unreadFolders);
    if (!disposal) {
        return folderFailed ? kExitFailed : kExitDone;
    }
    const qint64 listedBytes =
        invocation.command == Command::Orphans ? look.orphanBytes() : look.copyBytes();
    const int exitCode =
        removeListedFiles(invocation, disposal.get(), listed, finder, keep, listedBytes);
    return exitCode != kExitDone ? exitCode : folderFailed ? kExitFailed : kExitDone;
}

// Puts moved or trashed files back; one JSON line per file, then the counts.
int runRestore(const Invocation& invocation) {
    const auto report = [](const RestoredSong& song) {
        if (song.brokenRecord) {
            writeErr(song.reason);
            return;
        }
        const auto text = [](const std::string& bytes) {
            return data::Value(QFile::decodeName(QByteArray::fromStdString(bytes)));
        };
        std::string line;
        appendJsonLine(
            line,
            {
                {u"path"_s, text(song.original)},
                {u"from"_s, song.keptAt.empty() ? data::Value() : text(song.keptAt)},
                {u"restored"_s, data::Value(song.result == RestoredSong::Result::Restored)},
                {u"reason"_s, song.reason.isEmpty() ? data::Value() : data::Value(song.reason)},
            });
        writeOut(line);
    };
    const RestoreCounts counts =
        invocation.trash
            ? restoreTrashedSongs(invocation.restoreFolders, invocation.restoreFiles, report)
            : restoreMovedSongs(invocation.moveTo, report);
    writeErr(restoreSummary(counts));
    return counts.failed == 0 ? kExitDone : kExitFailed;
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
    const Invocation invocation = parseCommandLine(QCoreApplication::arguments());
    if (!invocation.usageError.isEmpty()) {
        writeErr(invocation.usageError);
        return kExitUsage;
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
