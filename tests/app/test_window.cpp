#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractProxyModel>
#include <QCheckBox>
#include <QCompleter>
#include <QCursor>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <cstdio>
#include <memory>

#include "app/DateEdit.h"
#include "app/IntSpinEdit.h"
#include "app/Mainfrm.h"
#include "app/Startup.h"
#include "common/Application.h"
#include "common/ScreenCursor.h"
#include "core/FileSizes.h"
#include "data/USysset.h"
#include "tests/common/MessageBoxRecorder.h"
#include "tests/support/Unprivileged.h"

using namespace Qt::StringLiterals;
using vaskord::TfrmMain;
using vaskord::test::MessageBoxRecorder;

namespace {

const QString kFixtures = QStringLiteral(VASKORD_FIXTURES);

QStringList rowTexts(const QTreeWidgetItem* item) {
    QStringList cells;
    for (int column = 0; column < item->columnCount(); ++column) {
        cells << item->text(column);
    }
    return cells;
}

QStringList songCodes(const QTreeWidget* list) {
    QStringList codes;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        codes << list->topLevelItem(row)->text(0);
    }
    return codes;
}

// Records the text a widget paints and where: what an operator can read.
class TextRecorder final : public QPaintEngine {
public:
    struct Run {
        QPointF at;
        QString text;
    };
    QList<Run> runs;
    QList<QRectF> pixmaps;  // the inked part of each

    TextRecorder() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    // Where the pixmap's visible pixels end on the right.
    void drawPixmap(const QRectF& at, const QPixmap& pixmap, const QRectF&) override {
        const QImage image = pixmap.toImage();
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = inked; x < image.width(); ++x) {
                if (qAlpha(image.pixel(x, y)) != 0) {
                    inked = x + 1;
                }
            }
        }
        const QRectF placed = state->transform().mapRect(at);
        pixmaps.append(QRectF(placed.left(), placed.top(),
                              placed.width() * inked / std::max(1, image.width()),
                              placed.height()));
    }
    void drawPath(const QPainterPath&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        runs.append({at, item.text()});
    }
    Type type() const override { return QPaintEngine::User; }
};

class TextCanvas final : public QPaintDevice {
public:
    explicit TextCanvas(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    const QList<TextRecorder::Run>& runs() const { return m_engine.runs; }
    const QList<QRectF>& pixmaps() const { return m_engine.pixmaps; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return m_size.width();
            case PdmHeight:
                return m_size.height();
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                return 96;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return int(devicePixelRatioFScale());
            default:
                return 0;
        }
    }

private:
    QSize m_size;
    mutable TextRecorder m_engine;
};

// The text runs a widget paints.
QList<TextRecorder::Run> paintedText(QWidget* widget) {
    TextCanvas canvas(widget->size());
    widget->render(&canvas);
    return canvas.runs();
}

// Whether the long operations' hand pointer is the application's cursor now.
bool handCursorShown() {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor != nullptr && cursor->shape() == Qt::PointingHandCursor;
}

// A window on a fresh connection, with the folder chooser answering from a list.
struct Window {
    vaskord::data::Tsysset sysset;
    TfrmMain frm{sysset.conDB};
    QStringList folderAnswers;

    Window() {
        frm.chooseSongFolder = [this] {
            return folderAnswers.isEmpty() ? QString() : folderAnswers.takeFirst();
        };
    }
    void chooseLibrary(const QString& path) {
        frm.runLibraryDialog = [path](QFileDialog& dialog) { emit dialog.currentChanged(path); };
        frm.btnSelectDB->click();
    }
    void addFolder(const QString& folder) {
        folderAnswers << folder;
        frm.btnAdd->click();
    }
};

// A song folder with a Chinese name holding files for some songs of songs-edge.mdb.
struct SongFolder {
    QTemporaryDir dir;
    QString path;
    explicit SongFolder(const QStringList& codes, const QString& name = u"歌曲"_s)
        : path(dir.filePath(name)) {
        QDir().mkpath(path);
        for (const QString& code : codes) {
            QFile file(path + u'/' + code + u".mpg"_s);
            file.open(QIODevice::WriteOnly);
        }
    }
    QString file(const QString& code) const { return path + u'/' + code + u".mpg"_s; }
};

// A folder of libraries to browse: 甲.mdb and 乙.mdb, and a folder 旧 beside them.
struct LibraryFolder {
    QTemporaryDir dir;
    QString path = dir.filePath(u"曲库"_s);
    LibraryFolder() {
        QDir().mkpath(path + u"/旧"_s);
        QFile::copy(kFixtures + u"/songs-edge.mdb"_s, file(u"甲.mdb"_s));
        QFile::copy(kFixtures + u"/songs-edge.mdb"_s, file(u"乙.mdb"_s));
    }
    QString file(const QString& name) const { return name.isEmpty() ? name : path + u'/' + name; }
};

// Types text into a box key by key, as a keyboard or an input method gives it.
void typeInto(QWidget* box, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Does one step in the library dialog, as the operator would:
// "click NAME" clicks an entry of the folder shown, "up" goes up a folder with
// the keyboard, "type TEXT" types into the name box, "enter" presses Enter
// there, "no completion" checks that no completion list is left over the
// dialog, "open" presses the open button, "open off" checks that it cannot be
// pressed and "cancel" presses Escape.
void dialogStep(QFileDialog& dialog, const QString& folder, const QString& step) {
    auto* view = dialog.findChild<QAbstractItemView*>(u"treeView"_s);
    auto* nameBox = dialog.findChild<QLineEdit*>(u"fileNameEdit"_s);
    QVERIFY(view != nullptr && view->isVisible() && nameBox != nullptr);
    const QString verb = step.section(u' ', 0, 0);
    const QString argument = step.section(u' ', 1);
    if (verb == u"click"_s) {
        // The view shows the file model through the dialog's size column.
        auto* files = dialog.findChild<QFileSystemModel*>();
        QVERIFY(files != nullptr && dialog.proxyModel() != nullptr);
        const QModelIndex index =
            dialog.proxyModel()->mapFromSource(files->index(folder + u'/' + argument));
        QTRY_VERIFY(index.isValid() && view->visualRect(index).isValid());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
        QTRY_COMPARE(view->currentIndex(), index);
    } else if (verb == u"up"_s) {
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Backspace);
    } else if (verb == u"type"_s) {
        nameBox->setFocus();
        QTRY_VERIFY(nameBox->hasFocus());
        nameBox->clear();
        typeInto(nameBox, QString(argument).replace(u"FOLDER"_s, folder));
    } else if (verb == u"enter"_s) {
        QTest::keyClick(nameBox, Qt::Key_Return);
    } else if (step == u"no completion"_s) {
        QTest::qWait(50);
        QVERIFY(!nameBox->completer()->popup()->isVisible());
    } else if (step == u"open off"_s) {
        auto* buttons = dialog.findChild<QDialogButtonBox*>(u"buttonBox"_s);
        QTRY_VERIFY(!buttons->button(QDialogButtonBox::Open)->isEnabled());
    } else if (verb == u"open"_s) {
        auto* buttons = dialog.findChild<QDialogButtonBox*>(u"buttonBox"_s);
        QPushButton* open = buttons->button(QDialogButtonBox::Open);
        QTRY_VERIFY(open->isEnabled());
        // Typing may have left the completion list open; a click elsewhere
        // would only close it.
        if (QCompleter* completer = nameBox->completer(); completer->popup()->isVisible()) {
            QTest::keyClick(completer->popup(), Qt::Key_Escape);
        }
        QTest::mouseClick(open, Qt::LeftButton);
    } else if (verb == u"cancel"_s) {
        QTest::keyClick(dialog.focusWidget() ? dialog.focusWidget() : &dialog, Qt::Key_Escape);
    } else {
        QFAIL(qPrintable(u"unknown step "_s + step));
    }
}

// Presses 选择(&C) and goes through the library dialog step by step; a step
// that fails leaves the dialog, so the test goes on.
void runLibraryDialog(Window& w, const QString& folder, const QStringList& steps) {
    w.frm.runLibraryDialog = [](QFileDialog& dialog) { dialog.exec(); };
    w.frm.dlgOpen1->setDirectory(folder);
    QFileDialog* dialog = w.frm.dlgOpen1;
    QTimer::singleShot(0, dialog, [dialog, folder, steps] {
        [&] {
            QTRY_VERIFY(dialog->isActiveWindow());
            for (const QString& step : steps) {
                dialogStep(*dialog, QDir(dialog->directory()).absolutePath(), step);
                if (QTest::currentTestFailed()) {
                    return;
                }
            }
        }();
        QTRY_VERIFY(!dialog->isVisible() || (dialog->reject(), true));
    });
    w.frm.btnSelectDB->click();
}

// Songs of songs-edge.mdb numbered 1300…, request count below 100, in query
// order with their files: 13008 (-1), 13001 (0), 13005 (3), 13007 (99). Two
// more rows qualify without a file: 13004 and "13002 ".
const QStringList kListedCodes = {u"13008"_s, u"13001"_s, u"13005"_s, u"13007"_s};
const QString kListedSummary = u"符合条件的曲库记录数为:6,匹配歌曲文件的数量为:4"_s;

// Opens songs-edge.mdb, adds the folder, asks for the songs above and queries.
void queryEdgeLibrary(Window& w, const SongFolder& folder) {
    w.chooseLibrary(kFixtures + u"/songs-edge.mdb"_s);
    w.addFolder(folder.path);
    w.frm.edtCount->lineEdit()->setText(u"100"_s);
    w.frm.cbSongNo->setChecked(true);
    w.frm.edtSongNo->setText(u" 1300 "_s);
    w.frm.btnQuery->click();
}

}  // namespace

class TestWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China)); }
    void cleanup() {
        vaskord::setDefaultCursor();
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    }

    void components_data() {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");  // width or height -1: sized to its text
        QTest::addColumn<QString>("text");
        const auto row = [](const char* name, const char* parent, QRect geometry,
                            const QString& text = {}) {
            QTest::newRow(name) << QString::fromLatin1(parent) << geometry << text;
        };
        row("pnl2", "frmMain", {1, -1, 296, 733});
        row("lbl5", "pnl2", {14, 14, -1, -1}, u"歌库文件:"_s);
        row("edt1", "pnl2", {80, 9, 187, 24});
        row("btnSelectDB", "pnl2", {174, 43, 90, 28}, u"选择(&C)"_s);
        row("lbl1", "pnl2", {14, 130, -1, -1}, u"歌曲路径:"_s);
        row("edtPath", "pnl2", {80, 107, 185, 263});
        row("btnClear", "pnl2", {82, 379, 80, 28}, u"清空"_s);
        row("btnAdd", "pnl2", {174, 379, 90, 28}, u"&添加(&A)"_s);
        row("pnl1", "frmMain", {298, 1, 824, 80});
        row("gb1", "pnl1", {0, 2, 265, 77}, u"必选条件"_s);
        row("lbl3", "gb1", {13, 34, -1, -1}, u"点播量<"_s);
        row("edtCount", "gb1", {61, 32, 57, -1});
        row("lbl2", "gb1", {128, 34, -1, -1}, u"歌曲文件数量"_s);
        row("edtShowCount", "gb1", {205, 32, 49, -1});
        row("gb2", "pnl1", {264, 2, 440, 77}, u"可选条件"_s);
        row("cbLimitDate", "gb2", {9, 19, 81, -1}, u"录入日期<"_s);
        row("dtDate", "gb2", {87, 18, 74, -1});
        row("cbSongNo", "gb2", {227, 19, 71, -1}, u"编号开头"_s);
        row("edtSongNo", "gb2", {298, 18, 129, 24});
        row("cbSongName", "gb2", {9, 43, 71, -1}, u"名称开头"_s);
        row("edtSongName", "gb2", {82, 42, 129, 24});
        row("cbSingerName", "gb2", {227, 43, 71, -1}, u"歌星姓名"_s);
        row("edtSingerName", "gb2", {298, 42, 129, 24});
        row("btnQuery", "pnl1", {725, 22, 84, 33}, u"Q.查询"_s);
        row("lvSong", "frmMain", {297, 80, 831, 609});
        row("btnSelectAll", "frmMain", {336, 697, 90, 28}, u"全选"_s);
        row("btnDeleteSong", "frmMain", {446, 697, 120, 28}, u"删除歌曲文件"_s);
        row("btnClose", "frmMain", {1015, 693, 84, 33}, u"关闭"_s);
    }
    void components() {
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        Window w;
        auto* widget = w.frm.findChild<QWidget*>(QString::fromLatin1(QTest::currentDataTag()));
        QVERIFY(widget != nullptr);
        QCOMPARE(widget->parentWidget()->objectName(), parent);
        QCOMPARE(widget->pos(), geometry.topLeft());
        if (geometry.width() >= 0) {
            QCOMPARE(widget->width(), geometry.width());
        }
        if (geometry.height() >= 0) {
            QCOMPARE(widget->height(), geometry.height());
        }
        if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            QCOMPARE(box->title(), text);
        } else if (!text.isEmpty()) {
            QCOMPARE(widget->property("text").toString(), text);
        }
    }

    // What the operator sees before touching anything.
    void defaults() {
        Window w;
        TfrmMain& f = w.frm;
        QCOMPARE(f.windowTitle(), u"Vaskord"_s);
        QCOMPARE(f.minimumSize(), QSize(1125, 734));
        QCOMPARE(f.maximumSize(), QSize(1125, 734));
        QVERIFY(!(f.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(f.windowFlags() & Qt::WindowMinimizeButtonHint);
        QCOMPARE(f.pos(), QPoint(74, 96));

        QCOMPARE(f.edtCount->text(), u"1"_s);
        QCOMPARE(std::pair(f.edtCount->minimum(), f.edtCount->maximum()), std::pair(1, 100));
        QCOMPARE(f.edtShowCount->text(), u"100"_s);
        QCOMPARE(std::pair(f.edtShowCount->minimum(), f.edtShowCount->maximum()),
                 std::pair(1, 1000));
        QCOMPARE(f.dtDate->date(), QDate(2015, 1, 1));
        QCOMPARE(f.dtDate->text(), u"2015/1/1"_s);
        for (QCheckBox* box : {f.cbLimitDate, f.cbSongNo, f.cbSongName, f.cbSingerName}) {
            QVERIFY2(!box->isChecked(), qPrintable(box->objectName()));
        }
        QVERIFY(f.edt1->text().isEmpty());
        QVERIFY(f.edt1->isReadOnly());
        QVERIFY(!(f.edt1->focusPolicy() & Qt::TabFocus));
        QCOMPARE(f.edtSongNo->maxLength(), 20);
        QCOMPARE(f.edtSongName->maxLength(), 50);
        QCOMPARE(f.edtSingerName->maxLength(), 50);
        QVERIFY(f.edtPath->toPlainText().isEmpty());
        QVERIFY(f.edtPath->isReadOnly());
        QCOMPARE(f.edtPath->lineWrapMode(), QPlainTextEdit::NoWrap);

        QCOMPARE(f.lvSong->topLevelItemCount(), 0);
        QVERIFY(!f.lvSong->rootIsDecorated());
        QVERIFY(!f.lvSong->header()->sectionsClickable());
        QCOMPARE(f.lvSong->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(f.lvSong->selectionBehavior(), QAbstractItemView::SelectRows);
        const QList<std::pair<QString, int>> columns = {
            {u"编号"_s, 100}, {u"歌曲名称"_s, 150}, {u"歌手1"_s, 80},    {u"歌手2"_s, 80},
            {u"版本"_s, 80},  {u"点播量"_s, 50},    {u"录入日期"_s, 80}, {u"歌曲路径"_s, 200}};
        QCOMPARE(f.lvSong->columnCount(), columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            QCOMPARE(f.lvSong->headerItem()->text(i), columns[i].first);
            QCOMPARE(f.lvSong->columnWidth(i), columns[i].second);
        }

        for (QPushButton* b :
             {f.btnSelectDB, f.btnClear, f.btnAdd, f.btnSelectAll, f.btnDeleteSong}) {
            QCOMPARE(b->cursor().shape(), Qt::PointingHandCursor);
        }
        for (QPushButton* b :
             {f.btnQuery, f.btnSelectDB, f.btnAdd, f.btnDeleteSong, f.btnSelectAll, f.btnClose}) {
            QVERIFY2(!b->icon().isNull(), qPrintable(b->objectName()));
        }

        QCOMPARE(f.dlgOpen1->windowTitle(), u"原曲库路径"_s);
        QCOMPARE(f.dlgOpen1->nameFilters(), QStringList{u"access数据库 (*.mdb)"_s});
        QCOMPARE(f.dlgOpen1->defaultSuffix(), u"mdb"_s);
        // The program only reads: no dialog of it renames or deletes.
        for (const QFileDialog* dialog : {f.dlgOpen1, f.dlgOpenPath}) {
            QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
            QVERIFY(dialog->testOption(QFileDialog::ReadOnly));
        }
        QCOMPARE(f.dlgOpen1->fileMode(), QFileDialog::ExistingFile);
        QVERIFY(f.songFolders().isEmpty());
    }

    // A button's glyph keeps clear of its caption.
    void glyphs() {
        Window w;
        w.frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.frm));
        for (QPushButton* b : {w.frm.btnQuery, w.frm.btnSelectDB, w.frm.btnAdd, w.frm.btnDeleteSong,
                               w.frm.btnSelectAll, w.frm.btnClose}) {
            TextCanvas canvas(b->size());
            b->render(&canvas);
            QCOMPARE(canvas.pixmaps().size(), 1);
            QVERIFY(!canvas.runs().isEmpty());
            const qreal glyphRight = canvas.pixmaps().constFirst().right();
            QVERIFY2(canvas.runs().constFirst().at.x() >= glyphRight + 4,
                     qPrintable(b->objectName() + u": glyph ends at "_s +
                                QString::number(glyphRight) + u", text starts at "_s +
                                QString::number(canvas.runs().constFirst().at.x())));
        }
    }

    void spinEditSettle_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("shown");
        QTest::newRow("in range") << u"42"_s << true << u"42"_s;
        QTest::newRow("empty takes the minimum") << u""_s << true << u"1"_s;
        QTest::newRow("below the range") << u"0"_s << true << u"1"_s;
        QTest::newRow("negative") << u"-5"_s << true << u"1"_s;
        QTest::newRow("above the range") << u"101"_s << true << u"100"_s;
        QTest::newRow("beyond any integer") << u"99999999999999999999"_s << true << u"100"_s;
        QTest::newRow("plus sign") << u"+7"_s << true << u"7"_s;
        QTest::newRow("exponent") << u"5e1"_s << true << u"50"_s;
        QTest::newRow("huge exponent") << u"1e999"_s << true << u"100"_s;
        QTest::newRow("fraction by exponent") << u"5e-1"_s << false << u"5e-1"_s;
        QTest::newRow("signs only") << u"--"_s << false << u"--"_s;
        QTest::newRow("letter only") << u"e"_s << false << u"e"_s;
        QTest::newRow("sign inside") << u"1-2"_s << false << u"1-2"_s;
    }
    void spinEditSettle() {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, shown);
        vaskord::IntSpinEdit edit;
        edit.setRange(1, 100);
        edit.setValue(9);
        edit.lineEdit()->setText(typed);
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(edit.text(), shown);
        QCOMPARE(edit.value(), accepted ? shown.toInt() : 9);
    }

    void spinEditTyping() {
        vaskord::IntSpinEdit edit;
        edit.setRange(1, 1000);
        edit.lineEdit()->clear();
        QTest::keyClicks(&edit, "1a2+ .b-eE3,");
        edit.lineEdit()->insert(u"１"_s);  // a full-width digit, as an input method gives it
        QCOMPARE(edit.text(), u"12+-eE3"_s);
    }

    void spinEditStep_data() {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        QTest::newRow("up") << 1 << int(Qt::Key_Up) << 2;
        QTest::newRow("down stops at the minimum") << 1 << int(Qt::Key_Down) << 1;
        QTest::newRow("up stops at the maximum") << 100 << int(Qt::Key_Up) << 100;
        QTest::newRow("page up") << 1 << int(Qt::Key_PageUp) << 11;
        QTest::newRow("page up stops at the maximum") << 95 << int(Qt::Key_PageUp) << 100;
        QTest::newRow("page down stops at the minimum") << 5 << int(Qt::Key_PageDown) << 1;
    }
    void spinEditStep() {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        vaskord::IntSpinEdit edit;
        edit.setRange(1, 100);
        edit.setValue(start);
        QTest::keyClick(&edit, Qt::Key(key));
        QCOMPARE(edit.value(), expected);
        QCOMPARE(edit.text(), QString::number(expected));
    }

    // Typed dates under locales whose short format has a four-digit year
    // (zh_CN "yyyy/M/d") or a two-digit one (en_US "M/d/yy", de_DE "dd.MM.yy").
    // A settled date shows a four-digit year, so leaving the box again keeps it.
    void dateEditSettle_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("shown");
        const auto row = [](const char* name, const char* locale, const QString& typed, QDate date,
                            const QString& shown) {
            QTest::newRow(name) << QString::fromLatin1(locale) << typed << date.isValid() << date
                                << shown;
        };
        row("zh_CN short format", "zh_CN", u"2016/2/29"_s, {2016, 2, 29}, u"2016/2/29"_s);
        row("zh_CN ISO", "zh_CN", u"2016-03-04"_s, {2016, 3, 4}, u"2016/3/4"_s);
        row("zh_CN 1930", "zh_CN", u"1930/6/1"_s, {1930, 6, 1}, u"1930/6/1"_s);
        row("zh_CN two-digit year", "zh_CN", u"16/2/29"_s, {2016, 2, 29}, u"2016/2/29"_s);
        row("en_US four-digit year", "en_US", u"1/2/2015"_s, {2015, 1, 2}, u"1/2/2015"_s);
        row("en_US two-digit year", "en_US", u"1/2/15"_s, {2015, 1, 2}, u"1/2/2015"_s);
        row("en_US 1930", "en_US", u"6/1/1930"_s, {1930, 6, 1}, u"6/1/1930"_s);
        row("en_US two-digit year 49", "en_US", u"12/31/49"_s, {2049, 12, 31}, u"12/31/2049"_s);
        row("en_US two-digit year 50", "en_US", u"1/1/50"_s, {1950, 1, 1}, u"1/1/1950"_s);
        row("en_US ISO", "en_US", u"2015-1-2"_s, {2015, 1, 2}, u"1/2/2015"_s);
        row("de_DE two-digit day and month", "de_DE", u"02.01.2015"_s, {2015, 1, 2},
            u"02.01.2015"_s);
        row("de_DE one-digit day and month", "de_DE", u"2.1.2015"_s, {2015, 1, 2}, u"02.01.2015"_s);
        row("de_DE two-digit year", "de_DE", u"2.1.15"_s, {2015, 1, 2}, u"02.01.2015"_s);
        row("de_DE 1930", "de_DE", u"01.06.1930"_s, {1930, 6, 1}, u"01.06.1930"_s);
        row("de_DE ISO", "de_DE", u"2015-01-02"_s, {2015, 1, 2}, u"02.01.2015"_s);
        // 2000 was a leap year: a two-digit year is read as 1950 to 2049 before
        // the date is checked, not as 1900 and moved on.
        row("en_US leap day of 00", "en_US", u"2/29/00"_s, {2000, 2, 29}, u"2/29/2000"_s);
        row("de_DE leap day of 00", "de_DE", u"29.02.00"_s, {2000, 2, 29}, u"29.02.2000"_s);
        row("zh_CN leap day of 00", "zh_CN", u"00/2/29"_s, {2000, 2, 29}, u"2000/2/29"_s);
        row("en_US two-digit year 99", "en_US", u"12/31/99"_s, {1999, 12, 31}, u"12/31/1999"_s);
        // Refused: the text stays and so does the date.
        row("en_US day first", "en_US", u"13/1/2015"_s, {}, u"13/1/2015"_s);
        row("de_DE month first", "de_DE", u"1/13/2015"_s, {}, u"1/13/2015"_s);
        row("zh_CN no such day", "zh_CN", u"2015/2/30"_s, {}, u"2015/2/30"_s);
        row("de_DE no leap day in 1900", "de_DE", u"29.02.1900"_s, {}, u"29.02.1900"_s);
        row("en_US no leap day in 2049", "en_US", u"2/29/49"_s, {}, u"2/29/49"_s);
        row("zh_CN no date", "zh_CN", u"明天"_s, {}, u"明天"_s);
        row("zh_CN before the common era", "zh_CN", u"-2015/1/1"_s, {}, u"-2015/1/1"_s);
        row("en_US three-digit year", "en_US", u"1/2/201"_s, {}, u"1/2/201"_s);
        // Emptied: no date.
        QTest::newRow("zh_CN emptied") << u"zh_CN"_s << u""_s << true << QDate() << u""_s;
        QTest::newRow("en_US blanks only") << u"en_US"_s << u"  "_s << true << QDate() << u""_s;
    }
    void dateEditSettle() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QDate, date);
        QFETCH(QString, shown);
        QLocale::setDefault(QLocale(locale));
        vaskord::DateEdit edit;
        edit.setDate(QDate(2015, 1, 1));
        const QString startText = edit.text();
        edit.setText(typed);
        QTest::keyClick(&edit, Qt::Key_Return);
        QCOMPARE(edit.settle(), accepted);
        QCOMPARE(edit.date(), accepted ? date : QDate(2015, 1, 1));
        QCOMPARE(edit.text(), shown);
        if (accepted) {
            // Leaving the box again changes nothing.
            QVERIFY(edit.settle());
            QCOMPARE(edit.date(), date);
            QCOMPARE(edit.text(), shown);
        }
        edit.setDate(QDate(2015, 1, 1));
        QCOMPARE(edit.text(), startText);
        QVERIFY(edit.settle());
        QCOMPARE(edit.date(), QDate(2015, 1, 1));
    }

    // A refused date says what is wrong with it: a day the month lacks, a
    // date before the common era, or no date at all, then with the form the
    // operator's locale reads.
    void dateRefusal_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        const auto row = [](const char* name, const char* locale, const QString& typed,
                            const QString& refusal) {
            QTest::newRow(name) << QString::fromLatin1(locale) << typed << refusal;
        };
        row("zh_CN a date", "zh_CN", u"2015/2/28"_s, {});
        row("zh_CN emptied", "zh_CN", u""_s, {});
        row("zh_CN no month 13", "zh_CN", u"2015/13/45"_s,
            u"录入日期“2015/13/45”不是日期，请按“年/月/日”的格式输入，例如 2015/1/31。"_s);
        row("zh_CN no 30 February", "zh_CN", u"2015/02/30"_s,
            u"录入日期“2015/02/30”不存在：2015 年 2 月只有 28 天。"_s);
        row("zh_CN no 29 February", "zh_CN", u" 2015/2/29 "_s,
            u"录入日期“2015/2/29”不存在：2015 年 2 月只有 28 天。"_s);
        row("zh_CN leap year", "zh_CN", u"2016-2-30"_s,
            u"录入日期“2016-2-30”不存在：2016 年 2 月只有 29 天。"_s);
        row("zh_CN day 0", "zh_CN", u"2015/4/0"_s,
            u"录入日期“2015/4/0”不存在：2015 年 4 月只有 30 天。"_s);
        row("zh_CN words", "zh_CN", u"明天"_s,
            u"录入日期“明天”不是日期，请按“年/月/日”的格式输入，例如 2015/1/31。"_s);
        row("zh_CN year 0", "zh_CN", u"0000/1/1"_s,
            u"录入日期“0000/1/1”不是日期，请按“年/月/日”的格式输入，例如 2015/1/31。"_s);
        // A year has no sign: "-0001" is no way to write a date.
        row("zh_CN year with a sign", "zh_CN", u"-0001/1/1"_s,
            u"录入日期“-0001/1/1”不是日期，请按“年/月/日”的格式输入，例如 2015/1/31。"_s);
        row("en_US no 31 April", "en_US", u"4/31/2015"_s,
            u"录入日期“4/31/2015”不存在：2015 年 4 月只有 30 天。"_s);
        row("en_US day first", "en_US", u"13/1/2015"_s,
            u"录入日期“13/1/2015”不是日期，请按“月/日/年”的格式输入，例如 1/31/2015。"_s);
        row("de_DE month first", "de_DE", u"1.13.2015"_s,
            u"录入日期“1.13.2015”不是日期，请按“日.月.年”的格式输入，例如 31.01.2015。"_s);
    }
    void dateRefusal() {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(vaskord::DateEdit::refusal(u"录入日期"_s, typed), refusal);
        QCOMPARE(vaskord::DateEdit::parseDate(typed).has_value(), refusal.isEmpty());
    }

    void dateEditClearButton() {
        vaskord::DateEdit edit;
        edit.setDate(QDate(2015, 1, 1));
        edit.showCalendar();
        QVERIFY(edit.calendarPopup()->isVisible());
        edit.calendarPopup()->findChild<QPushButton*>(u"btnClearDate"_s)->click();
        QVERIFY(!edit.calendarPopup()->isVisible());
        QVERIFY(edit.text().isEmpty());
        QVERIFY(edit.date().isNull());
    }

    // The widest date of each locale shows whole in the window's date box:
    // the box does not scroll to show its end.
    void dateFitsItsBox_data() {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zh_CN") << u"zh_CN"_s << u"2014/12/31"_s;
        QTest::newRow("en_US") << u"en_US"_s << u"12/31/2014"_s;
        QTest::newRow("de_DE") << u"de_DE"_s << u"31.12.2014"_s;
    }
    void dateFitsItsBox() {
        QFETCH(QString, locale);
        QFETCH(QString, shown);
        QLocale::setDefault(QLocale(locale));
        Window w;
        w.frm.dtDate->setDate(QDate(2014, 12, 31));
        QCOMPARE(w.frm.dtDate->text(), shown);
        w.frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.frm));
        const auto textAt = [&w](bool end) {
            end ? w.frm.dtDate->end(false) : w.frm.dtDate->home(false);
            QString text;
            qreal left = 1e9;
            for (const TextRecorder::Run& run : paintedText(w.frm.dtDate)) {
                text += run.text;
                left = std::min(left, run.at.x());
            }
            return std::pair(text, left);
        };
        const auto atStart = textAt(false);
        QCOMPARE(atStart.first, shown);
        QCOMPARE(textAt(true), atStart);
    }

    // A box holding no number or no date keeps the focus when a button is
    // clicked, and the button's handler does not run on it. A number box
    // needs no word (its text can only be a number), a date box says why.
    void refusedTextKeepsFocus_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("settled");
        QTest::addColumn<QStringList>("prompts");
        QTest::newRow("threshold") << u"edtCount"_s << u"1e"_s << u"150"_s << QStringList();
        QTest::newRow("result limit") << u"edtShowCount"_s << u"+-"_s << u""_s << QStringList();
        QTest::newRow("date")
            << u"dtDate"_s << u"2015/13/45"_s << u"2015-2-3"_s
            << QStringList{
                   u"录入日期“2015/13/45”不是日期，请按“年/月/日”的格式输入，例如 2015/1/31。"_s};
    }
    void refusedTextKeepsFocus() {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, settled);
        QFETCH(QStringList, prompts);
        MessageBoxRecorder recorder;
        Window w;
        w.frm.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.frm));
        w.frm.cbLimitDate->setChecked(true);
        auto* widget = w.frm.findChild<QWidget*>(box);
        QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
        if (edit == nullptr) {
            edit = widget->findChild<QLineEdit*>();
        }
        widget->setFocus();
        edit->setText(typed);
        QTest::mouseClick(w.frm.btnQuery, Qt::LeftButton);
        QVERIFY(widget->hasFocus());
        QCOMPARE(edit->text(), typed);
        QStringList shown;
        for (const MessageBoxRecorder::Box& prompt : recorder.boxes) {
            QCOMPARE(prompt.caption, u"系统提示"_s);
            shown << prompt.text;
        }
        QCOMPARE(shown, prompts);

        edit->setText(settled);
        QTest::mouseClick(w.frm.btnQuery, Qt::LeftButton);
        QVERIFY(!widget->hasFocus());
        QCOMPARE(recorder.lastText(), u"请先选择歌库文件!"_s);
    }

    // Leaving the date box with no date in it, by the keyboard or by a click
    // elsewhere, says why once and keeps the focus there. A mouse click on a
    // button takes the focus before the press, and under X the refused focus
    // cancels the click, so the button alone would say nothing.
    void dateBoxLeftWithNoDate_data() {
        QTest::addColumn<int>("reason");
        QTest::newRow("Tab") << int(Qt::TabFocusReason);
        QTest::newRow("mouse") << int(Qt::MouseFocusReason);
    }
    void dateBoxLeftWithNoDate() {
        QFETCH(int, reason);
        MessageBoxRecorder recorder;
        Window w;
        w.frm.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.frm));
        w.frm.cbLimitDate->setChecked(true);
        w.frm.dtDate->setFocus();
        w.frm.dtDate->setText(u"2015/02/30"_s);
        w.frm.edtSongName->setFocus(Qt::FocusReason(reason));
        QTRY_COMPARE(recorder.boxes.size(), 1);
        QCOMPARE(recorder.lastText(), u"录入日期“2015/02/30”不存在：2015 年 2 月只有 28 天。"_s);
        QVERIFY(w.frm.dtDate->hasFocus());
        QTest::qWait(50);
        QCOMPARE(recorder.boxes.size(), 1);
    }

    void missingDisplay_data() {
        QTest::addColumn<QByteArray>("platform");
        QTest::addColumn<QByteArray>("display");
        QTest::addColumn<QByteArray>("wayland");
        QTest::addColumn<bool>("refused");
        QTest::newRow("nothing set") << QByteArray() << QByteArray() << QByteArray() << true;
        QTest::newRow("X display") << QByteArray() << QByteArray(":0") << QByteArray() << false;
        QTest::newRow("Wayland session")
            << QByteArray() << QByteArray() << QByteArray("wayland-0") << false;
        QTest::newRow("xcb asked, no display")
            << QByteArray("xcb") << QByteArray() << QByteArray("wayland-0") << true;
        QTest::newRow("offscreen")
            << QByteArray("offscreen") << QByteArray() << QByteArray() << false;
    }
    void missingDisplay() {
        QFETCH(QByteArray, platform);
        QFETCH(QByteArray, display);
        QFETCH(QByteArray, wayland);
        QFETCH(bool, refused);
        const QString message = vaskord::missingDisplayMessage(platform, display, wayland);
        QCOMPARE(!message.isEmpty(), refused);
        if (refused) {
            QVERIFY(message.contains(u"DISPLAY"_s));
            QVERIFY(message.contains(u"xvfb-run"_s));
        }
    }

    // Asked for help or its version, the program answers in the shell and
    // ends, with no display; any other command line opens the window.
    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("answer");  // its first line; empty: the window opens
        const QString usage = u"用法：vaskord [-h | --help | -v | --version]"_s;
        const QString version = u"vaskord " VASKORD_VERSION ""_s;
        QTest::newRow("--help") << QStringList{u"--help"_s} << usage;
        QTest::newRow("-h after a toolkit option")
            << QStringList{u"-platform"_s, u"offscreen"_s, u"-h"_s} << usage;
        QTest::newRow("--version") << QStringList{u"--version"_s} << version;
        QTest::newRow("-v") << QStringList{u"-v"_s} << version;
        QTest::newRow("none") << QStringList() << QString();
        QTest::newRow("a toolkit option") << QStringList{u"-style"_s, u"fusion"_s} << QString();
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, answer);
        const QString text = vaskord::commandLineAnswer(arguments);
        QCOMPARE(text.section(u'\n', 0, 0), answer);
        if (answer.isEmpty()) {
            return;
        }
        QVERIFY(text.endsWith(u'\n'));
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const QString& name : {u"DISPLAY"_s, u"WAYLAND_DISPLAY"_s, u"QT_QPA_PLATFORM"_s}) {
            env.remove(name);
        }
        run.setProcessEnvironment(env);
        run.start(QStringLiteral(VASKORD_PROGRAM), arguments);
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(QString::fromUtf8(run.readAllStandardError()), QString());
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()), text);
    }

    void songFolders() {
        Window w;
        SongFolder folder({});
        const QString upper = folder.path.toUpper();
        QVERIFY(upper != folder.path);
        w.addFolder(folder.path);
        // Letter case makes another folder on Linux.
        w.addFolder(upper);
        w.addFolder(folder.path);
        w.addFolder(u"/"_s);
        w.frm.btnAdd->click();  // cancelled: nothing changes
        QCOMPARE(w.frm.edtPath->toPlainText(), folder.path + u'\n' + upper + u"\n/"_s);
        w.frm.btnClear->click();
        QVERIFY(w.frm.edtPath->toPlainText().isEmpty());
    }

    // A folder that would name another folder is refused with a prompt and
    // never reaches the memo or the search list.
    void refusedFolder_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("prompt");
        QTest::newRow("lineBreak") << u"/tmp\n歌曲"_s << u"控制字符"_s;
        QTest::newRow("relative") << u"歌曲"_s << u"完整路径"_s;
        QTest::newRow("notUtf8") << QFile::decodeName("/tmp/\xb8\xe8\xc7\xfa")
                                 << u"convmv -f gbk -t utf-8"_s;
    }
    void refusedFolder() {
        QFETCH(QString, folder);
        QFETCH(QString, prompt);
        MessageBoxRecorder recorder;
        Window w;
        SongFolder songs(kListedCodes);
        w.addFolder(songs.path);
        w.addFolder(folder);
        QCOMPARE(recorder.boxes.size(), 1);
        QVERIFY2(recorder.lastText().contains(prompt), qPrintable(recorder.lastText()));
        QCOMPARE(w.frm.edtPath->toPlainText(), songs.path);

        w.chooseLibrary(kFixtures + u"/songs-edge.mdb"_s);
        w.frm.edtCount->lineEdit()->setText(u"100"_s);
        w.frm.btnQuery->click();
        QCOMPARE(w.frm.songFolders(), QStringList{songs.path + u'/'});
    }

    void libraryChoice() {
        MessageBoxRecorder recorder;
        Window w;
        const QString edge = kFixtures + u"/songs-edge.mdb"_s;
        w.chooseLibrary(edge);
        QCOMPARE(w.frm.edt1->text(), edge);
        QVERIFY(recorder.boxes.isEmpty());
        QVERIFY(w.sysset.conDB.isOpen());
        QCOMPARE(
            w.sysset.conDB.connectionString(),
            QString::fromLatin1(vaskord::data::kBaseConnectionString) + u";Data Source="_s + edge);
        QCOMPARE(w.frm.qrySong.connection(), &w.sysset.conDB);
        QCOMPARE(w.frm.qryTmp.connection(), &w.sysset.conDB);

        // A missing file: the error box, the path stays and the window goes on.
        const QString missing = kFixtures + u"/没有这个曲库.mdb"_s;
        w.chooseLibrary(missing);
        QCOMPARE(recorder.boxes.size(), 1);
        QCOMPARE(recorder.boxes[0].flags, vaskord::MbOk | vaskord::MbIconError);
        QCOMPARE(w.frm.edt1->text(), missing);
        QVERIFY(!w.sysset.conDB.isOpen());
        QVERIFY(w.sysset.conDB.connectionString().endsWith(u";Data Source="_s + edge +
                                                           u";Data Source="_s + missing));
        w.frm.btnQuery->click();
        QCOMPARE(recorder.boxes.size(), 2);
        QCOMPARE(recorder.lastText(), u"请添加歌曲路径!"_s);
    }

    // The library dialog driven as the operator drives it. Cancelling keeps
    // the file last clicked in the list, or else the library in use; browsing
    // through folders never empties the library box; confirming opens the
    // file confirmed, typed or clicked; a name that is no file is refused with
    // a prompt and the dialog stays open.
    void libraryDialog_data() {
        QTest::addColumn<QString>("before");  // the library in use when the dialog opens
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("library");  // the library box afterwards
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("prompts");  // names refused while the dialog was open
        const QString a = u"甲.mdb"_s;
        const QString b = u"乙.mdb"_s;
        QTest::newRow("file clicked, cancelled")
            << QString() << QStringList{u"click "_s + b, u"cancel"_s} << b << true << 0;
        QTest::newRow("nothing chosen yet, cancelled")
            << QString() << QStringList{u"cancel"_s} << QString() << false << 0;
        QTest::newRow("up a folder, cancelled")
            << a << QStringList{u"up"_s, u"cancel"_s} << a << true << 0;
        QTest::newRow("folder clicked, cancelled")
            << a << QStringList{u"click 旧"_s, u"cancel"_s} << a << true << 0;
        QTest::newRow("folder typed and entered, cancelled")
            << a << QStringList{u"type 旧"_s, u"enter"_s, u"cancel"_s} << a << true << 0;
        QTest::newRow("folder path typed and entered, cancelled")
            << a << QStringList{u"type FOLDER/旧"_s, u"enter"_s, u"no completion"_s, u"cancel"_s}
            << a << true << 0;
        QTest::newRow("file clicked, then up a folder, cancelled")
            << a << QStringList{u"click "_s + b, u"up"_s, u"cancel"_s} << b << true << 0;
        QTest::newRow("file clicked, opened")
            << a << QStringList{u"click "_s + b, u"open"_s} << b << true << 0;
        QTest::newRow("name typed, entered")
            << a << QStringList{u"type "_s + b, u"enter"_s} << b << true << 0;
        QTest::newRow("name typed without extension, entered")
            << a << QStringList{u"type 乙"_s, u"enter"_s} << b << true << 0;
        QTest::newRow("file clicked, another typed, opened")
            << a << QStringList{u"click "_s + a, u"type "_s + b, u"open"_s} << b << true << 0;
        // The name box still names the file clicked below; the folder above has
        // none, so the open button is off and Enter is refused.
        QTest::newRow("file clicked, up a folder, entered, cancelled")
            << a << QStringList{u"click "_s + b, u"up"_s, u"open off"_s, u"enter"_s, u"cancel"_s}
            << b << true << 1;
        QTest::newRow("missing file typed, entered, cancelled")
            << a << QStringList{u"type 丙.mdb"_s, u"enter"_s, u"cancel"_s} << a << true << 1;
        QTest::newRow("missing file typed, then a file, entered")
            << a << QStringList{u"type 丙"_s, u"enter"_s, u"type "_s + b, u"enter"_s} << b << true
            << 1;
    }
    void libraryDialog() {
        QFETCH(QString, before);
        QFETCH(QStringList, steps);
        QFETCH(QString, library);
        QFETCH(bool, opened);
        QFETCH(int, prompts);
        MessageBoxRecorder recorder;
        LibraryFolder folder;
        Window w;
        if (!before.isEmpty()) {
            w.chooseLibrary(folder.file(before));
        }
        w.frm.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.frm));
        runLibraryDialog(w, folder.path, steps);
        QVERIFY(!w.frm.dlgOpen1->isVisible());
        QCOMPARE(w.frm.edt1->text(), folder.file(library));
        QCOMPARE(w.sysset.conDB.isOpen(), opened);
        QCOMPARE(recorder.boxes.size(), prompts + (opened ? 0 : 1));
        for (int i = 0; i < prompts; ++i) {
            QVERIFY2(recorder.boxes[i].text.startsWith(u"没有这个文件："_s),
                     qPrintable(recorder.boxes[i].text));
            QCOMPARE(recorder.boxes[i].caption, u"系统提示"_s);
        }
        QVERIFY(
            w.sysset.conDB.connectionString().endsWith(u";Data Source="_s + folder.file(library)));
    }

    // Every column of the library dialog shows its texts whole: sizes in the
    // program's units, types (a folder's in Chinese too) and dates.
    void libraryDialogColumns() {
        LibraryFolder folder;
        Window w;
        QFileDialog* dialog = w.frm.dlgOpen1;
        dialog->setDirectory(folder.path);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto* view = dialog->findChild<QTreeView*>(u"treeView"_s);
        QVERIFY(view != nullptr);
        const QModelIndex root = view->rootIndex();
        QTRY_COMPARE(view->model()->rowCount(root), 3);
        // The model fills sizes, types and dates in a thread of its own.
        QTRY_VERIFY(!view->model()->index(2, 3, root).data().toString().isEmpty());
        QTest::qWait(100);
        QStringList texts;
        for (const TextRecorder::Run& run : paintedText(view->viewport())) {
            texts << run.text;
        }
        QVERIFY(!texts.isEmpty());
        QVERIFY2(!texts.join(u'|').contains(u'…'), qPrintable(texts.join(u'|')));
        QVERIFY2(texts.contains(u"文件夹"_s), qPrintable(texts.join(u'|')));
        // Sizes in the program's own units, as the window's other sizes are.
        const QString librarySize = vaskord::sizeText(QFileInfo(folder.file(u"甲.mdb"_s)).size());
        QVERIFY2(texts.contains(librarySize), qPrintable(texts.join(u'|')));
        QVERIFY2(!texts.join(u'|').contains(u"iB"_s), qPrintable(texts.join(u'|')));
        dialog->reject();
    }

    // The access keys the captions underline press their buttons.
    void accessKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("button");
        QTest::newRow("Alt+A adds a folder") << int(Qt::Key_A) << u"btnAdd"_s;
        QTest::newRow("Alt+C chooses the library") << int(Qt::Key_C) << u"btnSelectDB"_s;
    }
    void accessKeys() {
        QFETCH(int, key);
        QFETCH(QString, button);
        MessageBoxRecorder recorder;
        Window w;
        w.frm.runLibraryDialog = [](QFileDialog&) {};
        w.frm.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.frm));
        std::vector<std::unique_ptr<QSignalSpy>> spies;
        for (QPushButton* b : w.frm.findChildren<QPushButton*>()) {
            spies.push_back(std::make_unique<QSignalSpy>(b, &QPushButton::clicked));
            spies.back()->setObjectName(b->objectName());
        }
        const auto pressed = [&spies] {
            QStringList names;
            for (const auto& spy : spies) {
                if (!spy->isEmpty()) {
                    names << spy->objectName();
                }
            }
            return names;
        };
        QTest::keyClick(&w.frm, Qt::Key(key), Qt::AltModifier);
        QTRY_COMPARE(pressed(), QStringList{button});
    }

    void query() {
        MessageBoxRecorder recorder;
        Window w;
        SongFolder folder(kListedCodes);
        queryEdgeLibrary(w, folder);

        QCOMPARE(songCodes(w.frm.lvSong), kListedCodes);
        QCOMPARE(rowTexts(w.frm.lvSong->topLevelItem(0)),
                 (QStringList{u"13008"_s, u"负数"_s, u"张三"_s, u""_s, u"MTV"_s, u"-1"_s,
                              u"2009/9/11"_s, folder.file(u"13008"_s)}));
        QCOMPARE(rowTexts(w.frm.lvSong->topLevelItem(1)),
                 (QStringList{u"13001"_s, u"无日期"_s, u"刘德华"_s, u""_s, u"MTV"_s, u"0"_s, u""_s,
                              folder.file(u"13001"_s)}));
        for (int row = 0; row < w.frm.lvSong->topLevelItemCount(); ++row) {
            QCOMPARE(w.frm.lvSong->topLevelItem(row)->checkState(0), Qt::Unchecked);
        }
        QCOMPARE(w.frm.windowTitle(), kListedSummary);
        QCOMPARE(recorder.boxes.size(), 1);
        QCOMPARE(recorder.boxes[0].caption, u"系统提示"_s);
        QCOMPARE(recorder.boxes[0].text, kListedSummary);
        QCOMPARE(recorder.boxes[0].flags, 64);
        QCOMPARE(w.frm.songFolders(), QStringList{folder.path + u'/'});
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);

        // The limit counts listed songs.
        w.frm.edtShowCount->lineEdit()->setText(u"2"_s);
        w.frm.btnQuery->click();
        QCOMPARE(songCodes(w.frm.lvSong), kListedCodes.mid(0, 2));
        QCOMPARE(w.frm.windowTitle(), u"符合条件的曲库记录数为:6,匹配歌曲文件的数量为:2"_s);
    }

    // A long path keeps its file name in sight, and the whole path shows as
    // the cell's tooltip.
    void pathColumn() {
        MessageBoxRecorder recorder;
        Window w;
        SongFolder folder(kListedCodes, u"歌 曲/新 歌库 (2)/二〇一四年以前录入的老歌"_s);
        queryEdgeLibrary(w, folder);
        QCOMPARE(songCodes(w.frm.lvSong), kListedCodes);
        w.frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w.frm));

        QTreeWidget* list = w.frm.lvSong;
        const int left = list->header()->sectionViewportPosition(7);
        const int right = left + list->header()->sectionSize(7);
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = list->topLevelItem(row);
            const QRect cell = list->visualItemRect(item);
            QString shown;
            for (const TextRecorder::Run& run : paintedText(list->viewport())) {
                if (run.at.x() >= left && run.at.x() < right && cell.contains(0, run.at.y())) {
                    shown += run.text;
                }
            }
            const QString path = folder.file(item->text(0));
            QVERIFY2(shown.contains(u'…') && shown.endsWith(u'/' + item->text(0) + u".mpg"_s),
                     qPrintable(shown));
            QVERIFY2(shown.startsWith(path.left(4)), qPrintable(shown));
            QCOMPARE(item->toolTip(7), path);
        }
    }

    // A song folder named in GBK, as a disk filled from Windows holds it: the
    // chooser gives its name with U+FFFD in place of the bytes; the window
    // takes the folder meant, lists and deletes its songs, and shows the path
    // decoded in the memo, the path column and its tooltip.
    void gbkFolder() {
        MessageBoxRecorder recorder;
        Window w;
        QTemporaryDir dir;
        const QByteArray folder = QFile::encodeName(dir.path()) + "/\xb8\xe8\xc7\xfa";
        QCOMPARE(::mkdir(folder.constData(), 0755), 0);
        for (const QString& code : kListedCodes) {
            const int fd = ::creat((folder + '/' + code.toUtf8() + ".mpg").constData(), 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        w.chooseLibrary(kFixtures + u"/songs-edge.mdb"_s);
        w.addFolder(QFile::decodeName(folder));
        QCOMPARE(recorder.boxes.size(), 0);
        const QString shown = dir.path() + u"/歌曲"_s;
        QCOMPARE(w.frm.edtPath->toPlainText(), shown);
        w.frm.edtCount->lineEdit()->setText(u"100"_s);
        w.frm.cbSongNo->setChecked(true);
        w.frm.edtSongNo->setText(u" 1300 "_s);
        w.frm.btnQuery->click();
        QCOMPARE(songCodes(w.frm.lvSong), kListedCodes);
        for (int row = 0; row < w.frm.lvSong->topLevelItemCount(); ++row) {
            const QTreeWidgetItem* item = w.frm.lvSong->topLevelItem(row);
            const QString path = shown + u'/' + item->text(0) + u".mpg"_s;
            QCOMPARE(item->text(7), path);
            QCOMPARE(item->toolTip(7), path);
        }

        w.frm.btnSelectAll->click();
        w.frm.btnDeleteSong->click();
        QCOMPARE(recorder.lastText(), u" 已选中数量:4 删除歌曲 成功数量:4 失败数量:0 异常数量:0"_s);
        QCOMPARE(::rmdir(folder.constData()), 0);  // emptied
    }

    // Each input prompt stops the query with the previous list, caption and
    // cursor untouched.
    void queryPrompt_data() {
        QTest::addColumn<std::function<void(Window&)>>("change");
        QTest::addColumn<QString>("prompt");
        using Change = std::function<void(Window&)>;
        QTest::newRow("no library")
            << Change([](Window& w) { w.frm.edt1->clear(); }) << u"请先选择歌库文件!"_s;
        QTest::newRow("no folders")
            << Change([](Window& w) { w.frm.btnClear->click(); }) << u"请添加歌曲路径!"_s;
        QTest::newRow("date emptied, before the other criteria") << Change([](Window& w) {
            w.frm.cbLimitDate->setChecked(true);
            w.frm.dtDate->clear();
            w.frm.edtSongNo->setText(u" "_s);
        }) << u"选择了限制日期,日期不能为空!"_s;
        QTest::newRow("blank song number")
            << Change([](Window& w) { w.frm.edtSongNo->setText(u" \t "_s); })
            << u"歌曲编号不能为空!"_s;
        QTest::newRow("blank song name") << Change([](Window& w) {
            w.frm.cbSongName->setChecked(true);
            w.frm.edtSongName->setText(u"  "_s);
        }) << u"歌曲名称不能为空!"_s;
        QTest::newRow("blank singer") << Change([](Window& w) {
            w.frm.cbSingerName->setChecked(true);
            w.frm.edtSingerName->clear();
        }) << u"歌星姓名不能为空!"_s;
    }
    void queryPrompt() {
        QFETCH(std::function<void(Window&)>, change);
        QFETCH(QString, prompt);
        MessageBoxRecorder recorder;
        Window w;
        SongFolder folder(kListedCodes);
        queryEdgeLibrary(w, folder);
        QCOMPARE(w.frm.lvSong->topLevelItemCount(), 4);

        change(w);
        w.frm.btnQuery->click();
        QCOMPARE(recorder.boxes.size(), 2);
        QCOMPARE(recorder.lastText(), prompt);
        QCOMPARE(recorder.boxes.last().flags, 64);
        QCOMPARE(songCodes(w.frm.lvSong), kListedCodes);
        QCOMPARE(w.frm.windowTitle(), kListedSummary);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // A library without the song table: the error box, an empty list, the
    // caption at the querying text and the hand cursor left on, and the window
    // still works; the next query that ends normally brings the arrow back.
    void databaseError() {
        MessageBoxRecorder recorder;
        Window w;
        SongFolder folder(kListedCodes);
        queryEdgeLibrary(w, folder);
        QCOMPARE(w.frm.lvSong->topLevelItemCount(), 4);

        w.chooseLibrary(kFixtures + u"/real/testV1997.mdb"_s);
        w.frm.btnQuery->click();
        QCOMPARE(recorder.boxes.size(), 2);
        QCOMPARE(recorder.boxes.last().flags, vaskord::MbOk | vaskord::MbIconError);
        QVERIFY(recorder.boxes.last().text.contains(u"Ok_Song"_s, Qt::CaseInsensitive));
        QCOMPARE(recorder.boxes.last().caption,
                 vaskord::applicationTitle(
                     QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
        QCOMPARE(w.frm.lvSong->topLevelItemCount(), 0);
        QCOMPARE(w.frm.windowTitle(), u"请耐心等待,正在查询符合条件的曲库记录..."_s);
        QVERIFY(handCursorShown());

        w.frm.btnQuery->click();  // fails again: the override cursor must not stack
        w.chooseLibrary(kFixtures + u"/songs-edge.mdb"_s);
        w.frm.btnQuery->click();
        QCOMPARE(songCodes(w.frm.lvSong), kListedCodes);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    // Space ticks the selected row, and again unticks it, however the row
    // was selected.
    void spaceTicks_data() {
        QTest::addColumn<std::function<void(QTreeWidget*)>>("select");
        QTest::addColumn<QList<int>>("ticked");
        using Select = std::function<void(QTreeWidget*)>;
        const auto clickCell = [](int row, int column) {
            return Select([row, column](QTreeWidget* list) {
                const QRect cell = list->visualRect(list->model()->index(row, column));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
            });
        };
        QTest::newRow("row clicked in its path column") << clickCell(1, 7) << QList<int>{1};
        QTest::newRow("row clicked in its song name") << clickCell(2, 1) << QList<int>{2};
        QTest::newRow("row reached with the arrow keys") << Select([](QTreeWidget* list) {
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_Down);
            QTest::keyClick(list, Qt::Key_End);
        }) << QList<int>{3};
        QTest::newRow("nothing selected") << Select([](QTreeWidget*) {}) << QList<int>{};
    }
    void spaceTicks() {
        QFETCH(std::function<void(QTreeWidget*)>, select);
        QFETCH(QList<int>, ticked);
        MessageBoxRecorder recorder;
        Window w;
        SongFolder folder(kListedCodes);
        queryEdgeLibrary(w, folder);
        QTreeWidget* list = w.frm.lvSong;
        QCOMPARE(list->topLevelItemCount(), 4);
        w.frm.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.frm));
        list->setFocus();
        const auto tickedRows = [list] {
            QList<int> rows;
            for (int row = 0; row < list->topLevelItemCount(); ++row) {
                if (list->topLevelItem(row)->checkState(0) == Qt::Checked) {
                    rows << row;
                }
            }
            return rows;
        };

        select(list);
        QCOMPARE(tickedRows(), QList<int>{});
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(tickedRows(), ticked);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(tickedRows(), QList<int>{});
    }

    // A folder the query could not search is named after the query's prompt,
    // which keeps its exact text; the folders that could be searched are listed.
    void unsearchableFolder_data() {
        QTest::addColumn<std::function<void(const QString&)>>("spoil");
        QTest::addColumn<QString>("why");
        using Spoil = std::function<void(const QString&)>;
        QTest::newRow("removed since it was added")
            << Spoil([](const QString& path) { QVERIFY(QDir(path).removeRecursively()); })
            << u"文件或文件夹不存在"_s;
        QTest::newRow("without search right") << Spoil([](const QString& path) {
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        }) << u"没有读取该文件夹的权限"_s;
        QTest::newRow("replaced by a file") << Spoil([](const QString& path) {
            QVERIFY(QDir(path).removeRecursively());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }) << u"路径中有不是文件夹的部分"_s;
    }
    void unsearchableFolder() {
        QFETCH(std::function<void(const QString&)>, spoil);
        QFETCH(QString, why);
        MessageBoxRecorder recorder;
        Window w;
        SongFolder lost({u"13004"_s}, u"旧 歌库"_s);
        SongFolder folder(kListedCodes);
        w.addFolder(lost.path);
        spoil(lost.path);
        {
            vaskord::test::KeepingToFileRights asOperator;
            queryEdgeLibrary(w, folder);
        }
        QFile::setPermissions(lost.path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(songCodes(w.frm.lvSong), kListedCodes);
        QCOMPARE(w.frm.windowTitle(), kListedSummary);
        QCOMPARE(recorder.boxes.size(), 2);
        QCOMPARE(recorder.boxes[0].text, kListedSummary);
        QCOMPARE(recorder.boxes[1].text, u"无法读取歌曲文件夹 "_s + lost.path + u"/："_s + why +
                                             u"；其中的歌曲文件未能查看。"_s);
        QCOMPARE(recorder.boxes[1].caption, u"系统提示"_s);
        QCOMPARE(recorder.boxes[1].flags, 64);
    }

    // After a deletion with failures one more prompt names the files kept,
    // grouped by reason; the summary keeps its exact text.
    void deletionReasons() {
        MessageBoxRecorder recorder;
        Window w;
        SongFolder readOnly({u"13008"_s, u"13001"_s}, u"只读 歌库"_s);
        SongFolder folder({u"13005"_s, u"13007"_s});
        w.addFolder(readOnly.path);
        queryEdgeLibrary(w, folder);
        QCOMPARE(songCodes(w.frm.lvSong), kListedCodes);
        QVERIFY(QFile::setPermissions(readOnly.path, QFile::ReadOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(folder.file(u"13005"_s),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QVERIFY(QFile::remove(folder.file(u"13007"_s)));
        recorder.boxes.clear();

        w.frm.btnSelectAll->click();
        {
            vaskord::test::KeepingToFileRights asOperator;
            w.frm.btnDeleteSong->click();
        }
        QFile::setPermissions(readOnly.path,
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString summary = u" 已选中数量:4 删除歌曲 成功数量:0 失败数量:4 异常数量:0"_s;
        QCOMPARE(w.frm.windowTitle(), summary);
        QCOMPARE(recorder.boxes.size(), 2);
        QCOMPARE(recorder.boxes[0].text, summary);
        // Rows are visited last to first.
        QCOMPARE(recorder.boxes[1].text.split(u'\n'),
                 (QStringList{u"以下歌曲文件未能删除："_s, u"文件或文件夹不存在（共 1 个）："_s,
                              u"    "_s + folder.file(u"13007"_s), u"文件只读（共 1 个）："_s,
                              u"    "_s + folder.file(u"13005"_s), u"没有权限（共 2 个）："_s,
                              u"    "_s + readOnly.file(u"13001"_s),
                              u"    "_s + readOnly.file(u"13008"_s)}));
        QCOMPARE(recorder.boxes[1].flags, 64);
        QCOMPARE(songCodes(w.frm.lvSong), kListedCodes);
        QVERIFY(QFile::exists(readOnly.file(u"13008"_s)));

        // Files that all go leave the summary alone.
        QVERIFY(QFile::remove(folder.file(u"13005"_s)));
        for (const QString& code : {u"13005"_s, u"13007"_s}) {
            QFile file(folder.file(code));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        w.frm.btnDeleteSong->click();
        QCOMPARE(recorder.boxes.size(), 3);
        QCOMPARE(recorder.lastText(), u" 已选中数量:4 删除歌曲 成功数量:4 失败数量:0 异常数量:0"_s);
    }

    void emptyListButtons() {
        MessageBoxRecorder recorder;
        Window w;
        w.frm.btnSelectAll->click();
        w.frm.btnDeleteSong->click();
        QCOMPARE(recorder.boxes.size(), 2);
        QCOMPARE(recorder.boxes[0].text, u"歌曲列表为空,不能选择!"_s);
        QCOMPARE(recorder.boxes[1].text, u"歌曲列表为空,不能删除!"_s);
        QCOMPARE(w.frm.windowTitle(), u"Vaskord"_s);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
    }

    void deleteTicked() {
        MessageBoxRecorder recorder;
        bool handDuringPrompt = false;
        Window w;
        SongFolder folder(kListedCodes);
        queryEdgeLibrary(w, folder);
        QCOMPARE(songCodes(w.frm.lvSong), kListedCodes);

        // 13008 and 13005 deletable; 13007's file removed by someone else.
        for (int row : {0, 2, 3}) {
            w.frm.lvSong->topLevelItem(row)->setCheckState(0, Qt::Checked);
        }
        QVERIFY(QFile::remove(folder.file(u"13007"_s)));
        const auto previous = vaskord::setMessageBoxFunction(
            [&](const QString& caption, const QString& text, int flags) {
                handDuringPrompt = handCursorShown();
                recorder.boxes.append({caption, text, flags});
                return int(vaskord::IdOk);
            });
        w.frm.btnDeleteSong->click();
        vaskord::setMessageBoxFunction(previous);

        const QString summary = u" 已选中数量:3 删除歌曲 成功数量:2 失败数量:1 异常数量:0"_s;
        QCOMPARE(songCodes(w.frm.lvSong), (QStringList{u"13001"_s, u"13007"_s}));
        QCOMPARE(w.frm.lvSong->topLevelItem(1)->checkState(0), Qt::Checked);
        QCOMPARE(w.frm.windowTitle(), summary);
        QCOMPARE(recorder.boxes.size(), 3);
        QCOMPARE(recorder.boxes[1].text, summary);
        QCOMPARE(recorder.boxes[2].text,
                 u"以下歌曲文件未能删除：\n文件或文件夹不存在（共 1 个）：\n    "_s +
                     folder.file(u"13007"_s));
        QVERIFY(handDuringPrompt);
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        QVERIFY(!QFile::exists(folder.file(u"13008"_s)));
        QVERIFY(!QFile::exists(folder.file(u"13005"_s)));
        QVERIFY(QFile::exists(folder.file(u"13001"_s)));

        // The songs keep their rows in the library; only their files are gone.
        w.frm.btnQuery->click();
        QCOMPARE(songCodes(w.frm.lvSong), QStringList{u"13001"_s});
        QCOMPARE(w.frm.windowTitle(), u"符合条件的曲库记录数为:6,匹配歌曲文件的数量为:1"_s);

        w.frm.btnSelectAll->click();
        QCOMPARE(w.frm.lvSong->topLevelItem(0)->checkState(0), Qt::Checked);
    }

    // The library chosen lies in the song folder under a song's name: it is
    // listed like a file, but never deleted; nor is a new copy of the library
    // that the request system renamed over it before the query read it.
    void deleteNeverTakesTheOpenLibrary_data() {
        QTest::addColumn<bool>("replaced");
        QTest::newRow("the file chosen") << false;
        QTest::newRow("a copy renamed over it") << true;
    }
    void deleteNeverTakesTheOpenLibrary() {
        QFETCH(bool, replaced);
        MessageBoxRecorder recorder;
        Window w;
        SongFolder folder(kListedCodes);
        const QString library = folder.file(u"13008"_s);
        const auto placeLibrary = [&library](const QString& at) {
            QVERIFY(QFile::copy(kFixtures + u"/songs-edge.mdb"_s, at));
            QFile::setPermissions(at, QFile::ReadOwner | QFile::WriteOwner);
        };
        QVERIFY(QFile::remove(library));
        placeLibrary(library);
        w.chooseLibrary(library);
        QVERIFY(w.sysset.conDB.isOpen());
        if (replaced) {
            const QString copy = folder.path + u"/新歌库.tmp"_s;
            placeLibrary(copy);
            QCOMPARE(::rename(QFile::encodeName(copy).constData(),
                              QFile::encodeName(library).constData()),
                     0);
        }
        w.addFolder(folder.path);
        w.frm.edtCount->lineEdit()->setText(u"100"_s);
        w.frm.cbSongNo->setChecked(true);
        w.frm.edtSongNo->setText(u"1300"_s);
        w.frm.btnQuery->click();
        QCOMPARE(songCodes(w.frm.lvSong), kListedCodes);

        w.frm.btnSelectAll->click();
        w.frm.btnDeleteSong->click();
        QCOMPARE(recorder.boxes.size(), 3);
        QCOMPARE(recorder.boxes[1].text,
                 u" 已选中数量:4 删除歌曲 成功数量:3 失败数量:1 异常数量:0"_s);
        QCOMPARE(recorder.boxes[2].text,
                 u"以下歌曲文件未能删除：\n这是正在使用的歌库文件（共 1 个）：\n    "_s +
                     folder.file(u"13008"_s));
        QCOMPARE(songCodes(w.frm.lvSong), QStringList{u"13008"_s});
        QVERIFY(QFile::exists(folder.file(u"13008"_s)));
        QVERIFY(!QFile::exists(folder.file(u"13001"_s)));
    }

    // The song folder is renamed after the query and another one takes its
    // name: the deletion takes the file the operator was shown, in the
    // folder the query searched, and leaves the newcomer's alone.
    void deleteInTheFolderTheQuerySearched() {
        MessageBoxRecorder recorder;
        Window w;
        SongFolder folder(kListedCodes);
        queryEdgeLibrary(w, folder);
        QCOMPARE(songCodes(w.frm.lvSong), kListedCodes);
        const QString shown = folder.path + u"-旧"_s;
        QVERIFY(QDir().rename(folder.path, shown));
        QVERIFY(QDir().mkpath(folder.path));
        QFile newcomer(folder.file(u"13008"_s));
        QVERIFY(newcomer.open(QIODevice::WriteOnly));
        newcomer.close();

        w.frm.lvSong->topLevelItem(0)->setCheckState(0, Qt::Checked);
        w.frm.btnDeleteSong->click();
        QCOMPARE(recorder.boxes.size(), 2);
        QCOMPARE(recorder.boxes[1].text,
                 u" 已选中数量:1 删除歌曲 成功数量:1 失败数量:0 异常数量:0"_s);
        QVERIFY(!QFile::exists(shown + u"/13008.mpg"_s));
        QVERIFY(QFile::exists(folder.file(u"13008"_s)));
    }

    // Nothing is kept between runs: opening both dialogs leaves the home
    // folder as it was, though the toolkit's dialogs like to remember things,
    // and a desktop theme its settings. Both dialogs, as the program opens
    // them, are read only.
    void noTraceInHome_data() {
        QTest::addColumn<QString>("theme");
        QTest::newRow("no desktop theme") << QString();
        QTest::newRow("GTK desktop theme") << u"gtk3"_s;
    }
    void noTraceInHome() {
        QFETCH(QString, theme);
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"HOME"_s, home.path());
        for (const QString& name :
             {u"XDG_CONFIG_HOME"_s, u"XDG_CACHE_HOME"_s, u"XDG_DATA_HOME"_s, u"XDG_STATE_HOME"_s}) {
            env.remove(name);
        }
        env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        if (theme.isEmpty()) {
            env.remove(u"QT_QPA_PLATFORMTHEME"_s);
        } else {
            env.insert(u"QT_QPA_PLATFORMTHEME"_s, theme);
        }
        QProcess run;
        run.setProcessEnvironment(env);
        run.setWorkingDirectory(home.path());
        run.start(QStringLiteral(VASKORD_DIALOG_RUN), {});
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(run.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
                 (QStringList{u"原曲库路径 只读"_s, u"请选择歌曲所在目录 只读"_s}));

        QStringList left;
        QDirIterator it(home.path(),
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            left << it.next();
        }
        QCOMPARE(left, QStringList());
    }

    // A box wears the window's skin whichever window is active when it opens,
    // or none.
    void messageBoxLook() {
        Window w;
        QList<QImage> looks;
        const auto openBox = [&looks] {
            const auto box = vaskord::makeMessageBox(u"系统提示"_s, u"歌曲列表为空,不能选择!"_s,
                                                     vaskord::MbOk | vaskord::MbIconInformation);
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box.get()));
            const QColor text = box->buttons().constFirst()->palette().color(QPalette::ButtonText);
            QCOMPARE(text, QColor(u"#15428b"_s));
            looks << box->grab().toImage();
        };
        QVERIFY(QApplication::activeWindow() == nullptr);
        openBox();
        w.frm.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.frm));
        openBox();
        w.frm.dlgOpen1->show();
        QVERIFY(QTest::qWaitForWindowActive(w.frm.dlgOpen1));
        openBox();
        w.frm.dlgOpen1->reject();
        QCOMPARE(looks.size(), 3);
        QCOMPARE(looks[0], looks[1]);
        QCOMPARE(looks[2], looks[1]);
    }

    void closeButton() {
        Window w;
        w.frm.show();
        w.frm.btnClose->click();
        QVERIFY(!w.frm.isVisible());
    }
};

int main(int argc, char** argv) {
    vaskord::Application app(argc, argv);
    TestWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window.moc"
