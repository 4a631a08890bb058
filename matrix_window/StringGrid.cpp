// SPDX-License-Identifier: MIT
#include "StringGrid.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr QColor SilverLine(192, 192, 192);
constexpr QColor GrayLine(128, 128, 128);
constexpr int WheelNotch = 120;

// Gives -1, 0 or 1, so a distance of any length becomes a step of one cell; sign(-7) is -1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

} // namespace

// Assistive technology sees the grid as a table of cells, each named by its text ("0",
// "1"), as the cells of Qt's own table views are.
class StringGridCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface
{
public:
    // The cell is held as (column, row) and the grid through a guarded pointer, which turns null
    // when the grid dies. An interface that outlives its grid then reports itself invalid instead
    // of reaching into freed memory.
    StringGridCellAccessible(StringGrid *grid, QPoint cell) : m_grid(grid), m_cell(cell) { }

    // A cell also turns invalid when the grid shrinks past it. The other methods that ask the grid
    // about this cell test this first.
    bool isValid() const override
    {
        return m_grid && m_cell.x() < m_grid->colCount() && m_cell.y() < m_grid->rowCount();
    }
    QObject *object() const override { return nullptr; }
    // The top-level widget has a window handle only once its native window exists, so this can be
    // null even for a live grid.
    QWindow *window() const override { return m_grid ? m_grid->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return m_grid ? QAccessible::queryAccessibleInterface(m_grid) : nullptr;
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    // Name and value are the same text, fetched from the grid on each call, so nothing cached here
    // can go stale when a cell changes.
    QString text(QAccessible::Text t) const override
    {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
            return {};
        return m_grid->cellText(m_cell.x(), m_cell.y());
    }
    void setText(QAccessible::Text, const QString &) override { }
    // cellRect() works in viewport pixels, while accessibility wants screen coordinates, hence the
    // mapping of the corner. The size carries over unchanged.
    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect r = m_grid->cellRect(m_cell);
        return { m_grid->viewport()->mapToGlobal(r.topLeft()), r.size() };
    }
    QAccessible::Role role() const override { return QAccessible::Cell; }
    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid()) {
            st.invalid = true;
            return st;
        }
        st.selectable = true;
        st.focusable = true;
        st.selected = isSelected();
        // Focus belongs to the current cell alone, and only while the grid is its window's focus
        // control; the rest of the selection is selected but not focused.
        st.focused = m_grid->isFocusedGrid() && m_grid->currentCell() == m_cell;
        st.invisible = !m_grid->isVisible();
        return st;
    }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast matters: the table-cell part is a second base at its own address inside the
        // object, and the caller gets only a void pointer, so the adjustment has to happen here.
        if (type == QAccessible::TableCellInterface)
            return static_cast<QAccessibleTableCellInterface *>(this);
        return nullptr;
    }

    bool isSelected() const override { return isValid() && m_grid->selection().contains(m_cell); }
    QList<QAccessibleInterface *> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface *> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_cell.x(); }
    int rowIndex() const override { return m_cell.y(); }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface *table() const override { return parent(); }

private:
    QPointer<StringGrid> m_grid;
    QPoint m_cell;
};

// The grid as a table whose cell interfaces are made on demand. cellAt() is the single place that
// creates them; child(), childAt(), focusChild() and selectedCells() go through it, so a given
// cell keeps one interface and one id until forgetCells() drops them all.
class StringGridAccessible : public QAccessibleWidget, public QAccessibleTableInterface
{
public:
    explicit StringGridAccessible(StringGrid *grid)
        : QAccessibleWidget(grid, QAccessible::Table) { }
    ~StringGridAccessible() override { forgetCells(); }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TableInterface)
            return static_cast<QAccessibleTableInterface *>(this);
        // Types other than the table go to the base class, which keeps what an ordinary widget
        // offers.
        return QAccessibleWidget::interface_cast(type);
    }

    // The children are the cells, row by row.
    int childCount() const override { return grid()->colCount() * grid()->rowCount(); }
    // The reverse of indexOfChild(): with 5 columns, index 7 is row 7 / 5 = 1 and column 7 % 5 =
    // 2. The range check comes before the division, so a table without columns never divides by
    // zero.
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        return cellAt(index / grid()->colCount(), index % grid()->colCount());
    }
    // Accepts only cells whose parent is this very table; a cell of another grid gives -1. With 5
    // columns, row 1 and column 2 give 1 * 5 + 2 = 7.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child || child->role() != QAccessible::Cell || child->parent() != this)
            return -1;
        // The cast drops const only because tableCellInterface() is not a const method; the cell
        // is merely read.
        auto *cell = const_cast<QAccessibleInterface *>(child)->tableCellInterface();
        return cell ? cell->rowIndex() * grid()->colCount() + cell->columnIndex() : -1;
    }
    // The point comes in screen coordinates. A point outside the viewport or past the last cell
    // has no child.
    QAccessibleInterface *childAt(int x, int y) const override
    {
        const auto cell = grid()->cellAt(grid()->viewport()->mapFromGlobal(QPoint(x, y)));
        return cell ? cellAt(cell->y(), cell->x()) : nullptr;
    }
    QAccessibleInterface *focusChild() const override
    {
        if (!grid()->isFocusedGrid())
            return nullptr;
        return cellAt(grid()->currentCell().y(), grid()->currentCell().x());
    }

    QAccessibleInterface *caption() const override { return nullptr; }
    QAccessibleInterface *summary() const override { return nullptr; }
    QAccessibleInterface *cellAt(int row, int column) const override
    {
        if (row < 0 || column < 0 || row >= grid()->rowCount() || column >= grid()->colCount())
            return nullptr;
        // Row and column share one 64-bit key, the row in the upper half: row 2, column 3 gives
        // 0x200000003. The range check above has already ruled out negative numbers.
        const quint64 key = (quint64(quint32(row)) << 32) | quint32(column);
        if (const auto found = m_cells.constFind(key); found != m_cells.constEnd())
            return QAccessible::accessibleInterface(*found);
        auto *made = new StringGridCellAccessible(grid(), QPoint(column, row));
        // Registering hands the interface to Qt's accessibility cache, which owns it from then on.
        // Only the id is kept here, and forgetCells() uses it to have the object deleted.
        m_cells.insert(key, QAccessible::registerAccessibleInterface(made));
        return made;
    }
    int selectedCellCount() const override
    {
        const QRect s = grid()->selection();
        // The selection is a filled rectangle with inclusive corners, so its area is the count:
        // columns 1 to 3 and rows 1 to 2 make 3 * 2 = 6.
        return s.width() * s.height();
    }
    QList<QAccessibleInterface *> selectedCells() const override
    {
        QList<QAccessibleInterface *> cells;
        const QRect s = grid()->selection();
        for (int row = s.top(); row <= s.bottom(); ++row)
            for (int column = s.left(); column <= s.right(); ++column)
                cells << cellAt(row, column);
        return cells;
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    // The selection is told cell by cell through selectedCells(); no row or column is reported as
    // selected.
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return 0; }
    int columnCount() const override { return grid()->colCount(); }
    int rowCount() const override { return grid()->rowCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override { return {}; }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int) const override { return false; }
    // The selection belongs to the user's mouse and keys; every move toggles a cell.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Qt calls this when a table model event for the grid is sent, as countsChanged() and
    // notifyAccessibleCell() do. A DataChanged event must keep the cells, because
    // notifyAccessibleCell() goes on using a cell interface after sending one.
    void modelChange(QAccessibleTableModelChangeEvent *event) override
    {
        // A new size makes new cells; the old ones are dropped.
        if (event->modelChangeType() != QAccessibleTableModelChangeEvent::DataChanged)
            forgetCells();
    }

private:
    // The cast holds because the constructor accepts nothing but a StringGrid.
    StringGrid *grid() const { return static_cast<StringGrid *>(widget()); }
    // Deletes the cell interfaces, so pointers handed out earlier by cellAt() are dead afterwards.
    // The map is cleared with them, or cellAt() would look up ids that no longer exist.
    void forgetCells()
    {
        for (const QAccessible::Id id : std::as_const(m_cells))
            QAccessible::deleteAccessibleInterface(id);
        m_cells.clear();
    }

    mutable QHash<quint64, QAccessible::Id> m_cells; // (row << 32 | column) to its interface
};

// Accessibility factory: Qt offers it a class name and an object, and null means that another
// factory may try. The name must match before the downcast, since the object arrives as a plain
// QObject.
QAccessibleInterface *stringGridAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("StringGrid") && object && object->isWidgetType())
        return new StringGridAccessible(static_cast<StringGrid *>(object));
    return nullptr;
}

StringGrid::StringGrid(QWidget *parent) : QAbstractScrollArea(parent)
{
    // A function-local static runs its initialiser once per process, so the factory is installed
    // with the first grid and not again for later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(stringGridAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    setFrameStyle(QFrame::WinPanel | QFrame::Sunken); // a 2-pixel sunken edge
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setBackgroundRole(QPalette::Base);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(false);
    // Promises Qt that paintEvent() covers every pixel it is asked for, so Qt does not erase the
    // background first. Any change to the painting has to keep filling the whole dirty area.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

// At this size no scroll bar is needed: inside the frame there are count * Pitch + LineWidth
// pixels, and cellArea() asks for just count * Pitch - LineWidth.
QSize StringGrid::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return { m_colCount * Pitch + LineWidth + frame, m_rowCount * Pitch + LineWidth + frame };
}

// The selection is not stored but spanned by two opposite corners, the current cell and the
// anchor, in either order. Current (3, 1) with anchor (1, 2) gives columns 1 to 3 and rows 1 to 2.
// When the two coincide it is one cell, so it is never empty.
QRect StringGrid::selection() const
{
    return QRect(
            QPoint(std::min(m_current.x(), m_anchor.x()), std::min(m_current.y(), m_anchor.y())),
            QPoint(std::max(m_current.x(), m_anchor.x()), std::max(m_current.y(), m_anchor.y())));
}

// The scroll bars count whole cells, not pixels, so their values are directly the column and row
// at the top left. The viewport's edge therefore always coincides with the start of a cell.
QPoint StringGrid::firstVisible() const
{
    return { horizontalScrollBar()->value(), verticalScrollBar()->value() };
}

// Viewport pixels of the cell without its grid line. Cells scrolled off to the left or top get
// negative coordinates.
QRect StringGrid::cellRect(QPoint cell) const
{
    const QPoint first = firstVisible();
    return { (cell.x() - first.x()) * Pitch, (cell.y() - first.y()) * Pitch, CellSize, CellSize };
}

std::optional<QPoint> StringGrid::cellAt(QPoint pos) const
{
    // This check also keeps negative positions away from the division below, which rounds towards
    // zero and would place -5 in the first visible cell.
    if (!viewport()->rect().contains(pos))
        return std::nullopt;
    // Dividing by Pitch counts a grid line with the cell to its left or above it, so there are no
    // dead pixels between cells.
    const QPoint cell = firstVisible() + QPoint(pos.x() / Pitch, pos.y() / Pitch);
    if (cell.x() >= m_colCount || cell.y() >= m_rowCount)
        return std::nullopt;
    return cell;
}

QSize StringGrid::cellArea() const
{
    // Worked out from the frame's inner size rather than the viewport, which is stale
    // while the grid is hidden: a bar is shown only where the cells do not fit, and a bar
    // along one side narrows the other.
    const QSize inner = contentsRect().size();
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const auto fits = [](int cells, int pixels) {
        // The line after the last cell may be cut off, so it is not counted. If Pitch were 25 and
        // LineWidth 1, 10 cells would need 249 pixels.
        return cells * Pitch - LineWidth <= pixels;
    };
    bool needH = !fits(m_colCount, inner.width());
    bool needV = !fits(m_rowCount, inner.height());
    // A bar on one side can force the other: if the rows fit the height exactly but the columns
    // overflow, the horizontal bar takes some of that height and the rows no longer fit. At most
    // one of these two checks applies, and one pass settles it.
    if (needH && !needV)
        needV = !fits(m_rowCount, inner.height() - bar);
    if (needV && !needH)
        needH = !fits(m_colCount, inner.width() - bar);
    return { inner.width() - (needV ? bar : 0), inner.height() - (needH ? bar : 0) };
}

// Counts only columns that show in full. Adding LineWidth stands in for the last column's line,
// which may be missing, in agreement with the fit test in cellArea(). An area too small for a cell
// gives 0.
int StringGrid::visibleCols() const
{
    return std::max(0, (cellArea().width() + LineWidth) / Pitch);
}

int StringGrid::visibleRows() const
{
    return std::max(0, (cellArea().height() + LineWidth) / Pitch);
}

// The window's focus can still change while the QWidget part of the grid is taken down
// (clearing its focus), after this class is gone: stop listening first.
StringGrid::~StringGrid()
{
    if (m_focusWindow)
        disconnect(m_focusWindow, nullptr, this, nullptr);
}

bool StringGrid::isFocusedGrid() const
{
    // Focused means being the window's focus control, also while another window (a
    // message box) is in front of it.
    return window()->focusWidget() == this;
}

// The native window may not exist until the grid is shown, and may be another one after the grid
// moves to a new parent, so this runs on each show. It drops the old connection before making the
// new one and does nothing for a window already followed, which avoids duplicate connections.
void StringGrid::followWindowFocus()
{
    QWindow *handle = window()->windowHandle();
    if (handle == m_focusWindow)
        return;
    if (m_focusWindow)
        disconnect(m_focusWindow, nullptr, this, nullptr);
    m_focusWindow = handle;
    if (handle)
        connect(handle, &QWindow::focusObjectChanged, this, &StringGrid::focusedLookChanged);
}

// Reached from the window's signal and from the grid's own focus events, so one change may be
// reported twice. m_focusedLook remembers the last state, and the current cell, the only one whose
// look depends on focus, is repainted just when it differs.
void StringGrid::focusedLookChanged()
{
    const bool focused = isFocusedGrid();
    if (focused == m_focusedLook)
        return;
    m_focusedLook = focused;
    updateCells(QRect(m_current, QSize(1, 1)));
}

void StringGrid::setColCount(int count)
{
    // At least one column always remains; the clamps to count - 1 in moveAndClick() and
    // autoMoveAnchor() rely on that.
    count = std::max(1, count);
    if (count == m_colCount)
        return;
    // A current cell beyond the new edge is moved to the last remaining column while the old count
    // is still in force, so listeners to selectCell and currentCellChanged get a cell that lies
    // inside both sizes.
    if (m_current.x() >= count)
        moveCurrent({ count - 1, m_current.y() }, false);
    m_colCount = count;
    countsChanged();
}

void StringGrid::setRowCount(int count)
{
    count = std::max(1, count);
    if (count == m_rowCount)
        return;
    // As for the columns: the move comes before the new count is stored.
    if (m_current.y() >= count)
        moveCurrent({ m_current.x(), count - 1 }, false);
    m_rowCount = count;
    countsChanged();
}

// After a new count: the selection collapses onto the current cell, the bars and cells
// follow, and assistive technology reads the table anew.
void StringGrid::countsChanged()
{
    m_anchor = m_current;
    updateScrollBars();
    viewport()->update();
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent reset(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&reset);
    }
}

// Every change of the current cell passes through here. With extendSelection the anchor stays and
// the selection stretches; otherwise it collapses onto the target, even when the target is already
// the current cell.
void StringGrid::moveCurrent(QPoint target, bool extendSelection)
{
    bool canSelect = true;
    // Listeners may refuse the move by clearing the flag. It is a local variable, so the answer
    // has to be given before the emit returns; a queued connection could not do it.
    emit selectCell(target.x(), target.y(), &canSelect);
    if (!canSelect)
        return;
    const QRect before = selection();
    const QPoint old = m_current;
    m_current = target;
    if (!extendSelection)
        m_anchor = target;
    // The old and new current cells are repainted even if both stay selected, because the focus
    // frame and the text colour move with the current cell. updateSelectionChange() takes care of
    // the rest.
    updateCells(QRect(old, QSize(1, 1)));
    updateCells(QRect(m_current, QSize(1, 1)));
    updateSelectionChange(before, selection());
    ensureCurrentVisible();
    // A press on the cell that is already current gets this far, but is not announced as a change.
    if (old != m_current) {
        if (isFocusedGrid() && hasFocus())
            notifyAccessibleCell(m_current, QAccessible::Focus);
        emit currentCellChanged(m_current.x(), m_current.y());
    }
}

// Tells the grid that its text source now answers differently for one cell; the grid keeps no copy
// to compare. Positions outside the grid are ignored.
void StringGrid::cellTextChanged(int column, int row)
{
    if (column < 0 || column >= m_colCount || row < 0 || row >= m_rowCount)
        return;
    updateCells(QRect(column, row, 1, 1));
    notifyAccessibleCell({ column, row }, QAccessible::NameChanged);
}

void StringGrid::setCellTextSource(std::function<QString(int, int)> source)
{
    m_cellText = std::move(source);
}

// Without a source every cell reads as empty. The source is called with the column first, then the
// row.
QString StringGrid::cellText(int column, int row) const
{
    return m_cellText ? m_cellText(column, row) : QString();
}

// Sends an accessibility event for one cell, first making its interface through the table if there
// is none yet. Without active assistive technology it returns at once, so no interfaces are built
// for nobody.
void StringGrid::notifyAccessibleCell(QPoint cell, int event)
{
    if (!QAccessible::isActive())
        return;
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(this);
    QAccessibleTableInterface *cells = table ? table->tableInterface() : nullptr;
    QAccessibleInterface *iface = cells ? cells->cellAt(cell.y(), cell.x()) : nullptr;
    if (!iface)
        return;
    // A changed name is also announced as a change of the table's data, limited to this one cell.
    if (event == QAccessible::NameChanged) {
        QAccessibleTableModelChangeEvent changed(this,
                                                 QAccessibleTableModelChangeEvent::DataChanged);
        changed.setFirstRow(cell.y());
        changed.setLastRow(cell.y());
        changed.setFirstColumn(cell.x());
        changed.setLastColumn(cell.x());
        QAccessible::updateAccessibility(&changed);
    }
    QAccessibleEvent notice(iface, QAccessible::Event(event));
    QAccessible::updateAccessibility(&notice);
}

// The common path of keys and wheel. The target may lie outside the grid and is pulled back to its
// edge; if that leaves the current cell, nothing happens and no click is raised. Pressing Left in
// column 0 asks for -1, gets 0 and stops there.
void StringGrid::moveAndClick(QPoint target, bool extendSelection)
{
    target.setX(std::clamp(target.x(), 0, m_colCount - 1));
    target.setY(std::clamp(target.y(), 0, m_rowCount - 1));
    if (target == m_current)
        return;
    moveCurrent(target, extendSelection);
    emit clicked();
}

// Changes the selection from its other corner: the current cell stays, and selectCell is not
// asked. Dragging and Shift-clicking work this way, whereas Shift with the keys moves the current
// cell and leaves the anchor.
void StringGrid::setAnchor(QPoint anchor)
{
    if (anchor == m_anchor)
        return;
    const QRect before = selection();
    m_anchor = anchor;
    updateSelectionChange(before, selection());
}

void StringGrid::updateCells(const QRect &cells)
{
    const QRect first = cellRect(cells.topLeft());
    const QRect last = cellRect(cells.bottomRight());
    // Each cell's grid lines belong to it, but they never change; the cell alone is enough.
    viewport()->update(first.united(last));
}

// Repaints only the cells that enter or leave the selection. Growing from columns 0 to 2 to
// columns 0 to 3 in one row touches column 3 alone.
void StringGrid::updateSelectionChange(const QRect &before, const QRect &after)
{
    if (before == after)
        return;
    const QRect span = before.united(after);
    for (int row = span.top(); row <= span.bottom(); ++row)
        for (int column = span.left(); column <= span.right(); ++column)
            if (before.contains(column, row) != after.contains(column, row))
                updateCells(QRect(column, row, 1, 1));
}

void StringGrid::updateScrollBars()
{
    // The largest value puts the last column at the right edge: 10 columns with 4 visible scroll
    // from 0 to 6.
    horizontalScrollBar()->setRange(0, std::max(0, m_colCount - visibleCols()));
    horizontalScrollBar()->setPageStep(std::max(1, visibleCols()));
    verticalScrollBar()->setRange(0, std::max(0, m_rowCount - visibleRows()));
    verticalScrollBar()->setPageStep(std::max(1, visibleRows()));
}

// Scrolls by the least amount that brings the current cell into full view. With 4 columns visible
// from column 0, moving to column 5 sets the bar to 5 - 4 + 1 = 2, which shows columns 2 to 5. If
// not even one cell fits, only scrolling back takes place.
void StringGrid::ensureCurrentVisible()
{
    const auto follow = [](QScrollBar *bar, int cell, int visible) {
        if (cell < bar->value())
            bar->setValue(cell);
        else if (visible > 0 && cell >= bar->value() + visible)
            bar->setValue(cell - visible + 1);
    };
    follow(horizontalScrollBar(), m_current.x(), visibleCols());
    follow(verticalScrollBar(), m_current.y(), visibleRows());
}

// The offsets are in cells and are not needed: paintEvent() reads the bars afresh, so a full
// repaint shows the new position.
void StringGrid::scrollContentsBy(int, int)
{
    viewport()->update();
}

bool StringGrid::event(QEvent *event)
{
    // The scroll area decides which bars to show as it handles the resize, before
    // resizeEvent(); the ranges must already fit the new size by then, or bars that are
    // no longer needed stay until the event loop comes round again.
    if (event->type() == QEvent::Resize)
        updateScrollBars();
    else if (event->type() == QEvent::Show)
        followWindowFocus();
    return QAbstractScrollArea::event(event);
}

void StringGrid::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    const QColor base = palette().color(QPalette::Base);
    const QColor text = palette().color(QPalette::WindowText);
    const QColor highlightedText = palette().color(QPalette::HighlightedText);
    const QRect selected = selection();
    const bool gridFocused = isFocusedGrid();
    const QPoint first = firstVisible();
    // Each rectangle of the region on its own: two cells far apart are two small
    // rectangles, not the box around both.
    for (const QRect &dirty : event->region()) {
        painter.fillRect(dirty, base);
        drawGridLines(painter, dirty);
        // The range of cells under the dirty rectangle, cut off at the last column and row. Space
        // beyond them keeps the base colour already filled in.
        const int lastCol = std::min(m_colCount - 1, first.x() + dirty.right() / Pitch);
        const int lastRow = std::min(m_rowCount - 1, first.y() + dirty.bottom() / Pitch);
        for (int row = first.y() + std::max(0, dirty.top()) / Pitch; row <= lastRow; ++row) {
            for (int column = first.x() + std::max(0, dirty.left()) / Pitch; column <= lastCol;
                 ++column) {
                const QRect rect = cellRect({ column, row });
                // A dirty rectangle may touch only a cell's grid line; the cell itself then needs
                // no drawing.
                if (!rect.intersects(dirty))
                    continue;
                DrawState state;
                if (selected.contains(column, row))
                    state |= Selected;
                if (gridFocused && m_current == QPoint(column, row))
                    state |= Focused;
                // The font colour for this cell goes to the handler as the pen.
                painter.setClipRect(rect);
                // Only a cell that is selected and nothing else gets the highlighted text colour.
                // The current cell of a focused grid carries both flags, so the comparison fails
                // and it keeps the normal colour.
                painter.setPen(state == Selected ? highlightedText : text);
                emit drawCell(column, row, rect, state, painter);
                if (state & Focused) {
                    painter.setClipRect(rect); // the handler may have narrowed it
                    drawFocusRect(painter, rect);
                }
            }
        }
        // Without this, the base fill and grid lines of the next rectangle would be clipped to the
        // last cell drawn.
        painter.setClipping(false);
    }
}

// The lines sit at fixed viewport positions, the first at CellSize and then one every Pitch,
// because scrolling goes by whole cells. They end with the line of the last column or row.
void StringGrid::drawGridLines(QPainter &painter, const QRect &dirty)
{
    const QColor base = palette().color(QPalette::Base);
    // Silver lines would vanish on a silver background, so gray takes over there.
    const QColor line = base == SilverLine ? GrayLine : SilverLine;
    const QPoint first = firstVisible();
    const int right = std::min(dirty.right(), (m_colCount - first.x()) * Pitch - 1);
    const int bottom = std::min(dirty.bottom(), (m_rowCount - first.y()) * Pitch - 1);
    for (int x = CellSize; x <= right; x += Pitch)
        if (x >= dirty.left())
            painter.fillRect(x, dirty.top(), LineWidth, bottom - dirty.top() + 1, line);
    for (int y = CellSize; y <= bottom; y += Pitch)
        if (y >= dirty.top())
            painter.fillRect(dirty.left(), y, right - dirty.left() + 1, LineWidth, line);
}

void StringGrid::drawFocusRect(QPainter &painter, const QRect &rect)
{
    // A dotted frame along the inner edge, drawn by inverting every other pixel.
    // Each dot fills its whole pixel, which stays one pixel at any scale.
    QList<QRect> dots;
    const auto dot = [&](int x, int y) {
        if (((x + y) & 1) == 0)
            dots << QRect(x, y, 1, 1);
    };
    for (int x = rect.left(); x <= rect.right(); ++x) {
        dot(x, rect.top());
        dot(x, rect.bottom());
    }
    // The corners are left out here because the loop above has covered them. Inverting a pixel
    // twice restores it, so a dot listed twice would disappear.
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        dot(rect.left(), y);
        dot(rect.right(), y);
    }
    // XOR with white flips every colour bit, so the dots stand out on whatever the cell's handler
    // has drawn.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRects(dots);
    // The same painter goes on to the next cells, which must be drawn normally again.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

bool StringGrid::isSecondPressOfDoubleClick(const QMouseEvent *event)
{
    // Qt delivers a double-click as press, release, press, double-click, release, and the
    // second press carries no mark of its own: tell it the way Qt itself does, by time,
    // button and distance from the first.
    const QStyleHints *hints = QGuiApplication::styleHints();
    const QPointF moved = event->globalPosition() - m_lastPress.globalPos;
    const bool second = event->button() == m_lastPress.button
            && event->timestamp() - m_lastPress.time < quint64(hints->mouseDoubleClickInterval())
            && std::abs(moved.x()) < hints->mouseDoubleClickDistance()
            && std::abs(moved.y()) < hints->mouseDoubleClickDistance();
    // After a double-click the next press starts afresh, as in Qt.
    m_lastPress = second ? Press {}
                         : Press { event->button(), event->timestamp(), event->globalPosition() };
    return second;
}

void StringGrid::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);
    // Asked before the button is checked, because it also records the press: a right press between
    // two left ones replaces the stored press, and the second left one then counts as a first.
    const bool secondPress = isSecondPressOfDoubleClick(event);
    if (event->button() != Qt::LeftButton)
        return;
    if (secondPress) {
        // It takes the focus and nothing else; its release raises no click.
        m_selecting = false;
        m_autoMove.stop();
        return;
    }
    const QPoint pos = event->position().toPoint();
    const std::optional<QPoint> cell = cellAt(pos);
    if (!cell)
        return;
    // Kept for autoMoveAnchor(), which runs from a timer and has no event to read the position
    // from.
    m_lastMousePos = pos;
    m_selecting = true;
    // Ctrl changes nothing; Shift moves only the anchor.
    if (event->modifiers() & Qt::ShiftModifier)
        setAnchor(*cell);
    else
        moveCurrent(*cell, false);
}

void StringGrid::mouseDoubleClickEvent(QMouseEvent *)
{
    // The second press, just before this, has done all a double-click does.
    m_selecting = false;
    m_autoMove.stop();
}

void StringGrid::mouseMoveEvent(QMouseEvent *event)
{
    // Only a left press that landed on a cell starts a drag. The button is tested as well, so a
    // move without it held does not extend the selection.
    if (!m_selecting || !(event->buttons() & Qt::LeftButton))
        return;
    m_lastMousePos = event->position().toPoint();
    if (const std::optional<QPoint> cell = cellAt(m_lastMousePos)) {
        m_autoMove.stop();
        setAnchor(*cell);
    } else if (!m_autoMove.isActive()) {
        m_autoMove.start(AutoMoveInterval, this);
    }
}

// Timers other than the drag timer belong to the base class.
void StringGrid::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_autoMove.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    autoMoveAnchor();
}

void StringGrid::autoMoveAnchor()
{
    // One step towards the pointer along each axis where the pointer lies off the anchor.
    const QPoint first = firstVisible();
    // Past either edge of the viewport the result is a marker instead of a cell number. The
    // markers are tested before any subtraction below, since INT_MIN minus a positive anchor would
    // overflow.
    const auto pointerCell = [](int pos, int extent, int firstCell) {
        if (pos < 0)
            return INT_MIN;
        if (pos >= extent)
            return INT_MAX;
        return firstCell + pos / Pitch;
    };
    const int pc = pointerCell(m_lastMousePos.x(), viewport()->width(), first.x());
    const int pr = pointerCell(m_lastMousePos.y(), viewport()->height(), first.y());
    // With the anchor at (5, 1), the pointer beyond the right edge and level with row 3, the step
    // is (1, 1) and the anchor goes to (6, 2). The next tick gives (7, 3), and after that only the
    // column advances, up to the last one.
    const QPoint step(sign(pc == INT_MIN           ? -1
                                   : pc == INT_MAX ? 1
                                                   : pc - m_anchor.x()),
                      sign(pr == INT_MIN           ? -1
                                   : pr == INT_MAX ? 1
                                                   : pr - m_anchor.y()));
    const QPoint anchor(std::clamp(m_anchor.x() + step.x(), 0, m_colCount - 1),
                        std::clamp(m_anchor.y() + step.y(), 0, m_rowCount - 1));
    setAnchor(anchor);
}

// The click is raised on release, wherever the pointer is by then, provided the press began on a
// cell. A second press of a double-click has cleared m_selecting, so its release falls out here.
void StringGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_selecting)
        return;
    m_selecting = false;
    m_autoMove.stop();
    emit clicked();
}

void StringGrid::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    if (mods & (Qt::AltModifier | Qt::MetaModifier)) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    const bool ctrl = mods & Qt::ControlModifier;
    const bool shift = mods & Qt::ShiftModifier;
    const int lastCol = m_colCount - 1;
    const int lastRow = m_rowCount - 1;
    // A page is one cell less than what is visible, so one stays in view as a landmark: 5 visible
    // columns move by 4. It is at least 1, or a tiny grid would not move at all.
    const int pageCols = std::max(1, visibleCols() - 1);
    const int pageRows = std::max(1, visibleRows() - 1);
    const QPoint cur = m_current;
    QPoint target = cur;
    switch (event->key()) {
    case Qt::Key_Left:
        target.rx() -= ctrl ? pageCols : 1;
        break;
    case Qt::Key_Right:
        target.rx() += ctrl ? pageCols : 1;
        break;
    case Qt::Key_Up:
        // Ctrl with Up or Down leaves the target as it is; the key is still accepted, but
        // moveAndClick() sees no change.
        if (!ctrl)
            target.ry() -= 1;
        break;
    case Qt::Key_Down:
        if (!ctrl)
            target.ry() += 1;
        break;
    case Qt::Key_Home:
        // Home and End stay in the row, and with Ctrl go to the first or last cell of the grid.
        // The page keys with Ctrl keep the column and go to the first or last row.
        target = ctrl ? QPoint(0, 0) : QPoint(0, cur.y());
        break;
    case Qt::Key_End:
        target = ctrl ? QPoint(lastCol, lastRow) : QPoint(lastCol, cur.y());
        break;
    case Qt::Key_PageUp:
        target = ctrl ? QPoint(cur.x(), 0) : cur - QPoint(0, pageRows);
        break;
    case Qt::Key_PageDown:
        target = ctrl ? QPoint(cur.x(), lastRow) : cur + QPoint(0, pageRows);
        break;
    // These keys are consumed without effect: the target stays the current cell, so there is
    // neither a move nor a click, and the base class does not see them.
    case Qt::Key_F2:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
    // Targets may be out of range at this point, such as a page up from row 1; moveAndClick()
    // brings them back in.
    moveAndClick(target, shift);
}

void StringGrid::wheelEvent(QWheelEvent *event)
{
    // Only the control with the keyboard focus takes the wheel; an inactive window has none.
    if (!hasFocus() || event->angleDelta().y() == 0) {
        event->ignore();
        return;
    }
    event->accept();
    // Whole notches step, the remainder waits for the next turn. Steps past the first or
    // last row change nothing, so at most rowCount of them are taken.
    m_wheelSum += event->angleDelta().y();
    // Turns of 50, 50 and 50 add up to 150, which makes one notch and leaves 30. Division rounds
    // towards zero, so -150 likewise gives -1 and leaves -30.
    const qint64 notches = m_wheelSum / WheelNotch;
    m_wheelSum -= notches * WheelNotch;
    const int direction = notches > 0 ? -1 : 1; // away from the user moves up
    // Steps are taken one row at a time, so every row passed gets its own move and click instead
    // of just the last.
    for (qint64 i = std::min<qint64>(std::abs(notches), m_rowCount); i > 0; --i)
        moveAndClick(m_current + QPoint(0, direction), false);
}

void StringGrid::focusInEvent(QFocusEvent *event)
{
    // The base class handles the event first; the repaint of the current cell follows, if its look
    // has changed.
    QAbstractScrollArea::focusInEvent(event);
    focusedLookChanged();
}

void StringGrid::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    focusedLookChanged();
}
