// SPDX-License-Identifier: MIT
// Where a window lands, checked in the device pixels the screen really shows: the logical
// figures alone lose a pixel at fractional scale factors.
#include "Placement.h"

#include <QTest>

#include <cmath>

namespace {

// A screen of whole device pixels at a scale factor, with the logical size the toolkit
// derives from it by rounding.
struct Screen
{
    int width;
    int height;
    qreal ratio;

    QRect logical() const
    {
        return { 0, 0, int(std::lround(width / ratio)), int(std::lround(height / ratio)) };
    }
};

int device(int logical, qreal ratio)
{
    return int(std::lround(logical * ratio));
}

} // namespace

class PlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void designedCases_data();
    void designedCases();
    void wholeFrameOnEveryScreen();
};

void PlacementTest::designedCases_data()
{
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<QPoint>("origin");
    QTest::addColumn<QPoint>("placed");
    QTest::newRow("fits where wanted")
            << QPoint(467, 156) << QSize(538, 529) << QRect(0, 0, 1280, 1024) << 1.0 << QPoint()
            << QPoint(467, 156);
    QTest::newRow("moved the least") << QPoint(467, 156) << QSize(538, 529) << QRect(0, 0, 800, 600)
                                     << 1.0 << QPoint() << QPoint(262, 71);
    QTest::newRow("larger than the screen") << QPoint(50, 50) << QSize(900, 700)
                                            << QRect(0, 0, 800, 600) << 1.0 << QPoint() << QPoint();
    // 1280 x 1024 at 1.5 is 853 x 683 logical pixels, and the frame 807 x 794 device pixels:
    // it must start at device row 230 at the latest (logical 153 lands there), not 231.
    QTest::newRow("scale 1.5, last device row")
            << QPoint(467, 156) << QSize(538, 529) << QRect(0, 0, 853, 683) << 1.5 << QPoint()
            << QPoint(315, 153);
    // 640 logical pixels at 2 stand for 1280 device pixels: the right edge may be reached.
    QTest::newRow("scale 2, right edge")
            << QPoint(467, 156) << QSize(538, 529) << QRect(0, 0, 640, 512) << 2.0 << QPoint()
            << QPoint(102, 0);
    QTest::newRow("second screen")
            << QPoint(1280 + 467, 156) << QSize(538, 529) << QRect(1280, 0, 853, 683) << 1.5
            << QPoint(1280, 0) << QPoint(1280 + 315, 153);
}

void PlacementTest::designedCases()
{
    QFETCH(QPoint, wanted);
    QFETCH(QSize, frame);
    QFETCH(QRect, available);
    QFETCH(qreal, ratio);
    QFETCH(QPoint, origin);
    QFETCH(QPoint, placed);
    QCOMPARE(placeOnScreen(wanted, frame, available, ratio, origin), placed);
}

// Every frame that fits lies wholly on the screen in device pixels, and no further from
// where it wanted to be than a device pixel's worth of rounding beyond the least move.
void PlacementTest::wholeFrameOnEveryScreen()
{
    const Screen screens[] = { { 1280, 1024, 1 },    { 1280, 1024, 1.25 }, { 1280, 1024, 1.5 },
                               { 1280, 1024, 1.75 }, { 1280, 1024, 2 },    { 800, 600, 1.5 },
                               { 1366, 768, 1.5 },   { 1920, 1080, 1.25 }, { 1920, 1080, 2.5 } };
    for (const Screen &screen : screens) {
        const QRect area = screen.logical();
        for (int w = 100; w <= area.width(); w += 37) {
            for (int h = 100; h <= area.height(); h += 41) {
                const QPoint wanted(area.width() - w / 2, area.height() - h / 3);
                const QPoint at = placeOnScreen(wanted, { w, h }, area, screen.ratio);
                const int right = device(at.x(), screen.ratio) + device(w, screen.ratio);
                const int bottom = device(at.y(), screen.ratio) + device(h, screen.ratio);
                const QByteArray what = QStringLiteral("%1x%2 at %3 on %4x%5 at (%6,%7)")
                                                .arg(w)
                                                .arg(h)
                                                .arg(screen.ratio)
                                                .arg(screen.width)
                                                .arg(screen.height)
                                                .arg(at.x())
                                                .arg(at.y())
                                                .toUtf8();
                QVERIFY2(at.x() >= 0 && at.y() >= 0, what.constData());
                QVERIFY2(right <= screen.width && bottom <= screen.height, what.constData());
                // The least move ends at the far edge, give or take the rounding.
                QVERIFY2(screen.width - right <= std::ceil(screen.ratio) + 1, what.constData());
                QVERIFY2(screen.height - bottom <= std::ceil(screen.ratio) + 1, what.constData());
            }
        }
    }
}

QTEST_MAIN(PlacementTest)
#include "Placement_test.moc"
