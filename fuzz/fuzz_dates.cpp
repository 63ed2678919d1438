// libFuzzer target: the date texts an operator types, into the window's date
// box (read in the locale's short order, long format or year first) and as
// the command line's --before, and the size texts of --free. The first byte
// picks a locale, the rest is the text. Besides not crashing, a date the
// window reads must come back the same when shown in the locale's short
// format and read again; --before, read in the same locale, must take a text
// exactly when the date box does and as the same date (2015/1/2 is 2 January
// 2015 in every locale), and that date written year first must read back as
// itself; a size read must be a positive number of bytes that its own printed
// form reads back to within the rounding of that form.

#include <QDate>
#include <QLocale>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "base/DateText.h"
#include "cli/CommandLine.h"
#include "core/FileSizes.h"

namespace {

const QLocale& pickLocale(std::uint8_t byte) {
    static const QLocale locales[] = {
        QLocale(QLocale::Chinese, QLocale::China),
        QLocale(QLocale::Chinese, QLocale::Taiwan),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::English, QLocale::UnitedKingdom),
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::Japanese, QLocale::Japan),
        QLocale(QLocale::Korean, QLocale::SouthKorea),
        QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::Russian, QLocale::Russia),
        QLocale(QLocale::Arabic, QLocale::Egypt),
        QLocale(QLocale::Persian, QLocale::Iran),
        QLocale(QLocale::Hungarian, QLocale::Hungary),
        QLocale(QLocale::Bulgarian, QLocale::Bulgaria),
        QLocale(QLocale::Thai, QLocale::Thailand),
        QLocale::c(),
        QLocale(QLocale::Dutch, QLocale::Netherlands),
    };
    return locales[byte % std::size(locales)];
}

// The years the window's date box shows with four digits.
bool showable(const QDate& date) {
    return date.isValid() && date.year() >= 1000 && date.year() <= 9999;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const QLocale& locale = pickLocale(data[0]);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1),
                                           static_cast<qsizetype>(size - 1));

    const QString format = vaskord::shortDateFormat(locale);
    const std::optional<QDate> typed = vaskord::readTypedDate(text, locale);
    if (typed && showable(*typed)) {
        const QString shown = locale.toString(*typed, format);
        const std::optional<QDate> again = vaskord::readTypedDate(shown, locale);
        if (!again || *again != *typed) {
            std::abort();  // shown and read back, the date changed
        }
    }

    // A whole find command, so that nothing but the date can stop it.
    QLocale::setDefault(locale);
    const auto before = [](const QString& date) {
        return vaskord::cli::parseCommandLine({QStringLiteral("vaskord-cli"),
                                               QStringLiteral("find"), QStringLiteral("曲库.mdb"),
                                               QStringLiteral("--folder"), QStringLiteral("/歌曲"),
                                               QStringLiteral("--before"), date});
    };
    const vaskord::cli::Invocation invocation = before(text);
    const bool taken = invocation.usageError.isEmpty();
    if (taken != (typed && !typed->isNull())) {
        std::abort();  // the command line and the date box disagree on the text
    }
    if (taken) {
        if (!invocation.input.limitDate || invocation.input.date != *typed) {
            std::abort();  // --before took another date than the date box
        }
        if (showable(*typed)) {
            const vaskord::cli::Invocation again =
                before(typed->toString(QStringLiteral("yyyy-MM-dd")));
            if (!again.usageError.isEmpty() || again.input.date != *typed) {
                std::abort();  // the date written year first reads as another
            }
        }
    }

    if (const std::optional<qint64> bytes = vaskord::parseSizeText(text)) {
        if (*bytes <= 0) {
            std::abort();  // a size that frees nothing was taken
        }
        // The printed form keeps one decimal: within 5 % of the size. Near
        // 2^63 bytes it may round up past what a size can hold.
        const std::optional<qint64> again = vaskord::parseSizeText(vaskord::sizeText(*bytes));
        const bool huge = *bytes > (qint64{1} << 62);
        const double off =
            again ? std::abs(static_cast<double>(*again) - static_cast<double>(*bytes)) : 0;
        if ((!again && !huge) || off > static_cast<double>(*bytes) / 20 + 1) {
            std::abort();  // a printed size does not read back as itself
        }
    }
    return 0;
}
