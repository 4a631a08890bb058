// SPDX-License-Identifier: MIT
#include "Pixlet.h"

#include "EditBox.h"
#include "Failure.h"
#include "PixelButton.h"
#include "Placement.h"
#include "SymbolGrid.h"
#include "ui_Pixlet.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace {

const QString GlyphStrip = QStringLiteral(":/pixlet/pixel_glyphs.bmp");

// The form's font is Tahoma at 11 pixels (8 points at 96 dpi). Designer
// stores only a point size and one family, so the font is set here. Where
// Tahoma is missing, as on most Linux systems, DejaVu Sans Condensed stands
// in (Qt narrows the regular face where the condensed one is not installed).
// Semi-condensed would be nearer Tahoma's width, but the longest array text
// measures 327 pixels in it against the box's 310. Whether a face shows the
// texts whole depends on the faces installed and their hinting at the
// screen's scale, so chooseFont() measures rather than assumes and takes a
// smaller size only where 11 pixels do not fit.
QFont candidateFont(const QString &family, QFont::Stretch stretch, int pixelSize)
{
    QFont font(family);
    font.setPixelSize(pixelSize);
    if (stretch != QFont::AnyStretch) {
        font.setStyleHint(QFont::SansSerif);
        font.setStretch(stretch);
    }
    return font;
}

QList<QFont> candidateFonts()
{
    QList<QFont> fonts;
    // Asking the database is cheaper than loading a font just to learn Tahoma is missing.
    const bool tahoma = QFontDatabase::hasFamily(QStringLiteral("Tahoma"));
    for (const int pixelSize : { 11, 10, 9 }) {
        if (tahoma)
            fonts << candidateFont(QStringLiteral("Tahoma"), QFont::AnyStretch, pixelSize);
        fonts << candidateFont(QStringLiteral("DejaVu Sans"), QFont::Condensed, pixelSize);
    }
    return fonts;
}

// The width QLineEdit lays its text out in: the style's contents rectangle
// less the text margins and the line edit's own margin of 2 pixels a side.
qreal textRoom(const QLineEdit &box)
{
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.rect = box.rect();
    option.lineWidth = box.hasFrame()
            ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box)
            : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    const QRect contents = box.style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, &box)
                                   .marginsRemoved(box.textMargins());
    constexpr int lineEditMargin = 2;
    return contents.width() - 2 * lineEditMargin;
}

// Whether `text` in `font` shows whole in `box`. QLineEdit scrolls a text
// once its width and a pixel for the cursor exceed the room; its layout
// rounds differently from the metrics by up to a pixel, hence the second.
bool showsWhole(const QLineEdit &box, const QFont &font, const QString &text)
{
    const QFontMetricsF metrics(font, &box);
    return std::ceil(metrics.horizontalAdvance(text)) + 2 <= textRoom(box);
}

// The row value whose text is widest in `font`: every element of an array
// text and the value of a row text is "0x" and at most two hexadecimal
// digits, and the widest two-digit value decides.
unsigned widestRowValue(const QFont &font, const QLineEdit &box)
{
    const QFontMetricsF metrics(font, &box);
    unsigned widest = 0x1F;
    qreal widestAdvance = -1;
    for (unsigned value = 0x10; value <= 0x1F; ++value) {
        const qreal advance = metrics.horizontalAdvance(QString::number(value, 16).toUpper());
        if (advance > widestAdvance) {
            widest = value;
            widestAdvance = advance;
        }
    }
    return widest;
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
    // The preferred font first, so that the form lays its controls out once
    // in it unless the measuring below finds it too wide (and loads one font
    // engine, not two).
    setFont(candidateFonts().constFirst());
    m_ui->setupUi(this);
    // A fixed dialog-like frame: system menu and close box, nothing to
    // minimise, maximise or resize.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    setBackgroundRole(QPalette::Button);

    FormCreate();
    chooseFont();

    // One strip for all 40 buttons; the buttons share its pixel data.
    const QPixmap glyphs = PixelButton::loadGlyphStrip(GlyphStrip);
    for (const auto &row : m_pixelButtons) {
        for (PixelButton *button : row)
            button->setGlyphStrip(glyphs);
    }
    // idClicked is the user's click; idToggled would also fire on the
    // clear button's setChecked(false) and recompute 40 times.
    connect(m_pixelGroup, &QButtonGroup::idClicked, this, handler(&TPixletForm::SegmentClick));
    connect(m_ui->CleanSegment, &QPushButton::clicked, this,
            handler(&TPixletForm::CleanSegmentClick));
}

TPixletForm::~TPixletForm() = default;

void TPixletForm::FormCreate()
{
    // The buttons toggle on their own: any number of pixels can be on.
    m_pixelGroup = new QButtonGroup(this);
    m_pixelGroup->setExclusive(false);
    for (int row = 1; row <= Rows; ++row) {
        m_rowBoxes[row - 1] = FindControl<QLineEdit>(*this, QStringLiteral("ByteShow_%1").arg(row));
        for (int column = 0; column < Columns; ++column) {
            PixelButton *button = FindControl<PixelButton>(
                    *this, QStringLiteral("Byte%1_%2").arg(row).arg(column));
            m_pixelButtons[row - 1][column] = button;
            m_pixelGroup->addButton(button, pixelBit(row, column));
        }
    }
    // BytesMassive and CleanSegment are used through the form class, which
    // does not compile without them.
}

// The first candidate in which the widest texts the program writes show
// whole in their boxes at this screen's scale, and the clear button's
// caption fits; the last, smallest one where none does.
void TPixletForm::chooseFont()
{
    const QList<QFont> candidates = candidateFonts();
    const QLineEdit &arrayBox = *m_ui->BytesMassive;
    const QLineEdit &rowBox = *m_rowBoxes[0]; // all eight are alike
    const QPushButton &clear = *m_ui->CleanSegment;
    for (const QFont &font : candidates) {
        const unsigned widest = widestRowValue(font, arrayBox);
        TRowValues values {};
        values.fill(widest);
        const QString arrayText = QString::fromStdString(ArrayText(values));
        bool fits = showsWhole(arrayBox, font, arrayText)
                && QFontMetricsF(font, &clear).horizontalAdvance(clear.text()) < clear.width() - 8;
        for (int row = 1; row <= Rows && fits; ++row)
            fits = showsWhole(rowBox, font, QString::fromStdString(RowText(row, widest)));
        if (fits || &font == &candidates.constLast()) {
            if (font != this->font())
                setFont(font);
            return;
        }
    }
}

void TPixletForm::SegmentClick()
{
    TSymbolGrid grid;
    for (int row = 1; row <= Rows; ++row) {
        for (int column = 0; column < Columns; ++column)
            grid.setLit(row, column, m_pixelButtons[row - 1][column]->isChecked());
    }

    TRowValues values {};
    for (int row = 1; row <= Rows; ++row) {
        values[row - 1] = RowValue(grid, row);
        showFromStart(m_rowBoxes[row - 1], QString::fromStdString(RowText(row, values[row - 1])));
    }

    m_ui->BytesMassive->clear();
    showFromStart(m_ui->BytesMassive, QString::fromStdString(ArrayText(values)));
}

void TPixletForm::CleanSegmentClick()
{
    for (const auto &row : m_pixelButtons) {
        for (PixelButton *button : row)
            button->setChecked(false);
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

// A frame larger than the available area keeps its top-left corner on it,
// where the title bar and the top-left controls stay in reach.
void TPixletForm::centreOnScreen()
{
    const QScreen *desktop = screen();
    if (!desktop)
        return;
    const QRect available = desktop->availableGeometry();
    QRect centred = frameGeometry();
    centred.moveCenter(available.center());
    move(placeOnScreen(centred.topLeft(), centred.size(), available, desktop->devicePixelRatio(),
                       desktop->geometry().topLeft())
         - frameGeometry().topLeft() + pos());
}
