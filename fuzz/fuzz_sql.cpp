// libFuzzer target: the input is the SQL text of one query, run by the
// tokenizer, the parser and the executor over the edge library of the tests
// (every column type, empty and odd values). Each row that comes back is read
// in all three forms the front ends read. Any text may only end in a
// DatabaseError; anything else the fuzzer reports.

#include <QFile>
#include <cstdint>
#include <string>

#include "cli/JsonRows.h"
#include "data/Connection.h"
#include "data/Value.h"
#include "data/access/Database.h"
#include "data/query/Executor.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString sql =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const std::unique_ptr<ResultSet> rows = executeSelect(fixtureLibrary(), sql);
        const int columns = int(rows->columnNames().size());
        std::string json;
        QString text;
        const vaskord::cli::JsonRowWriter writer(*rows);
        for (std::size_t row = 0; row < rows->size(); ++row) {
            for (int column = 0; column < columns; ++column) {
                displayText(rows->value(row, column));
                rows->readFieldText(row, column, text);
            }
            writer.append(row, json);
        }
    } catch (const DatabaseError&) {
    }
    return 0;
}
