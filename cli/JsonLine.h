#pragma once

#include <QList>
#include <QString>
#include <string>
#include <utility>

#include "data/Value.h"

namespace vaskord::cli {

using JsonField = std::pair<QString, data::Value>;

// One JSON object on one line, UTF-8, with the keys in the order given,
// appended to `out`. QJsonObject would sort the keys; scripts reading a
// select expect its order. Values take the forms of cli/JsonText.h.
void appendJsonLine(std::string& out, const QList<JsonField>& fields);

// A path carried as base/FileNames.h carries it, as fields: `key` as an
// operator reads it and, only when its bytes are no UTF-8, `key` + "_bytes"
// with the exact bytes, "%" and each byte that is no UTF-8 written "%XX".
// A missing path (empty) is null.
void appendPathFields(QList<JsonField>& fields, const QString& key, const QString& path);

}  // namespace vaskord::cli
