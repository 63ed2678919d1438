#pragma once

#include <QString>

namespace vaskord::cli {

// Columns a text takes on a terminal: East Asian wide and full-width forms
// take two, as a terminal draws them.
int columnsOf(const QString& text);

// The text cut to at most `columns` columns, never inside a character.
QString cutToColumns(const QString& text, int columns);

// The width of the terminal on `fd`, or 0 when it is none or does not say.
int terminalColumns(int fd);

}  // namespace vaskord::cli
