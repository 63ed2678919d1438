// One JSON object per line on standard output: how every command reports a
// row, so that scripts read the output without a parser for prose.

#include "cli/JsonLine.h"

#include "base/FileNames.h"
#include "cli/JsonText.h"

namespace vaskord::cli {

void appendJsonLine(std::string& out, const QList<JsonField>& fields) {
    out += '{';
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            out += ',';
        }
        const QString& key = fields[i].first;
        appendJsonString(out,
                         {reinterpret_cast<const char16_t*>(key.utf16()), std::size_t(key.size())});
        out += ':';
        appendJsonValue(out, fields[i].second);
    }
    out += "}\n";
}

void appendPathFields(QList<JsonField>& fields, const QString& key, const QString& path) {
    fields.append({key, path.isEmpty() ? data::Value() : data::Value(readablePath(path))});
    if (holdsRawBytes(path)) {
        fields.append({key + QStringLiteral("_bytes"), data::Value(escapedPath(path))});
    }
}

}  // namespace vaskord::cli
