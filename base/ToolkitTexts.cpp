// Loads Qt's own Chinese translation for the window and the command line
// alike, so that a button or a parser message of the toolkit's never reaches
// the operator in English.

#include "base/ToolkitTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace vaskord {

bool installToolkitChineseTexts() {
    // Owned by the application, so that it lives as long as the texts are used.
    auto* texts = new QTranslator(QCoreApplication::instance());
    if (!texts->load(QLocale(QLocale::Chinese, QLocale::China), u"qtbase"_s, u"_"_s,
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete texts;
        return false;
    }
    return QCoreApplication::installTranslator(texts);
}

}  // namespace vaskord
