// The main window: its controls, its handlers, the start count, saving on close, and runs
// against a real ERP database as far as the window sees them.
#include "ErpTestDatabase.h"
#include "ModalWatcher.h"
#include "OwnConnection.h"
#include "TableLock.h"
#include "app/AppTitle.h"
#include "app/DateBox.h"
#include "app/NumberBox.h"
#include "app/Quarvel.h"
#include "settings/IniFile.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

// The text a DateBox shows with no digit typed: two blanks, a slash, two blanks, a slash, four
// blanks, ten characters in all. Rows compare with it literally, so an empty string would not
// match a blank date box.
const QString Blank = QStringLiteral("  /  /    ");
// Passed by savedValue as the default for a missing key, so that a key saved with an empty value
// ("") can be told from a key that was not written at all. closeSavesSettings depends on the
// difference for USUARIO_COMISSAO.
const QString Absent = QStringLiteral("<absent>");

// One order of the current month; its interest eats its value, so a run walks it (letting
// events through once) and pays nothing.
const QString OneOrderPayingNothing =
    QStringLiteral("INSERT INTO grupo (codigo, geracomissao) VALUES (1, 'S');\n"
                   "INSERT INTO produto (codigo, grupo) VALUES (1, 1);\n"
                   "INSERT INTO cliente (codigo, cliente) VALUES (10, 0);\n"
                   "INSERT INTO pedido (codigo, cliente, data_encerrado, status, perccomissao) "
                   "VALUES (100, 10, CURRENT_DATE, 'F', 100);\n"
                   "INSERT INTO items_pedido (pedido, produto, total, juroscheque) VALUES (100, 1, 50, 50);\n");

// The run's claim as another run on this machine holds it, and what a run it refuses says.
const QString ClaimLock = QStringLiteral("left(concat('quarvel_automatico:', database()), 64)");
// Compared whole, both in the window's line and in the run log. When the start count is running,
// the window's line carries one more sentence after this text, which refusedRunTriesAgainByItself
// appends for itself.
const QString Refusal = QStringLiteral("Outra geração de comissões está gravando neste banco, no computador 127.0.0.1. "
                                       "Esta geração não gravou nada: tente de novo quando aquela terminar.");

} // namespace

// Qt Test calls the private slots as tests, in the order they are declared here, and takes the
// rows of a test from the slot of the same name ending in "_data"; a renamed test must have its
// "_data" slot renamed with it. Each test builds its own Quarvel on the temporary directory's
// ERP.INI, drives it by its handlers, its buttons or real key events, and reads the result from
// the controls, the saved file and the message boxes a ModalWatcher recorded.
class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    // Runs before every row of a data-driven test, not once per function, so each row starts with
    // an empty directory and no ERP.INI left over from the row before.
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void labelShowsWholeCaption_data();
    void labelShowsWholeCaption();
    void windowFrameAndFont();
    void tabOrder();
    void passwordIsMasked();
    void settingsFillBoxes_data();
    void settingsFillBoxes();
    void settingsLoadStopsAtBadNumber();
    void runReadsBoxes();
    void codeBoxesKeepToTheColumns_data();
    void codeBoxesKeepToTheColumns();
    void typedUpperCaseIsLowered_data();
    void typedUpperCaseIsLowered();
    void pauseAndUnpause();
    void startWaitsWholeInterval();
    void earlyTickRestEndsWithCount_data();
    void earlyTickRestEndsWithCount();
    void emptyHostRunDoesNothing_data();
    void emptyHostRunDoesNothing();
    void failedConnectionIsSilent_data();
    void failedConnectionIsSilent();
    void closeSavesSettings_data();
    void closeSavesSettings();
    void unwritableSettings_data();
    void unwritableSettings();
    void invalidDateIsShown();
    void runMessageBox();
    void progressBarIsNeverBusy_data();
    void progressBarIsNeverBusy();
    void completeRunClosesWindow_data();
    void completeRunClosesWindow();
    void completeRunWithUnwritableSettingsIsRepeated();
    void requestDuringRunIsIgnored_data();
    void requestDuringRunIsIgnored();
    void cancelDuringRun();
    void windowAnswersWhileOrdersAreRead();
    void tickWhileTheBoxIsOpen_data();
    void tickWhileTheBoxIsOpen();
    void situationLineTakesNoRoom();
    void refusedRunTriesAgainByItself_data();
    void refusedRunTriesAgainByItself();

private:
    // Given to each window in place of settingsFilePath(), so a test does not touch the ERP.INI
    // beside the executable. The run log is looked for in the same directory (see
    // refusedRunTriesAgainByItself).
    QString settingsPath() const { return m_dir->filePath(QStringLiteral("ERP.INI")); }
    void writeSettings(const QString& lines);
    QString savedValue(const QString& key) const;
    static void fillConnection(Quarvel& window, const ConnectionSettings& connection);
    static bool showOn(Quarvel& window, const ErpTestDatabase& db);
    static bool activate(Quarvel& window);

    // Owns the directory of the current row; QTemporaryDir deletes it with its contents when
    // destroyed. It is null between cleanup and the next init, so settingsPath() may be called
    // only from within a test.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// Finds a control by object name among the window's direct children, which leaves out the inner
// widgets of compound controls such as the line edit inside a DateBox. The type matches by
// inheritance, so asking for QLineEdit also finds a box derived from it. The result is null when
// the name is unknown or the type does not fit, and callers that have no other guard check it with
// QVERIFY.
template <typename T> static T* control(const Quarvel& window, const QString& name) {
    return window.findChild<T*>(name, Qt::FindDirectChildrenOnly);
}

void TestMainWindow::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    // A failure here makes Qt Test skip the test function for this row, so no test runs with a
    // directory that could not be created.
    QVERIFY(m_dir->isValid());
}

void TestMainWindow::cleanup() {
    // The windows are local to the test functions and already destroyed at this point, so none can
    // still save into the directory being removed.
    m_dir.reset();
}

// Replaces ERP.INI with the program's section and the given lines, each of which must bring its
// own CR LF. The text is stored as Latin-1, so a character outside it would be lost. A QVERIFY
// failing in here marks the test as failed but returns only from this helper. The file is closed,
// and so flushed, when the function ends, before the caller creates its window.
void TestMainWindow::writeSettings(const QString& lines) {
    QFile file(settingsPath());
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[QUARVELAUTOMATICO]\r\n" + lines.toLatin1());
}

// Reads the key through a new IniFile on each call, so the result reflects the file at that
// moment, also when it is called in the middle of a run (cancelDuringRun).
QString TestMainWindow::savedValue(const QString& key) const {
    return IniFile(settingsPath()).readString(QStringLiteral("QUARVELAUTOMATICO"), key, Absent);
}

// Goes through setBoxText, the same entry loadSettings uses, so the values pass through the boxes
// as loaded ones do. The user and password boxes lower their text, so the test database's account
// must have a lower-case password to be usable here. The other boxes keep what the load gave them,
// such as company 1 and a blank base date.
void TestMainWindow::fillConnection(Quarvel& window, const ConnectionSettings& connection) {
    window.setBoxText(SettingsKey::Host, connection.host);
    window.setBoxText(SettingsKey::Banco, connection.database);
    window.setBoxText(SettingsKey::Porta, QString::number(connection.port));
    window.setBoxText(SettingsKey::Usuario, connection.user);
    window.setBoxText(SettingsKey::Senha, connection.password);
}

// The window with its boxes pointed at the test's database, shown as a run expects it.
bool TestMainWindow::showOn(Quarvel& window, const ErpTestDatabase& db) {
    fillConnection(window, db.connection());
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

// Goes one step further than showOn: QApplication::focusWidget() and the focus changes made by
// setFocus or Tab count only in the active window, so tests of focus and typing wait for
// activation as well.
bool TestMainWindow::activate(Quarvel& window) {
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// ---- the controls

void TestMainWindow::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QRect>("geometry");

    // clang-format off
    // The file stops the load at EMPRESA: the boxes after it keep their initial content.
    QTest::newRow("ProgressBar1") << "ProgressBar1" << "QProgressBar" << "0" << QRect(0, 0, 414, 16);
    // For a label the width and height given in these rows are lower bounds, while the position is
    // exact; for the other controls the whole rectangle must match.
    QTest::newRow("Label10")
        << "Label10" << "QLabel" << "configuração no ERP.ini em QUARVELAUTOMATICO" << QRect(0, 16, 414, 13);
    QTest::newRow("Label1") << "Label1" << "QLabel" << "Empresa:" << QRect(68, 37, 44, 13);
    QTest::newRow("empresa") << "empresa" << "NumberBox" << "1" << QRect(116, 32, 65, 21);
    QTest::newRow("Label2") << "Label2" << "QLabel" << "Usuário:" << QRect(72, 59, 39, 13);
    // 37 is what the box holds before a load. The file's USUARIO_COMISSAO=5 is not reached, and
    // the settings table's default "0" applies only to a key the load gets to and finds absent.
    QTest::newRow("usuario") << "usuario" << "NumberBox" << "37" << QRect(116, 56, 65, 21);
    QTest::newRow("Label3") << "Label3" << "QLabel" << "Banco:" << QRect(79, 84, 34, 13);
    // BANCO comes before EMPRESA in the settings table, so this is the file's own value; the
    // window's default would be "ERP" in capitals.
    QTest::newRow("banco") << "banco" << "QLineEdit" << "erp" << QRect(116, 80, 121, 21);
    QTest::newRow("Label4") << "Label4" << "QLabel" << "Host:" << QRect(87, 106, 25, 13);
    QTest::newRow("host") << "host" << "QLineEdit" << "Servidor" << QRect(116, 104, 121, 21);
    QTest::newRow("Label7") << "Label7" << "QLabel" << "Porta" << QRect(87, 130, 25, 13);
    QTest::newRow("porta") << "porta" << "QLineEdit" << "3306" << QRect(116, 128, 121, 21);
    QTest::newRow("Label5") << "Label5" << "QLabel" << "Usuario:" << QRect(74, 156, 39, 13);
    // Written as DUMO in the file and lowered on the way into the box; the class name shows that
    // typed text is lowered too.
    QTest::newRow("Edit1") << "Edit1" << "LowerCaseEdit" << "dumo" << QRect(116, 152, 121, 21);
    QTest::newRow("Label6") << "Label6" << "QLabel" << "Senha:" << QRect(79, 179, 34, 13);
    QTest::newRow("Edit2") << "Edit2" << "LowerCaseEdit" << "segredo" << QRect(116, 176, 121, 21);
    QTest::newRow("Label8") << "Label8" << "QLabel" << "Data base:" << QRect(60, 203, 52, 13);
    QTest::newRow("DateEdit1") << "DateEdit1" << "DateBox" << Blank << QRect(116, 200, 121, 21);
    QTest::newRow("Label9") << "Label9" << "QLabel" << "Tipo de movimento:" << QRect(20, 229, 93, 13);
    // Still the initial 1, neither the file's 7 nor the table's default 0, for the same reason as
    // the box "usuario".
    QTest::newRow("tipomovimento") << "tipomovimento" << "NumberBox" << "1" << QRect(116, 224, 65, 21);
    QTest::newRow("CheckBox1") << "CheckBox1" << "QCheckBox" << "Pausar geração" << QRect(208, 238, 97, 17);
    QTest::newRow("Button2") << "Button2" << "QPushButton" << "Salvar" << QRect(118, 256, 75, 25);
    QTest::newRow("Button3") << "Button3" << "QPushButton" << "gerar" << QRect(206, 256, 75, 25);
    QTest::newRow("Button1") << "Button1" << "QPushButton" << "Cancelar" << QRect(168, 320, 75, 25);
    // clang-format on
}

// Builds a fresh window for each row from one file whose EMPRESA=abc is no number. The keys from
// HOST to SENHA are loaded, the reading of EMPRESA throws, and the keys from USUARIO_COMISSAO on
// are not read. The rows thus cover both loaded and initial contents with a single file.
void TestMainWindow::controls() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, content);
    QFETCH(QRect, geometry);

    writeSettings(QStringLiteral("HOST=Servidor\r\nBANCO=erp\r\nPORTA=3306\r\nUSUARIO=DUMO\r\nSENHA=Segredo\r\n"
                                 "EMPRESA=abc\r\nUSUARIO_COMISSAO=5\r\nDATABASE=01/11/2019\r\nTIPOMOVIMENTO=7\r\n"));
    ModalWatcher watcher;
    Quarvel window(settingsPath());
    // Exactly one box proves that the load stopped where the rows presume. Without it a row such
    // as "empresa" with 1 could pass for another reason.
    QCOMPARE(watcher.boxes.size(), 1);

    auto* widget = control<QWidget>(window, name);
    QVERIFY(widget);
    // The exact class name is compared because a lookup by type would also accept a derived or a
    // base class, for example a plain QLineEdit where a LowerCaseEdit belongs.
    QCOMPARE(QString::fromLatin1(widget->metaObject()->className()), kind);
    if (qobject_cast<QLabel*>(widget)) {
        // A label grows to its caption where the font needs more than its cell (see below).
        QCOMPARE(widget->pos(), geometry.topLeft());
        QVERIFY(widget->width() >= geometry.width());
        QVERIFY(widget->height() >= geometry.height());
    } else {
        QCOMPARE(widget->geometry(), geometry);
    }
    // isHidden() is used and not isVisible(), since the window is never shown in this test: a
    // child of an unshown window is not visible, yet it is hidden only if something hid it.
    QVERIFY(!widget->isHidden());

    // Each kind of control has its own idea of content, so the casts turn it into one text to
    // compare: a caption for labels and buttons (the check box is a QAbstractButton too), the held
    // text for the boxes, and the value as decimal digits for the progress bar. A control of
    // another kind leaves the text empty and fails on a non-empty expectation.
    QString shown;
    if (auto* label = qobject_cast<QLabel*>(widget))
        shown = label->text();
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        shown = button->text();
    else if (auto* box = qobject_cast<DateBox*>(widget))
        shown = box->text();
    else if (auto* edit = qobject_cast<QLineEdit*>(widget))
        shown = edit->text();
    else if (auto* bar = qobject_cast<QProgressBar*>(widget))
        shown = QString::number(bar->value());
    QCOMPARE(shown, content);

    if (auto* check = qobject_cast<QCheckBox*>(widget))
        QVERIFY(!check->isChecked());
}

void TestMainWindow::labelShowsWholeCaption_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("topLeft");
    QTest::addColumn<QString>("change");

    // clang-format off
    const QList<std::pair<const char*, QPoint>> labels = {
        {"Label10", {0, 16}},  {"Label1", {68, 37}},  {"Label2", {72, 59}}, {"Label3", {79, 84}},
        {"Label4", {87, 106}}, {"Label7", {87, 130}}, {"Label5", {74, 156}}, {"Label6", {79, 179}},
        {"Label8", {60, 203}}, {"Label9", {20, 229}},
    };
    // clang-format on
    for (const auto& [name, topLeft] : labels) {
        // Three rows for each label, named like "Label10, font grows", so a failure tells which
        // caption and which change broke it.
        for (const char* change : {"as made", "font grows", "caption grows"})
            QTest::addRow("%s, %s", name, change)
                << QString::fromLatin1(name) << topLeft << QString::fromLatin1(change);
    }
}

// Whatever font the platform finds, every caption shows whole: its label keeps its place in
// the control table and is at least as wide and as tall as its caption, also after the
// caption or the font changes on screen.
void TestMainWindow::labelShowsWholeCaption() {
    QFETCH(QString, name);
    QFETCH(QPoint, topLeft);
    QFETCH(QString, change);

    Quarvel window(settingsPath());
    auto* label = control<QLabel>(window, name);
    QVERIFY(label);
    // Both changes are made after the window is exposed, so that they test a label resizing itself
    // while shown and not merely its first layout.
    if (change != QLatin1String("as made")) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (change == QLatin1String("caption grows")) {
            label->setText(label->text() + QStringLiteral(" e mais um pouco"));
        } else {
            QFont larger = label->font();
            // Well above the 11 pixels the window's own font is set to, so a label that kept its
            // old size would be too narrow for the caption.
            larger.setPixelSize(17);
            label->setFont(larger);
        }
    }

    const QFontMetrics metrics(label->font());
    const int captionWidth = metrics.horizontalAdvance(label->text());
    // Retries for a while instead of checking once, because a label may take its new size only
    // when the event loop handles the change. The message is built from the measured widths, which
    // depend on the font found on the machine.
    QTRY_VERIFY2(
        label->width() >= captionWidth,
        qPrintable(
            QStringLiteral("%1 is %2 wide, its caption %3").arg(label->text()).arg(label->width()).arg(captionWidth)));
    QVERIFY(label->height() >= metrics.height());
    QCOMPARE(label->pos(), topLeft);

    // As made, no control drawn after the label (so over it) hides a part of its caption:
    // the caption's ink, found in the label's own drawing, ends left of every such control.
    if (change == QLatin1String("as made")) {
        // grab() renders the label alone into an image, even though the window has not been shown
        // in this row, so nothing drawn over it can disturb the measurement.
        const QImage drawn = label->grab().toImage();
        // The top left pixel stands for the background; this presumes that no glyph reaches that
        // corner. Each pixel of another colour counts as ink.
        const QRgb background = drawn.pixel(0, 0);
        int inkEnd = -1;
        for (int x = 0; x < drawn.width(); ++x) {
            for (int y = 0; y < drawn.height(); ++y) {
                if (drawn.pixel(x, y) != background)
                    inkEnd = x;
            }
        }
        // Guards the check below: a label that drew nothing would leave inkEnd at -1 and give a
        // rectangle of no width, which could not intersect with anything.
        QVERIFY(inkEnd > 0);
        // The last inked column counts from 0, so the width is one more than it. The ink is used
        // and not the label's full width, which may reach under a neighbour without hiding any
        // text. Label1, for example, starts at x 68 and its box at x 116, so its ink has 48 pixels
        // of room.
        const QRect caption(label->x(), label->y(), inkEnd + 1, label->height());
        const QObjectList siblings = window.children();
        // Siblings later in the children list are stacked above earlier ones, so only those after
        // the label can cover it. The list also holds objects that are not widgets, such as
        // timers, for which the cast gives null.
        for (qsizetype i = siblings.indexOf(label) + 1; i < siblings.size(); ++i) {
            const auto* above = qobject_cast<QWidget*>(siblings.at(i));
            if (above && !above->isHidden())
                QVERIFY2(!above->geometry().intersects(caption), qPrintable(above->objectName()));
        }
    }
}

void TestMainWindow::windowFrameAndFont() {
    Quarvel window(settingsPath());
    QCOMPARE(window.windowTitle(), QStringLiteral("Quarvel Automático MMN"));
    QVERIFY(window.isWindow());
    QCOMPARE(window.size(), QSize(414, 351));
    // The minimum and the maximum both equal the size, which is what keeps the window from being
    // resized; the missing minimise and maximise buttons alone would not.
    QCOMPARE(window.minimumSize(), QSize(414, 351));
    QCOMPARE(window.maximumSize(), QSize(414, 351));
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowTitleHint);

    // QFont::family() gives the family that was asked for and not the one the platform put in its
    // place, so this holds also on a machine without the font.
    QCOMPARE(window.font().family(), QStringLiteral("MS Sans Serif"));
    QCOMPARE(window.font().pixelSize(), 11);

    auto* label = control<QLabel>(window, QStringLiteral("Label10"));
    QVERIFY(label);
    QVERIFY(label->font().bold());
    QCOMPARE(label->palette().color(QPalette::WindowText), QColor(Qt::red));

    auto* bar = control<QProgressBar>(window, QStringLiteral("ProgressBar1"));
    QVERIFY(bar);
    QVERIFY(!bar->isTextVisible());

    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The area left free by task bars and the like. The frame's geometry is read only after the
    // window is exposed, since the size of the decoration is not known earlier.
    const QRect desktop = window.screen()->availableGeometry();
    const QPoint offset = window.frameGeometry().center() - desktop.center();
    // One pixel of slack each way, because the centre of a rectangle with an even side falls
    // between two pixels and is rounded.
    QVERIFY2(
        qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
        qPrintable(QStringLiteral("window centre off the desktop centre by %1,%2").arg(offset.x()).arg(offset.y())));
}

// The focus goes round the boxes in the order the operators are used to, whatever the
// order the controls were made in.
void TestMainWindow::tabOrder() {
    Quarvel window(settingsPath());
    QVERIFY(activate(window));
    const QStringList names = {
        QStringLiteral("Button1"), QStringLiteral("ProgressBar1"), QStringLiteral("empresa"),
        QStringLiteral("usuario"), QStringLiteral("banco"),        QStringLiteral("host"),
        QStringLiteral("Edit1"),   QStringLiteral("Edit2"),        QStringLiteral("porta"),
        QStringLiteral("Button2"), QStringLiteral("DateEdit1"),    QStringLiteral("tipomovimento"),
        QStringLiteral("Button3"), QStringLiteral("CheckBox1")};
    // Maps the focused widget to the control of the list it belongs to by climbing its parents, as
    // the focus may sit in an inner widget, such as the line edit of the date box. The climb ends
    // at the window, and "(none)" then makes the comparison fail with a readable name.
    auto owner = [&](QWidget* focus) {
        for (QWidget* w = focus; w && w != &window; w = w->parentWidget()) {
            if (names.contains(w->objectName()))
                return w->objectName();
        }
        return QStringLiteral("(none)");
    };

    auto* first = control<QPushButton>(window, QStringLiteral("Button1"));
    QVERIFY(first);
    first->setFocus(Qt::OtherFocusReason);
    QStringList visited = {owner(QApplication::focusWidget())};
    // Fourteen names less the progress bar leave 13 stops. From Button1, twelve Tabs reach
    // CheckBox1 and the thirteenth comes back to Button1; the extra one below goes on to
    // "empresa". That makes 15 entries in visited, as many as in expected: 13 names plus the two
    // repeated ones.
    for (int i = 0; i < 13; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << owner(QApplication::focusWidget());
    }
    // One more step starts the second round where the first one did.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    visited << owner(QApplication::focusWidget());

    QStringList expected = names;
    expected.removeOne(QStringLiteral("ProgressBar1")); // holds a place, never takes the focus
    expected << QStringLiteral("Button1") << QStringLiteral("empresa");
    QCOMPARE(visited, expected);
}

void TestMainWindow::passwordIsMasked() {
    writeSettings(QStringLiteral("SENHA=Abc\r\n"));
    Quarvel window(settingsPath());
    auto* edit = control<QLineEdit>(window, QStringLiteral("Edit2"));
    QVERIFY(edit);
    QCOMPARE(edit->echoMode(), QLineEdit::Password);
    // The text is already lowered by the load while displayText() gives what the operator sees,
    // one star for each of the three characters.
    QCOMPARE(edit->text(), QStringLiteral("abc"));
    QCOMPARE(edit->displayText(), QStringLiteral("***"));
}

// ---- settings into the boxes

void TestMainWindow::settingsFillBoxes_data() {
    // Two groups of rows: one file that sets each key the window loads, and no file at all, where
    // each key reads as its default in the settings table.
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("content");

    const QString full = QStringLiteral("HOST=Servidor.Local\r\nBANCO=ErpX\r\nPORTA=3307\r\nUSUARIO=ADMIN\r\n"
                                        "SENHA=S3nHa\r\nEMPRESA=2,5\r\nUSUARIO_COMISSAO=1.234\r\n"
                                        "DATABASE=01/11/2019\r\nTIPOMOVIMENTO=0x10\r\n");
    // clang-format off
    QTest::newRow("host as written") << full << "host" << "Servidor.Local";
    QTest::newRow("database name as written") << full << "banco" << "ErpX";
    QTest::newRow("port") << full << "porta" << "3307";
    QTest::newRow("user lowered") << full << "Edit1" << "admin";
    QTest::newRow("password lowered") << full << "Edit2" << "s3nha";
    // The comma is the decimal sign, so 2,5 is two and a half and becomes 3. Rounding halves to
    // the even neighbour would give 2.
    QTest::newRow("company rounded half away from zero") << full << "empresa" << "3";
    // The dot separates thousands and is dropped: 1.234 is one thousand two hundred and
    // thirty-four, not a number near one.
    QTest::newRow("commission user without separator") << full << "usuario" << "1234";
    QTest::newRow("base date") << full << "DateEdit1" << "01/11/2019";
    // TIPOMOVIMENTO is read by profileInt, which accepts hexadecimal. 0x10 is 16, and loadSettings
    // hands the box the decimal text "16", not the text of the file.
    QTest::newRow("movement type in hexadecimal") << full << "tipomovimento" << "16";

    QTest::newRow("no file: empty host") << QString() << "host" << "";
    QTest::newRow("no file: database ERP") << QString() << "banco" << "ERP";
    QTest::newRow("no file: port 3306") << QString() << "porta" << "3306";
    QTest::newRow("no file: user dumo") << QString() << "Edit1" << "dumo";
    QTest::newRow("no file: company 1") << QString() << "empresa" << "1";
    // The default "0" is loaded as the number 0, which a number box shows as empty text.
    QTest::newRow("no file: commission user 0") << QString() << "usuario" << "";
    QTest::newRow("no file: blank base date") << QString() << "DateEdit1" << Blank;
    QTest::newRow("no file: movement type 0") << QString() << "tipomovimento" << "";
    // clang-format on
}

void TestMainWindow::settingsFillBoxes() {
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(QString, content);

    // A null text means that no file is to exist. An empty but non-null one would still write a
    // file holding just the section's header.
    if (!file.isNull())
        writeSettings(file);
    ModalWatcher watcher;
    Quarvel window(settingsPath());
    // No message means the load ran through to its last key. Had it stopped, the boxes after that
    // key would hold their initial contents and some rows would fail without telling why.
    QCOMPARE(watcher.texts(), QStringList());
    if (auto* date = control<DateBox>(window, name))
        QCOMPARE(date->text(), content);
    else if (auto* edit = control<QLineEdit>(window, name))
        QCOMPARE(edit->text(), content);
    else
        QFAIL("no such box");
}

// The value " 1.2x " loses its blanks and its dot before it is converted, so the message quotes
// the cleaned text '12x' and not what the file holds.
void TestMainWindow::settingsLoadStopsAtBadNumber() {
    writeSettings(QStringLiteral("HOST=h\r\nEMPRESA= 1.2x \r\nUSUARIO_COMISSAO=5\r\nTIPOMOVIMENTO=7\r\n"));
    ModalWatcher watcher;
    Quarvel window(settingsPath());

    QCOMPARE(watcher.boxes.size(), 1);
    const ModalWatcher::Box box = watcher.boxes.first();
    QCOMPARE(box.text, QStringLiteral("'12x' is not a valid floating point value."));
    QCOMPARE(box.title, AppTitle);
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.parent, nullptr); // shown before the window is

    // The window opens all the same, its start count running.
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    // Initial contents once more: EMPRESA failed, and USUARIO_COMISSAO=5 and TIPOMOVIMENTO=7 come
    // after it in the order of loading. HOST, read before the failure, is kept, so a stopped load
    // leaves the boxes partly filled and does not undo them.
    QCOMPARE(window.company(), 1);
    QCOMPARE(window.commissionUser(), 37);
    QCOMPARE(window.movementType(), 1);
    QCOMPARE(window.connection().settings.host, QStringLiteral("h"));
}

// A run reads its inputs from the boxes at the moment it asks, so a typo fixed mid-run counts.
void TestMainWindow::codeBoxesKeepToTheColumns_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("typed"); // at the end
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("empresa: the top taken") << "empresa" << "214748364" << "7" << "2147483647";
    // 2147483648 is one past MaxRecordCode, so the box drops the last key and keeps the digits it
    // had, rather than clipping the number to the limit.
    QTest::newRow("empresa: past INT refused") << "empresa" << "214748364" << "8" << "214748364";
    QTest::newRow("usuario: the bottom taken") << "usuario" << "-214748364" << "8" << "-2147483648";
    // The zero would make -2147483650, below MinRecordCode (-2147483648), although the nine digits
    // already in the box are a valid code by themselves.
    QTest::newRow("usuario: below INT refused") << "usuario" << "-214748365" << "0" << "-214748365";
    // The movement type is not among the codes settingRefusal limits, so its box takes a number
    // larger than 32 bits can hold.
    QTest::newRow("tipomovimento: no such limit") << "tipomovimento" << "214748364" << "8" << "2147483648";
    // clang-format on
}

// The company and user boxes hold what comissao_clie's INT columns do while the operator
// types, as during a run, which reads them at each record.
void TestMainWindow::codeBoxesKeepToTheColumns() {
    QFETCH(QString, box);
    QFETCH(QString, start);
    QFETCH(QString, typed);
    QFETCH(QString, expected);

    Quarvel window(settingsPath());
    auto* number = control<NumberBox>(window, box);
    number->setText(start);
    // Moves the cursor to the end without selecting, so that the typed digit is appended and does
    // not replace or precede the start text.
    number->end(false);
    QTest::keyClicks(number, typed);
    QCOMPARE(number->text(), expected);
}

void TestMainWindow::runReadsBoxes() {
    Quarvel window(settingsPath());
    // The run knows the window only through this interface, so the values are read the way a run
    // reads them. No database is needed, because nothing here starts a run.
    RunWindow& run = window;
    control<QLineEdit>(window, QStringLiteral("host"))->setText(QStringLiteral("Maquina"));
    control<QLineEdit>(window, QStringLiteral("banco"))->setText(QStringLiteral("Vendas"));
    control<QLineEdit>(window, QStringLiteral("porta"))->setText(QStringLiteral("3310"));
    control<QLineEdit>(window, QStringLiteral("Edit1"))->setText(QStringLiteral("Operador"));
    control<QLineEdit>(window, QStringLiteral("Edit2"))->setText(QStringLiteral("Chave"));
    control<NumberBox>(window, QStringLiteral("empresa"))->setValue(4);
    control<NumberBox>(window, QStringLiteral("usuario"))->setValue(99);
    control<NumberBox>(window, QStringLiteral("tipomovimento"))->setValue(-3);
    control<DateBox>(window, QStringLiteral("DateEdit1"))->setText(QStringLiteral("05/02/2021"));

    const RunConnection connection = run.connection();
    QCOMPARE(connection.settings.host, QStringLiteral("Maquina"));
    QCOMPARE(connection.settings.database, QStringLiteral("Vendas"));
    // The port is handed over twice, as a ServerPort made from the box's text and as the plain
    // number in the settings. Both must agree, whatever the text box holds.
    QCOMPARE(connection.port, ServerPort(3310));
    QCOMPARE(connection.settings.port, 3310);
    QCOMPARE(connection.settings.user, QStringLiteral("operador"));
    QCOMPARE(connection.settings.password, QStringLiteral("chave"));
    QCOMPARE(run.company(), 4);
    QCOMPARE(run.commissionUser(), 99);
    QCOMPARE(run.movementType(), -3);
    QCOMPARE(run.baseDate(), BaseDate::fromDate(QDate(2021, 2, 5)));

    control<DateBox>(window, QStringLiteral("DateEdit1"))->setText(QString());
    // A blank box is not an error: it means the current month, which has no start date of its own
    // here, so since() is the null date.
    QVERIFY(run.baseDate().isCurrentMonth());
    QCOMPARE(run.baseDate().since(), QDate());

    // Typed in part: not a date, which the run reads as 30/12/1899.
    control<DateBox>(window, QStringLiteral("DateEdit1"))->lineEdit()->setText(QStringLiteral("121"));
    QCOMPARE(run.baseDate(), BaseDate::notADate());
    QCOMPARE(run.baseDate().since(), QDate(1899, 12, 30));
}

void TestMainWindow::typedUpperCaseIsLowered_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("key");
    // clang-format off
    QTest::newRow("database user") << "Edit1" << "USUARIO";
    QTest::newRow("password") << "Edit2" << "SENHA";
    // clang-format on
}

void TestMainWindow::typedUpperCaseIsLowered() {
    QFETCH(QString, name);
    QFETCH(QString, key);

    Quarvel window(settingsPath());
    QVERIFY(activate(window));
    auto* edit = control<QLineEdit>(window, name);
    QVERIFY(edit);
    // Empties the default "dumo", so that the box ends up holding just the typed letters.
    edit->clear();
    edit->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(edit, QStringLiteral("AdMiN"));
    QCOMPARE(edit->text(), QStringLiteral("admin"));

    ModalWatcher watcher;
    control<QPushButton>(window, QStringLiteral("Button2"))->click();
    QCOMPARE(watcher.texts(), QStringList());
    QCOMPARE(savedValue(key), QStringLiteral("admin"));
    QVERIFY(window.isVisible()); // "Salvar" only saves
}

// The check box stops the count and, when cleared, starts it again with the full interval of 20
// seconds. The timer is not single-shot: it goes on ticking until a run or the check box stops it,
// which is what lets the window try again by itself.
void TestMainWindow::pauseAndUnpause() {
    Quarvel window(settingsPath());
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    auto* pause = control<QCheckBox>(window, QStringLiteral("CheckBox1"));
    QVERIFY(timer);
    QVERIFY(pause);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 20000);
    QVERIFY(!timer->isSingleShot());

    pause->click();
    QVERIFY(pause->isChecked());
    QVERIFY(!timer->isActive());

    pause->click();
    QVERIFY(!pause->isChecked());
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 20000);
}

// The run starts no earlier than the timer's interval after the count began: the timer is a
// precise one, and a tick that comes early (as some platforms' timers do) waits for the rest.
// With an empty host a timed run returns at once and disables the timer, so a stopped timer
// shows that the run started.
void TestMainWindow::startWaitsWholeInterval() {
    Quarvel window(settingsPath());
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    auto* pause = control<QCheckBox>(window, QStringLiteral("CheckBox1"));
    QVERIFY(timer);
    QVERIFY(pause);
    QCOMPARE(timer->timerType(), Qt::PreciseTimer);

    // A short interval, so that the test waits a moment instead of 20 seconds; unpausing
    // starts the count afresh with it.
    constexpr int IntervalMs = 300;
    pause->click();
    timer->setInterval(IntervalMs);
    // Started before the click that begins the count, so the measured time is never shorter than
    // the count itself. Started after it, a run that came exactly on time could measure a little
    // under 300 ms and fail the test.
    QElapsedTimer sinceUnpaused;
    sinceUnpaused.start();
    pause->click();

    // Emits the timer's signal by name, since timeout() cannot be emitted from outside QTimer. The
    // window's handler sees an ordinary tick, finds that almost nothing of the interval has passed
    // and must leave the timer running.
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout")); // a tick long before its time
    QVERIFY(timer->isActive());
    // The minute is only a ceiling for a slow machine; the check ends as soon as the timer stops.
    // The lower bound on the time follows in the next line.
    QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 60000);
    QCOMPARE_GE(sinceUnpaused.elapsed(), qint64(IntervalMs));
    QVERIFY(!window.isRunning());
}

void TestMainWindow::earlyTickRestEndsWithCount_data() {
    QTest::addColumn<bool>("byPause");
    QTest::newRow("pause box checked") << true;
    QTest::newRow("timed run returned") << false;
}

// What stops the count stops the rest of an early tick too, or the run would start after all.
void TestMainWindow::earlyTickRestEndsWithCount() {
    QFETCH(bool, byPause);

    Quarvel window(settingsPath());
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    // The second timer, which waits out what an early tick left of the interval. Just after
    // opening, nearly the whole 20 seconds are left, hence the bounds above 0 and up to the
    // interval.
    auto* rest = window.findChild<QTimer*>(QStringLiteral("Timer1Rest"));
    QVERIFY(timer);
    QVERIFY(rest);
    QVERIFY(QMetaObject::invokeMethod(timer, "timeout")); // right after opening: early
    QVERIFY(rest->isActive());
    QCOMPARE_GT(rest->remainingTime(), 0);
    QCOMPARE_LE(rest->remainingTime(), timer->interval());

    // The two ways of stopping the count: by the operator, or by a timed run that returns. Each
    // must stop both timers, since the rest alone would be enough to start a run.
    if (byPause)
        control<QCheckBox>(window, QStringLiteral("CheckBox1"))->click();
    else
        window.Timer1Timer(); // an empty host: the run returns at once
    QVERIFY(!rest->isActive());
    QVERIFY(!timer->isActive());

    // Clearing the box begins a whole new count. The earlier rest must not come back to life, or
    // the run would start sooner than 20 seconds after the pause ended.
    if (byPause) {
        control<QCheckBox>(window, QStringLiteral("CheckBox1"))->click();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 20000);
        QVERIFY(!rest->isActive());
    }
}

// ---- runs that stop before the database

void TestMainWindow::emptyHostRunDoesNothing_data() {
    QTest::addColumn<bool>("byTimer");
    QTest::addColumn<bool>("timerAfter");
    QTest::newRow("timed run disables the timer") << true << false;
    QTest::newRow("gerar leaves the timer running") << false << true;
}

// No settings file exists, so HOST reads as its empty default and the run returns before it tries
// to connect.
void TestMainWindow::emptyHostRunDoesNothing() {
    QFETCH(bool, byTimer);
    QFETCH(bool, timerAfter);

    Quarvel window(settingsPath());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ModalWatcher watcher;
    if (byTimer)
        window.Timer1Timer();
    else
        control<QPushButton>(window, QStringLiteral("Button3"))->click();

    QCOMPARE(watcher.texts(), QStringList());
    // The handler of the timer stops it before the run and, after this kind of return, does not
    // start it again; "gerar" does not touch it.
    QCOMPARE(window.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive(), timerAfter);
    QVERIFY(window.isVisible());
    QVERIFY(!window.isRunning());
    auto* bar = control<QProgressBar>(window, QStringLiteral("ProgressBar1"));
    // The range 0 to 100 is the bar's state from before a run. A run that got as far as counting
    // its orders would have set the maximum to their number, or to 1.
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->maximum(), 100);
    // Closing is what saves the boxes, so a missing file shows that the run did not close the
    // window on its way out, not even for a moment.
    QVERIFY(!QFile::exists(settingsPath()));
}

void TestMainWindow::failedConnectionIsSilent_data() {
    QTest::addColumn<QString>("port");
    // Nothing listens on port 1 of the loopback address.
    QTest::newRow("server refuses") << "1";
    // The text has the letter "o" in it. The port box is a text box and takes it as it is, so the
    // fault comes to light only when the run uses the port.
    QTest::newRow("port is not a number") << "33o6";
}

void TestMainWindow::failedConnectionIsSilent() {
    QFETCH(QString, port);

    Quarvel window(settingsPath());
    window.setBoxText(SettingsKey::Host, QStringLiteral("127.0.0.1"));
    window.setBoxText(SettingsKey::Porta, port);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ModalWatcher watcher;
    window.Timer1Timer();

    QCOMPARE(watcher.texts(), QStringList());
    // After a failed connection a timed run leaves the count stopped. A failed query or a refused
    // claim behaves differently: there the timer runs again (see tickWhileTheBoxIsOpen and
    // refusedRunTriesAgainByItself).
    QVERIFY(!window.findChild<QTimer*>(QStringLiteral("Timer1"))->isActive());
    QVERIFY(window.isVisible());
    QVERIFY(!window.isRunning());
    QVERIFY(!QFile::exists(settingsPath()));
}

// ---- closing saves

void TestMainWindow::closeSavesSettings_data() {
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancelar") << false;
    QTest::newRow("close box") << true;
}

void TestMainWindow::closeSavesSettings() {
    QFETCH(bool, closeBox);

    // The old HOST must be replaced by the save, while OUTRA, a key the program does not know,
    // must come through unchanged.
    writeSettings(QStringLiteral("HOST=antigo\r\nOUTRA=mantida\r\n"));
    Quarvel window(settingsPath());
    window.setBoxText(SettingsKey::Host, QStringLiteral("Servidor"));
    window.setBoxText(SettingsKey::Banco, QStringLiteral("erp2"));
    window.setBoxText(SettingsKey::Porta, QStringLiteral("3307"));
    window.setBoxText(SettingsKey::Usuario, QStringLiteral("ADMIN"));
    window.setBoxText(SettingsKey::Senha, QStringLiteral("Senha"));
    control<NumberBox>(window, QStringLiteral("empresa"))->setValue(5);
    control<NumberBox>(window, QStringLiteral("usuario"))->setValue(0);
    control<DateBox>(window, QStringLiteral("DateEdit1"))->setText(QStringLiteral("01/11/2019"));
    control<NumberBox>(window, QStringLiteral("tipomovimento"))->setValue(0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    ModalWatcher watcher;
    // Closes through the window's platform handle, the way the title bar's button does, so the
    // close event takes its normal path. "Cancelar" takes the path of a button click, and both
    // must save.
    if (closeBox)
        window.windowHandle()->close();
    else
        control<QPushButton>(window, QStringLiteral("Button1"))->click();

    QCOMPARE(watcher.texts(), QStringList());
    QVERIFY(!window.isVisible());
    QCOMPARE(savedValue(QStringLiteral("HOST")), QStringLiteral("Servidor"));
    QCOMPARE(savedValue(QStringLiteral("BANCO")), QStringLiteral("erp2"));
    QCOMPARE(savedValue(QStringLiteral("PORTA")), QStringLiteral("3307"));
    QCOMPARE(savedValue(QStringLiteral("USUARIO")), QStringLiteral("admin"));
    QCOMPARE(savedValue(QStringLiteral("SENHA")), QStringLiteral("senha"));
    QCOMPARE(savedValue(QStringLiteral("EMPRESA")), QStringLiteral("5"));
    // A number box holding 0 is saved as empty text, while TIPOMOVIMENTO, also 0 here, is saved as
    // its value "0". The expected text is empty and not Absent, so the key itself must be in the
    // file.
    QCOMPARE(savedValue(QStringLiteral("USUARIO_COMISSAO")), QString(""));
    QCOMPARE(savedValue(QStringLiteral("DATABASE")), QStringLiteral("01/11/2019"));
    QCOMPARE(savedValue(QStringLiteral("TIPOMOVIMENTO")), QStringLiteral("0"));
    QCOMPARE(savedValue(QStringLiteral("OUTRA")), QStringLiteral("mantida"));
}

void TestMainWindow::unwritableSettings_data() {
    QTest::addColumn<bool>("parentIsFile");
    QTest::addColumn<QString>("action");

    // Two obstacles times three actions give six rows.
    for (bool parentIsFile : {false, true}) {
        const char* where = parentIsFile ? "parent is a file" : "directory in the file's place";
        for (const char* action : {"Cancelar", "close box", "Salvar"})
            QTest::addRow("%s, %s", where, action) << parentIsFile << QString::fromLatin1(action);
    }
}

void TestMainWindow::unwritableSettings() {
    QFETCH(bool, parentIsFile);
    QFETCH(QString, action);

    QString path;
    // Both obstacles work whatever rights the test's user has: no file can be created below a path
    // that is itself a file, and a directory cannot be opened for writing. Read-only permissions
    // would not stop an administrator.
    if (parentIsFile) {
        QFile plain(m_dir->filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        path = plain.fileName() + QStringLiteral("/ERP.INI");
    } else {
        path = settingsPath();
        QVERIFY(QDir().mkdir(path));
    }

    Quarvel window(path);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    ModalWatcher watcher;
    if (action == QLatin1String("close box"))
        window.windowHandle()->close();
    else
        control<QPushButton>(window,
                             action == QLatin1String("Salvar") ? QStringLiteral("Button2") : QStringLiteral("Button1"))
            ->click();

    // A list of one element, so a save attempted twice for one click, with two messages, would
    // fail here.
    QCOMPARE(watcher.texts(), QStringList{QStringLiteral("Unable to write to %1.").arg(path)});
    QCOMPARE(watcher.boxes.first().title, AppTitle);
    QCOMPARE(watcher.boxes.first().icon, QMessageBox::Critical);
    // For the two closing actions this is the rule that matters: a close whose save fails is
    // refused, and the window stays open with what was typed.
    QVERIFY(window.isVisible());
}

void TestMainWindow::invalidDateIsShown() {
    Quarvel window(settingsPath());
    QVERIFY(activate(window));
    auto* date = control<DateBox>(window, QStringLiteral("DateEdit1"));
    QVERIFY(date);
    date->lineEdit()->setFocus(Qt::OtherFocusReason);
    // Puts the cursor on the first position of the mask, so the four digits fill the day and the
    // month and skip the slash: 12, then 34, with the year left blank.
    date->lineEdit()->home(false);
    QTest::keyClicks(date->lineEdit(), QStringLiteral("1234"));

    ModalWatcher watcher;
    // The date is checked when the focus leaves the box, not while typing, so moving to another
    // control is what brings up the message.
    control<QWidget>(window, QStringLiteral("empresa"))->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(watcher.boxes.size(), 1);
    QCOMPARE(watcher.boxes.first().text, QStringLiteral("'12/34/    ' is not a valid date."));
    QCOMPARE(watcher.boxes.first().title, AppTitle);
    QCOMPARE(watcher.boxes.first().icon, QMessageBox::Critical);
    // The wrong text stays in the box for the operator to correct; it is neither cleared nor
    // replaced by a valid date.
    QCOMPARE(date->text(), QStringLiteral("12/34/    "));
}

void TestMainWindow::runMessageBox() {
    Quarvel window(settingsPath());
    ModalWatcher watcher;
    RunWindow& run = window;
    // The angle brackets and the ampersand must arrive as written. Taken as rich text, "<tabela>"
    // would be read as a tag and vanish from the message.
    run.showMessage(QStringLiteral("Erro na consulta SQL. ERRO: <tabela> & cia"));
    QCOMPARE(watcher.boxes.size(), 1);
    const ModalWatcher::Box box = watcher.boxes.first();
    QCOMPARE(box.text, QStringLiteral("Erro na consulta SQL. ERRO: <tabela> & cia"));
    QCOMPARE(box.title, AppTitle);
    // A run's plain message has no icon, which tells it from the display of an error, shown as
    // Critical.
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void TestMainWindow::progressBarIsNeverBusy_data() {
    QTest::addColumn<int>("orders");
    QTest::addColumn<int>("walked");
    QTest::addColumn<int>("maximum");

    // With 0 orders the maximum is raised to 1 and the value stays at 0, so minimum and maximum
    // differ. With 3 orders the maximum is 3, and two steps give the value 2.
    QTest::newRow("no order") << 0 << 0 << 1;
    QTest::newRow("one order, before it") << 1 << 0 << 1;
    QTest::newRow("one order, walked") << 1 << 1 << 1;
    QTest::newRow("three orders, two walked") << 3 << 2 << 3;
}

// A bar whose maximum equals its minimum is drawn as busy; a run with no order must leave an
// empty bar, and a run with orders fills it one step per order.
void TestMainWindow::progressBarIsNeverBusy() {
    QFETCH(int, orders);
    QFETCH(int, walked);
    QFETCH(int, maximum);

    Quarvel window(settingsPath());
    auto* bar = control<QProgressBar>(window, QStringLiteral("ProgressBar1"));
    QVERIFY(bar);
    RunWindow& run = window;
    run.resetProgress(orders);
    for (int i = 0; i < walked; ++i)
        run.advanceProgress();

    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), maximum);
    QCOMPARE(bar->value(), walked);
}

// ---- runs against the database

void TestMainWindow::completeRunClosesWindow_data() {
    QTest::addColumn<bool>("byTimer");
    QTest::newRow("timed run") << true;
    QTest::newRow("gerar") << false;
}

void TestMainWindow::completeRunClosesWindow() {
    QFETCH(bool, byTimer);

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    // The settings file does not exist yet: the connection reaches the window through its boxes in
    // showOn, and the file read at the end was written by the window's own close.
    Quarvel window(settingsPath());
    QVERIFY(showOn(window, db));
    ModalWatcher watcher;
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    if (byTimer)
        window.Timer1Timer();
    else
        window.Button3Click();

    QCOMPARE(watcher.texts(), QStringList());
    QVERIFY(!window.isVisible());
    QVERIFY(!window.isRunning());
    // The timed run stops the timer and leaves it stopped once the window has closed, while
    // "gerar" leaves it as it was. The window is closed but not destroyed, so its children can
    // still be read here.
    QCOMPARE(timer->isActive(), !byTimer);
    // The period had no order: the bar is left empty, not busy.
    auto* bar = control<QProgressBar>(window, QStringLiteral("ProgressBar1"));
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 1);
    QCOMPARE(bar->value(), 0);
    QCOMPARE(savedValue(QStringLiteral("HOST")), db.connection().host);
    QCOMPARE(savedValue(QStringLiteral("BANCO")), db.connection().database);
}

// The close at the end of a run fails to save: the operator reads why once, the window
// stays, and the timer tries again.
void TestMainWindow::completeRunWithUnwritableSettingsIsRepeated() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    // A directory under the file's name makes the save fail while leaving the database run itself
    // untouched, so the failure can come only from the close that follows the run.
    QVERIFY(QDir().mkdir(settingsPath()));
    Quarvel window(settingsPath());
    QVERIFY(showOn(window, db));
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));

    ModalWatcher watcher;
    const QString expected = QStringLiteral("Unable to write to %1.").arg(settingsPath());
    window.Timer1Timer();
    QCOMPARE(watcher.texts(), QStringList{expected});
    QVERIFY(window.isVisible());
    // A successful timed run leaves the timer stopped; here the window could not close, so the
    // count must be running again or nothing would start the next try.
    QVERIFY(timer->isActive());
    QVERIFY(!window.isRunning());

    // The second tick goes through the run and the failing close once more, which shows that the
    // first failure left no state behind that blocks a later run, such as a running flag still
    // set.
    window.Timer1Timer();
    QCOMPARE(watcher.texts(), (QStringList{expected, expected}));
    QVERIFY(timer->isActive());
}

void TestMainWindow::requestDuringRunIsIgnored_data() {
    QTest::addColumn<bool>("tick");
    QTest::newRow("timer tick") << true;
    QTest::newRow("gerar") << false;
}

void TestMainWindow::requestDuringRunIsIgnored() {
    QFETCH(bool, tick);

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    // Without an order the run would have no step between orders at which pending events are
    // handled, and the request below might come only after the run.
    QVERIFY2(db.run(OneOrderPayingNothing), qPrintable(db.error()));

    Quarvel window(settingsPath());
    QVERIFY(showOn(window, db));
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    ModalWatcher watcher;

    bool requested = false;
    bool runningThen = false;
    bool openAfterRequest = false;
    // Posted before the run and due at once, so it fires the first time the run lets events
    // through. Button3Click returns only when the run is over, hence the results are kept in
    // locals that the lambda sets and the test checks afterwards.
    QTimer::singleShot(0, &window, [&] {
        requested = true;
        runningThen = window.isRunning();
        if (tick)
            window.Timer1Timer();
        else
            window.Button3Click();
        // A second run would have walked the order and closed the window by now.
        openAfterRequest = window.isVisible();
    });
    window.Button3Click();

    QVERIFY(requested);
    QVERIFY(runningThen);
    QVERIFY(openAfterRequest);
    QVERIFY(timer->isActive()); // a timed second run would have stopped the timer
    QCOMPARE(watcher.texts(), QStringList());
    QVERIFY(!window.isVisible());
    auto* bar = control<QProgressBar>(window, QStringLiteral("ProgressBar1"));
    // One order counted and one step taken: the ignored request neither reset the bar nor advanced
    // it a second time.
    QCOMPARE(bar->maximum(), 1);
    QCOMPARE(bar->value(), 1);
}

void TestMainWindow::cancelDuringRun() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    // Two orders, so that the walk still has work after the click on "Cancelar". Neither pays
    // anything: the interest equals the first order's total (50 and 50) and exceeds the second's
    // (30 against 20).
    QVERIFY2(db.run(QStringLiteral("INSERT INTO grupo (codigo, geracomissao) VALUES (1, 'S');\n"
                                   "INSERT INTO produto (codigo, grupo) VALUES (1, 1);\n"
                                   "INSERT INTO cliente (codigo, cliente) VALUES (10, 0), (11, 0);\n"
                                   "INSERT INTO pedido (codigo, cliente, data_encerrado, status) VALUES "
                                   "(100, 10, CURRENT_DATE, 'F'), (101, 11, CURRENT_DATE, 'F');\n"
                                   "INSERT INTO items_pedido (pedido, produto, total, juroscheque) VALUES "
                                   "(100, 1, 50, 50), (101, 1, 20, 30);\n")),
             qPrintable(db.error()));

    Quarvel window(settingsPath());
    QVERIFY(showOn(window, db));
    ModalWatcher watcher;

    // Starts as true, so the test fails if the click never happened during the run. An initial
    // false would let that pass unnoticed.
    bool visibleAfterCancel = true;
    QString savedAtCancel;
    QTimer::singleShot(0, &window, [&] {
        control<QPushButton>(window, QStringLiteral("Button1"))->click();
        visibleAfterCancel = window.isVisible();
        // Read inside the callback to show that the save belongs to the click itself and does not
        // wait for the run to end.
        savedAtCancel = savedValue(QStringLiteral("BANCO"));
    });
    window.Button3Click();

    QVERIFY(!visibleAfterCancel);
    QCOMPARE(savedAtCancel, db.connection().database);
    QCOMPARE(watcher.texts(), QStringList());
    QVERIFY(!window.isRunning());
    QVERIFY(!window.isVisible());
    auto* bar = control<QProgressBar>(window, QStringLiteral("ProgressBar1"));
    QCOMPARE(bar->maximum(), 2); // the walk went on to its end
    QCOMPARE(bar->value(), 2);
}

// While the server holds the period's orders back, the window keeps answering before the
// first order: the pause box works and a second run is refused; the run goes on once the
// orders come.
void TestMainWindow::windowAnswersWhileOrdersAreRead() {
    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY2(db.run(OneOrderPayingNothing), qPrintable(db.error()));
    // Holds the table of the orders from a session apart from the window's, so the run's query for
    // them waits at the server. It must be taken after the order is inserted and before the run
    // starts.
    TableLock lock(db, QStringLiteral("pedido"));
    QVERIFY2(lock.isHeld(), qPrintable(lock.error()));

    Quarvel window(settingsPath());
    QVERIFY(showOn(window, db));
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    auto* pause = control<QCheckBox>(window, QStringLiteral("CheckBox1"));
    auto* bar = control<QProgressBar>(window, QStringLiteral("ProgressBar1"));
    ModalWatcher watcher;

    bool answered = false;
    bool runningThen = false;
    bool barUntouched = false;
    bool pausedThen = false;
    bool openAfterRequest = false;
    QTimer::singleShot(0, &window, [&] {
        answered = true;
        runningThen = window.isRunning();
        // The maximum still being 100 shows that the callback came before the orders were counted,
        // for the run sets it to 1 with this data. Only then does the test cover the wait for the
        // query and not the walk.
        barUntouched = bar->maximum() == 100 && bar->value() == 0;
        // Pausing in the middle of a run stops only the start count; the run itself goes on and
        // closes the window at its end.
        pause->click();
        pausedThen = !timer->isActive();
        window.Button3Click();
        openAfterRequest = window.isVisible();
        // The release depends on a timer of the same event loop. If the window stopped handling
        // events while it waited for the server, the lock would not be released from here.
        QTimer::singleShot(20, &window, [&] { lock.release(); });
    });
    window.Button3Click();

    QVERIFY(!lock.expired());
    QVERIFY(answered);
    QVERIFY(runningThen);
    QVERIFY(barUntouched);
    QVERIFY(pausedThen);
    QVERIFY(openAfterRequest);
    QCOMPARE(watcher.texts(), QStringList());
    QVERIFY(!window.isVisible());
    QCOMPARE(bar->maximum(), 1);
    QCOMPARE(bar->value(), 1);
}

void TestMainWindow::tickWhileTheBoxIsOpen_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message"); // %1: the database's name
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<bool>("runningAtTick");

    // One order with a positive net value and no level rows.
    const QString noLevels =
        QStringLiteral("insert into grupo (codigo, geracomissao) values (1, 'S');\n"
                       "insert into produto (codigo, grupo) values (10, 1);\n"
                       "insert into cliente (codigo, cliente, ativo) values (1, 0, 'S'), (2, 1, 'S');\n"
                       "insert into pedido (codigo, cliente, data_encerrado, status, perccomissao) "
                       "values (7, 2, curdate(), 'F', 100);\n"
                       "insert into items_pedido (pedido, produto, total) values (7, 10, 50);\n");
    // clang-format off
    QTest::newRow("error display of a failed run: the run is over, the tick waits for the display")
        << "DROP TABLE grupo;\n" << "Table '%1.grupo' doesn't exist." << QMessageBox::Critical << false;
    // This message has no %1 in it, so filling in the database's name leaves the text as it is.
    QTest::newRow("empty level table: the run is still in progress, the tick is ignored")
        << noLevels << "Atenção! É necessário definir os níveis de comissão para poder continuar!"
        << QMessageBox::NoIcon << true;
    // clang-format on
}

// A tick arrives while a run's box is open; the box stays until the tick was handled, one box
// only is shown (the abort after the level message is silent), and the first tick after the
// box was closed runs again and shows it again.
void TestMainWindow::tickWhileTheBoxIsOpen() {
    QFETCH(QString, script);
    QFETCH(QString, message);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(bool, runningAtTick);

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY2(db.run(script), qPrintable(db.error()));
    Quarvel window(settingsPath());
    QVERIFY(showOn(window, db));
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));

    ModalWatcher watcher;
    bool ticked = false;
    // Starts as the opposite of what the row expects, so the comparison fails if the callback
    // never set it.
    bool runningThen = !runningAtTick;
    watcher.onShown = [&](int index) {
        if (index == 0) {
            // The box runs its own event loop, in which this zero timer fires. The tick therefore
            // arrives while the outer Timer1Timer call has not yet returned.
            QTimer::singleShot(0, &window, [&] {
                runningThen = window.isRunning();
                window.Timer1Timer();
                ticked = true;
            });
        }
    };
    // The first box may close only after the tick was handled, which puts the two in a fixed
    // order. Later boxes may close at once, so the second try at the end does not hang.
    watcher.mayClose = [&](int index) { return index > 0 || ticked; };

    const QString expected = message.arg(db.connection().database);
    window.Timer1Timer();
    QVERIFY(ticked);
    QCOMPARE(runningThen, runningAtTick);
    // The nested tick must add no second message. The outer call has returned by now, so the list
    // is complete.
    QCOMPARE(watcher.texts(), QStringList{expected});
    QCOMPARE(watcher.boxes.first().title, AppTitle);
    QCOMPARE(watcher.boxes.first().icon, icon);
    // During a run the box belongs to the window, unlike the one for a failed load, which appears
    // before the window does and has no parent.
    QCOMPARE(watcher.boxes.first().parent, static_cast<QWidget*>(&window));
    // After either message the count runs again, so the window repeats the run by itself until the
    // cause is removed.
    QVERIFY(timer->isActive());
    QVERIFY(window.isVisible());
    QVERIFY(!window.isRunning());
    QCOMPARE(db.rows(QStringLiteral("select count(*) from comissao_clie")), QStringList{QStringLiteral("0")});

    watcher.onShown = nullptr;
    window.Timer1Timer();
    QCOMPARE(watcher.texts(), (QStringList{expected, expected}));
    QVERIFY(timer->isActive());
    QVERIFY(window.isVisible());
}

// The line that tells a refusal is hidden and empty until there is one, and its cell, in the
// free column right of the boxes, covers no control when it shows.
void TestMainWindow::situationLineTakesNoRoom() {
    Quarvel window(settingsPath());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* situation = control<QLabel>(window, QStringLiteral("situacao"));
    QVERIFY(situation);
    QVERIFY(situation->isHidden());
    QCOMPARE(situation->text(), QString());
    QVERIFY(situation->wordWrap());
    QVERIFY(window.rect().contains(situation->geometry()));
    // The line sits on a free spot and not in a layout, so nothing moves aside when it appears. A
    // control added or moved later must stay clear of this cell, and this loop finds one that does
    // not.
    for (QObject* child : window.children()) {
        auto* other = qobject_cast<QWidget*>(child);
        if (other && other != situation && !other->isHidden())
            QVERIFY2(!other->geometry().intersects(situation->geometry()), qPrintable(other->objectName()));
    }
}

void TestMainWindow::refusedRunTriesAgainByItself_data() {
    QTest::addColumn<bool>("byButton"); // the refused run was started with "gerar"; else by the timer
    QTest::newRow("the timer's run refused") << false;
    QTest::newRow("a run of \"gerar\" refused") << true;
}

// Another run holds the database (the test's own session holds the run's claim): the window's
// run is refused without a box, which would keep the timer's next try waiting until someone
// closed it. The refusal shows in the window's own line and in the run log, and the timer tries
// again; once the holder lets go, its next try runs, and the window closes as after any run.
void TestMainWindow::refusedRunTriesAgainByItself() {
    // The order of steps matters: the claim is taken before the window exists, the interval is
    // shortened while the count is paused, and the claim is released only after the refusal was
    // seen in both places.
    QFETCH(bool, byButton);

    ErpTestDatabase db;
    QVERIFY2(db.isReady(), qPrintable(db.error()));
    QVERIFY2(db.run(OneOrderPayingNothing +
                    "INSERT INTO nivel_comissao (nivel, percentual, comissaoporvalor) VALUES (1, 10, 0);\n"),
             qPrintable(db.error()));
    // MySQL ties a lock taken with get_lock to the session that took it, so the claim needs a
    // connection of its own that stays open through the test. The lock's name contains database(),
    // hence the holder must be connected to the same database as the window.
    OwnConnection holder(db.connection());
    QVERIFY2(holder.isOpen(), qPrintable(holder.error()));
    // The second argument 0 means not to wait; the answer 1 says that the lock was obtained. Any
    // other answer would let the window's run go through and make the rest of the test pointless.
    QCOMPARE(holder.value(QStringLiteral("select get_lock(%1, 0)").arg(ClaimLock)), QStringLiteral("1"));

    Quarvel window(settingsPath());
    QVERIFY(showOn(window, db));
    auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    auto* pause = control<QCheckBox>(window, QStringLiteral("CheckBox1"));
    auto* situation = control<QLabel>(window, QStringLiteral("situacao"));
    QVERIFY(situation);
    ModalWatcher watcher;
    // A short interval, so that the test waits a moment instead of 20 seconds; unpausing
    // starts the count afresh with it.
    constexpr int IntervalMs = 300;
    pause->click();
    timer->setInterval(IntervalMs);
    if (byButton) {
        // Paused, only "gerar" runs; the count starts again once the refusal is shown.
        window.Button3Click();
        // While paused, the line shows the refusal alone. The sentence about trying again is added
        // only when the count is running, so it does not promise a try that will not come.
        QVERIFY(situation->isVisible());
        QCOMPARE(situation->text(), Refusal);
    }
    pause->click();
    // The sentence says 20 seconds although this test has set the timer to 300 ms: the text does
    // not follow the timer's present interval.
    const QString said = Refusal + QStringLiteral(" A janela tenta de novo a cada 20 segundos.");
    // The text is part of the condition because in the "gerar" row the line is already visible
    // with the shorter text, and visibility alone would be satisfied too early.
    QTRY_VERIFY_WITH_TIMEOUT(situation->isVisible() && situation->text() == said, 60000);
    QCOMPARE(situation->toolTip(), said);
    QVERIFY(window.isVisible());
    QVERIFY(timer->isActive());
    // The timer may have tried several times by now; none of the refusals opened a box, and none
    // wrote a commission record.
    QCOMPARE(watcher.texts(), QStringList());
    QCOMPARE(db.rows(QStringLiteral("select count(*) from comissao_clie")), QStringList{QStringLiteral("0")});
    // Reads the whole log afresh on each call, since the runs append to it in the meantime.
    // Carriage returns are dropped so that the comparisons can use "\n" alone; a log that cannot
    // be opened gives empty text and fails them.
    auto log = [this] {
        QFile file(m_dir->filePath(QStringLiteral("QuarvelAutomatico.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).remove(u'\r') : QString();
    };
    QVERIFY2(log().contains(QStringLiteral("Resultado: recusada: ") + Refusal + u'\n'), qPrintable(log()));

    // The other run ends: the next try runs by itself, walks and closes the window.
    QCOMPARE(holder.value(QStringLiteral("select release_lock(%1)").arg(ClaimLock)), QStringLiteral("1"));
    QTRY_VERIFY_WITH_TIMEOUT(!window.isVisible(), 60000);
    QCOMPARE(watcher.texts(), QStringList());
    // The run that goes through takes the old refusal off the window, and being a timed run that
    // closed the window it leaves the timer stopped.
    QVERIFY(situation->isHidden());
    QVERIFY(!timer->isActive());
    const QString entries = log();
    // Only the end of the log is compared, because the refused tries before it, whose number
    // depends on the machine's speed, have left entries of their own.
    QVERIFY2(entries.trimmed().endsWith(QStringLiteral("Resultado: concluída, todos os pedidos percorridos")),
             qPrintable(entries));
    QVERIFY2(entries.contains(QStringLiteral("Iniciada por: temporizador da janela\n")), qPrintable(entries));
}

// Supplies main() with a QApplication, which must exist before a widget is made. The include after
// it is needed because the class with Q_OBJECT is declared in a .cpp file, so its generated code
// has to be compiled here.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
