// Opens the window and both of its dialogs, as an operator would at a first
// run, cancels each and closes the window. The window test runs it with a
// scratch home folder to see what is left behind there. Prints the caption of
// each dialog it cancelled, one a line, followed by " 只读" for a file dialog
// that offers no renaming or deleting, and the texts of its buttons, which a
// desktop theme would change.
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "app/Mainfrm.h"
#include "app/Startup.h"
#include "base/ToolkitTexts.h"
#include "common/Application.h"
#include "common/Pubs.h"
#include "data/USysset.h"

int main(int argc, char** argv) {
    vaskord::keepDesktopThemeOut();
    vaskord::Application app(argc, argv);
    vaskord::installToolkitChineseTexts();
    // Cancelling the library dialog at start opens an empty path: answer the error box.
    vaskord::setMessageBoxFunction([](const QString&, const QString&, int) { return 1; });

    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            const auto* files = qobject_cast<QFileDialog*>(dialog);
            const bool readOnly = files != nullptr && files->testOption(QFileDialog::ReadOnly);
            QStringList buttons;
            for (const QPushButton* button : dialog->findChildren<QPushButton*>()) {
                buttons << button->text();
            }
            std::printf("%s%s %s\n", dialog->windowTitle().toUtf8().constData(),
                        readOnly ? " 只读" : "", buttons.join(u'|').toUtf8().constData());
            dialog->reject();
        }
    });
    canceller.start(20);

    vaskord::data::Tsysset sysset;
    vaskord::TfrmMain frmMain(sysset.conDB);
    frmMain.show();
    frmMain.btnSelectDB->click();
    frmMain.btnAdd->click();
    frmMain.btnClose->click();
    return 0;
}
