// SPDX-License-Identifier: MIT
// The handler boundary both windows run their handlers in: what reaches the user's box for
// each kind of failure, and that nothing escapes.
#include "Failure.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

// An exception whose whole text, an embedded NUL included, is in message().
class CarrierError : public std::runtime_error
{
public:
    // The base takes its own copy of the text before the member is moved into, since bases are
    // initialised first. Its what() is a C string, so a reader of that sees only the part before a
    // NUL.
    explicit CarrierError(std::string text) : std::runtime_error(text), m_text(std::move(text)) { }
    const std::string &message() const noexcept { return m_text; }

private:
    std::string m_text;
};

// Its defaults mean that no box was opened.
struct Seen
{
    bool shown = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Runs the handler inside the boundary, reads the box it opens and closes it with Enter.
Seen runThrough(const std::function<void()> &handler)
{
    Seen seen;
    // runHandler blocks while a box is open, so the box is read from a timer that the box's own
    // event loop drives. A handler that opens none returns before the timer can fire, leaving the
    // result at its defaults.
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before the key press, so that no later tick reads or presses again while the box
        // closes.
        poll.stop();
        // Copied out now, because the box is a local of showFailure and is gone once exec()
        // returns.
        seen = { true, box->windowTitle(), box->text(), box->icon() };
        QTest::keyClick(box, Qt::Key_Return);
    });
    poll.start();
    runHandler<CarrierError>(nullptr, handler);
    return seen;
}

} // namespace

// Qt Test runs a slot once for each row that its namesake ending in _data adds.
class FailureTest : public QObject
{
    Q_OBJECT

private slots:
    void failureReachesTheBox_data();
    void failureReachesTheBox();
    void aHandlerThatSucceedsShowsNothing();
    void titleRule_data();
    void titleRule();
};

using Thrower = std::function<void()>;
// Lets the test table store a handler in a column and QFETCH take it out again.
Q_DECLARE_METATYPE(Thrower)

void FailureTest::failureReachesTheBox_data()
{
    QTest::addColumn<Thrower>("handler");
    QTest::addColumn<QString>("text");

    QTest::newRow("standard exception, full stop added")
            << Thrower([] { throw std::runtime_error("'x' is not a valid integer value"); })
            << QStringLiteral("'x' is not a valid integer value.");
    QTest::newRow("text ending in a full stop")
            << Thrower([] { throw std::logic_error("Done."); }) << QStringLiteral("Done.");
    // The explicit lengths carry the text past the NUL: 9 bytes thrown, 10 expected with the added
    // full stop. Read through what(), it would show as "'a.".
    QTest::newRow("carrier keeps an embedded NUL")
            << Thrower([] { throw CarrierError(std::string("'a\0b' bad", 9)); })
            << QString::fromUtf8("'a\0b' bad.", 10);
    QTest::newRow("not a standard exception") << Thrower([] { throw 42; }) << QString();
}

void FailureTest::failureReachesTheBox()
{
    QFETCH(Thrower, handler);
    QFETCH(QString, text);
    const Seen seen = runThrough(handler);
    // Checked first, as without a box the comparisons below would only see defaults.
    QVERIFY(seen.shown);
    QCOMPARE(seen.text, text);
    QCOMPARE(seen.title, applicationTitle());
    QCOMPARE(seen.icon, QMessageBox::Critical);
}

void FailureTest::aHandlerThatSucceedsShowsNothing()
{
    int runs = 0;
    const Seen seen = runThrough([&] { ++runs; });
    QCOMPARE(runs, 1);
    QVERIFY(!seen.shown);
}

void FailureTest::titleRule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/usr/local/bin/Pixlet"
                           << "Pixlet";
    QTest::newRow("upper case with extension") << "C:/Tools/PIXLET.EXE"
                                               << "Pixlet";
    QTest::newRow("first letter kept as it is") << "/opt/pixlet"
                                                << "pixlet";
    QTest::newRow("the name ends at its first full stop") << "/x/My.Tool.exe"
                                                          << "My";
    // The full stop in a folder name doesn't count, as the folders are dropped first.
    QTest::newRow("bundle") << "/Applications/Pixlet.app/Contents/MacOS/Pixlet"
                            << "Pixlet";
    QTest::newRow("Cyrillic") << "/opt/ПИКСЕЛЬ"
                              << "Пиксель";
    // The first full stop is at index 0, so the name is cut to nothing.
    QTest::newRow("nothing before the first full stop") << "/opt/.hidden"
                                                        << "";
}

void FailureTest::titleRule()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(applicationTitle(path), title);
}

QTEST_MAIN(FailureTest)
#include "Failure_test.moc"
