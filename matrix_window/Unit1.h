// SPDX-License-Identifier: MIT
#pragma once

#include "PixelMatrix.h"
#include "StringGrid.h"

#include <QStaticText>
#include <QWidget>

#include <map>

#include <memory>

namespace Ui {
class TForm1;
}

// Rasterim's one window. It owns the pixel matrix; the grid shows the matrix's cells and
// every user action reaches the matrix through one of the handlers below.
class TForm1 : public QWidget, private MatrixView
{
    Q_OBJECT

public:
    explicit TForm1(QWidget *parent = nullptr);
    ~TForm1() override;

    const TPixelMatrix &matrix() const { return m_matrix; }
    // The packing mode: the item whose text the field holds exactly, otherwise -1.
    int modeIndex() const;

    void Create_SGClick();
    void StringGrid1SelectCell(int ACol, int ARow, bool *CanSelect);
    void StringGrid1Click();
    void StringGrid1DrawCell(int ACol, int ARow, const QRect &Rect, StringGrid::DrawState State,
                             QPainter &Canvas);
    void Create_MassClick();
    void Btn_HelpClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void cellChanged(std::int32_t column, std::int32_t row) override;
    void setColumnCount(std::int32_t count) override;
    void setWidthText(const std::string &text) override;
    void setRowCount(std::int32_t count) override;
    void setHeightText(const std::string &text) override;
    void setGridHeight(std::int64_t pixels) override;
    void setGridWidth(std::int64_t pixels) override;
    void showMatrixControls() override;
    void showCurrentCell();

    template<typename... Args>
    auto handler(void (TForm1::*method)(Args...));
    const QStaticText &staticText(const std::string &text, const QFont &font);

    std::unique_ptr<Ui::TForm1> ui;
    bool m_placed = false;
    TPixelMatrix m_matrix;
    // Cell texts laid out once ("0" and "1" in practice).
    std::map<std::string, QStaticText> m_cellTexts;
};
