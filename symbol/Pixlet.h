// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include <array>
#include <memory>

class PixelButton;
class QLineEdit;

namespace Ui {
class TPixletForm;
}

// The symbol editor window: 40 pixel buttons laid out like the 5 x 8 symbol,
// the eight row boxes, the array text box and the clear button.
//
// The symbol is held only by the down state of the pixel buttons; every
// recompute reads all 40 of them.
class TPixletForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int kRows = 8;
    static constexpr int kColumns = 5;

    explicit TPixletForm(QWidget *parent = nullptr);
    ~TPixletForm() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Fills the two lookup tables by object name; changes no text.
    void FormCreate();
    // Recomputes the symbol from all 40 buttons and rewrites all nine boxes.
    void SegmentClick();
    // Releases every down button without clicks, then recomputes once.
    void CleanSegmentClick();

    void centreOnScreen();
    // A slot that runs the handler inside the failure boundary.
    auto handler(void (TPixletForm::*method)());

    std::unique_ptr<Ui::TPixletForm> m_ui;
    // Indexed [row - 1][column]: rows 1..8 top to bottom, column 4 leftmost.
    std::array<std::array<PixelButton *, kColumns>, kRows> m_pixelButtons {};
    // Indexed [row - 1].
    std::array<QLineEdit *, kRows> m_rowBoxes {};
    bool m_placed = false;
};
