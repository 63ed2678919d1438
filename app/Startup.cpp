// Settings made before the window opens: a start without a display ends
// with a sentence instead of the toolkit's abort, the desktop's theme stays
// out of the described look, and the operator's locale is chosen.

#include "app/Startup.h"

#include <QGuiApplication>
#include <QList>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace vaskord {

QString commandLineAnswer(const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument == u"-h"_s || argument == u"--help"_s) {
            return u"用法：vaskord [-h | --help | -v | --version]\n"
                   u"\n"
                   u"打开歌库清理窗口：选择歌库文件，添加歌曲路径，设定条件后按“Q.查询”，\n"
                   u"勾选歌曲后按“删除歌曲文件”删除其歌曲文件。歌库文件只读，从不改动；\n"
                   u"程序不保存任何设置。\n"
                   u"\n"
                   u"选项：\n"
                   u"  -h, --help      显示本帮助\n"
                   u"  -v, --version   显示版本号\n"
                   u"\n"
                   u"在命令行上做同样的工作，请用 vaskord-cli（见 vaskord-cli --help）。\n"_s;
        }
        if (argument == u"-v"_s || argument == u"--version"_s) {
            return u"vaskord " VASKORD_VERSION "\n"_s;
        }
    }
    return {};
}

QString missingDisplayMessage(const QByteArray& platform, const QByteArray& display,
                              const QByteArray& waylandDisplay) {
    // Without a chosen platform the toolkit takes X11, or Wayland in a Wayland session.
    const QByteArray first = platform.split(';').constFirst().split(':').constFirst().trimmed();
    const bool needsX11 = first == "xcb" || (first.isEmpty() && waylandDisplay.isEmpty());
    if (!needsX11 || !display.isEmpty()) {
        return {};
    }
    return u"没有可用的图形显示（未设置 DISPLAY），无法打开窗口。\n"
           u"请在桌面会话中运行，或在虚拟显示中运行，例如：xvfb-run -a vaskord"_s;
}

void keepDesktopThemeOut() {
    // "generic" is the toolkit's built-in theme, which loads no desktop library.
    qputenv("QT_QPA_PLATFORMTHEME", "generic");
    // Naming a theme is not enough: the toolkit still tries, after it, the
    // themes of the desktop it detects (XDG_CURRENT_DESKTOP: GTK's for GNOME
    // or XFCE, KDE's for KDE), and the first plugin found wins. Left unaware
    // of the desktop, it tries none of them.
    QGuiApplication::setDesktopSettingsAware(false);
}

void chooseOperatorLocale() {
    if (QLocale::system().language() == QLocale::C) {
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    }
}

}  // namespace vaskord
