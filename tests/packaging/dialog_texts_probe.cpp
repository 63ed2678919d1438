// Loaded into the packaged window program with LD_PRELOAD, so that the test
// sees the file dialogs exactly as the installed program shows them, with
// the translations the package brings along. Once the window is up it
// presses 选择(&C), then &添加(&A); for each dialog it waits until the folder
// is listed and prints what the dialog would show an operator, one text a
// line:
//   translations <folder the toolkit reads its translations from>
//   dialog <caption>
//   readonly <0|1>
//   text <label, box entry, column caption or tooltip>
//   button <caption, or tooltip of a button without one> <enabled 0|1>
//   action <context menu entry> <enabled 0|1>
//   type <type column of a listed folder>
// It answers any other box with its default button, prints "done" after the
// second dialog and ends the program.

#include <unistd.h>
#include <QAbstractButton>
#include <QAbstractProxyModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <cstdio>

namespace {

void print(const char* kind, const QString& text) {
    if (!text.isEmpty()) {
        std::printf("%s %s\n", kind, text.toUtf8().constData());
    }
}

void describe(QFileDialog* dialog) {
    print("translations", QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    print("dialog", dialog->windowTitle());
    std::printf("readonly %d\n", dialog->testOption(QFileDialog::ReadOnly) ? 1 : 0);
    for (const QLabel* label : dialog->findChildren<QLabel*>()) {
        print("text", label->text());
    }
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        const QString name = button->text().isEmpty() ? button->toolTip() : button->text();
        if (!name.isEmpty()) {
            std::printf("button %s %d\n", name.toUtf8().constData(), button->isEnabled() ? 1 : 0);
        }
        if (!button->text().isEmpty()) {
            print("text", button->toolTip());
        }
    }
    for (const QComboBox* box : dialog->findChildren<QComboBox*>()) {
        // The folder box lists the folders of the path: names, not texts.
        if (box->objectName() != QLatin1String("lookInCombo")) {
            for (int i = 0; i < box->count(); ++i) {
                print("text", box->itemText(i));
            }
        }
    }
    for (const QAction* action : dialog->findChildren<QAction*>()) {
        if (!action->text().isEmpty()) {
            std::printf("action %s %d\n", action->text().toUtf8().constData(),
                        action->isEnabled() && action->isVisible() ? 1 : 0);
        }
    }
    auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (view == nullptr) {
        return;
    }
    QAbstractItemModel* model = view->model();
    const QModelIndex root = view->rootIndex();
    for (int column = 0; column < model->columnCount(root); ++column) {
        print("text", model->headerData(column, Qt::Horizontal).toString());
    }
    // The view may show the file model through a proxy of the dialog's.
    auto* files = dialog->findChild<QFileSystemModel*>();
    const QAbstractProxyModel* proxy = dialog->proxyModel();
    for (int row = 0; row < model->rowCount(root); ++row) {
        const QModelIndex shown = model->index(row, 0, root);
        const QModelIndex file = proxy != nullptr ? proxy->mapToSource(shown) : shown;
        if (files != nullptr && files->isDir(file)) {
            print("type", model->index(row, 2, root).data().toString());
        }
    }
}

void press(const char* name) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() == QLatin1String("frmMain") && window->isVisible()) {
            if (auto* button = window->findChild<QPushButton*>(QLatin1String(name))) {
                QMetaObject::invokeMethod(button, &QPushButton::click, Qt::QueuedConnection);
            }
        }
    }
}

void watch() {
    static const char* const kButtons[] = {"btnSelectDB", "btnAdd"};
    static int described = 0;
    static int waited = 0;
    static bool pressed = false;
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // The model fills the type column in a thread of its own.
            if (++waited < 40) {
                return;
            }
            describe(dialog);
            waited = 0;
            pressed = false;
            if (++described == 2) {
                std::printf("done\n");
                std::fflush(stdout);
                ::_exit(0);
            }
            dialog->reject();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            // Cancelling the library dialog at start opens an empty path.
            box->defaultButton() ? box->defaultButton()->click() : box->reject();
        } else if (modal == nullptr && !pressed) {
            pressed = true;
            press(kButtons[described]);
        }
    });
    poll->start(50);
    // A program that never shows the dialogs must not hold the test up.
    QTimer::singleShot(60000, [] { ::_exit(3); });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(watch)
