// libFuzzer target: the criteria texts an operator types (the window's boxes
// for song number, name and singer, the command line's --code, --name and
// --singer) as they become the candidate SQL, run over the edge library of
// the tests. The first byte ticks the criteria (bits 0 to 2), the rest holds
// their texts, split at NUL bytes. Besides not crashing:
//   - the command line refuses a ticked text exactly when, trimmed, it is
//     empty, and otherwise carries it as given;
//   - the SQL a text becomes always runs: only a pattern longer than LIKE
//     allows may end in a DatabaseError;
//   - without a wildcard in the texts, the query returns exactly the songs
//     requested fewer than 100 times whose fields begin with them (letter
//     case aside), counted here from the whole table: a quote or a keyword in
//     a text can neither widen nor narrow the query.

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <array>
#include <cstdint>
#include <cstdlib>

#include "cli/CommandLine.h"
#include "core/SongQuery.h"
#include "data/Connection.h"
#include "data/Value.h"
#include "data/access/Database.h"
#include "data/query/Executor.h"
#include "data/query/Like.h"

using namespace vaskord;
using namespace vaskord::data;

namespace {

std::shared_ptr<Database> fixtureLibrary() {
    static const std::shared_ptr<Database> db = [] {
        QFile file(QStringLiteral(VASKORD_FIXTURES "/songs-edge.mdb"));
        if (!file.open(QIODevice::ReadOnly)) {
            std::abort();
        }
        const QByteArray bytes = file.readAll();
        return Database::fromBytes(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size()),
                                   QStringLiteral("songs-edge.mdb"));
    }();
    return db;
}

// The fields the criteria look at, read once with a query of our own.
struct Song {
    bool rare = false;                                    // S_COUNT < 100
    std::array<std::optional<std::u16string>, 4> fields;  // code, name, singer 1, singer 2
};

const std::vector<Song>& songs() {
    static const std::vector<Song> all = [] {
        const std::unique_ptr<ResultSet> rows = executeSelect(
            fixtureLibrary(), QStringLiteral("select S_COUNT,S_Code,S_NAME,S_Singer1,S_Singer2 "
                                             "from Ok_Song"));
        std::vector<Song> read;
        for (std::size_t row = 0; row < rows->size(); ++row) {
            Song song;
            const Value count = rows->value(row, 0);
            song.rare = (std::holds_alternative<qint64>(count) && std::get<qint64>(count) < 100) ||
                        (std::holds_alternative<double>(count) && std::get<double>(count) < 100);
            for (int field = 0; field < 4; ++field) {
                const Value value = rows->value(row, field + 1);
                if (!isNull(value)) {
                    song.fields[field] = foldCase(displayText(value).toStdU16String());
                }
            }
            read.push_back(std::move(song));
        }
        return read;
    }();
    return all;
}

bool startsWith(const std::optional<std::u16string>& field, const std::u16string& prefix) {
    return field && field->starts_with(prefix);
}

// The songs the query must return for these ticked, trimmed, wildcard-free
// prefixes (empty: not ticked).
std::size_t expectedCount(const std::array<std::u16string, 3>& prefixes) {
    std::size_t count = 0;
    for (const Song& song : songs()) {
        const bool code = prefixes[0].empty() || startsWith(song.fields[0], prefixes[0]);
        const bool name = prefixes[1].empty() || startsWith(song.fields[1], prefixes[1]);
        const bool singer = prefixes[2].empty() || startsWith(song.fields[2], prefixes[2]) ||
                            startsWith(song.fields[3], prefixes[2]);
        count += song.rare && code && name && singer;
    }
    return count;
}

const QString& songFolder() {
    static const QTemporaryDir dir;
    static const QString path = dir.path();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const unsigned ticks = data[0];
    const QList<QByteArray> parts =
        QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1))
            .split('\0');
    std::array<QString, 3> typedTexts;
    std::array<bool, 3> ticked{};
    for (std::size_t i = 0; i < 3; ++i) {
        ticked[i] = (ticks >> i) & 1;
        typedTexts[i] =
            i < std::size_t(parts.size()) ? QString::fromUtf8(parts[qsizetype(i)]) : QString();
    }

    QueryInput input;
    input.libraryPath = QStringLiteral(VASKORD_FIXTURES "/songs-edge.mdb");
    input.folderLines = {songFolder()};
    input.countText = QStringLiteral("100");
    input.songNo = ticked[0];
    input.songNoText = typedTexts[0];
    input.songName = ticked[1];
    input.songNameText = typedTexts[1];
    input.singer = ticked[2];
    input.singerText = typedTexts[2];

    // The command line fills the same input the window does.
    QStringList arguments = {QStringLiteral("vaskord-cli"),
                             QStringLiteral("find"),
                             input.libraryPath,
                             QStringLiteral("--folder"),
                             songFolder(),
                             QStringLiteral("--count"),
                             input.countText};
    const char* const options[] = {"--code", "--name", "--singer"};
    bool anyEmpty = false;
    for (std::size_t i = 0; i < 3; ++i) {
        if (ticked[i]) {
            arguments << QString::fromLatin1(options[i]) << typedTexts[i];
            anyEmpty = anyEmpty || trimBlanksAndControls(typedTexts[i]).isEmpty();
        }
    }
    const cli::Invocation invocation = cli::parseCommandLine(arguments);
    if (invocation.usageError.isEmpty() == anyEmpty) {
        std::abort();  // refused a text the window takes, or took one it refuses
    }
    if (!anyEmpty &&
        (invocation.input.songNo != ticked[0] || invocation.input.songName != ticked[1] ||
         invocation.input.singer != ticked[2] ||
         (ticked[0] && invocation.input.songNoText != typedTexts[0]) ||
         (ticked[1] && invocation.input.songNameText != typedTexts[1]) ||
         (ticked[2] && invocation.input.singerText != typedTexts[2]))) {
        std::abort();  // the command line changed a criterion on the way
    }

    const CandidateQueryPlan plan = planCandidateQuery(input);
    if (plan.prompt.isEmpty() == anyEmpty) {
        std::abort();  // a prompt for a good text, or none for an empty one
    }
    if (anyEmpty) {
        return 0;
    }
    std::array<std::u16string, 3> prefixes;
    bool wildcards = false;
    bool tooLong = false;
    bool bracket = false;  // a character list, which Access refuses unclosed
    for (std::size_t i = 0; i < 3; ++i) {
        if (ticked[i]) {
            const QString trimmed = trimBlanksAndControls(typedTexts[i]);
            prefixes[i] = foldCase(trimmed.toStdU16String());
            wildcards = wildcards || trimmed.contains(u'%') || trimmed.contains(u'_') ||
                        trimmed.contains(u'[');
            bracket = bracket || trimmed.contains(u'[');
            tooLong = tooLong || std::size_t(trimmed.size()) + 1 > LikePattern::kMaxLength;
        }
    }
    std::unique_ptr<ResultSet> rows;
    try {
        rows = executeSelect(fixtureLibrary(), plan.sql);
    } catch (const DatabaseError&) {
        if (!tooLong && !bracket) {
            std::abort();  // a typed text made SQL that does not run
        }
        return 0;
    }
    if (!wildcards && rows->size() != expectedCount(prefixes)) {
        std::abort();  // the text widened or narrowed the query
    }
    return 0;
}
