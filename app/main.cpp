// The window program's entry: answers --help and --version in the shell,
// checks for a display, loads Qt's Chinese translations and opens the main
// window.

#include <QIcon>
#include <cstdio>

#include "app/Mainfrm.h"
#include "app/Startup.h"
#include "base/StandardStreams.h"
#include "base/ToolkitTexts.h"
#include "common/Application.h"
#include "data/USysset.h"

int main(int argc, char** argv) {
    vaskord::openClosedStandardStreams();
    // Asked from a shell, before anything of the window: no display is needed.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    if (const QString answer = vaskord::commandLineAnswer(arguments); !answer.isEmpty()) {
        std::fputs(answer.toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    // Checked before the application object exists: without an X server the
    // toolkit would abort with a message about plugins, not about the display.
    const QString noDisplay = vaskord::missingDisplayMessage(
        qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"), qgetenv("WAYLAND_DISPLAY"));
    if (!noDisplay.isEmpty()) {
        std::fprintf(stderr, "%s\n", noDisplay.toLocal8Bit().constData());
        return 2;
    }

    vaskord::keepDesktopThemeOut();
    vaskord::Application app(argc, argv);
    vaskord::chooseOperatorLocale();
    vaskord::installToolkitChineseTexts();

    // The installed menu entry and icon, so the desktop shows the window with them.
    QGuiApplication::setDesktopFileName(QStringLiteral("vaskord"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("vaskord")));

    vaskord::data::Tsysset sysset;
    vaskord::TfrmMain frmMain(sysset.conDB);
    frmMain.show();
    return QApplication::exec();
}
