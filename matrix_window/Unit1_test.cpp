// SPDX-License-Identifier: MIT
// Rasterim's window as a user meets it: real mouse, key and wheel events on the real
// form, checked against what the controls then show.
#include "Failure.h"
#include "StringGrid.h"
#include "Unit1.h"

#include "QtTestSupport.h"
#include "ShownPixels.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPaintEvent>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <functional>
#include <set>
#include <vector>

using Cell = std::pair<int, int>; // column, row

// Values copied out of a message box while it is still open. The box is closed before the caller
// looks at anything, so no pointer into it may be kept here. A default-constructed BoxSeen, with
// no texts, no icon and no buttons, is what a caller gets when no box appeared.
struct BoxSeen
{
    QString title, text, detailed;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int buttons = 0;
    QSize size;
};

// Qt Test runs each test slot between init() and cleanup(), and does so again for each data row,
// so a test starts with a newly built form and can't see cells, texts or focus left by another. A
// slot ending in _data is no test: it fills the table from which the slot of the same name is run
// row by row.
class RasterimWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void designedControls_data();
    void designedControls();
    void startsAsDesigned();
    void tabOrderSkipsHiddenControls();

    void creationSizesTheGrid_data();
    void creationSizesTheGrid();
    void creationFailures_data();
    void creationFailures();
    void fullStopRule_data();
    void fullStopRule();
    void hugeMessagesStayOnScreen();

    void pressTogglesAndReleaseWritesStatus();
    void doubleClickTogglesOnce();
    void dragSelectsWithoutToggling();
    void dragOutsideMovesTheAnchorStepByStep();
    void shiftPressMovesOnlyTheAnchor();
    void otherButtonsOnlyTakeTheFocus();

    void keys_data();
    void keys();
    void keyRepeatsAndTab();
    void wheel();

    void recreationMovesTheCurrentCellIntoRange();
    void recreationAtTheSameSizeKeepsTheSelection();
    void recreationAtTheSameSizeShowsEveryCellWhite();
    void focusTakenInABackgroundWindowShowsAtOnce();
    void aTallerGridTakesAPressAtOnce();
    void theFormFollowsTheCurrentCell_data();
    void theFormFollowsTheCurrentCell();
    void correctedSizeTextsShowFromTheirStart();

    void arrayTextOfEachMode_data();
    void arrayTextOfEachMode();
    void typedModeText();
    void failedBuildLeavesThePartialText();
    void aboutBox();

    void cellDrawing();
    void gridIsAnAccessibleTable();
    void aClickRepaintsOnlyTheCellsThatChange();
    void editBoxesTakeLongTexts();
    void hostileSizes_data();
    void hostileSizes();
    void hostileTextsInEveryBox();
    void largePastesKeepNoUndoHistory();

private:
    // Finds any child widget by its object name and returns null if there is none. grid() and
    // edit() work the same way with a narrower type, and most callers use the result unchecked, so
    // a renamed control crashes the test rather than failing it.
    QWidget *control(const char *name) const;
    StringGrid *grid() const { return m_form->findChild<StringGrid *>("StringGrid1"); }
    QLineEdit *edit(const char *name) const { return m_form->findChild<QLineEdit *>(name); }
    QString edit1() const { return edit("Edit1")->text(); }
    void create(const QString &width, const QString &height);
    void click(const char *button);
    // The point is in the coordinates of the grid's viewport, so events built from it must be sent
    // to the viewport, or be mapped to the form first when they go through the window. The grid
    // takes a cell as a point of column and row; Cell is a pair because std::set needs an
    // ordering, which QPoint lacks.
    QPoint centre(Cell cell) const
    {
        return grid()->cellRect({ cell.first, cell.second }).center();
    }
    void press(Cell cell, Qt::KeyboardModifiers mods = {});
    void release(Cell cell);
    void clickCell(Cell cell)
    {
        press(cell);
        release(cell);
    }
    // Reads the core's matrix, not what the grid paints. A test that must know what is on the
    // screen has to look at pixels as well.
    QString cellText(Cell cell) const
    {
        return QString::fromStdString(m_form->matrix().cell(cell.first, cell.second));
    }
    // The cells that hold "1", wherever they lie in the 16 by 16 area, including those outside the
    // current matrix size.
    std::set<Cell> onCells() const;
    // Blocks until the action returns. The action has to open its box from inside the call, as the
    // box is looked for only during that time.
    BoxSeen closingBox(const std::function<void()> &action, int key = Qt::Key_Return);

    std::unique_ptr<TForm1> m_form;
};

// Builds the text Edit1 shows after a click. It takes the row first and counts from 1, while Cell
// holds the column first and counts from 0: a click on Cell { 1, 2 } is expected to give status(3,
// 2).
static QString status(int row, int column)
{
    return QStringLiteral("Клик! Выделенная ячейка: \n Строка: %1 Столбец: %2")
            .arg(row)
            .arg(column);
}

void RasterimWindowTest::initTestCase()
{
    testsupport::quietOffscreenWarnings();
}

// Focus checks depend on the window being shown and active, so the form is exposed before it is
// activated. A failed QVERIFY here makes Qt Test skip the test function and go on to cleanup().
void RasterimWindowTest::init()
{
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
}

void RasterimWindowTest::cleanup()
{
    m_form.reset();
}

QWidget *RasterimWindowTest::control(const char *name) const
{
    return m_form->findChild<QWidget *>(name);
}

// Sets the two texts directly, without typing, then presses the real button. The click also takes
// the focus to Create_SG, which later focus and drawing checks count on. Texts that don't convert
// open a modal box, so such calls have to be wrapped in closingBox().
void RasterimWindowTest::create(const QString &width, const QString &height)
{
    edit("Horizont_N")->setText(width);
    edit("Vertical_N")->setText(height);
    click("Create_SG");
}

// A failed QVERIFY leaves only this helper, not the calling test: the test is marked as failed but
// carries on. The visibility check matters for Create_Mass, which is hidden until a matrix has
// been created.
void RasterimWindowTest::click(const char *button)
{
    auto *b = m_form->findChild<QPushButton *>(button);
    QVERIFY(b && b->isVisible());
    QTest::mouseClick(b, Qt::LeftButton);
}

// Press and release are separate so that a test can look at the state between them or move the
// mouse with the button held. Modifiers apply to the press alone; release() sends none.
void RasterimWindowTest::press(Cell cell, Qt::KeyboardModifiers mods)
{
    QTest::mousePress(grid()->viewport(), Qt::LeftButton, mods, centre(cell));
}

void RasterimWindowTest::release(Cell cell)
{
    QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, {}, centre(cell));
}

// Scans the full 16 by 16 area and not just W by H, so that cells left on outside a smaller matrix
// are found too. After shrinking from 8 by 8 to 4 by 4, for example, (6, 6) can still be reported.
std::set<Cell> RasterimWindowTest::onCells() const
{
    std::set<Cell> on;
    for (int c = 0; c < 16; ++c)
        for (int r = 0; r < 16; ++r)
            if (m_form->matrix().cell(c, r) == "1")
                on.insert({ c, r });
    return on;
}

// Runs an action that opens a modal box, reads the box as the user sees it and closes it
// with a key, as a user would.
BoxSeen RasterimWindowTest::closingBox(const std::function<void()> &action, int key)
{
    BoxSeen seen;
    bool found = false;
    // The action blocks in the box's own event loop, so nothing after action() can run while the
    // box is open. A timer still fires inside that nested loop, and its handler is what reads and
    // closes the box.
    QTimer poll;
    poll.setInterval(10);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // The timer may fire before the box is up. Such a tick does nothing and the next one, 10
        // ms later, looks again.
        if (!box || !box->isVisible())
            return;
        // The timer stops before the key is sent, so that no further tick can handle the same box
        // while it is closing. Everything is copied first too, because the box may be gone once
        // keyClick() returns.
        poll.stop();
        found = true;
        seen = { box->windowTitle(),         box->text(),
                 box->detailedText(),        box->icon(),
                 int(box->buttons().size()), box->frameGeometry().size() };
        QTest::keyClick(box, Qt::Key(key));
    });
    poll.start();
    action();
    // Needed when no box came up: the timer would otherwise still be running. That case is only a
    // warning, since hostileSizes() also wraps sizes that are accepted without a box.
    poll.stop();
    if (!found)
        qWarning("no message box appeared");
    return seen;
}

// The row's tag is the object name of the control, which the test uses for the lookup. Geometry is
// relative to the parent named in the first column. A width of -1 marks a label whose width
// follows its font; for those rows neither width nor height is compared.
void RasterimWindowTest::designedControls_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("visible");

    QTest::newRow("GroupBox1") << "ClientArea" << QRect(16, 16, 209, 110)
                               << "Назначить размер матрицы:" << true;
    QTest::newRow("Label1") << "GroupBox1" << QRect(8, 32, -1, 13)
                            << "Пикселей по горизонтали:" << true;
    QTest::newRow("Label2") << "GroupBox1" << QRect(8, 56, -1, 13)
                            << "Пикселей по вертикали:" << true;
    QTest::newRow("Horizont_N") << "GroupBox1" << QRect(152, 24, 33, 21) << "5" << true;
    QTest::newRow("Vertical_N") << "GroupBox1" << QRect(152, 48, 33, 21) << "7" << true;
    QTest::newRow("Create_SG") << "GroupBox1" << QRect(16, 72, 177, 25) << "Создать матрицу"
                               << true;
    QTest::newRow("StringGrid1") << "ClientArea" << QRect(20, 146, 285, 279) << "" << false;
    QTest::newRow("Edit1") << "ClientArea" << QRect(8, 472, 513, 21) << "Edit1" << true;
    QTest::newRow("GroupBox2") << "ClientArea" << QRect(232, 16, 297, 110)
                               << "Настройки упаковки:" << true;
    QTest::newRow("ComboBox1") << "GroupBox2" << QRect(16, 24, 273, 21)
                               << "Построчно - 76543210 - 3210" << true;
    QTest::newRow("Create_Mass") << "ClientArea" << QRect(16, 432, 163, 25)
                                 << "Сформировать массив Си" << false;
    QTest::newRow("Btn_Help") << "ClientArea" << QRect(408, 432, 107, 25) << "О программе..."
                              << true;
    QTest::newRow("Image1") << "ClientArea" << QRect(312, 144, 217, 81) << "" << true;
}

void RasterimWindowTest::designedControls()
{
    // One run checks a single control against its row: parent, place, size, visibility before any
    // matrix exists, and caption.
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(bool, visible);
    QWidget *w = control(QTest::currentDataTag());
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->pos(), geometry.topLeft());
    if (geometry.width() >= 0) {
        QCOMPARE(w->size(), geometry.size());
    } else {
        // Labels are sized to their text and must stay clear of the edit boxes at 152.
        QVERIFY(w->geometry().right() < 152);
    }
    QCOMPARE(w->isVisible(), visible);
    // A type that matches no branch, such as the grid, leaves this string null, which compares
    // equal to the empty text in its row. Image1 is a QLabel holding a pixmap, so its text is
    // empty as well.
    QString shown;
    if (auto *g = qobject_cast<QGroupBox *>(w))
        shown = g->title();
    else if (auto *l = qobject_cast<QLabel *>(w))
        shown = l->text();
    else if (auto *e = qobject_cast<QLineEdit *>(w))
        shown = e->text();
    else if (auto *b = qobject_cast<QPushButton *>(w))
        shown = b->text();
    else if (auto *c = qobject_cast<QComboBox *>(w))
        shown = c->currentText();
    QCOMPARE(shown, text);
}

// State of the form before any user action. The matrix is 0 by 0 at this point, although the size
// boxes already propose 5 and 7: the sizes are taken over only when Create_SG is pressed.
void RasterimWindowTest::startsAsDesigned()
{
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Grafimo 16x16"));
    QCOMPARE(m_form->size(), QSize(538, 529));
    QCOMPARE(QApplication::focusWidget(), control("Horizont_N"));

    auto *combo = m_form->findChild<QComboBox *>("ComboBox1");
    QVERIFY(combo->isEditable());
    QCOMPARE(combo->insertPolicy(), QComboBox::NoInsert);
    const QStringList items = { "Построчно - 76543210 - 3210", "Построчно - 3210 -76543210",
                                "Колонки снизу вверх - 01234567 - 0123", "Упаковка построчно 8 бит",
                                "Упаковка построчно 7 бит" };
    // The counts are compared first, so the loop below can't run past the end of the expected
    // list.
    QCOMPARE(combo->count(), items.size());
    for (int i = 0; i < combo->count(); ++i)
        QCOMPARE(combo->itemText(i), items[i]);
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(m_form->modeIndex(), 0);

    const QPixmap picture = m_form->findChild<QLabel *>("Image1")->pixmap();
    QCOMPARE(picture.size(), QSize(215, 80));
    QCOMPARE(m_form->matrix().W, 0);
    QCOMPARE(m_form->matrix().H, 0);

    // A window made smaller than its controls can still reach them.
    m_form->resize(300, 200);
    QTRY_VERIFY(m_form->findChild<QScrollArea *>()->verticalScrollBar()->isVisible());
    // At 300 by 200 this button lies outside the view. Its unchanged position shows that the
    // controls keep their layout and are reached by scrolling, not by being moved closer together.
    QCOMPARE(control("Btn_Help")->pos(), QPoint(408, 432));
}

void RasterimWindowTest::tabOrderSkipsHiddenControls()
{
    // Walks the focus with real Tab keys and notes each stop until it is back at the first one.
    // The limit of 20 names ends the loop if the focus gets stuck or never returns; the comparison
    // then fails instead of the test hanging.
    const auto chain = [&] {
        QStringList names;
        QWidget *w = control("Horizont_N");
        w->setFocus();
        do {
            names << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        } while (QApplication::focusWidget() != w && names.size() < 20);
        return names;
    };
    // Works on its own copy of the names and replaces an entry without a name by ComboBox1. Any
    // other unnamed widget in the chain would be given that name too, so the position in the
    // expected list is what shows that it was the combo box.
    const auto comboField = [&](QStringList names) {
        // The combo box's own edit field takes the focus on its behalf.
        for (QString &n : names)
            if (n.isEmpty() && QApplication::focusWidget())
                n = "ComboBox1";
        return names;
    };
    QCOMPARE(comboField(chain()),
             QStringList({ "Horizont_N", "Vertical_N", "Create_SG", "Edit1", "ComboBox1",
                           "Btn_Help" }));
    // Creating a matrix shows StringGrid1 and Create_Mass, so the chain grows from six stops to
    // eight, with both at their designed places.
    create("5", "7");
    QCOMPARE(comboField(chain()),
             QStringList({ "Horizont_N", "Vertical_N", "Create_SG", "StringGrid1", "Edit1",
                           "ComboBox1", "Create_Mass", "Btn_Help" }));
    // Shift+Tab goes the other way.
    control("StringGrid1")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Create_SG"));
}

// Pixel sizes follow from 16-pixel cells, each with a 1-pixel line, plus 3: 5 columns give 5 * 17
// + 3 = 88 and 16 columns give 275. The last two columns tell whether the typed text is rewritten:
// only a size above 16 is replaced, so "$3", " 2" and "+3" stay as typed.
void RasterimWindowTest::creationSizesTheGrid_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QSize>("cells");
    QTest::addColumn<QSize>("pixels");
    QTest::addColumn<QString>("widthAfter");
    QTest::addColumn<QString>("heightAfter");

    QTest::newRow("default") << "5"
                             << "7" << QSize(5, 7) << QSize(88, 122) << "5"
                             << "7";
    QTest::newRow("clamped width") << "20"
                                   << "7" << QSize(16, 7) << QSize(275, 122) << "16"
                                   << "7";
    QTest::newRow("16 stays") << "16"
                              << "16" << QSize(16, 16) << QSize(275, 275) << "16"
                              << "16";
    QTest::newRow("one cell") << "1"
                              << "1" << QSize(1, 1) << QSize(20, 20) << "1"
                              << "1";
    QTest::newRow("hex clamped") << "0x11"
                                 << "$3" << QSize(16, 3) << QSize(275, 54) << "16"
                                 << "$3";
    QTest::newRow("blank before") << " 2"
                                  << "+3" << QSize(2, 3) << QSize(37, 54) << " 2"
                                  << "+3";
}

void RasterimWindowTest::creationSizesTheGrid()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QSize, cells);
    QFETCH(QSize, pixels);
    QFETCH(QString, widthAfter);
    QFETCH(QString, heightAfter);

    // The data covers both limits of the clamp: 16 stays, and 0x11, which is 17, becomes 16.
    // Matrix, grid and size boxes are checked separately because each holds its own copy of the
    // size and they must agree after a creation that succeeds.
    create(width, height);
    QCOMPARE(QSize(m_form->matrix().W, m_form->matrix().H), cells);
    QCOMPARE(QSize(grid()->colCount(), grid()->rowCount()), cells);
    QCOMPARE(grid()->size(), pixels);
    QCOMPARE(edit("Horizont_N")->text(), widthAfter);
    QCOMPARE(edit("Vertical_N")->text(), heightAfter);
    QVERIFY(grid()->isVisible());
    QVERIFY(control("Create_Mass")->isVisible());
    QCOMPARE(m_form->findChild<QPushButton *>("Create_SG")->text(),
             QStringLiteral("Очистить/изменить матрицу"));
    // Creation doesn't write to Edit1; the designed text stays until a cell is clicked or an array
    // is built.
    QCOMPARE(edit1(), QStringLiteral("Edit1"));
    QCOMPARE(QApplication::focusWidget(), control("Create_SG"));
    // The whole matrix is in view: no scroll bar.
    QVERIFY(!grid()->horizontalScrollBar()->isVisible());
    QVERIFY(!grid()->verticalScrollBar()->isVisible());
    for (int c = 0; c < cells.width(); ++c)
        for (int r = 0; r < cells.height(); ++r)
            QCOMPARE(cellText({ c, r }), QStringLiteral("0"));
}

// W is the matrix width expected after the failure. The width is converted and stored before the
// height is looked at, so a bad width keeps the old 5, while a bad height leaves the new width in
// place: 9, or 40 because the clamp to 16 has not been reached.
void RasterimWindowTest::creationFailures_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("W");

    QTest::newRow("width") << "abc"
                           << "9"
                           << "'abc' is not a valid integer value." << 5;
    QTest::newRow("trailing blank") << "5 "
                                    << "7"
                                    << "'5 ' is not a valid integer value." << 5;
    QTest::newRow("empty") << ""
                           << "7"
                           << "'' is not a valid integer value." << 5;
    QTest::newRow("height") << "9"
                            << "x"
                            << "'x' is not a valid integer value." << 9;
    QTest::newRow("height, width unclamped") << "40"
                                             << "7.0"
                                             << "'7.0' is not a valid integer value." << 40;
}

void RasterimWindowTest::creationFailures()
{
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, message);
    QFETCH(int, W);

    // A 5 by 7 matrix with one cell on gives the failure something to damage: a fresh form could
    // not show whether cells, status and grid size survive.
    create("5", "7");
    clickCell({ 2, 3 });
    const QString statusBefore = edit1();
    const BoxSeen box = closingBox([&] { create(width, height); });
    QCOMPARE(box.text, message);
    QCOMPARE(box.title, applicationTitle());
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, 1);
    // Nothing changed but what was converted before the failure.
    QCOMPARE(m_form->matrix().W, W);
    QCOMPARE(m_form->matrix().H, 7);
    QCOMPARE(QSize(grid()->colCount(), grid()->rowCount()), QSize(5, 7));
    QCOMPARE(grid()->size(), QSize(88, 122));
    QCOMPARE(edit("Horizont_N")->text(), width);
    QCOMPARE(edit1(), statusBefore);
    QCOMPARE(onCells(), std::set<Cell>({ { 2, 3 } }));
    // And the window carries on.
    clickCell({ 0, 0 });
    QCOMPARE(cellText({ 0, 0 }), QStringLiteral("1"));
}

// Rows where a full stop is added: after letters of either alphabet, digits, colon, question mark
// and slash. Rows left alone end in a full stop, blank, exclamation mark, quote, closing
// parenthesis, comma or hyphen, or are empty.
void RasterimWindowTest::fullStopRule_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "abc"
                            << "abc.";
    QTest::newRow("digit") << "5"
                           << "5.";
    QTest::newRow("colon") << "a:"
                           << "a:.";
    QTest::newRow("question") << "?"
                              << "?.";
    QTest::newRow("Cyrillic") << "ф"
                              << "ф.";
    QTest::newRow("full stop") << "a."
                               << "a.";
    QTest::newRow("blank") << "a "
                           << "a ";
    QTest::newRow("exclamation") << "a!"
                                 << "a!";
    QTest::newRow("quote") << "'a'"
                           << "'a'";
    QTest::newRow("parenthesis") << "(a)"
                                 << "(a)";
    QTest::newRow("comma") << "a,"
                           << "a,";
    QTest::newRow("hyphen") << "a-"
                            << "a-";
    QTest::newRow("slash") << "a/"
                           << "a/.";
    QTest::newRow("empty") << ""
                           << "";
}

void RasterimWindowTest::fullStopRule()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(withFullStop(message), shown);
}

// Two ways for a message to outgrow the screen: one line of 100000 characters and 5000 short
// lines. In both cases the complete message must still be available as the detailed text, while
// the box itself stays within the pixel limits.
void RasterimWindowTest::hugeMessagesStayOnScreen()
{
    const QString huge(100000, u'9');
    const BoxSeen box = closingBox([&] { create(huge, "7"); });
    QCOMPARE(box.detailed, "'" + huge + "' is not a valid integer value.");
    QVERIFY(box.text.size() < 200);
    QVERIFY(box.size.width() < 1000);
    QVERIFY(box.size.height() < 700);

    // The text that failed is quoted with its line breaks, so without a limit on what is shown the
    // box would be thousands of lines high.
    const QString lines = QString("1\n").repeated(5000);
    const BoxSeen tall = closingBox([&] { create(lines, "7"); });
    QVERIFY(tall.size.height() < 700);
    QCOMPARE(tall.detailed, "'" + lines + "' is not a valid integer value.");
}

// The toggle and the move of the current cell belong to the press, the status text to the release.
// Checking between the two keeps that split: a change that did everything on release would still
// end in the same state.
void RasterimWindowTest::pressTogglesAndReleaseWritesStatus()
{
    create("5", "7");
    press({ 1, 2 });
    QCOMPARE(cellText({ 1, 2 }), QStringLiteral("1"));
    QCOMPARE(edit1(), QStringLiteral("Edit1")); // the status comes with the release
    QCOMPARE(QApplication::focusWidget(), grid());
    release({ 1, 2 });
    QCOMPARE(edit1(), status(3, 2));
    QCOMPARE(grid()->currentCell(), QPoint(1, 2));
    // A press on the current cell toggles it again.
    clickCell({ 1, 2 });
    QCOMPARE(cellText({ 1, 2 }), QStringLiteral("0"));
    QVERIFY(onCells().empty());
}

void RasterimWindowTest::doubleClickTogglesOnce()
{
    create("5", "7");
    // textChanged is not emitted when the same text is set again, so this spy alone could miss a
    // second status write for the same cell. The spy on clicked counts the clicks themselves: two
    // in all, for the double-click and the single click after it.
    QSignalSpy statusWrites(edit("Edit1"), &QLineEdit::textChanged);
    QSignalSpy clicks(grid(), &StringGrid::clicked);
    // Through the window, so that Qt makes the real sequence: press, release, press,
    // double-click, release.
    QWindow *window = m_form->windowHandle();
    // Events sent to a QWindow need the window's coordinates, so the cell's centre is mapped from
    // the viewport to the form.
    const QPoint at = grid()->viewport()->mapTo(m_form.get(), centre({ 3, 4 }));
    QTest::mouseDClick(window, Qt::LeftButton, {}, at);
    QCOMPARE(onCells(), std::set<Cell>({ { 3, 4 } }));
    QCOMPARE(statusWrites.count(), 1);
    QCOMPARE(edit1(), status(5, 4));
    // A third press is a new click again.
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
    QVERIFY(onCells().empty());
    QCOMPARE(clicks.count(), 2);
}

// The cell pressed stays the current cell and is the only one toggled. The drag moves the anchor,
// and the selection is the rectangle between the two: from (1, 1) to (3, 2), three columns by two
// rows. The status on release names the current cell, not the one under the pointer.
void RasterimWindowTest::dragSelectsWithoutToggling()
{
    create("5", "7");
    press({ 1, 1 });
    QTest::mouseMove(grid()->viewport(), centre({ 2, 2 }));
    QTest::mouseMove(grid()->viewport(), centre({ 3, 2 }));
    QCOMPARE(grid()->anchorCell(), QPoint(3, 2));
    QCOMPARE(grid()->selection(), QRect(QPoint(1, 1), QPoint(3, 2))); // six cells
    release({ 3, 2 });
    QCOMPARE(onCells(), std::set<Cell>({ { 1, 1 } }));
    QCOMPARE(grid()->currentCell(), QPoint(1, 1));
    QCOMPARE(edit1(), status(2, 2));
}

void RasterimWindowTest::dragOutsideMovesTheAnchorStepByStep()
{
    create("5", "7");
    press({ 1, 1 });
    // Beyond both the right and the bottom edge, so each step is expected to move the anchor by
    // one column and one row at once.
    const QPoint farAway = grid()->viewport()->rect().bottomRight() + QPoint(400, 400);
    QTest::mouseMove(grid()->viewport(), farAway);
    QCOMPARE(grid()->anchorCell(), QPoint(1, 1)); // the first step waits for the timer
    // Every place the anchor takes, seen after each pass of the event loop, which delivers
    // at most one tick of the timer: a busy machine may run several ticks between two
    // looks of a polling wait, but never skips a place here.
    std::vector<QPoint> places { grid()->anchorCell() };
    QElapsedTimer clock;
    clock.start();
    // Ends at the last cell or after 20 seconds. If the anchor stops short, the list of places is
    // compared as it stands, and the failure shows how far it came.
    while (places.back() != QPoint(4, 6) && clock.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (grid()->anchorCell() != places.back())
            places.push_back(grid()->anchorCell());
        else
            QThread::msleep(1);
    }
    // The column reaches its limit of 4 first and stays there while the row goes on to 6. The path
    // is therefore diagonal up to (4, 4) and then straight down.
    const std::vector<QPoint> steps { { 1, 1 }, { 2, 2 }, { 3, 3 }, { 4, 4 }, { 4, 5 }, { 4, 6 } };
    QCOMPARE(places, steps);
    // Back inside, the anchor follows the pointer again; above the cells it climbs.
    QTest::mouseMove(grid()->viewport(), centre({ 2, 3 }));
    QCOMPARE(grid()->anchorCell(), QPoint(2, 3));
    QTest::mouseMove(grid()->viewport(), QPoint(centre({ 2, 3 }).x(), -50));
    QTRY_COMPARE(grid()->anchorCell(), QPoint(2, 0));
    QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, {}, QPoint(centre({ 2, 0 }).x(), -50));
    QCOMPARE(onCells(), std::set<Cell>({ { 1, 1 } }));
    QCOMPARE(edit1(), status(2, 2));
    // With the button up, the timer no longer moves anything.
    const QPoint anchor = grid()->anchorCell();
    // Long enough for several steps if the timer were still running after the release.
    QTest::qWait(150);
    QCOMPARE(grid()->anchorCell(), anchor);
}

// With Shift the current cell stays, so nothing is toggled and the release still reports (1, 1).
// The plain rule returns with the Ctrl press: current cell and anchor both go to (2, 2), the cell
// is toggled and the selection shrinks to that one cell.
void RasterimWindowTest::shiftPressMovesOnlyTheAnchor()
{
    create("5", "7");
    clickCell({ 1, 1 });
    press({ 3, 4 }, Qt::ShiftModifier);
    QCOMPARE(grid()->currentCell(), QPoint(1, 1));
    QCOMPARE(grid()->anchorCell(), QPoint(3, 4));
    release({ 3, 4 });
    QCOMPARE(onCells(), std::set<Cell>({ { 1, 1 } }));
    QCOMPARE(edit1(), status(2, 2));
    // Ctrl makes no difference to a press.
    press({ 2, 2 }, Qt::ControlModifier);
    release({ 2, 2 });
    QCOMPARE(onCells(), std::set<Cell>({ { 1, 1 }, { 2, 2 } }));
    QCOMPARE(grid()->selection(), QRect(2, 2, 1, 1));
}

void RasterimWindowTest::otherButtonsOnlyTakeTheFocus()
{
    create("5", "7");
    for (Qt::MouseButton button : { Qt::RightButton, Qt::MiddleButton }) {
        // The focus is put back on Edit1 in each round, otherwise the second button would find the
        // grid focused already and prove nothing.
        edit("Edit1")->setFocus();
        QTest::mouseClick(grid()->viewport(), button, {}, centre({ 2, 2 }));
        QCOMPARE(QApplication::focusWidget(), grid());
        QVERIFY(onCells().empty());
        QCOMPARE(grid()->currentCell(), QPoint(0, 0));
        QCOMPARE(edit1(), QStringLiteral("Edit1"));
    }
}

using CellList = QList<QPoint>;

// Each row gives the matrix size, the cell clicked first, the key with its modifiers, and the
// current cell and anchor expected afterwards. Without Shift the anchor goes where the current
// cell goes; with Shift it stays at the start, so Shift+End from (1, 2) ends with current (4, 2)
// and anchor (1, 2).
void RasterimWindowTest::keys_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("current");
    QTest::addColumn<QPoint>("anchor");

    const QSize m(5, 7);
    const int none = Qt::NoModifier, shift = Qt::ShiftModifier, ctrl = Qt::ControlModifier;
    QTest::newRow("Right") << m << QPoint(0, 0) << int(Qt::Key_Right) << none << QPoint(1, 0)
                           << QPoint(1, 0);
    QTest::newRow("Right at the last column")
            << m << QPoint(4, 2) << int(Qt::Key_Right) << none << QPoint(4, 2) << QPoint(4, 2);
    QTest::newRow("Left") << m << QPoint(2, 2) << int(Qt::Key_Left) << none << QPoint(1, 2)
                          << QPoint(1, 2);
    QTest::newRow("Up at row 0") << m << QPoint(2, 0) << int(Qt::Key_Up) << none << QPoint(2, 0)
                                 << QPoint(2, 0);
    QTest::newRow("Down") << m << QPoint(2, 0) << int(Qt::Key_Down) << none << QPoint(2, 1)
                          << QPoint(2, 1);
    QTest::newRow("Shift+Down") << m << QPoint(0, 0) << int(Qt::Key_Down) << shift << QPoint(0, 1)
                                << QPoint(0, 0);
    QTest::newRow("Home") << m << QPoint(3, 2) << int(Qt::Key_Home) << none << QPoint(0, 2)
                          << QPoint(0, 2);
    QTest::newRow("End") << m << QPoint(1, 2) << int(Qt::Key_End) << none << QPoint(4, 2)
                         << QPoint(4, 2);
    QTest::newRow("Shift+End") << m << QPoint(1, 2) << int(Qt::Key_End) << shift << QPoint(4, 2)
                               << QPoint(1, 2);
    QTest::newRow("Page Down") << m << QPoint(1, 0) << int(Qt::Key_PageDown) << none << QPoint(1, 6)
                               << QPoint(1, 6);
    QTest::newRow("Page Up") << m << QPoint(1, 5) << int(Qt::Key_PageUp) << none << QPoint(1, 0)
                             << QPoint(1, 0);
    // A page covers nearly the whole grid: from row 2 it would pass the end and stops at row 15.
    // The rows with one and two matrix rows check that a page is limited there too and that one
    // row leads to no move at all.
    QTest::newRow("Page Down on 16 rows") << QSize(3, 16) << QPoint(0, 2) << int(Qt::Key_PageDown)
                                          << none << QPoint(0, 15) << QPoint(0, 15);
    QTest::newRow("Page Up on 16 rows") << QSize(3, 16) << QPoint(0, 15) << int(Qt::Key_PageUp)
                                        << none << QPoint(0, 0) << QPoint(0, 0);
    QTest::newRow("Page Down on one row") << QSize(5, 1) << QPoint(0, 0) << int(Qt::Key_PageDown)
                                          << none << QPoint(0, 0) << QPoint(0, 0);
    QTest::newRow("Page Down on two rows") << QSize(5, 2) << QPoint(0, 0) << int(Qt::Key_PageDown)
                                           << none << QPoint(0, 1) << QPoint(0, 1);
    QTest::newRow("Ctrl+Home") << m << QPoint(3, 4) << int(Qt::Key_Home) << ctrl << QPoint(0, 0)
                               << QPoint(0, 0);
    QTest::newRow("Ctrl+End") << m << QPoint(0, 0) << int(Qt::Key_End) << ctrl << QPoint(4, 6)
                              << QPoint(4, 6);
    QTest::newRow("Ctrl+Page Up") << m << QPoint(2, 4) << int(Qt::Key_PageUp) << ctrl
                                  << QPoint(2, 0) << QPoint(2, 0);
    QTest::newRow("Ctrl+Page Down")
            << m << QPoint(2, 1) << int(Qt::Key_PageDown) << ctrl << QPoint(2, 6) << QPoint(2, 6);
    // Ctrl with Left or Right goes to the end of the row and keeps the row number. Ctrl with Up or
    // Down has its own rows further down, where nothing moves.
    QTest::newRow("Ctrl+Right") << QSize(16, 2) << QPoint(1, 0) << int(Qt::Key_Right) << ctrl
                                << QPoint(15, 0) << QPoint(15, 0);
    QTest::newRow("Ctrl+Left") << QSize(16, 2) << QPoint(15, 1) << int(Qt::Key_Left) << ctrl
                               << QPoint(0, 1) << QPoint(0, 1);
    QTest::newRow("Ctrl+Left on one column") << QSize(1, 3) << QPoint(0, 1) << int(Qt::Key_Left)
                                             << ctrl << QPoint(0, 1) << QPoint(0, 1);
    QTest::newRow("Ctrl+Up") << m << QPoint(2, 3) << int(Qt::Key_Up) << ctrl << QPoint(2, 3)
                             << QPoint(2, 3);
    QTest::newRow("Ctrl+Down") << m << QPoint(2, 3) << int(Qt::Key_Down) << ctrl << QPoint(2, 3)
                               << QPoint(2, 3);
    QTest::newRow("F2") << m << QPoint(2, 3) << int(Qt::Key_F2) << none << QPoint(2, 3)
                        << QPoint(2, 3);
    QTest::newRow("Enter") << m << QPoint(2, 3) << int(Qt::Key_Return) << none << QPoint(2, 3)
                           << QPoint(2, 3);
    QTest::newRow("a letter") << m << QPoint(2, 3) << int(Qt::Key_A) << none << QPoint(2, 3)
                              << QPoint(2, 3);
}

void RasterimWindowTest::keys()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QPoint, current);
    QFETCH(QPoint, anchor);

    // The new matrix is all "0", so after the click the start cell is the only one on, and any
    // further cell found on was toggled by the key.
    create(QString::number(size.width()), QString::number(size.height()));
    clickCell({ start.x(), start.y() }); // toggles the start cell and focuses the grid
    const QString before = edit1();
    QTest::keyClick(grid(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(grid()->currentCell(), current);
    QCOMPARE(grid()->anchorCell(), anchor);
    // A key that moves the current cell toggles the cell it arrives at and writes the status for
    // it; cells jumped over are untouched. End from (1, 2) to (4, 2) leaves just these two on. A
    // key that moves nothing must not toggle the start cell back either.
    std::set<Cell> expected { { start.x(), start.y() } };
    if (current != start) {
        expected.insert({ current.x(), current.y() }); // only the target toggles
        QCOMPARE(edit1(), status(current.y() + 1, current.x() + 1));
    } else {
        QCOMPARE(edit1(), before);
    }
    QCOMPARE(onCells(), expected);
}

// Auto-repeat presses count like first presses: one press and two repeats go from column 0 to
// column 3 and toggle each cell on the way. Tab leaves the grid for the next control and doesn't
// move the current cell.
void RasterimWindowTest::keyRepeatsAndTab()
{
    create("5", "7");
    clickCell({ 0, 0 });
    QTest::keyPress(grid(), Qt::Key_Right);
    QTest::simulateEvent(grid(), true, Qt::Key_Right, {}, QString(), true); // auto-repeat
    QTest::simulateEvent(grid(), true, Qt::Key_Right, {}, QString(), true);
    QTest::keyRelease(grid(), Qt::Key_Right);
    QCOMPARE(grid()->currentCell(), QPoint(3, 0));
    QCOMPARE(onCells(), std::set<Cell>({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 3, 0 } }));
    QTest::keyClick(grid(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), control("Edit1"));
    QCOMPARE(grid()->currentCell(), QPoint(3, 0));
}

void RasterimWindowTest::wheel()
{
    create("5", "7");
    clickCell({ 1, 1 });
    // Sends the event straight to a widget, as if the pointer were over it. The delta is in Qt's
    // wheel units, where 120 is one notch; a negative value turns towards the user and moves down
    // the rows.
    const auto turn = [&](QWidget *under, int delta) {
        const QPoint pos = under->rect().center();
        QWheelEvent event(pos, under->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(under, &event);
    };
    turn(grid()->viewport(), -120); // one notch towards the user
    QCOMPARE(grid()->currentCell(), QPoint(1, 2));
    QCOMPARE(onCells(), std::set<Cell>({ { 1, 1 }, { 1, 2 } }));
    QCOMPARE(edit1(), status(3, 2));

    // Parts of a notch add up. 60 is not enough; with 90 more the sum is 150, which makes one row
    // up and leaves 30; the next 90 brings it to 120, another whole notch.
    turn(grid()->viewport(), 60); // half a notch waits for the other half
    QCOMPARE(grid()->currentCell(), QPoint(1, 2));
    turn(grid()->viewport(), 90);
    QCOMPARE(grid()->currentCell(), QPoint(1, 1));
    turn(grid()->viewport(), 90); // 30 + 90 is the next whole notch
    QCOMPARE(grid()->currentCell(), QPoint(1, 0));
    turn(grid()->viewport(), 120 * 5); // at row 0 it stays
    QCOMPARE(grid()->currentCell(), QPoint(1, 0));
    // A very large delta has to stop at the last row, 6, just as the turn before it stopped at row
    // 0.
    turn(grid()->viewport(), -120 * 1000);
    QCOMPARE(grid()->currentCell(), QPoint(1, 6));

    // The wheel goes to the control with the focus, wherever the pointer is.
    turn(edit("Edit1"), 120);
    QCOMPARE(grid()->currentCell(), QPoint(1, 5));

    // With the focus elsewhere, the grid is left alone.
    edit("Edit1")->setFocus();
    // The large turns toggled cells on their way, so the state is taken as it is now and only
    // compared for being unchanged.
    const std::set<Cell> on = onCells();
    turn(grid()->viewport(), -240);
    QCOMPARE(grid()->currentCell(), QPoint(1, 5));
    QCOMPARE(onCells(), on);
}

void RasterimWindowTest::recreationMovesTheCurrentCellIntoRange()
{
    create("8", "8");
    clickCell({ 6, 6 });
    const QString pressStatus = edit1();
    create("4", "4");
    // Both coordinates were 6 and are limited to the last index of the new size, 3. The anchor has
    // to come along, or the selection would reach outside the grid.
    QCOMPARE(grid()->currentCell(), QPoint(3, 3));
    QCOMPARE(grid()->anchorCell(), QPoint(3, 3));
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            QCOMPARE(cellText({ c, r }), QStringLiteral("0"));
    // The current cell moved without a click or key, and such a move writes no status: Edit1 still
    // shows the text for (6, 6).
    QCOMPARE(edit1(), pressStatus);
    // The column change moved (6, 6) to (3, 6), toggling it; it lies outside and stays.
    QCOMPARE(onCells(), std::set<Cell>({ { 6, 6 }, { 3, 6 } }));
    QCOMPARE(grid()->size(), QSize(71, 71));
}

// When no size changes, the current cell and the anchor remain valid and stay. The cells are
// cleared all the same, so the two are checked apart: the selection survives and the contents
// don't.
void RasterimWindowTest::recreationAtTheSameSizeKeepsTheSelection()
{
    create("5", "7");
    press({ 1, 1 });
    QTest::mouseMove(grid()->viewport(), centre({ 3, 4 }));
    release({ 3, 4 });
    create("5", "7");
    QCOMPARE(grid()->currentCell(), QPoint(1, 1));
    QCOMPARE(grid()->anchorCell(), QPoint(3, 4));
    QVERIFY(onCells().empty());
}

// Fault: the clicked cell stayed black after Create_SG at the same size had cleared it,
// because the grid repainted only where its own state (current cell, selection) changed
// and never heard of the core's writes. Checked on the pixels the window shows, which a
// fresh grab() of the grid would paint correctly either way.
void RasterimWindowTest::recreationAtTheSameSizeShowsEveryCellWhite()
{
    create("5", "7");
    press({ 1, 2 });
    // The pointer goes over neighbouring cells one at a time, as a real drag does, so that the
    // grid gets a move event for each change of the anchor.
    for (const Cell &over : { Cell { 2, 2 }, Cell { 2, 3 }, Cell { 3, 3 } })
        QTest::mouseMove(grid()->viewport(), centre(over));
    release({ 3, 3 });
    QCOMPARE(onCells(), std::set<Cell>({ { 1, 2 } }));
    // Makes sure the cell really was black on the screen beforehand; without this the check for
    // white below could pass with nothing ever painted. The offset of one pixel gets past the lime
    // ring.
    QCOMPARE(testsupport::shownPixels(grid()->viewport())
                     .pixelColor(grid()->cellRect({ 1, 2 }).topLeft() + QPoint(1, 1)),
             QColor(0, 0, 0));

    click("Create_SG");
    QVERIFY(onCells().empty());
    const QImage shown = testsupport::shownPixels(grid()->viewport());
    // The offsets below are in widget pixels and are used directly as image pixels, which holds
    // only at a ratio of 1.
    QCOMPARE(shown.devicePixelRatio(), 1.0);
    for (int c = 0; c < 5; ++c) {
        for (int r = 0; r < 7; ++r) {
            const QRect rect = grid()->cellRect({ c, r });
            // Inside the lime ring and above the digit's box: the fill alone.
            for (const QPoint at : { QPoint(1, 1), QPoint(14, 1), QPoint(1, 14) })
                QVERIFY2(shown.pixelColor(rect.topLeft() + at) == QColor(255, 255, 255),
                         qPrintable(QString("cell %1,%2").arg(c).arg(r)));
        }
    }
}

// Fault: a press on the grid of a window in the background makes the grid the window's
// focus control without a focus event, so the current cell kept its unfocused look (no
// dotted frame) until something else repainted it.
void RasterimWindowTest::focusTakenInABackgroundWindowShowsAtOnce()
{
    create("5", "7");
    QWidget other;
    other.show();
    other.activateWindow();
    // The form has to have lost activation before the press, otherwise the grid would get an
    // ordinary focus event and the case under test would not arise.
    QTRY_VERIFY(!m_form->isActiveWindow());
    press({ 0, 0 }, Qt::ShiftModifier); // the current cell stays, only the focus moves
    release({ 0, 0 });
    // This asks for the form's own focus child. QApplication::focusWidget() would not do here, as
    // it looks at the active window, which is the other one.
    QCOMPARE(m_form->focusWidget(), grid());
    const QImage shown = testsupport::shownPixels(grid()->viewport(), grid()->cellRect({ 0, 0 }));
    int dots = 0;
    for (int x = 0; x < 16; ++x)
        dots += shown.pixelColor(x, 0) == QColor(255, 0, 255); // lime, inverted
    // The dotted frame inverts every second pixel of the lime ring, so 8 of the 16 pixels along
    // the cell's top edge turn from (0, 255, 0) to (255, 0, 255). Without the focus look the count
    // would be 0.
    QCOMPARE(dots, 8);
}

// Fault: the scroll area chose its bars from the old size as it handled the resize, so a
// grid grown from 8 to 16 rows kept scroll bars over its cells until the event loop came
// round again, and a quick press landed on a bar.
void RasterimWindowTest::aTallerGridTakesAPressAtOnce()
{
    create("1", "8");
    // No event loop pass is asked for after this creation; the checks follow at once, and a wait
    // here would give the layout time to settle and hide what is tested.
    create("1", "16");
    QVERIFY(!grid()->verticalScrollBar()->isVisible());
    // The press goes through the window so that Qt chooses the widget under the point. Sent to the
    // viewport directly, it would reach the cell even with a scroll bar on top. Row 9 exists only
    // since the grid grew from 8 rows.
    const QPoint at = grid()->viewport()->mapTo(m_form.get(), centre({ 0, 9 }));
    QTest::mousePress(m_form->windowHandle(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(m_form->windowHandle(), Qt::LeftButton, {}, at);
    QCOMPARE(onCells(), std::set<Cell>({ { 0, 9 } }));
}

// Sequences of keys for a 16 by 16 grid, starting at (0, 0), with the cell where they end. They
// lead to the far corner, back from it, and to single edges, so that the view has to follow in
// both directions.
void RasterimWindowTest::theFormFollowsTheCurrentCell_data()
{
    QTest::addColumn<QTestEventList>("keys");
    QTest::addColumn<QPoint>("current");
    const auto keys = [](std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>> list) {
        QTestEventList events;
        for (const auto &[key, mods] : list)
            events.addKeyClick(key, mods);
        return events;
    };
    const Qt::KeyboardModifiers none;
    QTest::newRow("Ctrl+End") << keys({ { Qt::Key_End, Qt::ControlModifier } }) << QPoint(15, 15);
    QTest::newRow("Ctrl+End, Left, Up") << keys(
            { { Qt::Key_End, Qt::ControlModifier }, { Qt::Key_Left, none }, { Qt::Key_Up, none } })
                                        << QPoint(14, 14);
    QTest::newRow("Ctrl+End, Home")
            << keys({ { Qt::Key_End, Qt::ControlModifier }, { Qt::Key_Home, none } })
            << QPoint(0, 15);
    QTest::newRow("Ctrl+End, Ctrl+Home")
            << keys({ { Qt::Key_End, Qt::ControlModifier }, { Qt::Key_Home, Qt::ControlModifier } })
            << QPoint(0, 0);
    QTest::newRow("Page Down, End")
            << keys({ { Qt::Key_PageDown, none }, { Qt::Key_End, none } }) << QPoint(15, 15);
    QTest::newRow("Shift+Ctrl+End")
            << keys({ { Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier } }) << QPoint(15, 15);
}

// Keys moved the current cell far outside the visible part of a small window, and the
// user had to scroll to find it.
void RasterimWindowTest::theFormFollowsTheCurrentCell()
{
    QFETCH(QTestEventList, keys);
    QFETCH(QPoint, current);
    // Far smaller than the 275 by 275 pixel grid, so the far cells can't be in view without
    // scrolling.
    m_form->resize(220, 160);
    create("16", "16");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // from Create_SG to the grid
    QCOMPARE(QApplication::focusWidget(), grid());
    keys.simulate(grid());
    QCOMPARE(grid()->currentCell(), current);
    auto *scroll = m_form->findChild<QScrollArea *>("ClientScroll");
    QVERIFY(scroll);
    // The cell's rectangle is moved into the coordinates of the scroll area's viewport. contains()
    // asks for the whole rectangle, so a cell cut off at an edge fails as well.
    const QRect cell = grid()->cellRect(current);
    const QRect seen(grid()->viewport()->mapTo(scroll->viewport(), cell.topLeft()), cell.size());
    QVERIFY2(scroll->viewport()->rect().contains(seen),
             qPrintable(QString("cell at %1,%2 in a %3x%4 view")
                                .arg(seen.x())
                                .arg(seen.y())
                                .arg(scroll->viewport()->width())
                                .arg(scroll->viewport()->height())));

    // At the designed size the whole grid is in view and nothing scrolls.
    m_form->resize(538, 529);
    QTRY_VERIFY(!scroll->verticalScrollBar()->isVisible());
    // The same keys again, now with room for everything: following the current cell must not
    // scroll when there is no need.
    keys.simulate(grid());
    QCOMPARE(scroll->horizontalScrollBar()->value(), 0);
    QCOMPARE(scroll->verticalScrollBar()->value(), 0);
}

// A size box whose text the program corrects shows it from its first character.
void RasterimWindowTest::correctedSizeTextsShowFromTheirStart()
{
    // The text is typed, not set, so the cursor ends up behind the last character and a field 33
    // pixels wide shows only the end of it. The value is 20, so creation rewrites it to 16, and
    // the cursor at 0 shows that the field went back to its start.
    for (const char *name : { "Horizont_N", "Vertical_N" }) {
        edit(name)->setFocus();
        QTest::keyClick(edit(name), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit(name), QStringLiteral("+000000000000000000000000020"));
    }
    click("Create_SG");
    for (const char *name : { "Horizont_N", "Vertical_N" }) {
        QCOMPARE(edit(name)->text(), QStringLiteral("16"));
        QCOMPARE(edit(name)->cursorPosition(), 0);
    }
}

// Expected texts for the letter A on 5 by 7 cells. In modes 0 and 1 each row is one value with the
// leftmost cell as its highest bit: 01110 gives 0x0E and 10001 gives 0x11. The two modes agree at
// this width.
void RasterimWindowTest::arrayTextOfEachMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "Simb_H_5x7  - {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}";
    QTest::newRow("1") << 1 << "Simb_H_5x7  - {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}";
    // One value per column, with the top row as bit 6 and the bottom row as bit 0. Column 0 is on
    // in rows 1 to 6, giving 0x3F; column 1 is on in rows 0 and 3, giving 0x40 + 0x08 = 0x48.
    QTest::newRow("2") << 2 << "Simb_V_5x7  - {0x3F, 0x48, 0x48, 0x48, 0x3F}";
    // The 35 cells form one stream, row after row, cut into groups of 8 with the first cell as the
    // lowest bit. The first group, 01110 and 100 from the next row, gives 2 + 4 + 8 + 32 = 0x2E.
    // Three cells remain for the fifth value: 001 gives 0x04.
    QTest::newRow("3") << 3 << "Simb_Сompress_H_8_5x7  - {0x2E, 0xC6, 0x1F, 0x63, 0x04}";
    // The same stream in groups of 7, which divides 35 cells into five full values. The first
    // group is 0111010, again 0x2E; the second is 0011000, with bits 2 and 3 set, giving 0x0C.
    QTest::newRow("4") << 4 << "Simb_Сompress_H_7_5x7  - {0x2E, 0x0C, 0x7F, 0x18, 0x46}";
}

void RasterimWindowTest::arrayTextOfEachMode()
{
    QFETCH(int, mode);
    QFETCH(QString, text);
    create("5", "7");
    // One string per row, from the top down. Each "1" is clicked once on a cleared matrix, so the
    // toggles leave exactly this picture.
    const char *letterA[] = { "01110", "10001", "10001", "11111", "10001", "10001", "10001" };
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 5; ++c)
            if (letterA[r][c] == '1')
                clickCell({ c, r });
    // The last "1" clicked is in the bottom row at the right, cell (4, 6). The check confirms that
    // the status was there before the array text replaces it.
    QCOMPARE(edit1(), status(7, 5));
    auto *combo = m_form->findChild<QComboBox *>("ComboBox1");
    combo->setCurrentIndex(mode);
    click("Create_Mass");
    QCOMPARE(edit1(), text);
    QCOMPARE(edit("Edit1")->cursorPosition(), 0); // the text is shown from its start
}

// The mode is found by comparing the field's text with the items, whether it was chosen, typed or
// pasted. The match is exact, including letter case; any other text puts the parameter message in
// Edit1 instead of an array and leaves the typed text in the field.
void RasterimWindowTest::typedModeText()
{
    create("5", "7");
    auto *combo = m_form->findChild<QComboBox *>("ComboBox1");
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo->lineEdit(), "no such mode");
    QCOMPARE(combo->count(), 5); // typing adds no item
    click("Create_Mass");
    QCOMPARE(combo->currentText(), QStringLiteral("no such mode"));
    QCOMPARE(edit1(), QStringLiteral(" Заданы неверные парамерры - исправьте и повторите "));
    // An item's text in other letter case is not that item.
    QApplication::clipboard()->setText(QStringLiteral("упаковка построчно 8 бит"));
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    click("Create_Mass");
    QCOMPARE(combo->currentText(), QStringLiteral("упаковка построчно 8 бит"));
    QCOMPARE(edit1(), QStringLiteral(" Заданы неверные парамерры - исправьте и повторите "));
    // Pasted, as a user would bring in a Cyrillic text.
    QApplication::clipboard()->setText(QStringLiteral("Колонки снизу вверх - 01234567 - 0123"));
    combo->lineEdit()->selectAll();
    QTest::keyClick(combo->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    // No item was picked from the list; the pasted text alone selects mode 2. The matrix has 5
    // columns, all off, hence five zero values below.
    QCOMPARE(m_form->modeIndex(), 2);
    click("Create_Mass");
    QCOMPARE(edit1(), QStringLiteral("Simb_V_5x7  - {0x00, 0x00, 0x00, 0x00, 0x00}"));
}

void RasterimWindowTest::failedBuildLeavesThePartialText()
{
    // Prepares a matrix with cells that no creation has filled. The first step writes columns 0 to
    // 3 in rows 0 to 3, the second columns 0 and 1 in rows 0 to 7. The failing third stores width
    // 4 but keeps height 8, so the size is 4 by 8 while columns 2 and 3 are unfilled from row 4
    // on.
    create("4", "4");
    create("2", "8");
    closingBox([&] { create("4", "x"); });
    m_form->findChild<QComboBox *>("ComboBox1")->setCurrentIndex(3);
    const BoxSeen box = closingBox([&] { click("Create_Mass"); });
    QCOMPARE(box.text, QStringLiteral("'' is not a valid integer value."));
    QCOMPARE(box.icon, QMessageBox::Critical);
    // Rows 0 to 3 supply 16 cells, enough for two values. The third value starts in row 4 and
    // fails at column 2, the first unfilled cell. What was written up to then, including the
    // trailing comma and blank, remains in Edit1.
    QCOMPARE(edit1(), QStringLiteral("Simb_Сompress_H_8_4x8  - {0x00, 0x00, "));
}

// Opened twice because the box must close with either key, Escape and Return. The second
// closingBox() also shows that the box can be opened again after the first was closed.
void RasterimWindowTest::aboutBox()
{
    const BoxSeen box = closingBox([&] { click("Btn_Help"); }, Qt::Key_Escape);
    QCOMPARE(box.text, QStringLiteral("Программа полуфабрикат. "));
    QCOMPARE(box.title, applicationTitle());
    QCOMPARE(box.icon, QMessageBox::NoIcon);
    QCOMPARE(box.buttons, 1);
    QCOMPARE(closingBox([&] { click("Btn_Help"); }, Qt::Key_Return).text, box.text);
}

void RasterimWindowTest::cellDrawing()
{
    create("5", "7");
    // All coordinates below are image pixels, so the test needs a ratio of 1 to the widget's
    // pixels.
    QCOMPARE(grid()->devicePixelRatioF(), 1.0);
    // grab() paints the viewport anew, so these checks are about how a cell is drawn in a given
    // state, not about whether the grid repainted in time. The latter is checked with
    // shownPixels() in other tests.
    const auto shot = [&] {
        return grid()->viewport()->grab().toImage();
    };
    const QColor white(255, 255, 255), black(0, 0, 0), lime(0, 255, 0), silver(192, 192, 192);

    // Right after creation the focus is on Create_SG: (0, 0) is selected, not focused.
    QImage image = shot();
    // The viewport is 5 * 17 - 1 = 84 by 7 * 17 - 1 = 118: there is no line after the last column
    // or row. The grid itself is 88 by 122, so 4 pixels in each direction belong to its frame.
    QCOMPARE(image.size(), QSize(84, 118));
    QCOMPARE(image.pixelColor(0, 0), lime);
    QCOMPARE(image.pixelColor(15, 15), lime);
    QCOMPARE(image.pixelColor(1, 1), white);
    QCOMPARE(image.pixelColor(16, 5), silver); // the line right of column 0
    QCOMPARE(image.pixelColor(5, 16), silver); // the line below row 0
    QCOMPARE(image.pixelColor(17, 17), white); // cell (1, 1), no ring
    // Counts in whatever image currently holds, as it is captured by reference. The count depends
    // on the font, so the tests ask for "more than 5" where a digit is drawn and for 0 where none
    // may show.
    const auto darkPixels = [&](const QRect &r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += image.pixelColor(x, y).lightness() < 128;
        return n;
    };
    // A "0" in the window-text colour on (1, 1); none visible on (0, 0), whose digit is in
    // the highlighted-text colour.
    QVERIFY(darkPixels(QRect(19, 19, 14, 14)) > 5);
    // The rectangle covers pixels 2 to 14 and so leaves out the ring at 0 and 15, whose lime is
    // near the lightness limit and must not be counted.
    QCOMPARE(darkPixels(QRect(2, 2, 13, 13)), 0);

    // A press: black fill, lime ring, and the dotted focus frame inverting the ring.
    clickCell({ 1, 1 });
    image = shot();
    QCOMPARE(image.pixelColor(17 + 8, 17 + 8), black);
    // Along the top edge of cell (1, 1), x 17 to 32, lime and inverted lime share the 16 pixels
    // equally. Counting both shows that no pixel has a third colour.
    int inverted = 0, ring = 0;
    for (int x = 17; x < 33; ++x) {
        const QColor c = image.pixelColor(x, 17);
        inverted += c == QColor(255, 0, 255);
        ring += c == lime;
    }
    QCOMPARE(inverted, 8);
    QCOMPARE(ring, 8);
    QCOMPARE(image.pixelColor(0, 0), white); // (0, 0) left the selection

    // The focus elsewhere: the current cell keeps its ring, loses the dots, and its "1"
    // shows in the highlighted-text colour on black.
    edit("Edit1")->setFocus();
    image = shot();
    ring = 0;
    for (int x = 17; x < 33; ++x)
        ring += image.pixelColor(x, 17) == lime;
    // All 16 pixels are lime again: the ring belongs to the selection and the dots to the focus,
    // so losing the focus removes only the dots.
    QCOMPARE(ring, 16);
    int light = 0;
    for (int y = 19; y < 33; ++y)
        for (int x = 19; x < 32; ++x)
            light += image.pixelColor(x, y).lightness() > 128;
    QVERIFY(light > 5);
}

namespace {

// What assistive technology hears: events as (type, column, row), -1 for the table itself.
struct AccessibleEvent
{
    QAccessible::Event type;
    int column, row;
    bool operator==(const AccessibleEvent &) const = default;
};
// At file scope because Qt takes the update handler as a plain function pointer, which can't carry
// a reference to a list in the test.
QList<AccessibleEvent> accessibleEvents;

// Resolves the event to a cell at once, because the event is only valid during the call. An event
// without an interface, or for something that is not a table cell, is recorded with -1 for both
// column and row.
void recordAccessibleEvent(QAccessibleEvent *event)
{
    QAccessibleInterface *iface = event->accessibleInterface();
    QAccessibleTableCellInterface *cell = iface ? iface->tableCellInterface() : nullptr;
    accessibleEvents << AccessibleEvent { event->type(), cell ? cell->columnIndex() : -1,
                                          cell ? cell->rowIndex() : -1 };
}

} // namespace

void RasterimWindowTest::gridIsAnAccessibleTable()
{
    const QAccessible::UpdateHandler previous
            = QAccessible::installUpdateHandler(recordAccessibleEvent);
    // A failed QVERIFY or QCOMPARE returns from the test early. The guard puts the previous
    // handler back on that path too, so later tests don't run with this one.
    const auto restore = qScopeGuard([&] { QAccessible::installUpdateHandler(previous); });
    accessibleEvents.clear();

    create("5", "7");
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(grid());
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->role(), QAccessible::Table);
    QCOMPARE(table->text(QAccessible::Name), QStringLiteral("Матрица"));
    QCOMPARE(table->tableInterface()->columnCount(), 5);
    QCOMPARE(table->tableInterface()->rowCount(), 7);
    // One child for each cell, 5 * 7, with no headers among them.
    QCOMPARE(table->childCount(), 35);

    // Takes column and row in the order used in this test; Qt's cellAt() wants the row first.
    const auto cell = [&](int column, int row) {
        return table->tableInterface()->cellAt(row, column);
    };
    struct Expected
    {
        int column, row;
        const char *name;
        bool selected, focused;
    };
    const auto check = [&](std::initializer_list<Expected> cells) {
        // A failed comparison leaves only this lambda, so a later check() still runs even after
        // one has failed.
        for (const Expected &e : cells) {
            QAccessibleInterface *c = cell(e.column, e.row);
            const QString where = QString("cell %1,%2").arg(e.column).arg(e.row);
            QVERIFY2(c && c->tableCellInterface(), qPrintable(where));
            QCOMPARE(c->role(), QAccessible::Cell);
            QCOMPARE(c->text(QAccessible::Name), QString(e.name));
            QCOMPARE(c->tableCellInterface()->columnIndex(), e.column);
            QCOMPARE(c->tableCellInterface()->rowIndex(), e.row);
            QVERIFY2(c->state().selected == e.selected, qPrintable(where));
            QVERIFY2(c->state().focused == e.focused, qPrintable(where));
            // Parent and index have to agree with the way down from the table. Children are
            // numbered row by row: in a 5-column grid cell (1, 2) is child 2 * 5 + 1 = 11.
            QCOMPARE(c->parent(), table);
            QCOMPARE(table->indexOfChild(c),
                     e.row * table->tableInterface()->columnCount() + e.column);
        }
    };

    // The focus on Create_SG: (0, 0) selected, not focused.
    check({ { 0, 0, "0", true, false }, { 1, 2, "0", false, false } });
    accessibleEvents.clear();
    clickCell({ 1, 2 });
    check({ { 0, 0, "0", false, false }, { 1, 2, "1", true, true } });
    // Qt hands notices on only while assistive technology is active, which needs a
    // platform with a bridge (xcb with AT-SPI): checked there, skipped offscreen.
    const bool heard = QAccessible::isActive();
    if (heard) {
        QVERIFY(accessibleEvents.contains(AccessibleEvent { QAccessible::NameChanged, 1, 2 }));
        QVERIFY(accessibleEvents.contains(AccessibleEvent { QAccessible::Focus, 1, 2 }));
    }
    // Compares pointers, so asking for the same cell twice must return the same interface object.
    QCOMPARE(table->focusChild(), cell(1, 2));

    accessibleEvents.clear();
    QTest::keyClick(grid(), Qt::Key_Right);
    check({ { 1, 2, "1", false, false }, { 2, 2, "1", true, true } });
    if (heard) {
        // Exactly one focus event for one move; a second would be announced twice. For the name
        // change it is enough that the event is there.
        QCOMPARE(accessibleEvents.count(AccessibleEvent { QAccessible::Focus, 2, 2 }), 1);
        QVERIFY(accessibleEvents.contains(AccessibleEvent { QAccessible::NameChanged, 2, 2 }));
    }

    // Re-creation clears the cells and their names follow.
    accessibleEvents.clear();
    click("Create_SG");
    check({ { 1, 2, "0", false, false }, { 2, 2, "0", true, false } });
    if (heard)
        QVERIFY(accessibleEvents.contains(AccessibleEvent { QAccessible::NameChanged, 2, 2 }));

    // The interface fetched at the start is used on, so it must follow the new size and not keep 5
    // by 7. The current cell was (2, 2); with two rows its row is limited to 1, hence (2, 1)
    // below. Cells outside the new size have no interface.
    create("3", "2");
    QCOMPARE(table->tableInterface()->columnCount(), 3);
    QCOMPARE(table->tableInterface()->rowCount(), 2);
    QCOMPARE(cell(4, 4), nullptr);
    check({ { 2, 1, "0", true, false } });
}

// Collects what the grid repaints.
class PaintRecorder : public QObject
{
public:
    QRegion painted;
    // Returns false so that the event goes on to the viewport and the grid is painted as usual.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

void RasterimWindowTest::aClickRepaintsOnlyTheCellsThatChange()
{
    create("16", "16");
    clickCell({ 1, 1 });
    PaintRecorder recorder;
    grid()->viewport()->installEventFilter(&recorder);
    // Lets paints still pending from the creation and the first click happen now, so that clearing
    // the region afterwards leaves just what the next click causes.
    QCoreApplication::processEvents();
    recorder.painted = QRegion();

    clickCell({ 5, 6 }); // the old and the new current cell change, nothing else
    QTRY_VERIFY(!recorder.painted.isEmpty());
    // A second paint may follow the first, so what is still queued is delivered before the region
    // is judged.
    QCoreApplication::processEvents();
    const QRegion changed = QRegion(grid()->cellRect({ 1, 1 })) + grid()->cellRect({ 5, 6 });
    // Subtracting the allowed cells must leave nothing. This forbids extra painting but doesn't
    // demand that both cells were painted in full.
    QCOMPARE(recorder.painted - changed, QRegion());

    // Dragging on repaints the cells whose lime ring comes or goes.
    recorder.painted = QRegion();
    press({ 2, 2 });
    QTest::mouseMove(grid()->viewport(), centre({ 3, 2 }));
    release({ 3, 2 });
    QTRY_VERIFY(!recorder.painted.isEmpty());
    QCoreApplication::processEvents();
    // Allowed are the former current cell (5, 6), the pressed cell (2, 2) and (3, 2), which joins
    // the selection during the drag.
    QRegion ring;
    for (const QPoint c : { QPoint(5, 6), QPoint(2, 2), QPoint(3, 2) })
        ring += grid()->cellRect(c);
    QCOMPARE(recorder.painted - ring, QRegion());
    grid()->viewport()->removeEventFilter(&recorder);
}

// A QLineEdit cuts texts off at 32767 characters by default, so 100000 characters survive only if
// the form has raised the limit on these boxes and on the combo box's field.
void RasterimWindowTest::editBoxesTakeLongTexts()
{
    const QString longText(100000, u'7');
    for (const char *name : { "Horizont_N", "Vertical_N", "Edit1" }) {
        edit(name)->setFocus();
        edit(name)->setText(longText);
        QCOMPARE(edit(name)->text().size(), longText.size());
    }
    auto *combo = m_form->findChild<QComboBox *>("ComboBox1");
    combo->lineEdit()->setText(longText);
    QCOMPARE(combo->currentText().size(), longText.size());
}

// Sizes at and beyond the limits of a 32-bit integer. The box column holds the message expected,
// if any; the last column is what Edit1 shows at the end.
void RasterimWindowTest::hostileSizes_data()
{
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("arrayText");
    // Clamped to 16 columns, so each of the 7 rows takes two values: 14 in all, 13 with a comma
    // and the last without.
    QTest::newRow("largest") << "2147483647"
                             << ""
                             << "Simb_H_16x7  - {" + QString("0x00, ").repeated(13) + "0x00}";
    // Only sizes above 16 are corrected; a negative width is kept and appears in the array's name.
    // With no columns there is nothing to pack and the braces stay empty.
    QTest::newRow("smallest") << "-2147483648"
                              << ""
                              << "Simb_H_-2147483648x7  - {}";
    // Hex input may use all 32 bits and is read as a signed value, so 0x80000000 becomes
    // -2147483648. The decimal number of the same size, 2147483648, is refused in a later row.
    QTest::newRow("hex wraps to the smallest") << "0x80000000"
                                               << ""
                                               << "Simb_H_-2147483648x7  - {}";
    QTest::newRow("hex wraps to -1") << "$FFFFFFFF"
                                     << ""
                                     << "Simb_H_-1x7  - {}";
    QTest::newRow("past the largest") << "2147483648"
                                      << "'2147483648' is not a valid integer value."
                                      << "Edit1";
    QTest::newRow("control characters") << "\u0001\u0002"
                                        << "'\u0001\u0002' is not a valid integer value."
                                        << "Edit1";
}

void RasterimWindowTest::hostileSizes()
{
    QFETCH(QString, width);
    QFETCH(QString, box);
    QFETCH(QString, arrayText);
    // Wrapped in closingBox() for each row because an unexpected box would otherwise block the
    // test. Rows without a message therefore log its warning that no box appeared.
    const BoxSeen seen = closingBox([&] { create(width, "7"); });
    QCOMPARE(seen.text, box);
    if (box.isEmpty())
        click("Create_Mass");
    QCOMPARE(edit1(), arrayText);
    // The window still answers.
    create("3", "3");
    clickCell({ 2, 2 });
    QCOMPARE(onCells(), std::set<Cell>({ { 2, 2 } }));
}

void RasterimWindowTest::hostileTextsInEveryBox()
{
    // Pasted as a user would: a megabyte of text, invalid UTF-8 bytes, control characters.
    const QString megabyte = QString("5").repeated(1 << 20);
    // The clipboard takes ownership of the mime data it is given, so an object can be pasted only
    // once and must not be deleted here. For the same reason text() below makes a new object on
    // each call.
    auto *invalid = new QMimeData;
    invalid->setData("text/plain", QByteArray("\xff\xfe\x80 5"));
    // The click focuses the field and Ctrl+A selects what it holds, so that the paste replaces the
    // old text instead of being inserted into it.
    const auto paste = [&](QWidget *field, QMimeData *data) {
        QApplication::clipboard()->setMimeData(data);
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    };
    const auto text = [](const QString &t) {
        auto *data = new QMimeData;
        data->setText(t);
        return data;
    };

    paste(edit("Horizont_N"), text(megabyte));
    QCOMPARE(edit("Horizont_N")->text().size(), megabyte.size());
    BoxSeen seen = closingBox([&] { click("Create_SG"); });
    QCOMPARE(seen.detailed, "'" + megabyte + "' is not a valid integer value.");
    QVERIFY(seen.size.width() < 1000);

    paste(edit("Horizont_N"), invalid);
    // What the invalid bytes turn into is left to Qt: the test reads the result back and expects
    // the message to quote just that. Only the valid end of the text is checked directly.
    const QString decoded = edit("Horizont_N")->text();
    QVERIFY(decoded.endsWith(" 5"));
    seen = closingBox([&] { click("Create_SG"); });
    QCOMPARE(seen.text, "'" + decoded + "' is not a valid integer value.");

    paste(edit("Horizont_N"), text("5"));
    paste(edit("Vertical_N"), text("\u0007\t7"));
    seen = closingBox([&] { click("Create_SG"); });
    QCOMPARE(seen.text, QStringLiteral("'\u0007\t7' is not a valid integer value."));
    // The width was fine and was stored before the height failed, as in creationFailures(). The
    // message quotes the control characters unchanged.
    QCOMPARE(m_form->matrix().W, 5);

    paste(edit("Vertical_N"), text("7"));
    click("Create_SG");
    auto *combo = m_form->findChild<QComboBox *>("ComboBox1");
    paste(combo->lineEdit(), text(megabyte));
    click("Create_Mass");
    QCOMPARE(edit1(), QStringLiteral(" Заданы неверные парамерры - исправьте и повторите "));
    paste(edit("Edit1"), text(megabyte));
    QCOMPARE(edit1().size(), megabyte.size());
    // A click must still work with a megabyte in Edit1 and replace it with the short status text.
    clickCell({ 1, 1 });
    QCOMPARE(edit1(), status(2, 2));
}

// Fault: every megabyte paste over a megabyte text kept another million undo steps for as
// long as the window was open (the soak's memory kept rising); large texts now keep none,
// small edits keep their undo.
void RasterimWindowTest::largePastesKeepNoUndoHistory()
{
    auto *combo = m_form->findChild<QComboBox *>("ComboBox1");
    for (QLineEdit *box :
         { edit("Horizont_N"), edit("Vertical_N"), edit("Edit1"), combo->lineEdit() }) {
        box->setFocus();
        // Typing creates an undo step, which shows that the history is kept for small edits;
        // without this the check at the end would also pass if undo were switched off altogether.
        QTest::keyClicks(box, "12");
        QVERIFY(box->isUndoAvailable());
        const QString huge(100000, u'9');
        // Repeated so that a paste over an already large text is covered as well, not just the
        // step from a small text to a large one.
        for (int i = 0; i < 3; ++i) {
            QApplication::clipboard()->setText(huge);
            QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        }
        // Waits, because the history may be dropped a little after the paste. Dropping it must not
        // disturb the user: the text stays complete and the cursor remains behind the last
        // character, where the paste put it.
        QTRY_VERIFY(!box->isUndoAvailable());
        QCOMPARE(box->text(), huge);
        QCOMPARE(box->cursorPosition(), int(huge.size()));
    }
}

// Supplies main() with the application object and runs the class. The generated moc code is
// included after it because a class with Q_OBJECT defined in a source file needs its meta-object
// code compiled in that same file.
QTEST_MAIN(RasterimWindowTest)
#include "Unit1_test.moc"
