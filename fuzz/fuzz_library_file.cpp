// libFuzzer target: a library opened from a file, as the window and the
// command line open one, by the connection: the input is written to a file,
// the connection opens it and runs the candidate query over it; then the file
// is cut to half (the request system rewriting it while it is open) and the
// next query reads it afresh. A damaged file may only end in DatabaseError.

#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "data/Connection.h"
#include "data/Value.h"
#include "data/access/Database.h"
#include "data/query/Executor.h"

using namespace vaskord::data;

namespace {

const QString& libraryPath() {
    static const QTemporaryDir dir;
    static const QString path = dir.path() + QStringLiteral("/曲库.mdb");
    return path;
}

void writeLibrary(const std::uint8_t* data, std::size_t size) {
    QFile file(libraryPath());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size)) {
        std::abort();
    }
}

void query(Connection& connection) {
    try {
        const std::unique_ptr<ResultSet> rows = executeSelect(
            connection.currentDatabase(),
            QStringLiteral(" Select S_Code,S_NAME,S_Singer1,S_Singer2,S_INPUTCODE,S_CopyDest, "
                           "S_COUNT,S_INPUTDATE,S_IFUsed from Ok_Song Where S_COUNT<100 and "
                           "S_INPUTDATE<#2015-01-01# and S_Code like '1%' order by "
                           "S_COUNT,S_INPUTCODE,S_Code"));
        const int columns = int(rows->columnNames().size());
        for (std::size_t row = 0; row < rows->size(); ++row) {
            for (int column = 0; column < columns; ++column) {
                displayText(rows->value(row, column));
            }
        }
    } catch (const DatabaseError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeLibrary(data, size);
    Connection connection;
    try {
        connection.reopenOn(libraryPath());
    } catch (const DatabaseError&) {
        return 0;
    }
    if (!connection.isOpen() || connection.libraryPath() != libraryPath()) {
        std::abort();  // opened without error, yet not that file
    }
    query(connection);
    // Another size is another file: read afresh, or refused.
    writeLibrary(data, size / 2);
    query(connection);
    return 0;
}
