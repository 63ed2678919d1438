// What the command line knows of the terminal it writes to: how wide it is,
// and how wide a text is on it, so that tables line up and a line that
// rewrites itself never wraps into a second one.

#include "cli/Terminal.h"

#include <sys/ioctl.h>

#include <QList>

namespace vaskord::cli {

namespace {

int columnsOfChar(char32_t u) {
    const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                      (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                      (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                      (u >= 0xFFE0 && u <= 0xFFE6) || (u >= 0x20000 && u <= 0x3FFFD);
    return wide ? 2 : 1;
}

}  // namespace

int columnsOf(const QString& text) {
    int columns = 0;
    for (const char32_t u : text.toUcs4()) {
        columns += columnsOfChar(u);
    }
    return columns;
}

QString cutToColumns(const QString& text, int columns) {
    int used = 0;
    for (qsizetype i = 0; i < text.size();) {
        const char32_t u = text.at(i).isHighSurrogate() && i + 1 < text.size()
                               ? QChar::surrogateToUcs4(text.at(i), text.at(i + 1))
                               : text.at(i).unicode();
        const qsizetype units = u > 0xFFFF ? 2 : 1;
        used += columnsOfChar(u);
        if (used > columns) {
            return text.left(i);
        }
        i += units;
    }
    return text;
}

int terminalColumns(int fd) {
    winsize size{};
    return ::ioctl(fd, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace vaskord::cli
