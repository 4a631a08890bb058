// SPDX-License-Identifier: MIT
//
// Drives the real symbol editor window with mouse and key events and checks
// what the user sees: box texts, button states and the pixels of the
// grabbed buttons.

// Route QTest's mouse events through the window system layer, so they take
// the same path as real input: implicit grab of the pressed widget,
// double-click detection, delivery by position.
#define QTEST_QPA_MOUSE_HANDLING

#include "PixelButton.h"
#include "Pixlet.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// These are the two face colours, raised and pressed. They are compared for exact equality with
// pixels from grabbed images, so a changed shade in the button's painting fails the tests.
const QColor Cyan(0, 234, 255);
const QColor Black(0, 0, 0);

// The initial texts hold no value, while computed texts add two spaces and a hex number. That
// difference lets a test tell whether a recompute has run: "Byte_1=" means none yet, "Byte_1=
// 0x0" means one with the row empty.
const QStringList InitialRowTexts = { "Byte_1=", "Byte_2=", "Byte_3=", "Byte_4=",
                                      "Byte_5=", "Byte_6=", "Byte_7=", "Byte_8=" };
const QStringList AllOffRowTexts
        = { "Byte_1=  0x0", "Byte_2=  0x0", "Byte_3=  0x0", "Byte_4=  0x0",
            "Byte_5=  0x0", "Byte_6=  0x0", "Byte_7=  0x0", "Byte_8=  0x0" };
// The space after the closing brace is part of the text the window writes, and the comparisons are
// exact, so it must stay.
const QString AllOffArray = "Symbol[8]={0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0} ";

// No name appears twice, so one click on each leaves all of them down. With column n as bit n, row
// 1 gives 8 + 4 + 2 = 0xE, row 4 gives 0x1F, the other drawn rows 16 + 1 = 0x11, and row 8 stays
// 0x0.
const QStringList LetterA = { "Byte1_3", "Byte1_2", "Byte1_1", // .###.
                              "Byte2_4", "Byte2_0", // #...#
                              "Byte3_4", "Byte3_0", // #...#
                              "Byte4_4", "Byte4_3", "Byte4_2", "Byte4_1", "Byte4_0", // #####
                              "Byte5_4", "Byte5_0", // #...#
                              "Byte6_4", "Byte6_0", // #...#
                              "Byte7_4", "Byte7_0" }; // #...#

// All 40 pixel button names in the order the form declares them: row by row,
// within a row from the leftmost column 4 to column 0.
QStringList pixelButtonNames()
{
    QStringList names;
    for (int row = 1; row <= 8; ++row)
        for (int column = 4; column >= 0; --column)
            names << QStringLiteral("Byte%1_%2").arg(row).arg(column);
    return names;
}

} // namespace

// QTest runs the private slots as tests in the order they are declared here. A slot ending in
// _data fills the table for the slot of the same name, and init() and cleanup() run around each
// row of that table, so rows never share a window.
class PixletWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsWithInitialTextsAndAllPixelsUp();
    void windowSettings();
    void controlsDeclaredInOrder();
    void pixelButtonGeometry();
    void otherControls_data();
    void otherControls();
    void tabOrderSkipsPixelButtons();
    void pixelButtonsNeverTakeFocus();

    void clicksRewriteAllBoxes_data();
    void clicksRewriteAllBoxes();
    void clearAtStartWritesAllOffTexts();
    void clearReleasesEveryPixelWithoutClicks();
    void pressReleasedOutsideChangesNothing();
    void otherMouseButtonsDoNothing();
    void doubleClickIsTwoClicks_data();
    void doubleClickIsTwoClicks();
    void typedArrayTextKeptUntilNextRecompute_data();
    void typedArrayTextKeptUntilNextRecompute();
    void rowBoxesAreReadOnlyButCopyable();
    void longPastedTextIsKeptWhole();
    void largePastesKeepNoUndoHistory();

    void pixelGroupIsOneBankOfBits();
    void missingControlStopsTheStart_data();
    void missingControlStopsTheStart();
    void pixelButtonsAreAccessibleCheckBoxes();
    void assistiveActionTogglesAPixel();

    void buttonLook_data();
    void buttonLook();
    void textsFitTheirBoxes();
    void writtenTextsShowFromTheirStart_data();
    void writtenTextsShowFromTheirStart();

private:
    PixelButton *pixel(const QString &name) const;
    QLineEdit *edit(const QString &name) const;
    void clickPixel(const QString &name);
    QStringList rowTexts() const;
    void drawLetterA();

    // Owns the window of the current row. Pointers returned by pixel() and edit() belong to it and
    // dangle once cleanup() has run.
    std::unique_ptr<TPixletForm> m_form;
};

void PixletWindowTest::initTestCase()
{
    // Set before the first form is built, so that default-constructed locales do not take on the
    // settings of the machine running the tests.
    QLocale::setDefault(QLocale::c());
}

void PixletWindowTest::init()
{
    // A new window for each test row brings back the initial texts and raised buttons, which many
    // tests rely on as their starting point.
    m_form = std::make_unique<TPixletForm>();
    m_form->show();
    // Mouse events go through the window system layer here, so the window has to be on screen
    // before a test sends any. A failure in init() makes QTest skip the test function for that
    // row.
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    // Pixel sampling below assumes one device pixel per logical pixel.
    QCOMPARE(m_form->devicePixelRatio(), 1.0);
}

void PixletWindowTest::cleanup()
{
    // Runs after failed rows too, so a test that returned early does not leave its window open
    // over the next one.
    m_form.reset();
}

PixelButton *PixletWindowTest::pixel(const QString &name) const
{
    // The look-up matches class as well as name, so a control of that name that is not a
    // PixelButton also gives null. A missing button ends the whole run through qFatal, because
    // QVERIFY leaves a function with a bare return and this one has to return a pointer.
    auto *button = m_form->findChild<PixelButton *>(name);
    if (!button)
        qFatal("no pixel button %s", qPrintable(name));
    return button;
}

QLineEdit *PixletWindowTest::edit(const QString &name) const
{
    auto *box = m_form->findChild<QLineEdit *>(name);
    if (!box)
        qFatal("no edit box %s", qPrintable(name));
    return box;
}

void PixletWindowTest::clickPixel(const QString &name)
{
    PixelButton *button = pixel(name);
    // Positions are in the button's own coordinates: for a 19 by 19 button the centre is (9, 9).
    // The release lands at the same point as the press, so the pair counts as a click and toggles
    // the pixel.
    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
}

QStringList PixletWindowTest::rowTexts() const
{
    QStringList texts;
    // Goes from row 1 to row 8, so the result can be compared element by element with the expected
    // lists.
    for (int row = 1; row <= 8; ++row)
        texts << edit(QStringLiteral("ByteShow_%1").arg(row))->text();
    return texts;
}

void PixletWindowTest::drawLetterA()
{
    // Clicks toggle, so this draws the letter only on a window where these pixels are up; calling
    // it twice would erase it.
    for (const QString &name : LetterA)
        clickPixel(name);
}

void PixletWindowTest::startsWithInitialTextsAndAllPixelsUp()
{
    QCOMPARE(rowTexts(), InitialRowTexts);
    QCOMPARE(edit("BytesMassive")->text(), QString("Symbol[8]={"));

    // One grab of the whole form serves all 40 checks. A button's geometry is in form coordinates,
    // so its centre indexes the image directly: Byte1_4 at (61, 19) is sampled at (70, 28).
    const QImage shot = m_form->grab().toImage();
    for (const QString &name : pixelButtonNames()) {
        const PixelButton *button = pixel(name);
        QVERIFY2(!button->isChecked(), qPrintable(name));
        const QPoint centre = button->geometry().center();
        QVERIFY2(shot.pixelColor(centre) == Cyan, qPrintable(name));
    }
}

void PixletWindowTest::windowSettings()
{
    QCOMPARE(m_form->objectName(), QString("PixletForm"));
    QCOMPARE(m_form->windowTitle(), QString("User symbol HD44780"));
    // Equal current, minimum and maximum sizes mean that the user cannot resize the window, which
    // the fixed control positions depend on.
    QCOMPARE(m_form->size(), QSize(336, 272));
    QCOMPARE(m_form->minimumSize(), QSize(336, 272));
    QCOMPARE(m_form->maximumSize(), QSize(336, 272));

    const Qt::WindowFlags flags = m_form->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    const QPoint screenCentre = m_form->screen()->availableGeometry().center();
    // The centre of a rectangle is rounded to whole pixels, so a window placed correctly can still
    // be one pixel off. The Manhattan length adds both axes, which allows one pixel in total, not
    // one on each axis.
    QVERIFY2((m_form->frameGeometry().center() - screenCentre).manhattanLength() <= 1,
             "window is not centred on the screen");

    // Button-face background around the controls.
    const QImage shot = m_form->grab().toImage();
    // The point (4, 4) is clear of the controls: the leftmost one starts at x = 8 and the topmost
    // at y = 18.
    QCOMPARE(shot.pixelColor(4, 4), m_form->palette().color(QPalette::Button));

    // Every control uses the form's 11-pixel font, and that font has the
    // Cyrillic letters of the clear button's caption.
    const QFont font = m_form->font();
    QCOMPARE(font.pixelSize(), 11);
    // The search is recursive, so a control that sets a font of its own fails here even if it sits
    // inside another widget.
    for (const QWidget *child : m_form->findChildren<QWidget *>())
        QCOMPARE(child->font(), font);
    const QFontMetrics metrics(font);
    // Checks the font character by character, the space included, because a missing glyph would
    // otherwise be drawn as a substitute without any error.
    for (const QChar c : QString("Очистить сегмент"))
        QVERIFY2(metrics.inFont(c), qPrintable(QString(c)));
}

void PixletWindowTest::controlsDeclaredInOrder()
{
    QStringList expected = pixelButtonNames();
    for (int row = 1; row <= 8; ++row)
        expected << QStringLiteral("ByteShow_%1").arg(row);
    expected << "CleanSegment"
             << "BytesMassive";

    // children() lists objects in the order they were created, unless one is raised or lowered
    // later. Qt also builds its default Tab order from the creation order, so moving a declaration
    // in the form can change more than this list.
    QStringList actual;
    for (const QObject *child : m_form->children()) {
        // The form also has children that are not widgets, such as the button group, and these
        // have no place in the expected list.
        if (child->isWidgetType())
            actual << child->objectName();
    }
    QCOMPARE(actual, expected);
}

void PixletWindowTest::pixelButtonGeometry()
{
    // Column 4 is on the left; the 40 buttons touch and form one block.
    const QMap<int, int> leftOfColumn = { { 4, 61 }, { 3, 80 }, { 2, 99 }, { 1, 118 }, { 0, 137 } };
    // Tops follow 19 + 19 x (row - 1), so row 8 starts at 19 + 133 = 152.
    const QMap<int, int> topOfRow = { { 1, 19 }, { 2, 38 },  { 3, 57 },  { 4, 76 },
                                      { 5, 95 }, { 6, 114 }, { 7, 133 }, { 8, 152 } };
    QRect block;
    for (int row = 1; row <= 8; ++row) {
        for (int column = 0; column <= 4; ++column) {
            const QString name = QStringLiteral("Byte%1_%2").arg(row).arg(column);
            const PixelButton *button = pixel(name);
            QCOMPARE(button->geometry(), QRect(leftOfColumn[column], topOfRow[row], 19, 19));
            QCOMPARE(button->focusPolicy(), Qt::NoFocus);
            // Uniting with an empty rectangle gives the other one, so the block needs no special
            // first step. It ends up 5 x 19 = 95 wide and 8 x 19 = 152 high; together with the
            // exact positions above, that leaves no gaps.
            block |= button->geometry();
        }
    }
    QCOMPARE(block, QRect(61, 19, 95, 152));
}

void PixletWindowTest::otherControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("readOnly"); // invalid for the push button

    // Row boxes start 19 pixels apart, like the pixel rows, but are 21 high, so neighbours overlap
    // by two pixels: row 1 covers y 18 to 38 and row 2 starts at 37.
    QTest::newRow("row 1") << "ByteShow_1" << QRect(195, 18, 80, 21) << "Byte_1=" << QVariant(true);
    QTest::newRow("row 2") << "ByteShow_2" << QRect(195, 37, 80, 21) << "Byte_2=" << QVariant(true);
    QTest::newRow("row 3") << "ByteShow_3" << QRect(195, 56, 80, 21) << "Byte_3=" << QVariant(true);
    QTest::newRow("row 4") << "ByteShow_4" << QRect(195, 75, 80, 21) << "Byte_4=" << QVariant(true);
    QTest::newRow("row 5") << "ByteShow_5" << QRect(195, 94, 80, 21) << "Byte_5=" << QVariant(true);
    QTest::newRow("row 6") << "ByteShow_6" << QRect(195, 113, 80, 21)
                           << "Byte_6=" << QVariant(true);
    QTest::newRow("row 7") << "ByteShow_7" << QRect(195, 132, 80, 21)
                           << "Byte_7=" << QVariant(true);
    QTest::newRow("row 8") << "ByteShow_8" << QRect(195, 151, 80, 21)
                           << "Byte_8=" << QVariant(true);
    QTest::newRow("array") << "BytesMassive" << QRect(8, 192, 316, 21) << "Symbol[8]={"
                           << QVariant(false);
    QTest::newRow("clear") << "CleanSegment" << QRect(80, 227, 176, 25) << "Очистить сегмент"
                           << QVariant();
}

void PixletWindowTest::otherControls()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    QFETCH(QVariant, readOnly);

    // Looked up as a plain QWidget because the table mixes line edits with a push button.
    const QWidget *control = m_form->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->property("text").toString(), text);
    // Properties are read by name so that one test body serves both classes. A push button has no
    // readOnly property, so property() returns an invalid QVariant, which equals the empty one in
    // its row.
    QCOMPARE(control->property("readOnly"), readOnly);
    // Tested as a bit, since policies such as StrongFocus contain TabFocus along with other flags.
    QVERIFY(control->focusPolicy() & Qt::TabFocus);
}

void PixletWindowTest::tabOrderSkipsPixelButtons()
{
    // A widget becomes the application's focus widget only while its window is active, so
    // activation has to come before setFocus().
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));

    // The first box is repeated at the end, so the forward walk also proves that Tab wraps round
    // from the array box. If a pixel button took part in the order, the next name would not match.
    const QStringList order = { "ByteShow_1",   "ByteShow_2",   "ByteShow_3", "ByteShow_4",
                                "ByteShow_5",   "ByteShow_6",   "ByteShow_7", "ByteShow_8",
                                "CleanSegment", "BytesMassive", "ByteShow_1" };
    edit("ByteShow_1")->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), edit("ByteShow_1"));
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), order[i]);
    }
    // The forward walk ended on the repeated ByteShow_1, the last entry. The first step back must
    // therefore reach the entry before it, BytesMassive, and the walk ends on ByteShow_1 at index
    // 0.
    for (qsizetype i = order.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), order[i]);
    }
}

void PixletWindowTest::pixelButtonsNeverTakeFocus()
{
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Focus is parked on a row box first, so that a pixel taking it would show as a change.
    edit("ByteShow_3")->setFocus(Qt::OtherFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), edit("ByteShow_3"));

    clickPixel("Byte5_2");
    QCOMPARE(QApplication::focusWidget(), edit("ByteShow_3"));
}

void PixletWindowTest::clicksRewriteAllBoxes_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("array");

    // Column n carries the value 1 << n, so the leftmost column 4 gives 0x10 and the rightmost
    // column 0 gives 0x1.
    QTest::newRow("top-left pixel is bit 4 of row 1")
            << QStringList { "Byte1_4" }
            << QStringList { "Byte_1=  0x10", "Byte_2=  0x0", "Byte_3=  0x0", "Byte_4=  0x0",
                             "Byte_5=  0x0",  "Byte_6=  0x0", "Byte_7=  0x0", "Byte_8=  0x0" }
            << "Symbol[8]={0x10, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0} ";
    QTest::newRow("top-right pixel is bit 0 of row 1")
            << QStringList { "Byte1_0" }
            << QStringList { "Byte_1=  0x1", "Byte_2=  0x0", "Byte_3=  0x0", "Byte_4=  0x0",
                             "Byte_5=  0x0", "Byte_6=  0x0", "Byte_7=  0x0", "Byte_8=  0x0" }
            << "Symbol[8]={0x1, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0} ";
    QTest::newRow("bottom-right pixel is the eighth element")
            << QStringList { "Byte8_0" }
            << QStringList { "Byte_1=  0x0", "Byte_2=  0x0", "Byte_3=  0x0", "Byte_4=  0x0",
                             "Byte_5=  0x0", "Byte_6=  0x0", "Byte_7=  0x0", "Byte_8=  0x1" }
            << "Symbol[8]={0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x1} ";
    QTest::newRow("on and off again gives all-off texts, not the initial ones")
            << QStringList { "Byte3_2", "Byte3_2" } << AllOffRowTexts << AllOffArray;
    // Row 6 has two pixels, 8 + 2 = 10, which also pins the hex digits to upper case: 0xA.
    QTest::newRow("one pixel per column, each row its own")
            << QStringList { "Byte1_4", "Byte2_3", "Byte3_2", "Byte4_1",
                             "Byte5_0", "Byte6_3", "Byte6_1" }
            << QStringList { "Byte_1=  0x10", "Byte_2=  0x8", "Byte_3=  0x4", "Byte_4=  0x2",
                             "Byte_5=  0x1",  "Byte_6=  0xA", "Byte_7=  0x0", "Byte_8=  0x0" }
            << "Symbol[8]={0x10, 0x8, 0x4, 0x2, "
               "0x1, 0xA, 0x0, 0x0} ";
    QTest::newRow("letter A") << LetterA
                              << QStringList { "Byte_1=  0xE",  "Byte_2=  0x11", "Byte_3=  0x11",
                                               "Byte_4=  0x1F", "Byte_5=  0x11", "Byte_6=  0x11",
                                               "Byte_7=  0x11", "Byte_8=  0x0" }
                              << "Symbol[8]={0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0} ";
}

void PixletWindowTest::clicksRewriteAllBoxes()
{
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, rows);
    QFETCH(QString, array);

    // Clicks go through in list order, and a name listed twice toggles twice. A single click is
    // enough to rewrite the boxes of all eight rows, including those whose pixels were not
    // touched.
    for (const QString &name : clicks)
        clickPixel(name);

    QCOMPARE(rowTexts(), rows);
    QCOMPARE(edit("BytesMassive")->text(), array);
    // A button is down exactly when it was clicked an odd number of times;
    // no click ever changes another button.
    for (const QString &name : pixelButtonNames())
        QVERIFY2(pixel(name)->isChecked() == (clicks.count(name) % 2 == 1), qPrintable(name));
}

void PixletWindowTest::clearAtStartWritesAllOffTexts()
{
    // No pixel is down yet, so the change from initial to computed texts shows that the clear
    // button recomputes even when it has nothing to release.
    QTest::mouseClick(m_form->findChild<QPushButton *>("CleanSegment"), Qt::LeftButton);

    QCOMPARE(rowTexts(), AllOffRowTexts);
    QCOMPARE(edit("BytesMassive")->text(), AllOffArray);
}

void PixletWindowTest::clearReleasesEveryPixelWithoutClicks()
{
    drawLetterA();
    QVERIFY(pixel("Byte4_2")->isChecked());

    // Releasing by code must not fire the pixels' clicks: each would run a
    // recompute of its own.
    QList<std::shared_ptr<QSignalSpy>> spies;
    // QSignalSpy cannot be copied, so the list holds shared pointers to the spies. They are
    // created after the letter is drawn, and its 18 clicks are therefore not counted.
    for (const QString &name : pixelButtonNames())
        spies << std::make_shared<QSignalSpy>(pixel(name), &PixelButton::clicked);
    // Also created after the drawing, so that it counts the text changes of the clear button
    // alone.
    QSignalSpy arrayChanges(edit("BytesMassive"), &QLineEdit::textChanged);

    QTest::mouseClick(m_form->findChild<QPushButton *>("CleanSegment"), Qt::LeftButton);

    for (const QString &name : pixelButtonNames())
        QVERIFY2(!pixel(name)->isChecked(), qPrintable(name));
    for (const auto &spy : spies)
        QCOMPARE(spy->count(), 0);
    QCOMPARE(rowTexts(), AllOffRowTexts);
    QCOMPARE(edit("BytesMassive")->text(), AllOffArray);
    // One recompute: the box is emptied once and written once.
    QCOMPARE(arrayChanges.count(), 2);

    // The released buttons were repainted up.
    const QImage shot = m_form->grab().toImage();
    for (const QString &name : LetterA)
        QVERIFY2(shot.pixelColor(pixel(name)->geometry().center()) == Cyan, qPrintable(name));
}

void PixletWindowTest::pressReleasedOutsideChangesNothing()
{
    PixelButton *button = pixel("Byte3_2");
    PixelButton *neighbour = pixel("Byte3_1");
    QSignalSpy clicks(button, &PixelButton::clicked);
    QSignalSpy neighbourClicks(neighbour, &PixelButton::clicked);
    // Puts the neighbour's centre into the pressed button's coordinates. Byte3_2 starts at (99,
    // 57) and the neighbour's centre is (127, 66), which gives (28, 9), beyond the button's last x
    // of 18.
    const QPoint overNeighbour = button->mapFromParent(neighbour->geometry().center());

    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    // The pressed button keeps the mouse until the release, so both the move and the release reach
    // it although the pointer is over the neighbour. The neighbour must neither click nor toggle.
    QTest::mouseMove(button, overNeighbour);
    QTest::mouseRelease(button, Qt::LeftButton, {}, overNeighbour);

    QCOMPARE(clicks.count(), 0);
    QCOMPARE(neighbourClicks.count(), 0);
    QVERIFY(!button->isChecked());
    QVERIFY(!neighbour->isChecked());
    QCOMPARE(rowTexts(), InitialRowTexts);
    QCOMPARE(edit("BytesMassive")->text(), QString("Symbol[8]={"));
}

void PixletWindowTest::otherMouseButtonsDoNothing()
{
    PixelButton *button = pixel("Byte6_3");
    QSignalSpy clicks(button, &PixelButton::clicked);
    // Sampled between press and release, because a button that wrongly reacted to the press could
    // look raised again once it was let go.
    for (const Qt::MouseButton other : { Qt::RightButton, Qt::MiddleButton }) {
        QTest::mousePress(button, other, {}, button->rect().center());
        QCOMPARE(button->grab().toImage().pixelColor(9, 9), Cyan); // not shown pressed
        QTest::mouseRelease(button, other, {}, button->rect().center());
    }
    QCOMPARE(clicks.count(), 0);
    QVERIFY(!button->isChecked());
    QCOMPARE(rowTexts(), InitialRowTexts);
}

void PixletWindowTest::doubleClickIsTwoClicks_data()
{
    QTest::addColumn<bool>("downBefore");
    QTest::newRow("up button stays up") << false;
    QTest::newRow("down button stays down") << true;
}

void PixletWindowTest::doubleClickIsTwoClicks()
{
    QFETCH(bool, downBefore);
    PixelButton *button = pixel("Byte2_1");
    // The down case is set up by a real click before the spy exists, so the count below covers the
    // double click alone.
    if (downBefore)
        clickPixel("Byte2_1");
    QCOMPARE(button->isChecked(), downBefore);
    QSignalSpy clicks(button, &PixelButton::clicked);

    QTest::mouseDClick(button, Qt::LeftButton, {}, button->rect().center());

    // Both presses of a double click must count. If the second were swallowed, there would be one
    // click and the button would end in the opposite state.
    QCOMPARE(clicks.count(), 2);
    QCOMPARE(button->isChecked(), downBefore);
    // Texts were recomputed, so they are the computed ones, not the initial.
    QCOMPARE(edit("ByteShow_2")->text(), QString(downBefore ? "Byte_2=  0x2" : "Byte_2=  0x0"));
}

void PixletWindowTest::typedArrayTextKeptUntilNextRecompute_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("expected");
    QTest::newRow("pixel click") << "Byte1_4"
                                 << "Symbol[8]={0x10, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0} ";
    QTest::newRow("clear") << "CleanSegment" << AllOffArray;
}

void PixletWindowTest::typedArrayTextKeptUntilNextRecompute()
{
    QFETCH(QString, control);
    QFETCH(QString, expected);

    // Keyboard input needs an active window with the focus in the box.
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QLineEdit *array = edit("BytesMassive");
    QTest::mouseClick(array, Qt::LeftButton);
    // Selects the initial text so that the typed words replace it; otherwise they would be
    // inserted into "Symbol[8]={".
    QTest::keyClick(array, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(array, "my own text");
    QCOMPARE(array->text(), QString("my own text"));

    // Focus moves and selections elsewhere leave it alone.
    QTest::mouseClick(edit("ByteShow_5"), Qt::LeftButton);
    QCOMPARE(array->text(), QString("my own text"));

    // The control is a PixelButton in one row and a QPushButton in the other, hence the search by
    // the common base class.
    QWidget *target = m_form->findChild<QWidget *>(control);
    QVERIFY(target);
    QTest::mouseClick(target, Qt::LeftButton, {}, target->rect().center());
    QCOMPARE(array->text(), expected);
}

// Fault: the array box stopped at Qt's default of 32767 characters, so a longer paste
// lost its end without a word.
void PixletWindowTest::longPastedTextIsKeptWhole()
{
    // Six characters repeated 200000 times make 1200000, far above the default limit.
    const QString pasted = QString("0x1F, ").repeated(200000);
    QLineEdit *array = edit("BytesMassive");
    QApplication::clipboard()->setText(pasted);
    QTest::mouseClick(array, Qt::LeftButton);
    // The paste has to replace the initial text; without the selection the box would hold both and
    // the lengths would differ.
    QTest::keyClick(array, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(array, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(array->text().size(), pasted.size());
}

// Fault: every large paste over a large text kept its undo steps for as long as the
// window was open; large texts now keep none, small edits keep their undo.
void PixletWindowTest::largePastesKeepNoUndoHistory()
{
    QLineEdit *array = edit("BytesMassive");
    array->setFocus();
    // Proves first that a small edit can be undone, so the final check cannot pass merely because
    // the box never offers undo.
    QTest::keyClicks(array, "12");
    QVERIFY(array->isUndoAvailable());
    const QString huge(100000, u'x');
    // Each round selects the whole text and pastes over it, so from the second round on a large
    // text replaces another large one.
    for (int i = 0; i < 3; ++i) {
        QApplication::clipboard()->setText(huge);
        QTest::keyClick(array, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(array, Qt::Key_V, Qt::ControlModifier);
    }
    // Polled rather than checked at once, so the history may also be dropped after control has
    // returned to the event loop. The text itself must survive that.
    QTRY_VERIFY(!array->isUndoAvailable());
    QCOMPARE(array->text(), huge);
}

void PixletWindowTest::rowBoxesAreReadOnlyButCopyable()
{
    drawLetterA();
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    QLineEdit *row4 = edit("ByteShow_4");
    QTest::mouseClick(row4, Qt::LeftButton);
    // The keys go to a focused box and must leave its text alone, for typing as well as deleting.
    QTest::keyClicks(row4, "xyz");
    QTest::keyClick(row4, Qt::Key_Backspace);
    QCOMPARE(row4->text(), QString("Byte_4=  0x1F"));

    // Emptied first, so the text found afterwards can only come from the copy below.
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(row4, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(row4, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("Byte_4=  0x1F"));
}

void PixletWindowTest::pixelGroupIsOneBankOfBits()
{
    const auto groups = m_form->findChildren<QButtonGroup *>();
    QCOMPARE(groups.size(), 1);
    const QButtonGroup *group = groups.first();
    // QButtonGroup is exclusive by default, which would release one pixel as soon as another was
    // pressed.
    QVERIFY(!group->exclusive());
    QCOMPARE(group->buttons().size(), 40);
    // Bit 5 x (row - 1) + column: a row's five bits in the order of its row value.
    for (int row = 1; row <= 8; ++row) {
        for (int column = 0; column <= 4; ++column) {
            const QString name = QStringLiteral("Byte%1_%2").arg(row).arg(column);
            // The ids run from 0 to 39 without gaps: Byte1_0 is 0, Byte2_3 is 5 + 3 = 8 and
            // Byte8_4 is 35 + 4 = 39. Renumbering them would move pixels to other bits or rows.
            QCOMPARE(group->id(pixel(name)), 5 * (row - 1) + column);
        }
    }

    // One recompute per click: the array box emptied once and written once. A second
    // connection (clicked as well as idClicked) would recompute twice.
    QSignalSpy arrayChanges(edit("BytesMassive"), &QLineEdit::textChanged);
    clickPixel("Byte7_3");
    QCOMPARE(arrayChanges.count(), 2);
}

void PixletWindowTest::missingControlStopsTheStart_data()
{
    QTest::addColumn<QString>("looked");
    QTest::addColumn<QString>(
            "placed"); // a direct child named `looked`: "button", "label", "nested"
    QTest::addColumn<bool>("found");

    QTest::newRow("present") << "Byte3_2"
                             << "button" << true;
    QTest::newRow("missing") << "Byte3_2"
                             << "" << false;
    QTest::newRow("another name") << "Byte3_2"
                                  << "renamed" << false;
    QTest::newRow("wrong class") << "Byte3_2"
                                 << "label" << false;
    // Here the name and class are right but the button sits one level down, so the look-up has to
    // be limited to direct children.
    QTest::newRow("not the form's own") << "Byte3_2"
                                        << "nested" << false;
}

// Fault: the look-up asserted only in debug builds, so a release build started with a
// null button and crashed on the first click.
void PixletWindowTest::missingControlStopsTheStart()
{
    QFETCH(QString, looked);
    QFETCH(QString, placed);
    QFETCH(bool, found);

    // A bare widget stands in for the form, so a control can be left out or misplaced at will. It
    // takes the form's object name because the error message quotes it.
    QWidget form;
    form.setObjectName("PixletForm");
    QWidget *control = nullptr;
    if (placed == "button" || placed == "renamed") {
        control = new PixelButton(&form);
        control->setObjectName(placed == "button" ? looked : "Byte3_9");
    } else if (placed == "label") {
        control = new QLabel(&form);
        control->setObjectName(looked);
    } else if (placed == "nested") {
        // The intermediate widget belongs to the form and the button to that widget, so the form's
        // destruction frees both.
        control = new PixelButton(new QWidget(&form));
        control->setObjectName(looked);
    }

    // Both outcomes are checked against the table. A normal return is valid only where `found` is
    // true and must give the very button placed above; an exception is valid only where it is
    // false and must name the window, the control and the class.
    try {
        PixelButton *button = FindControl<PixelButton>(form, looked);
        QVERIFY(found);
        QCOMPARE(button, control);
    } catch (const std::runtime_error &error) {
        QVERIFY2(!found, error.what());
        QCOMPARE(QString(error.what()),
                 "The window PixletForm has no control " + looked + " of class PixelButton.");
    }
}

// Each pixel is a check box to assistive technology, named by its place, its checked
// state following the clicks and the clear button; the names come from the form.
void PixletWindowTest::pixelButtonsAreAccessibleCheckBoxes()
{
    auto checked = [](QAccessibleInterface *button) {
        return button->state().checked != 0;
    };
    // The interfaces belong to Qt's accessibility cache, so the test never deletes them. They stay
    // usable while their buttons exist, which allows the last loop to query them again.
    QList<QAccessibleInterface *> buttons;
    for (int row = 1; row <= 8; ++row) {
        for (int column = 0; column <= 4; ++column) {
            const QString name = QStringLiteral("Byte%1_%2").arg(row).arg(column);
            QAccessibleInterface *button = QAccessible::queryAccessibleInterface(pixel(name));
            QVERIFY2(button && button->isValid(), qPrintable(name));
            QCOMPARE(button->role(), QAccessible::CheckBox);
            QCOMPARE(button->text(QAccessible::Name),
                     QStringLiteral("Row %1, column %2").arg(row).arg(column));
            QVERIFY(button->state().checkable);
            // Agrees with the buttons' NoFocus policy: a screen reader must not be told that it
            // can move the focus there.
            QVERIFY(!button->state().focusable);
            QVERIFY(!checked(button));
            buttons << button;
        }
    }
    // The list of interfaces serves only as a count of 40 here. It was filled from column 0 up
    // while pixelButtonNames() runs from column 4 down, so the same index means different pixels
    // in the two; the interface is therefore queried again by name.
    for (int i = 0; i < buttons.size(); ++i) {
        QTest::mouseClick(pixel(pixelButtonNames()[i]), Qt::LeftButton, {}, QPoint(9, 9));
        QVERIFY2(checked(QAccessible::queryAccessibleInterface(pixel(pixelButtonNames()[i]))),
                 qPrintable(pixelButtonNames()[i]));
    }
    // A second click turns this one pixel off while its neighbour stays checked, so the reported
    // state follows the single button and not the group.
    clickPixel("Byte2_2");
    QVERIFY(!checked(QAccessible::queryAccessibleInterface(pixel("Byte2_2"))));
    QVERIFY(checked(QAccessible::queryAccessibleInterface(pixel("Byte2_1"))));

    QTest::mouseClick(m_form->findChild<QPushButton *>("CleanSegment"), Qt::LeftButton);
    for (QAccessibleInterface *button : buttons)
        QVERIFY2(!checked(button), qPrintable(button->text(QAccessible::Name)));
}

// A screen reader toggles a pixel through the button's action; that is a click of the
// user's, so the texts follow. Fault: Qt's own action for a checkable button toggles it
// from code, which emits no click: the pixel changed and the texts did not.
void PixletWindowTest::assistiveActionTogglesAPixel()
{
    QAccessibleInterface *button = QAccessible::queryAccessibleInterface(pixel("Byte1_4"));
    QVERIFY(button);
    QAccessibleActionInterface *actions = button->actionInterface();
    QVERIFY(actions);
    const QStringList names = actions->actionNames();
    QVERIFY2(!names.isEmpty(), "no action");
    // Uses the first name the button offers instead of a fixed one, so the test covers whatever an
    // assistive tool would find first.
    actions->doAction(names.first());
    // Polled because the action may carry out its click after doAction() has returned. Once the
    // text has changed, the states below can be read directly.
    QTRY_COMPARE(edit("ByteShow_1")->text(), QString("Byte_1=  0x10"));
    QVERIFY(pixel("Byte1_4")->isChecked());
    QVERIFY(button->state().checked);
}

void PixletWindowTest::buttonLook_data()
{
    // A row carries its whole input sequence and the state expected after it. `pushedIn` is how
    // the button is drawn, `down` is isChecked(), and the two differ while an up button is held:
    // it looks pressed but toggles only on release.
    QTest::addColumn<QTestEventList>("events");
    QTest::addColumn<QColor>("centre");
    QTest::addColumn<bool>("pushedIn");
    QTest::addColumn<bool>("down");
    QTest::addColumn<bool>("stillHeld");

    const QPoint inside(9, 9);
    // x = 30 is past the 19-pixel width, so the point lies over the next button to the right.
    const QPoint outside(30, 9);
    QTestEventList press;
    press.addMousePress(Qt::LeftButton, {}, inside);
    // Copying an event list gives an independent one, so the longer sequences extend a copy and
    // leave the shorter ones as they were.
    QTestEventList click = press;
    click.addMouseRelease(Qt::LeftButton, {}, inside);

    QTest::newRow("up") << QTestEventList() << Cyan << false << false << false;

    QTest::newRow("held on an up button") << press << Black << true << false << true;

    QTestEventList draggedOff = press;
    draggedOff.addMouseMove(outside);
    QTest::newRow("held and dragged off shows up") << draggedOff << Cyan << false << false << true;

    QTestEventList draggedBack = draggedOff;
    draggedBack.addMouseMove(inside);
    QTest::newRow("dragged back shows pressed") << draggedBack << Black << true << false << true;

    QTestEventList releasedOff = draggedOff;
    releasedOff.addMouseRelease(Qt::LeftButton, {}, outside);
    QTest::newRow("released off shows up again") << releasedOff << Cyan << false << false << false;

    QTest::newRow("down") << click << Black << true << true << false;

    // The click leaves the button down, then a new press is dragged off it. Unlike the up button
    // above, it must keep looking pushed in, because its checked state has not changed.
    QTestEventList downHeldOff = click;
    downHeldOff.addMousePress(Qt::LeftButton, {}, inside);
    downHeldOff.addMouseMove(outside);
    QTest::newRow("down button held and dragged off stays down")
            << downHeldOff << Black << true << true << true;

    QTestEventList twice = click;
    twice.addMousePress(Qt::LeftButton, {}, inside);
    twice.addMouseRelease(Qt::LeftButton, {}, inside);
    QTest::newRow("clicked twice is up") << twice << Cyan << false << false << false;
}

void PixletWindowTest::buttonLook()
{
    QFETCH(QTestEventList, events);
    QFETCH(QColor, centre);
    QFETCH(bool, pushedIn);
    QFETCH(bool, down);
    QFETCH(bool, stillHeld);

    PixelButton *button = pixel("Byte5_2");
    events.simulate(button);
    QCOMPARE(button->isChecked(), down);

    // Grabs the button alone, so the sample points are in its own coordinates, from 0 to 18 on
    // both axes.
    const QImage face = button->grab().toImage();
    QCOMPARE(face.size(), QSize(19, 19));
    QCOMPARE(face.pixelColor(9, 9), centre);

    // The left edge is the bevel: lighter than the button face when raised,
    // darker when pushed in (two dark lines, the inner one only visible if
    // the glyph's white border is transparent).
    const int faceLightness = m_form->palette().color(QPalette::Button).lightness();
    if (pushedIn) {
        QVERIFY(face.pixelColor(0, 9).lightness() < faceLightness);
        QVERIFY(face.pixelColor(1, 9).lightness() < faceLightness);
        QVERIFY(face.pixelColor(9, 1).lightness() < faceLightness);
    } else {
        QVERIFY(face.pixelColor(0, 9).lightness() > faceLightness);
        // The raised bevel is a single pixel wide on the left, so x = 1 already shows the glyph
        // colour. The bottom right corner shows it too.
        QCOMPARE(face.pixelColor(1, 9), centre);
        QCOMPARE(face.pixelColor(18, 18), centre);
    }

    // Ends the hold so that the next row does not begin with the mouse button down. The release is
    // outside the button, so it makes no click.
    if (stillHeld)
        QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(30, 9));
}

void PixletWindowTest::textsFitTheirBoxes()
{
    // A box that cannot show its whole text scrolls it; from the start of
    // the text, the position under the box's right end is then inside it.
    auto showsAll = [](QLineEdit *box) {
        box->setCursorPosition(0);
        // The point lies three pixels in from the right edge. If the text ends before it, the
        // position returned is the text's length; if the text runs on beyond it, a smaller one
        // comes back.
        return box->cursorPositionAt(QPoint(box->width() - 3, box->height() / 2))
                == box->text().size();
    };

    drawLetterA();
    QVERIFY2(showsAll(edit("BytesMassive")), qPrintable(edit("BytesMassive")->text()));

    // Turns on the pixels the letter left up. Those already down are skipped, since a click would
    // switch them off.
    for (const QString &name : pixelButtonNames()) {
        if (!pixel(name)->isChecked())
            clickPixel(name);
    }
    for (int row = 1; row <= 8; ++row) {
        QLineEdit *box = edit(QStringLiteral("ByteShow_%1").arg(row));
        // A full row is 16 + 8 + 4 + 2 + 1 = 0x1F, and two hex digits are the longest value a row
        // box has to show.
        QCOMPARE(box->text(), QStringLiteral("Byte_%1=  0x1F").arg(row));
        QVERIFY2(showsAll(box), qPrintable(box->text()));
    }

    const auto *clean = m_form->findChild<QPushButton *>("CleanSegment");
    // Leaves at least 8 pixels for the button's borders: at a width of 176 the caption must be
    // narrower than 168.
    QVERIFY(QFontMetrics(clean->font()).horizontalAdvance(clean->text()) < clean->width() - 8);
}

void PixletWindowTest::writtenTextsShowFromTheirStart_data()
{
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("clearAfter");
    // With all pixels on, every element takes four characters, the most that five bits need, so
    // this is the tightest fit for the boxes.
    QTest::newRow("all 40 on, the longest texts") << pixelButtonNames() << false;
    QTest::newRow("letter A") << LetterA << false;
    // Short texts follow the longest ones here, so scrolling left over from the earlier texts
    // would show.
    QTest::newRow("cleared after all on") << pixelButtonNames() << true;
}

// Fault: setText left the cursor after the last character, so a text too long for its
// box showed its end: "Symbol[8]={0x1F, ..." lost its "S". Every box the program
// writes shows from its first character, and whole.
void PixletWindowTest::writtenTextsShowFromTheirStart()
{
    QFETCH(QStringList, clicks);
    QFETCH(bool, clearAfter);
    for (const QString &name : clicks)
        clickPixel(name);
    if (clearAfter)
        QTest::mouseClick(m_form->findChild<QPushButton *>("CleanSegment"), Qt::LeftButton);

    QList<QLineEdit *> boxes = { edit("BytesMassive") };
    for (int row = 1; row <= 8; ++row)
        boxes << edit(QStringLiteral("ByteShow_%1").arg(row));
    for (QLineEdit *box : boxes) {
        // Painting decides the box's scroll; positions are read from what it painted.
        box->grab();
        const int middle = box->height() / 2;
        // Near the left edge the hit must be position 0. A box scrolled to its end would return a
        // later position there.
        QVERIFY2(box->cursorPositionAt(QPoint(4, middle)) == 0, qPrintable(box->objectName()));
        QVERIFY2(box->cursorPositionAt(QPoint(box->width() - 3, middle)) == box->text().size(),
                 qPrintable(box->objectName() + ": " + box->text()));
    }
    // Only the row with all pixels on and no clearing gets here. It confirms that the boxes
    // measured above really held the longest text.
    if (!clearAfter && clicks.size() == 40)
        QCOMPARE(edit("BytesMassive")->text(),
                 QString("Symbol[8]={0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F} "));
}

// Supplies a main() that creates the QApplication and runs the class. The moc include after it is
// needed because the Q_OBJECT class is declared in a .cpp file and not in a header.
QTEST_MAIN(PixletWindowTest)
#include "Pixlet_test.moc"
