// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <functional>
#include <optional>

class QPainter;
class QWindow;

// A grid of 16-pixel cells with a current cell, an anchor cell and the rectangle of
// cells between them as the selection. It keeps no cell contents: each cell is drawn by
// whoever handles drawCell().
//
// The current cell moves in one way only, moveCurrent(): selectCell() is raised first,
// while the old cell is still current, then the cell becomes current and the changed
// cells are repainted. Keys, the wheel and a mouse press all go through it; keys and the
// wheel then raise clicked() at once, a press raises it on release.
//
// Coordinates: a cell is (column, row) from 0. In the viewport, cell (c, r) covers
// 16 x 16 pixels at (17 c, 17 r) less the scroll offset; the 1-pixel line to its right
// and the one below it belong to it for hit-testing.
class StringGrid : public QAbstractScrollArea
{
    Q_OBJECT
    Q_PROPERTY(int colCount READ colCount WRITE setColCount)
    Q_PROPERTY(int rowCount READ rowCount WRITE setRowCount)

public:
    enum DrawStateFlag { Selected = 0x1, Focused = 0x2 };
    Q_DECLARE_FLAGS(DrawState, DrawStateFlag)

    static constexpr int CellSize = 16;
    static constexpr int LineWidth = 1;
    static constexpr int Pitch = CellSize + LineWidth;
    static constexpr int AutoMoveInterval = 60; // ms between anchor steps outside the cells

    explicit StringGrid(QWidget *parent = nullptr);
    ~StringGrid() override;

    int colCount() const { return m_colCount; }
    int rowCount() const { return m_rowCount; }
    // Changing a count first brings the current cell into range through moveCurrent()
    // (no clicked()), then collapses the selection onto the current cell.
    void setColCount(int count);
    void setRowCount(int count);

    QPoint currentCell() const { return m_current; }
    QPoint anchorCell() const { return m_anchor; }
    QRect selection() const; // in cells
    int col() const { return m_current.x(); }
    int row() const { return m_current.y(); }

    // The text shown in a cell changed: the cell is drawn anew, and assistive technology
    // hears of its new name.
    void cellTextChanged(int column, int row);
    // Where the grid reads a cell's text for assistive technology (drawing is the
    // drawCell() handler's); without it every cell reads empty.
    void setCellTextSource(std::function<QString(int col, int row)> source);
    QString cellText(int column, int row) const;
    // The current cell drawn focused: the grid is its window's focus control.
    bool isFocusedGrid() const;

    QRect cellRect(QPoint cell) const; // viewport coordinates
    std::optional<QPoint> cellAt(QPoint viewportPos) const;

    QSize sizeHint() const override;

signals:
    // Raised before the current cell moves to (col, row); clearing *canSelect refuses it.
    void selectCell(int col, int row, bool *canSelect);
    void clicked();
    // The current cell has moved; raised after the repaints are asked for.
    void currentCellChanged(int col, int row);
    void drawCell(int col, int row, const QRect &rect, StringGrid::DrawState state,
                  QPainter &painter);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent *event) override;

private:
    void notifyAccessibleCell(QPoint cell, int event);
    void countsChanged();
    void followWindowFocus();
    void focusedLookChanged();
    bool isSecondPressOfDoubleClick(const QMouseEvent *event);
    QSize cellArea() const; // pixels left for cells inside the frame and the scroll bars
    int visibleCols() const; // fully visible columns
    int visibleRows() const;
    QPoint firstVisible() const;
    void moveCurrent(QPoint target, bool extendSelection);
    void moveAndClick(QPoint target, bool extendSelection);
    void setAnchor(QPoint anchor);
    void updateCells(const QRect &cells);
    void updateSelectionChange(const QRect &before, const QRect &after);
    void updateScrollBars();
    void ensureCurrentVisible();
    void autoMoveAnchor();
    void drawGridLines(QPainter &painter, const QRect &dirty);
    void drawFocusRect(QPainter &painter, const QRect &rect);

    int m_colCount = 16;
    int m_rowCount = 16;
    QPoint m_current { 0, 0 };
    QPoint m_anchor { 0, 0 };

    // Mouse selection in progress: from a left press on a cell until its release.
    bool m_selecting = false;
    QPoint m_lastMousePos;
    QBasicTimer m_autoMove;
    qint64 m_wheelSum = 0;

    // Whether the current cell was last drawn focused. The focus control of a window in
    // the background can change without focus events; its window tells of it.
    bool m_focusedLook = false;
    QPointer<QWindow> m_focusWindow;
    std::function<QString(int, int)> m_cellText;

    // The last press, to tell the second press of a double-click from a new one.
    struct Press
    {
        Qt::MouseButton button = Qt::NoButton;
        quint64 time = 0;
        QPointF globalPos;
    } m_lastPress;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(StringGrid::DrawState)
