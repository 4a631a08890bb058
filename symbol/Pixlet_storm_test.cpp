// SPDX-License-Identifier: MIT
// Event storms on Pixlet's real window: a long seeded sequence of real presses, drags,
// double-clicks, keys and pastes, checked after every event against a model of the
// 40 pixels: the buttons' states, the texts and what the window shows of each button.
// A failure names the seed and the event prefix that shows it.
//   STORM_SEED=n STORM_EVENTS=m pixlet_storm_test    (any seed, locally)
#include "PixelButton.h"
#include "Pixlet.h"
#include "SymbolGrid.h"

#include "QtTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <array>
#include <functional>
#include <random>

class PixletStormTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storm_data();
    void storm();

private:
    struct Event
    {
        QString what;
        std::function<void()> act;
    };
    Event nextEvent();
    QString check();
    QString checkLook();

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    PixelButton *pixel(int row, int column) const
    {
        return m_form->findChild<PixelButton *>(QString("Byte%1_%2").arg(row).arg(column));
    }
    QLineEdit *edit(const QString &name) const { return m_form->findChild<QLineEdit *>(name); }
    QPoint inWindow(QWidget *w, QPoint p) const { return w->mapTo(m_form.get(), p); }
    void recompute()
    {
        m_recomputed = true;
        m_typed = false;
    }

    std::unique_ptr<TPixletForm> m_form;
    std::mt19937 m_random;
    std::array<std::array<bool, 5>, 8> m_lit {}; // [row - 1][column]
    bool m_recomputed = false; // from the first pixel click or clear on
    bool m_typed = false; // the array box was typed into since the last recompute
    QString m_typedText;
};

void PixletStormTest::initTestCase()
{
    testsupport::quietOffscreenWarnings();
}

PixletStormTest::Event PixletStormTest::nextEvent()
{
    const int row = 1 + pick(8), column = pick(5);
    const QString name = QString("Byte%1_%2").arg(row).arg(column);
    QWindow *window = m_form->windowHandle();
    switch (pick(10)) {
    case 0:
    case 1:
    case 2: // a click through the window
        return { "click " + name, [=, this] {
                    PixelButton *b = pixel(row, column);
                    m_lit[row - 1][column] = !m_lit[row - 1][column];
                    recompute();
                    const QPoint at = inWindow(b, b->rect().center());
                    QTest::mousePress(window, Qt::LeftButton, {}, at);
                    QTest::mouseRelease(window, Qt::LeftButton, {}, at);
                } };
    case 3: { // pressed, dragged off and maybe back, released
        const bool back = pick(2);
        const QPoint away(pick(2) ? -40 : 400, pick(300));
        return { QString("press %1, drag %2").arg(name, back ? "off and back" : "off"), [=, this] {
                    PixelButton *b = pixel(row, column);
                    const QPoint centre = b->rect().center();
                    QTest::mousePress(b, Qt::LeftButton, {}, centre);
                    QTest::mouseMove(b, away);
                    if (back) {
                        QTest::mouseMove(b, centre);
                        m_lit[row - 1][column] = !m_lit[row - 1][column];
                        recompute();
                    }
                    QTest::mouseRelease(b, Qt::LeftButton, {}, back ? centre : away);
                } };
    }
    case 4: // a double-click, delivered by Qt as press, release, press, double, release
        return { "double-click " + name, [=, this] {
                    PixelButton *b = pixel(row, column);
                    recompute();
                    QTest::mouseDClick(window, Qt::LeftButton, {}, inWindow(b, b->rect().center()));
                } };
    case 5: { // the other buttons do nothing
        const Qt::MouseButton button = pick(2) ? Qt::RightButton : Qt::MiddleButton;
        return { QString("button %1 on %2").arg(int(button)).arg(name), [=, this] {
                    PixelButton *b = pixel(row, column);
                    QTest::mouseClick(b, button, {}, b->rect().center());
                } };
    }
    case 6: { // clear, by mouse or by Space on the focused button
        const bool byKey = pick(2);
        return { byKey ? "Space on CleanSegment" : "click CleanSegment", [=, this] {
                    auto *clear = m_form->findChild<QPushButton *>("CleanSegment");
                    m_lit = {};
                    recompute();
                    if (byKey) {
                        clear->setFocus();
                        QTest::keyClick(clear, Qt::Key_Space);
                    } else {
                        QTest::mouseClick(clear, Qt::LeftButton);
                    }
                } };
    }
    case 7: { // text typed or pasted into the array box, or tried on a row box
        const bool arrayBox = pick(3) > 0;
        const QString target = arrayBox ? QString("BytesMassive") : QString("ByteShow_%1").arg(row);
        const QString text = pick(4) ? QString("typed %1").arg(pick(1000)) : QString(100000, u'x');
        return { QString("paste %1 chars into %2").arg(text.size()).arg(target), [=, this] {
                    QLineEdit *box = edit(target);
                    QTest::mouseClick(box, Qt::LeftButton);
                    QApplication::clipboard()->setText(text);
                    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
                    if (arrayBox) {
                        m_typed = true;
                        m_typedText = text;
                    }
                } };
    }
    case 8: { // Tab and Shift+Tab
        const bool back = pick(2);
        return { back ? "Shift+Tab" : "Tab", [=] {
                    if (QWidget *w = QApplication::focusWidget())
                        QTest::keyClick(w, back ? Qt::Key_Backtab : Qt::Key_Tab);
                } };
    }
    default: { // keys that must change nothing of the symbol
        static const int keys[] = { Qt::Key_Left,   Qt::Key_Right,  Qt::Key_Home, Qt::Key_End,
                                    Qt::Key_Return, Qt::Key_Escape, Qt::Key_Up,   Qt::Key_Down };
        const int key = keys[pick(std::size(keys))];
        return { QString("key %1").arg(key), [=] {
                    if (QWidget *w = QApplication::focusWidget())
                        QTest::keyClick(w, Qt::Key(key));
                } };
    }
    }
}

QString PixletStormTest::check()
{
    TSymbolGrid grid;
    for (int row = 1; row <= 8; ++row)
        for (int column = 0; column < 5; ++column) {
            if (pixel(row, column)->isChecked() != m_lit[row - 1][column])
                return QString("Byte%1_%2 is %3")
                        .arg(row)
                        .arg(column)
                        .arg(m_lit[row - 1][column] ? "up" : "down");
            grid.setLit(row, column, m_lit[row - 1][column]);
        }
    TRowValues values {};
    for (int row = 1; row <= 8; ++row) {
        values[row - 1] = RowValue(grid, row);
        const QString expected = m_recomputed
                ? QString::fromStdString(RowText(row, values[row - 1]))
                : QString("Byte_%1=").arg(row);
        const QString shown = edit(QString("ByteShow_%1").arg(row))->text();
        if (shown != expected)
            return QString("ByteShow_%1 \"%2\", expected \"%3\"").arg(row).arg(shown, expected);
    }
    const QString expected = m_typed ? m_typedText
            : m_recomputed           ? QString::fromStdString(ArrayText(values))
                                     : QString("Symbol[8]={");
    const QString shown = edit("BytesMassive")->text();
    if (shown != expected)
        return QString("BytesMassive \"%1\", expected \"%2\"")
                .arg(shown.left(100), expected.left(100));
    return {};
}

// What the window shows, read from its backing store after the pending repaints: a
// state change that never asked for a repaint leaves the old face there. (grab()
// would paint afresh from the state and never see it.) Every event ends with the
// mouse released, so each button shows its state alone: black and pushed in when
// its pixel is on, cyan and raised when it is off.
QString PixletStormTest::checkLook()
{
    QCoreApplication::processEvents();
    const QImage shown = m_form->screen()->grabWindow(m_form->winId()).toImage();
    if (shown.size() != m_form->size())
        return QString("the window shows %1 x %2 pixels").arg(shown.width()).arg(shown.height());
    const int faceLightness = m_form->palette().color(QPalette::Button).lightness();
    static const QColor cyan(0, 234, 255), black(0, 0, 0);
    for (int row = 1; row <= 8; ++row)
        for (int column = 0; column < 5; ++column) {
            const bool lit = m_lit[row - 1][column];
            const QPoint at = pixel(row, column)->geometry().topLeft();
            const QColor centre = shown.pixelColor(at + QPoint(9, 9));
            // The outer bevel line: light when raised, dark when pushed in.
            const bool bevelDark = shown.pixelColor(at + QPoint(0, 9)).lightness() < faceLightness;
            if (centre != (lit ? black : cyan) || bevelDark != lit)
                return QString("Byte%1_%2 is %3 but shows %4 with a %5 bevel")
                        .arg(row)
                        .arg(column)
                        .arg(lit ? "on" : "off", centre.name(), bevelDark ? "dark" : "light");
        }
    return {};
}

void PixletStormTest::storm_data()
{
    testsupport::addStormRows(2000);
}

void PixletStormTest::storm()
{
    QFETCH(uint, seed);
    QFETCH(int, events);
    m_random.seed(seed);
    m_lit = {};
    m_recomputed = m_typed = false;
    m_form = std::make_unique<TPixletForm>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));

    testsupport::StormLog log(seed, events);
    for (int i = 0; i < events; ++i) {
        Event event = nextEvent();
        log.record(i, event.what);
        event.act();
        QString fault = check();
        if (fault.isEmpty())
            fault = checkLook();
        if (!fault.isEmpty()) {
            QFAIL(qPrintable(log.failure(fault)));
        }
    }
    log.finish();
    m_form.reset();
}

QTEST_MAIN(PixletStormTest)
#include "Pixlet_storm_test.moc"
