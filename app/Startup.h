#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vaskord {

// What the program answers in the shell instead of opening the window: the
// usage for -h or --help, the version for -v or --version, anywhere among the
// arguments. Empty for every other command line, which the toolkit reads.
QString commandLineAnswer(const QStringList& arguments);

// The message to print instead of opening the window when the toolkit would
// talk to an X server that is not there; empty when the window can open.
QString missingDisplayMessage(const QByteArray& platform, const QByteArray& display,
                              const QByteArray& waylandDisplay);

// The regional settings dates are shown and read in: the operator's own, or
// Chinese (China) where the system names none (the C locale).
void chooseOperatorLocale();

// Keeps the desktop's theme out, before the application object exists, under
// any desktop (GNOME, KDE, XFCE or none). The program dresses its own windows
// and dialogs and stores nothing; a desktop theme (GTK's) would swap in the
// desktop's icons and button texts and write its settings under the home
// folder and the runtime folder, whichever dialog is shown.
void keepDesktopThemeOut();

}  // namespace vaskord
