// SPDX-License-Identifier: MIT
#include "Pixlet.h"

#include "Failure.h"
#include "PixelButton.h"
#include "SymbolGrid.h"
#include "ui_Pixlet.h"

#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {

const QString kGlyphStrip = QStringLiteral(":/pixlet/pixel_glyphs.bmp");

// Tahoma at 11 pixels (8 points at 96 dpi). Designer stores only a point
// size and one family, so the font is set here. Where Tahoma is missing, as
// on most Linux systems, a semi-condensed sans of about Tahoma's width keeps
// "Byte_1=  0x1F" inside its 80-pixel box and the array text inside its
// box: DejaVu Sans Condensed where installed, otherwise FreeType narrows the
// regular face.
QFont formFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    // Asking the database is cheaper than loading a font just to learn Tahoma is missing.
    if (!QFontDatabase::hasFamily(font.family())) {
        font.setFamilies({ QStringLiteral("DejaVu Sans") });
        font.setStyleHint(QFont::SansSerif);
        font.setStretch(QFont::SemiCondensed);
    }
    return font;
}

} // namespace

// Every handler runs inside the failure boundary: whatever it throws is shown in a box and
// never crosses Qt code.
auto TPixletForm::handler(void (TPixletForm::*method)())
{
    return [this, method] {
        runHandler(this, [&] { (this->*method)(); });
    };
}

TPixletForm::TPixletForm(QWidget *parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TPixletForm>())
{
    // The font first, so that the form lays its controls out once, in that font.
    setFont(formFont());
    m_ui->setupUi(this);
    // A fixed dialog-like frame: system menu and close box, nothing to
    // minimise, maximise or resize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setBackgroundRole(QPalette::Button);

    FormCreate();

    // One strip for all 40 buttons; the buttons share its pixel data.
    const QPixmap glyphs = PixelButton::loadGlyphStrip(kGlyphStrip);
    for (const auto &row : m_pixelButtons) {
        for (PixelButton *button : row) {
            button->setGlyphStrip(glyphs);
            connect(button, &PixelButton::clicked, this, handler(&TPixletForm::SegmentClick));
        }
    }
    connect(m_ui->CleanSegment, &QPushButton::clicked, this,
            handler(&TPixletForm::CleanSegmentClick));
}

TPixletForm::~TPixletForm() = default;

void TPixletForm::FormCreate()
{
    for (int row = 1; row <= kRows; ++row) {
        m_rowBoxes[row - 1] = findChild<QLineEdit *>(QStringLiteral("ByteShow_%1").arg(row),
                                                     Qt::FindDirectChildrenOnly);
        Q_ASSERT(m_rowBoxes[row - 1]);
        for (int column = 0; column < kColumns; ++column) {
            m_pixelButtons[row - 1][column] = findChild<PixelButton *>(
                    QStringLiteral("Byte%1_%2").arg(row).arg(column), Qt::FindDirectChildrenOnly);
            Q_ASSERT(m_pixelButtons[row - 1][column]);
        }
    }
}

void TPixletForm::SegmentClick()
{
    TSymbolGrid grid;
    for (int row = 1; row <= kRows; ++row) {
        for (int column = 0; column < kColumns; ++column)
            grid.setLit(row, column, m_pixelButtons[row - 1][column]->isDown());
    }

    TRowValues values {};
    for (int row = 1; row <= kRows; ++row) {
        values[row - 1] = RowValue(grid, row);
        m_rowBoxes[row - 1]->setText(QString::fromStdString(RowText(row, values[row - 1])));
    }

    m_ui->BytesMassive->clear();
    m_ui->BytesMassive->setText(QString::fromStdString(ArrayText(values)));
}

void TPixletForm::CleanSegmentClick()
{
    for (const auto &row : m_pixelButtons) {
        for (PixelButton *button : row)
            button->setDown(false);
    }
    SegmentClick();
}

// Centred when it first opens. Only then does the window have its native
// frame, and the whole frame, title bar included, is what gets centred; a
// window the user has moved stays where it is when shown again.
void TPixletForm::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        centreOnScreen();
    }
    QWidget::showEvent(event);
}

void TPixletForm::centreOnScreen()
{
    if (const QScreen *desktop = screen())
        move(desktop->availableGeometry().center() - frameGeometry().center() + pos());
}
