// Disk space as operators read it: sizes in steps of 1024 and the summary
// lines that count files and the space a run gives back.

#include "core/FileSizes.h"

#include <array>
#include <cmath>
#include <limits>

#include "core/Texts.h"

using namespace Qt::StringLiterals;

namespace vaskord {

QString sizeText(qint64 bytes) {
    constexpr qint64 kStep = 1024;
    if (bytes < kStep) {
        return texts::kSizeInBytes.arg(bytes);
    }
    static const std::array<QString, 5> kUnits = {u"KB"_s, u"MB"_s, u"GB"_s, u"TB"_s, u"PB"_s};
    double value = static_cast<double>(bytes) / kStep;
    std::size_t unit = 0;
    // Rounded to one decimal, as shown: 1023.96 MB reads "1.0 GB", not "1024.0 MB".
    while (unit + 1 < kUnits.size() && std::round(value * 10) / 10 >= kStep) {
        value /= kStep;
        ++unit;
    }
    return texts::kSizeInUnits.arg(QString::number(value, 'f', 1), kUnits[unit]);
}

namespace {
__extension__ typedef unsigned __int128 Wide;
}  // namespace

std::optional<qint64> parseSizeText(const QString& text) {
    // Digits are kept apart from the unit so that "1.5T" is exact: the
    // mantissa stays below 10^18 and the product with any unit fits 128 bits.
    constexpr int kMaxDigits = 18;
    qsizetype at = 0;
    Wide mantissa = 0;
    int digits = 0;
    int fractionDigits = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c == u'.' && !point) {
            point = true;
            continue;
        }
        if (c < u'0' || c > u'9') {
            break;
        }
        if (digits == 0 && c == u'0' && !point) {
            continue;  // leading zeros are no precision
        }
        if (++digits > kMaxDigits) {
            return std::nullopt;
        }
        mantissa = mantissa * 10 + static_cast<unsigned>(c.unicode() - u'0');
        fractionDigits += point ? 1 : 0;
    }
    // At least one digit, and no bare "." or a point with nothing after it.
    const QStringView number = QStringView(text).left(at);
    if (number.isEmpty() || number == u"."_s || number.endsWith(u'.') || number.startsWith(u'.')) {
        return std::nullopt;
    }
    QString unit = text.mid(at);
    if (unit.startsWith(u' ')) {
        unit.remove(0, 1);
    }
    unit = unit.toUpper();
    if (unit == texts::kBytesUnit) {
        unit.clear();  // as sizeText prints sizes below 1 KB
    }
    if (unit.size() == 2 && unit.endsWith(u'B') && !unit.startsWith(u'B')) {
        unit.chop(1);
    }
    static const QString kUnits = u"BKMGTP"_s;
    const qsizetype power = unit.isEmpty() ? 0 : unit.size() == 1 ? kUnits.indexOf(unit.at(0)) : -1;
    if (power < 0 || (power == 0 && text.endsWith(u' '))) {
        return std::nullopt;
    }
    Wide scale = 1;
    for (int i = 0; i < fractionDigits; ++i) {
        scale *= 10;
    }
    const Wide product = mantissa << (10 * power);
    const Wide bytes = (product + scale - 1) / scale;
    if (bytes == 0 || bytes > static_cast<Wide>(std::numeric_limits<qint64>::max())) {
        return std::nullopt;
    }
    return static_cast<qint64>(bytes);
}

QString listedTotal(qint64 files, qint64 bytes) {
    return texts::kListedTotal.arg(QString::number(files), sizeText(bytes));
}

QString freedTotal(qint64 bytes) {
    return texts::kFreedTotal.arg(sizeText(bytes));
}

}  // namespace vaskord
