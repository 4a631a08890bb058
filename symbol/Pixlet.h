// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <stdexcept>

class PixelButton;
class QButtonGroup;
class QLineEdit;

namespace Ui {
class TPixletForm;
}

// The symbol editor window: 40 pixel buttons laid out like the 5 x 8 symbol,
// the eight row boxes, the array text box and the clear button.
//
// The symbol is held only by the checked state of the pixel buttons (a
// pixel is on while its button is checked); every recompute reads all 40.
//
// The 40 buttons form one non-exclusive button group whose ids are the
// pixels' bits: bit 5 x (row - 1) + column, so row r holds bits 5(r - 1) to
// 5(r - 1) + 4 in the order of its row value (column 0, the rightmost pixel,
// lowest). Row 1, column 0 is bit 0; row 8, column 4 is bit 39.
class TPixletForm : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Rows = 8;
    static constexpr int Columns = 5;

    static constexpr int pixelBit(int row, int column) { return Columns * (row - 1) + column; }

    // Throws std::runtime_error when the form lacks one of its controls.
    explicit TPixletForm(QWidget *parent = nullptr);
    ~TPixletForm() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // Fills the two lookup tables by object name and puts the pixel buttons in
    // their group; changes no text. Throws when a control is missing.
    void FormCreate();
    // Recomputes the symbol from all 40 buttons and rewrites all nine boxes.
    void SegmentClick();
    // Releases every down button without clicks, then recomputes once.
    void CleanSegmentClick();

    void chooseFont();
    void centreOnScreen();
    // A slot that runs the handler inside the failure boundary.
    auto handler(void (TPixletForm::*method)());

    std::unique_ptr<Ui::TPixletForm> m_ui;
    // Indexed [row - 1][column]: rows 1..8 top to bottom, column 4 leftmost.
    std::array<std::array<PixelButton *, Columns>, Rows> m_pixelButtons {};
    // Indexed [row - 1].
    std::array<QLineEdit *, Rows> m_rowBoxes {};
    QButtonGroup *m_pixelGroup = nullptr;
    bool m_placed = false;
};

// The direct child of `form` named `name`, of class Control. A form that lacks
// it cannot work, in any build: throws std::runtime_error naming the control.
template<typename Control>
Control *FindControl(const QWidget &form, const QString &name)
{
    if (auto *control = form.findChild<Control *>(name, Qt::FindDirectChildrenOnly))
        return control;
    throw std::runtime_error(QStringLiteral("The window %1 has no control %2 of class %3.")
                                     .arg(form.objectName(), name,
                                          QLatin1String(Control::staticMetaObject.className()))
                                     .toStdString());
}
