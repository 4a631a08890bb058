// SPDX-License-Identifier: MIT
//
// The symbol editor at the screen scale of the run (QT_SCALE_FACTOR; CTest runs this
// test at 1, 1.5 and 2), on three screens of an offscreen desktop: where the window
// opens and whether its texts show whole. Each scale needs a process of its own:
// the scale is fixed when the application starts, and the font's hinting, so the
// width of every text, follows it.

// Route QTest's mouse events through the window system layer, as real input.
#define QTEST_QPA_MOUSE_HANDLING

#include "PixelButton.h"
#include "Pixlet.h"

#include <QLineEdit>
#include <QScreen>
#include <QTemporaryFile>
#include <QTest>

#include <memory>

namespace {

// The screens side by side: a desktop monitor, a small laptop screen of old and the
// panel of a bench instrument; the windows have frames of 2 pixels a side.
const char Screens[] = R"({
  "windowFrameMargins": true,
  "screens": [
    { "name": "1280x1024", "x": 0,    "y": 0, "width": 1280, "height": 1024,
      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 },
    { "name": "800x600",   "x": 1280, "y": 0, "width": 800,  "height": 600,
      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 },
    { "name": "400x300",   "x": 2080, "y": 0, "width": 400,  "height": 300,
      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1 }
  ]
})";

QScreen *screenNamed(const QString &name)
{
    for (QScreen *screen : QGuiApplication::screens()) {
        if (screen->name() == name)
            return screen;
    }
    return nullptr;
}

} // namespace

class PixletScreenTest : public QObject
{
    Q_OBJECT

public:
    // Runs before the application exists: the offscreen platform with the screens above.
    static void initMain()
    {
        static QTemporaryFile config;
        if (!config.open() || config.write(Screens) != qint64(sizeof Screens - 1))
            qFatal("cannot write the screen configuration");
        config.flush();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    }

private slots:
    void initTestCase();
    void opensOnScreen_data();
    void opensOnScreen();
    void longestTextsShowWhole();

private:
    qreal m_scale = 1;
};

void PixletScreenTest::initTestCase()
{
    QCOMPARE(QGuiApplication::screens().size(), 3);
    m_scale = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
            ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
            : 1.0;
    QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), m_scale);
}

void PixletScreenTest::opensOnScreen_data()
{
    QTest::addColumn<QString>("screen");
    QTest::addColumn<QList<qreal>>("scalesItFits"); // the frame is 340 x 276 times the scale
    QTest::newRow("1280x1024") << "1280x1024" << QList<qreal> { 1, 1.5, 2 };
    QTest::newRow("800x600") << "800x600" << QList<qreal> { 1, 1.5, 2 };
    QTest::newRow("400x300") << "400x300" << QList<qreal> { 1 };
}

// Centred on the screen it opens on where it fits; otherwise moved the least that keeps
// its top-left corner, title bar and all, on the screen. The window is placed before
// the platform has framed it, so the place may be off by the frame's width.
void PixletScreenTest::opensOnScreen()
{
    QFETCH(QString, screen);
    QFETCH(QList<qreal>, scalesItFits);
    QScreen *target = screenNamed(screen);
    QVERIFY(target);
    const QRect available = target->availableGeometry();

    TPixletForm form;
    form.move(available.topLeft() + QPoint(5, 5));
    form.setScreen(target);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.screen(), target);

    const QRect frame = form.frameGeometry();
    QVERIFY2(frame.size() != form.size(), "the platform gave the window no frame");
    if (scalesItFits.contains(m_scale)) {
        QVERIFY2(available.contains(frame),
                 qPrintable(QString("frame %1,%2 %3x%4")
                                    .arg(frame.x())
                                    .arg(frame.y())
                                    .arg(frame.width())
                                    .arg(frame.height())));
        QVERIFY((frame.center() - available.center()).manhattanLength() <= 4);
    } else {
        QVERIFY(available.contains(frame.topLeft()));
        QVERIFY((frame.topLeft() - available.topLeft()).manhattanLength() <= 4);
    }
}

// With all 40 pixels on, the longest texts the program writes show whole in their
// boxes, each from its first character.
void PixletScreenTest::longestTextsShowWhole()
{
    TPixletForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    for (PixelButton *button : form.findChildren<PixelButton *>())
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());

    QList<QLineEdit *> boxes = { form.findChild<QLineEdit *>("BytesMassive") };
    for (int row = 1; row <= 8; ++row)
        boxes << form.findChild<QLineEdit *>(QStringLiteral("ByteShow_%1").arg(row));
    QCOMPARE(boxes.first()->text(),
             QString("Symbol[8]={0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F, 0x1F} "));
    for (QLineEdit *box : boxes) {
        QVERIFY(box);
        box->grab(); // painting decides the box's scroll
        const int middle = box->height() / 2;
        QVERIFY2(box->cursorPositionAt(QPoint(4, middle)) == 0, qPrintable(box->objectName()));
        QVERIFY2(box->cursorPositionAt(QPoint(box->width() - 3, middle)) == box->text().size(),
                 qPrintable(box->objectName() + ": " + box->text()));
    }
}

QTEST_MAIN(PixletScreenTest)
#include "Pixlet_screen_test.moc"
