// SPDX-License-Identifier: MIT
// Event storms on Rasterim's real window: a long seeded sequence of real mouse, wheel,
// key, paste and button events, checked after every event against a small model of
// what the window must hold, and the pixels the grid shows against the core and the
// grid's selection. A failure names the seed and the event prefix that shows it.
//   STORM_SEED=n STORM_EVENTS=m rasterim_storm_test    (any seed, locally)
#include "MassText.h"
#include "StringGrid.h"
#include "Unit1.h"

#include "QtTestSupport.h"
#include "ShownPixels.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

#include <array>
#include <functional>
#include <random>

namespace {

// The order is part of the check: a text's index here is the mode number handed to
// Build_Mass_Text(), so the list has to follow the items of ComboBox1 one for one. A text that is
// not in it gives -1 from indexOf(), as modeIndex() does in the window.
const QStringList ModeItems = { "Построчно - 76543210 - 3210", "Построчно - 3210 -76543210",
                                "Колонки снизу вверх - 01234567 - 0123", "Упаковка построчно 8 бит",
                                "Упаковка построчно 7 бит" };

// Counts from 1 and names the row first, though cells are (column, row) from 0: cell (2, 0) gives
// row 1, column 3.
QString statusText(QPoint cell)
{
    return QStringLiteral("Клик! Выделенная ячейка: \n Строка: %1 Столбец: %2")
            .arg(cell.y() + 1)
            .arg(cell.x() + 1);
}

// What the window must hold, worked out from the grid's rules alone.
struct Model
{
    // The sizes as read from the fields, at most 16 after a creation that succeeds but possibly 0
    // or negative. They can differ from cols and rows, which describe the grid.
    std::int32_t W = 0, H = 0;
    std::array<std::array<std::string, 16>, 16> cells; // [column][row]
    // At least 1 whatever W and H are, because setCols() and setRows() raise smaller counts to 1.
    // randomCell() relies on it: pick() needs a range that is not empty.
    int cols = 16, rows = 16;
    bool gridShown = false;
    bool gridFull = false; // the last creation had both sizes of 1 or more
    QPoint current { 0, 0 }, anchor { 0, 0 };
    // Wheel movement not yet used up by a whole notch, in the units of angleDelta(); between
    // events it stays within -119 to 119.
    qint64 wheelSum = 0;
    QString edit1 = "Edit1";
    QStringList boxes; // message box texts expected since the last check

    // An untouched cell holds the empty text and becomes "0" at its first visit, then "1", then
    // "0" again. Only "0" turns into "1".
    void toggle(QPoint c)
    {
        std::string &t = cells[std::size_t(c.x())][std::size_t(c.y())];
        t = t == "0" ? "1" : "0";
    }
    // Toggles even when the target is already the current cell, which is what a press on that cell
    // does. Callers for which staying put means no change, such as moveAndClick(), must test for
    // it first.
    void moveTo(QPoint target, bool extend)
    {
        toggle(target);
        current = target;
        if (!extend)
            anchor = target;
    }
    // The way of keys and the wheel. The target is clamped before it is compared, so a step
    // against the edge changes nothing: from column 15 of 16, a step right gives 16, is clamped to
    // 15 and returns with neither a toggle nor a new status text.
    void moveAndClick(QPoint target, bool extend)
    {
        target.setX(std::clamp(target.x(), 0, cols - 1));
        target.setY(std::clamp(target.y(), 0, rows - 1));
        if (target == current)
            return;
        moveTo(target, extend);
        edit1 = statusText(current);
    }
    void setCols(int n)
    {
        n = std::max(1, n);
        // An unchanged count leaves the anchor alone too, so a selection of several cells outlives
        // a creation with the same sizes.
        if (n == cols)
            return;
        // Shrinking past the current cell is a real move and toggles the cell it lands on, but it
        // raises no click, so edit1 keeps its text. With the current cell at (9, 2) and n = 5, the
        // current cell becomes (4, 2) and that cell is toggled.
        if (current.x() >= n)
            moveTo({ n - 1, current.y() }, false);
        cols = n;
        anchor = current;
    }
    void setRows(int n)
    {
        n = std::max(1, n);
        if (n == rows)
            return;
        if (current.y() >= n)
            moveTo({ current.x(), n - 1 }, false);
        rows = n;
        anchor = current;
    }
    // The expected text of an error box is the exception's message with a full stop after it.
    static QString failure(const EConvertError &e)
    {
        return QString::fromStdString(e.message()) + u'.';
    }
    // Follows the steps in their order, because a failure half way leaves the earlier ones done.
    // Width "5" with height "abc" sets W to 5 and expects one box, while H, the grid's counts and
    // the cells stay as they were.
    void create(QString &widthText, QString &heightText)
    {
        try {
            W = Text_To_Int(widthText.toStdString());
        } catch (const EConvertError &e) {
            boxes << failure(e);
            return;
        }
        std::int32_t h;
        try {
            h = Text_To_Int(heightText.toStdString());
        } catch (const EConvertError &e) {
            boxes << failure(e);
            return;
        }
        // The limit is applied only once both texts have been read: width "20" with an unreadable
        // height leaves W at 20.
        if (W > 16) {
            W = 16;
            widthText = "16";
        }
        // The columns change while the old rows still hold, and both changes come before the
        // clearing. From a 16 x 16 grid with (9, 9) current, a 5 x 5 creation toggles (4, 9), then
        // (4, 4). The loop below then sets (4, 4) to "0", but (4, 9) lies outside the new size and
        // keeps its toggled text.
        setCols(W);
        H = h;
        if (H > 16) {
            H = 16;
            heightText = "16";
        }
        setRows(H);
        // Only cells inside the new size are cleared; the others keep their texts and reappear if
        // the grid grows. With a size of 0 or less nothing is cleared, though the grid still has a
        // cell.
        for (int c = 0; c < W; ++c)
            for (int r = 0; r < H; ++r)
                cells[std::size_t(c)][std::size_t(r)] = "0";
        gridShown = true;
        // With a size below 1 the grid's counts no longer match the matrix, so nextEvent() sends
        // no cell events until a later creation sets this again.
        gridFull = W >= 1 && H >= 1;
    }
    // The expected text comes from the same Build_Mass_Text() that the window calls. What is
    // checked is therefore that the window gives it the right cells, sizes and mode and shows its
    // result, not the packing itself.
    void buildMass(const QString &modeText)
    {
        TPixelMatrix matrix;
        for (int c = 0; c < 16; ++c)
            for (int r = 0; r < 16; ++r)
                matrix.setCell(c, r, cells[std::size_t(c)][std::size_t(r)]);
        MassTextString sink;
        try {
            // The sink lives outside the try block because a failure is expected to leave two
            // traces: a box, and in Edit1 the text written before the failing cell.
            Build_Mass_Text(matrix, W, H, int(ModeItems.indexOf(modeText)), sink);
        } catch (const EConvertError &e) {
            boxes << failure(e);
        }
        edit1 = QString::fromStdString(sink.text);
    }
};

} // namespace

// Runs the window and the model side by side. nextEvent() picks an event that fits the present
// state, its act() changes the model and sends the real event, then check() compares the two and
// checkShownGrid() looks at the pixels. All choices draw on m_random, so an added or reordered
// draw changes the events that a seed gives from there on.
class RasterimStormTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void storm_data();
    void storm();

private:
    // An event chosen but not yet carried out: what goes into the log, act does the work. The
    // random choices are made beforehand and captured, so that the text describes exactly what act
    // will do.
    struct Event
    {
        QString what;
        std::function<void()> act;
    };
    Event nextEvent();
    QString check();
    QString checkShownGrid();

    StringGrid *grid() const { return m_form->findChild<StringGrid *>("StringGrid1"); }
    QLineEdit *edit(const char *name) const { return m_form->findChild<QLineEdit *>(name); }
    QComboBox *combo() const { return m_form->findChild<QComboBox *>("ComboBox1"); }
    QPoint cellCentre(QPoint c) const { return grid()->cellRect(c).center(); }
    QPoint randomCell();
    QString randomSizeText();
    QString randomModeText();
    // Uniform over 0 to n - 1; n must be at least 1. The standard does not fix how the
    // distribution uses the generator, so one seed can give different storms with different
    // standard libraries.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
    bool chance(int percent) { return pick(100) < percent; }
    void paste(QWidget *field, const QString &text);

    // Replaced at the start of each storm, together with the model.
    std::unique_ptr<TForm1> m_form;
    Model m_model;
    std::mt19937 m_random;
    QStringList m_boxesSeen;
    bool m_hugePasted = false;
};

void RasterimStormTest::initTestCase()
{
    testsupport::quietOffscreenWarnings();
}

QPoint RasterimStormTest::randomCell()
{
    return { pick(m_model.cols), pick(m_model.rows) };
}

// One text in twenty is a run of 100000 nines, one in twenty a number from -5 to 34, and the rest
// come from the table, which mixes plain sizes with hexadecimal forms, signs, spaces, limits of 32
// bits and texts that are no numbers.
QString RasterimStormTest::randomSizeText()
{
    static const QStringList texts = {
        "1",   "5",          "7",           "8",          "9",         "12",
        "15",  "16",         "17",          "20",         "$10",       "x5",
        "0X3", " 7",         "+4",          "007",        "abc",       "5 ",
        "",    "-",          "1e3",         "\t3",        "5.0",       "0",
        "-3",  "2147483647", "-2147483648", "0x80000000", "$FFFFFFFF", "\u0001\u0002",
        "５",  "ф",
    };
    switch (pick(20)) {
    case 0:
        return QString(100000, u'9');
    case 1:
        return QString::number(pick(40) - 5);
    default:
        return texts[pick(int(texts.size()))];
    }
}

QString RasterimStormTest::randomModeText()
{
    if (chance(70))
        return ModeItems[pick(int(ModeItems.size()))];
    // Near misses count as much as garbage here: a trailing space or a small first letter makes
    // the text differ from the item, so the mode has to be -1.
    static const QStringList texts = { "", "garbage", "Построчно - 76543210 - 3210 ",
                                       "упаковка построчно 8 бит", "\u0007" };
    return texts[pick(int(texts.size()))];
}

void RasterimStormTest::paste(QWidget *field, const QString &text)
{
    QTest::mouseClick(field, Qt::LeftButton);
    QApplication::clipboard()->setText(text);
    // Selecting everything first makes the paste replace the field's text; otherwise it would go
    // in where the click put the cursor.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
}

RasterimStormTest::Event RasterimStormTest::nextEvent()
{
    // For choosing only. The lambdas below run later and must use m_model: captured by [=], this
    // reference would become a copy of the whole model.
    Model &m = m_model;
    QWidget *focus = QApplication::focusWidget();
    const bool gridUsable = m.gridShown && m.gridFull;
    const bool gridFocused = focus == grid();
    const Qt::KeyboardModifiers anyMods[] = {
        {}, Qt::ShiftModifier, Qt::ControlModifier, Qt::ShiftModifier | Qt::ControlModifier
    };

    // A case that does not fit the present state breaks out of the switch and a new event is drawn
    // at the end. Tab always fits, so the drawing comes to an end.
    switch (pick(13)) {
    case 0:
    case 1:
        if (gridUsable) { // press and release on a cell
            const QPoint c = randomCell();
            const Qt::KeyboardModifiers mods = anyMods[pick(4)];
            return { QString("click %1,%2 mods %3").arg(c.x()).arg(c.y()).arg(int(mods)),
                     [=, this] {
                         // Shift with a press moves only the anchor: the current cell stays and
                         // nothing is toggled. The release still raises a click, so the status
                         // text is written again for the old current cell. Ctrl makes no
                         // difference.
                         if (mods & Qt::ShiftModifier)
                             m_model.anchor = c;
                         else
                             m_model.moveTo(c, false);
                         m_model.edit1 = statusText(m_model.current);
                         QTest::mousePress(grid()->viewport(), Qt::LeftButton, mods, cellCentre(c));
                         QTest::mouseRelease(grid()->viewport(), Qt::LeftButton, mods,
                                             cellCentre(c));
                     } };
        }
        break;
    case 2:
        if (gridUsable) { // drag inside, or far outside with the auto-move timer running
            const QPoint from = randomCell(), to = randomCell();
            const bool outside = chance(30);
            // Beyond any cell on both axes: 16 cells of 17 pixels take 272, so 900 is past the
            // last one and -300 is before the first.
            const QPoint far(pick(2) ? -300 : 900, pick(2) ? -300 : 900);
            // 0, 40, 80 or 120 ms, set against the 60 ms between two anchor steps, so that some
            // drags end before a step is due and others after one or more.
            const int wait = pick(4) * 40;
            return { QString("drag %1,%2 -> %3 wait %4")
                             .arg(from.x())
                             .arg(from.y())
                             .arg(outside ? QString("far %1,%2").arg(far.x()).arg(far.y())
                                          : QString("%1,%2").arg(to.x()).arg(to.y()))
                             .arg(wait),
                     [=, this] {
                         m_model.moveTo(from, false);
                         m_model.edit1 = statusText(from);
                         QWidget *vp = grid()->viewport();
                         QTest::mousePress(vp, Qt::LeftButton, {}, cellCentre(from));
                         const QPoint end = outside ? far : cellCentre(to);
                         QTest::mouseMove(vp, end);
                         if (wait)
                             QTest::qWait(wait);
                         QTest::mouseRelease(vp, Qt::LeftButton, {}, end);
                         // During a drag only the anchor follows the pointer. The current cell
                         // stays where the press put it, and the cells passed over are not
                         // toggled.
                         if (!outside) {
                             m_model.anchor = to;
                         } else {
                             // The timer steps the anchor towards the pointer; how far it
                             // got depends on time, where it may go does not.
                             const QPoint a = grid()->anchorCell();
                             // The grid's own anchor is accepted only if it did not move away from
                             // the pointer on either axis. With the pointer at (-300, 900), dir is
                             // (-1, 1): going from (5, 5) to (4, 6) is accepted, while (6, 5)
                             // leaves the model at (5, 5) and check() reports the difference.
                             const QPoint dir(far.x() < 0 ? -1 : 1, far.y() < 0 ? -1 : 1);
                             const QPoint moved = a - from;
                             if (moved.x() * dir.x() >= 0 && moved.y() * dir.y() >= 0)
                                 m_model.anchor = a;
                         }
                     } };
        }
        break;
    case 3:
        if (gridUsable) { // a double-click through the window, as Qt delivers it
            const QPoint c = randomCell();
            return { QString("double-click %1,%2").arg(c.x()).arg(c.y()), [=, this] {
                        // One toggle for the whole double-click. If the second press toggled as
                        // well, a cell with "0" would end as "0" again and check() would report
                        // it.
                        m_model.moveTo(c, false);
                        m_model.edit1 = statusText(c);
                        const QPoint at = grid()->viewport()->mapTo(m_form.get(), cellCentre(c));
                        QTest::mouseDClick(m_form->windowHandle(), Qt::LeftButton, {}, at);
                    } };
        }
        break;
    case 4:
        if (gridUsable) { // right or middle button: focus only
            const QPoint c = randomCell();
            const Qt::MouseButton b = pick(2) ? Qt::RightButton : Qt::MiddleButton;
            return { QString("button %1 at %2,%3").arg(int(b)).arg(c.x()).arg(c.y()), [=, this] {
                        QTest::mouseClick(grid()->viewport(), b, {}, cellCentre(c));
                    } };
        }
        break;
    case 5: { // a wheel turn over the grid, Edit1 or a size box
        // A third of the turns are whole notches, 0 to 5 of them; the others are anything up to
        // 299 either way, which leaves remainders to be added up. A turn of 0 can occur.
        const int delta = (pick(2) ? 1 : -1) * (pick(3) == 0 ? 120 * pick(6) : pick(300));
        const int where = pick(3);
        if (where == 0 && !gridUsable)
            break;
        if (gridFocused && !gridUsable)
            break;
        return { QString("wheel %1 over %2").arg(delta).arg(where), [=, this] {
                    QWidget *under = where == 0 ? grid()->viewport()
                            : where == 1        ? static_cast<QWidget *>(edit("Edit1"))
                                                : edit("Horizont_N");
                    // The focus decides, not the place of the pointer: the form's event filter
                    // hands a turn over another control to the focused one. A turn over the grid
                    // while a field has the focus must therefore leave the cells alone.
                    if (QApplication::focusWidget() == grid()) {
                        Model &md = m_model;
                        md.wheelSum += delta;
                        // Division rounds towards zero, so the remainder keeps its sign: turns of
                        // 70 and 70 make 140, one notch with 20 left; -150 makes one notch down
                        // with -30 left.
                        const qint64 notches = md.wheelSum / 120;
                        md.wheelSum -= notches * 120;
                        // Each notch is a move of its own, so every cell on the way is toggled:
                        // two notches up from (3, 5) toggle (3, 4) and (3, 3). More steps than
                        // there are rows could only push against the edge, hence the limit.
                        for (qint64 i = std::min<qint64>(std::abs(notches), md.rows); i > 0; --i)
                            md.moveAndClick(md.current + QPoint(0, notches > 0 ? -1 : 1), false);
                    }
                    const QPoint pos = under->rect().center();
                    QWheelEvent e(pos, under->mapToGlobal(pos), QPoint(), QPoint(0, delta),
                                  Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                    // Sent through the application object, so that the form's filter installed on
                    // it sees the event before the control does.
                    QApplication::sendEvent(under, &e);
                } };
    }
    case 6:
    case 7: { // a key of the grid's table, to whatever has the focus
        if (gridFocused && !gridUsable)
            break;
        static const int keys[]
                = { Qt::Key_Left, Qt::Key_Right,  Qt::Key_Up,       Qt::Key_Down, Qt::Key_Home,
                    Qt::Key_End,  Qt::Key_PageUp, Qt::Key_PageDown, Qt::Key_F2,   Qt::Key_Return };
        const int key = keys[pick(std::size(keys))];
        const Qt::KeyboardModifiers mods = anyMods[pick(4)];
        return { QString("key %1 mods %2").arg(key).arg(int(mods)), [=, this] {
                    // Without the grid in focus the key goes to a field or button and the model
                    // expects no change. Keys that alter the combo box need no modelling either,
                    // since the mode is read from it when it is used.
                    QWidget *target = QApplication::focusWidget();
                    if (target == grid()) {
                        Model &md = m_model;
                        const bool ctrl = mods & Qt::ControlModifier;
                        const QPoint cur = md.current;
                        QPoint t = cur;
                        // A page is one less than the count, which takes the whole grid as
                        // visible, and at least 1. After clamping, a page step thus ends at the
                        // edge: in 16 columns, Ctrl+Right from column 3 gives 18, then 15.
                        const int pc = std::max(1, md.cols - 1), pr = std::max(1, md.rows - 1);
                        switch (key) {
                        case Qt::Key_Left:
                            t.rx() -= ctrl ? pc : 1;
                            break;
                        case Qt::Key_Right:
                            t.rx() += ctrl ? pc : 1;
                            break;
                        case Qt::Key_Up:
                            // Ctrl with Up or Down moves nothing, unlike Ctrl with Left or Right,
                            // which moves by a page.
                            if (!ctrl)
                                t.ry() -= 1;
                            break;
                        case Qt::Key_Down:
                            if (!ctrl)
                                t.ry() += 1;
                            break;
                        case Qt::Key_Home:
                            t = ctrl ? QPoint(0, 0) : QPoint(0, cur.y());
                            break;
                        case Qt::Key_End:
                            t = ctrl ? QPoint(md.cols - 1, md.rows - 1)
                                     : QPoint(md.cols - 1, cur.y());
                            break;
                        case Qt::Key_PageUp:
                            t = ctrl ? QPoint(cur.x(), 0) : cur - QPoint(0, pr);
                            break;
                        case Qt::Key_PageDown:
                            t = ctrl ? QPoint(cur.x(), md.rows - 1) : cur + QPoint(0, pr);
                            break;
                        // F2 and Return leave the target at the current cell, and moveAndClick()
                        // then does nothing.
                        default:
                            break;
                        }
                        // A jump is a single move: End toggles the last cell of the row and none
                        // of those it skips. With Shift the anchor stays, but the target is
                        // toggled all the same.
                        md.moveAndClick(t, mods & Qt::ShiftModifier);
                    }
                    if (target)
                        QTest::keyClick(target, Qt::Key(key), mods);
                } };
    }
    case 8: { // Tab or Shift+Tab
        const bool back = pick(2);
        return { back ? "Shift+Tab" : "Tab", [=, this] {
                    if (QWidget *target = QApplication::focusWidget())
                        QTest::keyClick(target, back ? Qt::Key_Backtab : Qt::Key_Tab);
                } };
    }
    case 9: { // a size text pasted in
        const bool width = pick(2);
        QString text = randomSizeText();
        // After the first huge text of a storm only one in ten of the later ones goes through; for
        // the rest another event is drawn.
        if (text.size() > 1000) {
            if (m_hugePasted && !chance(10))
                break;
            m_hugePasted = true;
        }
        return { QString("paste %1 into %2")
                         .arg(text.size() > 40 ? QString("%1 chars").arg(text.size())
                                               : '"' + text + '"')
                         .arg(width ? "Horizont_N" : "Vertical_N"),
                 [=, this] {
                     paste(edit(width ? "Horizont_N" : "Vertical_N"), text);
                 } };
    }
    case 10: { // a mode text pasted into the combo box's field
        const QString text = randomModeText();
        return { QString("mode text \"%1\"").arg(text), [=, this] {
                    paste(combo()->lineEdit(), text);
                } };
    }
    case 11: {
        const int which = pick(10);
        if (which < 5) {
            return { "Create_SG", [this] {
                        // Read before the click, because the window itself replaces a size over 16
                        // by "16". Taking the texts from the fields also spares the model from
                        // knowing what a field does to pasted characters.
                        QString w = edit("Horizont_N")->text(), h = edit("Vertical_N")->text();
                        m_model.create(w, h);
                        QTest::mouseClick(m_form->findChild<QPushButton *>("Create_SG"),
                                          Qt::LeftButton);
                    } };
        }
        // Create_Mass stays hidden until the first successful creation. Until then its share of
        // the draws falls to Btn_Help.
        if (which < 9 && m_model.gridShown) {
            return { "Create_Mass", [this] {
                        m_model.buildMass(combo()->currentText());
                        QTest::mouseClick(m_form->findChild<QPushButton *>("Create_Mass"),
                                          Qt::LeftButton);
                    } };
        }
        return { "Btn_Help", [this] {
                    m_model.boxes << "Программа полуфабрикат. ";
                    QTest::mouseClick(m_form->findChild<QPushButton *>("Btn_Help"), Qt::LeftButton);
                } };
    }
    default: { // a random huge wheel turn or an odd key, to nothing in particular
        return { "key A", [] {
                    if (QWidget *target = QApplication::focusWidget()) {
                        // In a field the letter would be typed into the text, so it goes only to
                        // other controls, where no change is expected.
                        if (!qobject_cast<QLineEdit *>(target)
                            && !qobject_cast<QComboBox *>(target))
                            QTest::keyClick(target, Qt::Key_A);
                    }
                } };
    }
    }
    return nextEvent();
}

// Returns the first difference between window and model, or an empty text if there is none.
QString RasterimStormTest::check()
{
    const Model &m = m_model;
    const TPixelMatrix &matrix = m_form->matrix();
    StringGrid *g = grid();
    if (matrix.W != m.W || matrix.H != m.H)
        return QString("size %1x%2, expected %3x%4").arg(matrix.W).arg(matrix.H).arg(m.W).arg(m.H);
    if (g->colCount() != m.cols || g->rowCount() != m.rows)
        return QString("grid counts %1x%2, expected %3x%4")
                .arg(g->colCount())
                .arg(g->rowCount())
                .arg(m.cols)
                .arg(m.rows);
    // Not covered by the comparisons below: after a drag outside, the model has taken over the
    // grid's own anchor, so only this test can show that it left the grid.
    const QRect inside(0, 0, g->colCount(), g->rowCount());
    if (!inside.contains(g->currentCell()) || !inside.contains(g->anchorCell()))
        return "current or anchor cell outside the grid";
    if (g->currentCell() != m.current)
        return QString("current %1,%2, expected %3,%4")
                .arg(g->currentCell().x())
                .arg(g->currentCell().y())
                .arg(m.current.x())
                .arg(m.current.y());
    if (g->anchorCell() != m.anchor)
        return QString("anchor %1,%2, expected %3,%4")
                .arg(g->anchorCell().x())
                .arg(g->anchorCell().y())
                .arg(m.anchor.x())
                .arg(m.anchor.y());
    // All 256 cells, not just those within W and H, because cells outside the present size keep
    // their texts.
    for (int c = 0; c < 16; ++c)
        for (int r = 0; r < 16; ++r)
            if (matrix.cell(c, r) != m.cells[std::size_t(c)][std::size_t(r)])
                return QString("cell %1,%2 reads \"%3\", expected \"%4\"")
                        .arg(c)
                        .arg(r)
                        .arg(QString::fromStdString(matrix.cell(c, r)),
                             QString::fromStdString(m.cells[std::size_t(c)][std::size_t(r)]));
    if (edit("Edit1")->text() != m.edit1)
        return QString("Edit1 \"%1\", expected \"%2\"")
                .arg(edit("Edit1")->text().left(300), m.edit1.left(300));
    // Compared as lists, so a missing box, an extra one or a different order counts as a
    // difference.
    if (m_boxesSeen != m.boxes)
        return QString("boxes [%1], expected [%2]")
                .arg(m_boxesSeen.join(" | ").left(300), m.boxes.join(" | ").left(300));
    return {};
}

// Every cell the window shows must have the fill of its text, and a lime ring exactly
// where the grid's selection is (inverted in every other pixel where the dotted focus
// frame runs). Read from the window's own pixels, so that a repaint that never came shows.
QString RasterimStormTest::checkShownGrid()
{
    StringGrid *g = grid();
    if (!g->isVisible())
        return {};
    QWidget *vp = g->viewport();
    if (vp->width() <= 0 || vp->height() <= 0)
        return {};
    const QImage shown = testsupport::shownPixels(vp);
    // The positions below are used both as widget coordinates and as image pixels. That holds only
    // at a scale of 1; at any other scale the sizes differ and the storm stops here.
    if (shown.size() != vp->size())
        return QString("grabbed %1x%2 of a %3x%4 grid")
                .arg(shown.width())
                .arg(shown.height())
                .arg(vp->width())
                .arg(vp->height());
    // Only what the form's scroll area lets the user see.
    auto *client = m_form->findChild<QWidget *>("ClientScroll");
    const QRect seen = client
            ? QRect(vp->mapFrom(client, QPoint(0, 0)), client->size()).intersected(vp->rect())
            : vp->rect();
    const TPixelMatrix &matrix = m_form->matrix();
    // Asks the form, not the application: a window keeps its focus control while it is inactive,
    // and the grid goes on drawing its current cell focused then.
    const bool focused = m_form->focusWidget() == g;
    const QColor white(255, 255, 255), black(0, 0, 0), lime(0, 255, 0);
    const auto inverted = [](QColor c) {
        return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue());
    };
    for (int c = 0; c < g->colCount(); ++c) {
        for (int r = 0; r < g->rowCount(); ++r) {
            const QRect rect = g->cellRect({ c, r });
            // A cell that is partly out of view is left out as a whole.
            if (!seen.contains(rect))
                continue;
            const std::string &text = matrix.cell(c, r);
            const QColor fill = text.compare("1") >= 0 ? black : white;
            const bool selected = g->selection().contains(c, r);
            const bool dotted = focused && g->currentCell() == QPoint(c, r);
            const auto fault = [&](QPoint at, QColor expected) {
                return QString("cell %1,%2 (\"%3\"%4%5) shows %6 at %7,%8, expected %9")
                        .arg(c)
                        .arg(r)
                        .arg(QString::fromStdString(text), selected ? ", selected" : "",
                             dotted ? ", focused" : "", shown.pixelColor(at).name())
                        .arg(at.x() - rect.left())
                        .arg(at.y() - rect.top())
                        .arg(expected.name());
            };
            // Inside the ring, outside the digit's box: the fill alone.
            for (const QPoint offset : { QPoint(1, 1), QPoint(14, 1) }) {
                // Row 1 is clear of the digit, whose box starts 2 pixels down, so the result does
                // not depend on the font.
                const QPoint at = rect.topLeft() + offset;
                if (shown.pixelColor(at) != fill)
                    return fault(at, fill);
            }
            // The middle of each side of the ring.
            for (const QPoint offset :
                 { QPoint(8, 0), QPoint(8, 15), QPoint(0, 8), QPoint(15, 8) }) {
                const QPoint at = rect.topLeft() + offset;
                QColor expected = selected ? lime : fill;
                // The dots follow viewport coordinates, not the cell's own. Unscrolled, the top
                // middle of cell (1, 1) is (25, 17) with the even sum 42, so lime turns into (255,
                // 0, 255); for cell (0, 1) it is (8, 17) with 25 and stays lime.
                if (dotted && ((at.x() + at.y()) & 1) == 0)
                    expected = inverted(expected);
                if (shown.pixelColor(at) != expected)
                    return fault(at, expected);
            }
        }
    }
    return {};
}

void RasterimStormTest::storm_data()
{
    // The rows must carry a uint "seed" and an int "events", as storm() fetches them by these
    // names and types.
    testsupport::addStormRows(1500);
}

void RasterimStormTest::storm()
{
    QFETCH(uint, seed);
    QFETCH(int, events);
    m_random.seed(seed);
    // A default model describes a new form, so the two have to be renewed together; all rows run
    // on the same test object and would otherwise inherit the state of the storm before.
    m_model = Model();
    m_boxesSeen.clear();
    m_hugePasted = false;
    m_form = std::make_unique<TForm1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    m_form->activateWindow();

    // Dismisses every message box as a user would, remembering what it said.
    QTimer dismisser;
    // A click that opens a box does not return until the box is closed. The timer fires inside the
    // box's own event loop, so when act() returns, the box is gone and its text is in m_boxesSeen.
    dismisser.setInterval(5);
    connect(&dismisser, &QTimer::timeout, this, [this] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            if (box->isVisible()) {
                // Where a box has a detailed text, that is the one compared with the model.
                m_boxesSeen << (box->detailedText().isEmpty() ? box->text() : box->detailedText());
                QTest::keyClick(box, pick(2) ? Qt::Key_Return : Qt::Key_Escape);
            }
        }
    });
    dismisser.start();

    testsupport::StormLog log(seed, events);
    for (int i = 0; i < events; ++i) {
        // Mostly the user comes back to the window after a message box; sometimes the
        // storm goes on at an inactive window.
        if (!m_form->isActiveWindow() && chance(80)) {
            m_form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
        }
        Event event = nextEvent();
        // Recorded before it is carried out, so the log already names the event while it runs.
        log.record(i, event.what);
        event.act();
        QString fault = check();
        // The pixels are judged against the window's own matrix and selection, so they are looked
        // at only once these agree with the model.
        if (fault.isEmpty())
            fault = checkShownGrid();
        if (!fault.isEmpty()) {
            QFAIL(qPrintable(log.failure(fault)));
        }
        // Both lists start empty for each event, so a box is always compared with the event that
        // caused it.
        m_model.boxes.clear();
        m_boxesSeen.clear();
    }
    log.finish();
    m_form.reset();
}

QTEST_MAIN(RasterimStormTest)
#include "Unit1_storm_test.moc"
