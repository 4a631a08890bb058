// SPDX-License-Identifier: MIT
// Rasterim's window at the scale factor and on the screen this process was started with
// (QT_SCALE_FACTOR, and the offscreen platform's screen from its configuration file):
// CTest runs it once per scale and screen size.
#include "ShownPixels.h"
#include "StringGrid.h"
#include "Unit1.h"

#include "QtTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cmath>

class RasterimScaleTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void ringStaysWhole_data();
    void ringStaysWhole();
    void frameIsPlacedOnScreen_data();
    void frameIsPlacedOnScreen();

private:
    StringGrid *grid() const { return m_form->findChild<StringGrid *>("StringGrid1"); }
    void showForm();

    std::unique_ptr<TForm1> m_form;
};

namespace {

qreal scaleFactor()
{
    const QByteArray set = qgetenv("QT_SCALE_FACTOR");
    return set.isEmpty() ? 1.0 : set.toDouble();
}

} // namespace

void RasterimScaleTest::initTestCase()
{
    testsupport::quietOffscreenWarnings();
}

void RasterimScaleTest::cleanup()
{
    m_form.reset();
}

void RasterimScaleTest::showForm()
{
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
}

void RasterimScaleTest::ringStaysWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("focused");
    for (const char *text : { "0", "1" })
        for (const bool focused : { true, false })
            QTest::addRow("\"%s\", grid %s", text, focused ? "focused" : "not focused")
                    << QString(text) << focused;
}

// Fault: from scale 1.5 on, the digit's opaque box reached down over the ring's bottom
// line, and the selected cell showed a ring open at the bottom.
void RasterimScaleTest::ringStaysWhole()
{
    QFETCH(QString, text);
    QFETCH(bool, focused);
    showForm();
    m_form->findChild<QPushButton *>("Create_SG")->click();
    const QPoint cell(1, 1);
    const QPoint centre = grid()->cellRect(cell).center();
    for (int presses = text == "1" ? 1 : 2; presses > 0; --presses)
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, centre);
    QCOMPARE(QString::fromStdString(m_form->matrix().cell(1, 1)), text);
    if (!focused)
        m_form->findChild<QLineEdit *>("Edit1")->setFocus();
    QCOMPARE(m_form->focusWidget() == grid(), focused);

    const QRect rect = grid()->cellRect(cell);
    const QImage shown = testsupport::shownPixels(grid()->viewport(), rect);
    const qreal dpr = shown.devicePixelRatio();
    QCOMPARE(dpr, scaleFactor());
    // The device pixels in the middle of the ring's line, along each side less its corners.
    const auto device = [&](qreal logical) {
        return int(std::floor(logical * dpr));
    };
    const int first = device(1), last = device(15) - 1;
    const struct
    {
        const char *side;
        bool across;
        int at;
    } sides[] = { { "top", true, device(0.5) },
                  { "bottom", true, device(15.5) },
                  { "left", false, device(0.5) },
                  { "right", false, device(15.5) } };
    const QColor lime(0, 255, 0), dot(255, 0, 255);
    for (const auto &side : sides) {
        int others = 0, dots = 0;
        for (int i = first; i <= last; ++i) {
            const QColor c
                    = side.across ? shown.pixelColor(i, side.at) : shown.pixelColor(side.at, i);
            dots += c == dot;
            others += c != lime && c != dot;
        }
        QVERIFY2(others == 0,
                 qPrintable(QString("%1 side: %2 pixels neither lime nor dotted")
                                    .arg(side.side)
                                    .arg(others)));
        // The dotted focus frame inverts every other logical pixel of the ring.
        if (focused)
            QVERIFY2(dots > 0, side.side);
        else
            QVERIFY2(dots == 0, side.side);
    }
}

void RasterimScaleTest::frameIsPlacedOnScreen_data()
{
    QTest::addColumn<QPoint>("place");
    // The offscreen platform's frame is 2 device pixels wide on each side. Places and
    // screens are in logical pixels: a 1280 x 1024 screen at scale 2 is 640 x 512.
    const struct
    {
        qreal scale;
        QSize screen;
        QPoint place;
    } cases[] = {
        { 1, { 1280, 1024 }, { 467, 156 } }, // fits where designed
        { 1, { 800, 600 }, { 258, 67 } }, // moved left and up just enough
        // 853 x 683 logical pixels; 152 would put the frame's last device row below the
        // screen, as its height rounds up to whole device pixels
        { 1.5, { 1280, 1024 }, { 313, 151 } },
        { 1.5, { 800, 600 }, { 0, 0 } }, // larger than the screen: top-left on it
        { 2, { 1280, 1024 }, { 100, 0 } },
        { 2, { 800, 600 }, { 0, 0 } },
    };
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size() * scaleFactor();
    for (const auto &c : cases) {
        if (qFuzzyCompare(c.scale, scaleFactor()) && (c.screen - screen).isEmpty()
            && (screen - c.screen).isEmpty())
            QTest::addRow("scale %g, %dx%d", c.scale, c.screen.width(), c.screen.height())
                    << c.place;
    }
}

void RasterimScaleTest::frameIsPlacedOnScreen()
{
    QFETCH(QPoint, place);
    showForm();
    QCOMPARE(m_form->frameGeometry().topLeft(), place);
    const QRect available = m_form->screen()->availableGeometry();
    const QRect frame = m_form->frameGeometry();
    QVERIFY(available.contains(frame.topLeft()));
    if (frame.width() <= available.width() && frame.height() <= available.height())
        QVERIFY(available.contains(frame));
}

QTEST_MAIN(RasterimScaleTest)
#include "Unit1_scale_test.moc"
