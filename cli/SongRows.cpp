// What the command line shows while it works: the progress line of the walk
// over the library and of moves across disks, and the candidate rows read
// with their stored types for the songs it lists.

#include "cli/SongRows.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "cli/Terminal.h"
#include "core/FileSizes.h"
#include "core/Texts.h"

using namespace Qt::StringLiterals;

namespace vaskord::cli {

namespace {

constexpr qint64 kQuietMs = 1000;   // a walk shorter than this shows nothing
constexpr qint64 kRefreshMs = 200;  // no faster than a terminal can be read

// The line as it rewrites itself: from the start of the terminal's line, and
// no wider than the terminal, where a wrapped line would leave its first
// part behind at each update.
QByteArray fitted(const QString& line) {
    const int width = terminalColumns(STDERR_FILENO);
    return (u"\r\033[K"_s + (width > 1 ? cutToColumns(line, width - 1) : line)).toUtf8();
}

}  // namespace

WalkProgress::WalkProgress(int recordCount, Counts counts)
    : m_enabled(::isatty(STDERR_FILENO) == 1), m_counts(counts), m_recordCount(recordCount) {
    m_timer.start();
}

WalkProgress::~WalkProgress() {
    if (m_shown) {
        // Clears the line so the summary that follows stands alone.
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}

void WalkProgress::rowExamined() {
    ++m_examined;
    if (!m_enabled) {
        return;
    }
    const qint64 elapsed = m_timer.elapsed();
    if (elapsed >= kQuietMs && elapsed - m_lastShownMs >= kRefreshMs) {
        m_lastShownMs = elapsed;
        show();
    }
}

void WalkProgress::show() {
    const QString line =
        m_counts == Counts::RecordsAndFiles
            ? texts::kCliWalkProgress.arg(m_examined).arg(m_recordCount).arg(m_listed)
            : texts::kCliWalkRecordsProgress.arg(m_examined).arg(m_recordCount);
    std::fputs(fitted(line).constData(), stderr);
    std::fflush(stderr);
    m_shown = true;
}

MovingProgress::MovingProgress(QString action, qint64 files, qint64 bytes)
    : m_enabled(::isatty(STDERR_FILENO) == 1),
      m_action(std::move(action)),
      m_files(files),
      m_bytes(bytes) {
    m_timer.start();
}

MovingProgress::~MovingProgress() {
    clear();
}

void MovingProgress::clear() {
    if (m_shown) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
        m_shown = false;
        m_lastShownMs = -1;
    }
}

void MovingProgress::fileStarting(qint64 bytesDone) {
    ++m_filesDone;
    m_bytesDone = bytesDone;
    if (!m_enabled) {
        return;
    }
    // The first file shows the line at once: a move across disks may take
    // minutes for one file.
    const qint64 elapsed = m_timer.elapsed();
    if (m_lastShownMs < 0 || elapsed - m_lastShownMs >= kRefreshMs) {
        m_lastShownMs = elapsed;
        show();
    }
}

void MovingProgress::show() {
    const qint64 elapsed = std::max<qint64>(m_timer.elapsed(), 1);
    const qint64 rate = m_bytesDone * 1000 / elapsed;
    const QString line = texts::kCliMovingProgress.arg(m_action)
                             .arg(m_filesDone)
                             .arg(m_files)
                             .arg(sizeText(m_bytesDone), sizeText(m_bytes), sizeText(rate));
    std::fputs(fitted(line).constData(), stderr);
    std::fflush(stderr);
    m_shown = true;
}

void TypedCandidateRows::next() {
    m_query.next();
    m_progress.rowExamined();
}

QString TypedCandidateRows::fieldText(const QString& column) const {
    return m_query.fieldText(column);
}

void TypedCandidateRows::readFieldText(const QString& column, QString& text) const {
    m_query.readFieldText(column, text);
}

data::Value TypedCandidateRows::value(const QString& column) const {
    return m_query.value(column);
}

}  // namespace vaskord::cli
