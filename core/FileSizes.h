#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace vaskord {

// An amount of disk space as operators read it: "512 字节", "1.5 KB", "3.2 GB".
// Units step by 1024, as the operators' file managers count, with one decimal
// once past bytes.
QString sizeText(qint64 bytes);

// A size as an operator types it: "500M", "20G", "1.5T", "1.5 GB", "4096",
// or as sizeText prints it ("512 字节").
// Units step by 1024, as sizeText prints them; a fraction of a byte counts as
// a whole one. Nothing for any other text, for zero, or for more bytes than a
// file system can hold (above 2^63 - 1).
std::optional<qint64> parseSizeText(const QString& text);

// The totals under a listing and under a deletion; only files actually
// removed count towards the space freed.
QString listedTotal(qint64 files, qint64 bytes);
QString freedTotal(qint64 bytes);

}  // namespace vaskord
