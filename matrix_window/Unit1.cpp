// SPDX-License-Identifier: MIT
#include "Unit1.h"
#include "ui_Unit1.h"

#include "EditBox.h"
#include "Failure.h"
#include "MassText.h"
#include "Placement.h"

#include <QApplication>
#include <QCompleter>
#include <QImageReader>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QStaticText>
#include <QWheelEvent>

#include <utility>

namespace {

constexpr QColor CellOn(0, 0, 0);
constexpr QColor CellOff(255, 255, 255);
constexpr QColor SelectedFrame(0, 255, 0);

constexpr QPoint DesignedPlace(467, 156);

const char *const AboutText = "Программа полуфабрикат. ";

// The decorative picture, from its twice-size copy on a high-DPI screen. Both are read as
// BMPs by name, so that no image plugin is probed for them.
QPixmap designedPicture(qreal devicePixelRatio)
{
    const bool large = devicePixelRatio > 1.0;
    QImageReader reader(large ? QStringLiteral(":/lcd@2x.bmp") : QStringLiteral(":/lcd.bmp"),
                        "bmp");
    reader.setAutoDetectImageFormat(false);
    QPixmap picture = QPixmap::fromImage(reader.read());
    picture.setDevicePixelRatio(large ? 2.0 : 1.0);
    return picture;
}

QString fromStd(const std::string &text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

int clampToWidgetSize(std::int64_t pixels)
{
    return int(std::clamp<std::int64_t>(pixels, 0, QWIDGETSIZE_MAX));
}

} // namespace

template<typename... Args>
auto TForm1::handler(void (TForm1::*method)(Args...))
{
    return [this, method](Args... args) {
        runHandler<EConvertError>(this, [&] { (this->*method)(std::forward<Args>(args)...); });
    };
}

TForm1::TForm1(QWidget *parent) : QWidget(parent), m_ui(new Ui::TForm1)
{
    // The form asks for "MS Sans Serif"; where it is missing, a face of about its width
    // keeps every label inside its place. Substitutions must be in place before the
    // form's font is resolved.
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               { QStringLiteral("Microsoft Sans Serif"),
                                 QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                 QStringLiteral("DejaVu Sans") });
    m_ui->setupUi(this);
    m_matrix.setView(this);
    m_ui->StringGrid1->setCellTextSource(
            [this](int column, int row) { return fromStd(m_matrix.cell(column, row)); });
    // The form's designed place: a form file keeps only the size of a top-level window.
    move(DesignedPlace);
    m_ui->Image1->setPixmap(designedPicture(devicePixelRatioF()));
    m_ui->Label1->adjustSize(); // labels are sized to their text
    m_ui->Label2->adjustSize();
    m_ui->ComboBox1->setLineEdit(new EditBox(m_ui->ComboBox1));
    m_ui->ComboBox1->lineEdit()->setMaxLength(INT_MAX);
    // Case-sensitive completion: the field then keeps what was typed unless it is an
    // item's exact text, and the mode is read from exactly that.
    m_ui->ComboBox1->completer()->setCaseSensitivity(Qt::CaseSensitive);
    m_ui->Horizont_N->setFocus();

    connect(m_ui->Create_SG, &QPushButton::clicked, this, handler(&TForm1::Create_SGClick));
    connect(m_ui->StringGrid1, &StringGrid::selectCell, this,
            handler(&TForm1::StringGrid1SelectCell));
    connect(m_ui->StringGrid1, &StringGrid::clicked, this, handler(&TForm1::StringGrid1Click));
    connect(m_ui->StringGrid1, &StringGrid::currentCellChanged, this, &TForm1::showCurrentCell);
    // Drawing never shows a box: the handler catches what it can fail on itself.
    connect(m_ui->StringGrid1, &StringGrid::drawCell, this, &TForm1::StringGrid1DrawCell);
    connect(m_ui->Create_Mass, &QPushButton::clicked, this, handler(&TForm1::Create_MassClick));
    connect(m_ui->Btn_Help, &QPushButton::clicked, this, handler(&TForm1::Btn_HelpClick));

    // Wheel turns belong to the control that has the keyboard focus, wherever the pointer is.
    qApp->installEventFilter(this);
}

TForm1::~TForm1() = default;

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Placed once, as the window first shows: its frame is known from then on.
    if (m_placed)
        return;
    m_placed = true;
    const QScreen *screen = QGuiApplication::screenAt(DesignedPlace);
    if (!screen)
        screen = this->screen();
    if (!screen)
        return;
    // A window's place is that of its frame.
    move(placeOnScreen(DesignedPlace, frameGeometry().size(), screen->availableGeometry(),
                       screen->devicePixelRatio(), screen->geometry().topLeft()));
}

int TForm1::modeIndex() const
{
    const QString text = m_ui->ComboBox1->currentText();
    for (int i = 0; i < m_ui->ComboBox1->count(); ++i)
        if (m_ui->ComboBox1->itemText(i) == text)
            return i;
    return -1;
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::Wheel || !watched->isWidgetType())
        return false;
    auto *target = static_cast<QWidget *>(watched);
    QWidget *focus = focusWidget();
    if (target->window() != this || !focus || focus == target || focus->isAncestorOf(target)
        || !isActiveWindow())
        return false;
    // A scroll area takes its mouse events through its viewport.
    QWidget *receiver = focus;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(focus))
        receiver = area->viewport();
    auto *wheel = static_cast<QWheelEvent *>(event);
    const QPointF local = receiver->mapFromGlobal(wheel->globalPosition());
    QWheelEvent routed(local, wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                       wheel->buttons(), wheel->modifiers(), wheel->phase(), wheel->inverted(),
                       wheel->source());
    QCoreApplication::sendEvent(receiver, &routed);
    return true;
}

void TForm1::Create_SGClick()
{
    m_matrix.Create_Matrix(m_ui->Horizont_N->text().toStdString(),
                           m_ui->Vertical_N->text().toStdString(), *this);
}

void TForm1::StringGrid1SelectCell(int ACol, int ARow, bool *)
{
    m_matrix.Toggle_Cell(ACol, ARow);
}

void TForm1::StringGrid1Click()
{
    showFromStart(m_ui->Edit1,
                  fromStd(Cell_Status_Text(m_ui->StringGrid1->row(), m_ui->StringGrid1->col())));
}

void TForm1::StringGrid1DrawCell(int ACol, int ARow, const QRect &Rect, StringGrid::DrawState State,
                                 QPainter &Canvas)
{
    // The grid hands over the font colour for this cell as the painter's pen.
    const QColor fontColour = Canvas.pen().color();
    QColor fill = CellOff;
    // Reading a cell never fails: one outside the matrix reads as the empty text.
    const std::string &text = m_matrix.cell(ACol, ARow);
    // Byte-wise unsigned comparison: "1" sorts after "0", "" and "0" before "1".
    if (text.compare("0") > 0)
        fill = CellOn;
    if (text.compare("1") < 0)
        fill = CellOff;
    Canvas.fillRect(Rect, fill);
    if (State & StringGrid::Selected) {
        // A rectangle outlined in lime, 1 pixel wide, and filled with the fill colour,
        // made of two fills: a pen's outline straddles pixel edges once scaled, leaving
        // gaps and corners out; the fills cover exactly the outermost pixels at any scale.
        Canvas.fillRect(Rect, SelectedFrame);
        Canvas.fillRect(Rect.adjusted(1, 1, -1, -1), fill);
    }
    if (!text.empty()) {
        // Centred at the top of the rectangle moved 2 pixels right and down, clipped to it,
        // on an opaque box of the fill colour. The two digits a cell can hold are laid out
        // once; any other text would be laid out here.
        const QRect textRect = Rect.adjusted(2, 2, 0, 0);
        const QStaticText &shown = staticText(text, Canvas.font());
        const QSize size = shown.size().toSize();
        const QRect box(textRect.left() + (textRect.width() - size.width()) / 2, textRect.top(),
                        size.width(), size.height());
        Canvas.setClipRect(textRect);
        // At scale 1 the box ends above the ring's bottom line and left of its right one;
        // scaled, the text's box can round into them. Kept inside the ring it covers
        // what it covers at scale 1, and the ring and the focus frame stay whole.
        Canvas.fillRect(box.intersected(Rect.adjusted(1, 1, -1, -1)), fill);
        Canvas.setPen(fontColour);
        Canvas.drawStaticText(box.topLeft(), shown);
    }
}

const QStaticText &TForm1::staticText(const std::string &text, const QFont &font)
{
    const auto found = m_cellTexts.find(text);
    if (found != m_cellTexts.end())
        return found->second;
    QStaticText &made = m_cellTexts[text];
    made.setText(fromStd(text));
    made.setTextFormat(Qt::PlainText);
    made.prepare(QTransform(), font);
    return made;
}

void TForm1::Create_MassClick()
{
    const int mode = modeIndex();
    // The text arrives piece by piece; after a failing cell it holds exactly what was
    // written before it, and Edit1 shows that.
    MassTextString buffer;
    try {
        Build_Mass_Text(m_matrix, m_matrix.W, m_matrix.H, mode, buffer);
    } catch (...) {
        showFromStart(m_ui->Edit1, fromStd(buffer.text));
        throw;
    }
    showFromStart(m_ui->Edit1, fromStd(buffer.text));
}

void TForm1::Btn_HelpClick()
{
    QMessageBox box(QMessageBox::NoIcon, applicationTitle(), QString::fromUtf8(AboutText),
                    QMessageBox::Ok, this);
    box.adjustSize();
    if (const QScreen *screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        box.setMaximumWidth(std::max(box.minimumWidth(), available.width() / 2));
        box.move(available.center() - box.rect().center());
    }
    box.exec();
}

void TForm1::cellChanged(std::int32_t column, std::int32_t row)
{
    m_ui->StringGrid1->cellTextChanged(column, row);
}

void TForm1::showCurrentCell()
{
    // In a window smaller than its controls the form scrolls to the cell that keys or the
    // wheel made current, as it scrolls to a control that Tab reaches.
    const StringGrid *grid = m_ui->StringGrid1;
    if (!grid->isVisible())
        return;
    const QRect cell = grid->cellRect(grid->currentCell());
    const QPoint centre = grid->viewport()->mapTo(m_ui->ClientArea, cell.center());
    m_ui->ClientScroll->ensureVisible(centre.x(), centre.y(), cell.width() / 2 + 1,
                                      cell.height() / 2 + 1);
}

void TForm1::setColumnCount(std::int32_t count)
{
    m_ui->StringGrid1->setColCount(count);
}

void TForm1::setWidthText(const std::string &text)
{
    showFromStart(m_ui->Horizont_N, fromStd(text));
}

void TForm1::setRowCount(std::int32_t count)
{
    m_ui->StringGrid1->setRowCount(count);
}

void TForm1::setHeightText(const std::string &text)
{
    showFromStart(m_ui->Vertical_N, fromStd(text));
}

void TForm1::setGridHeight(std::int64_t pixels)
{
    m_ui->StringGrid1->resize(m_ui->StringGrid1->width(), clampToWidgetSize(pixels));
}

void TForm1::setGridWidth(std::int64_t pixels)
{
    m_ui->StringGrid1->resize(clampToWidgetSize(pixels), m_ui->StringGrid1->height());
}

void TForm1::showMatrixControls()
{
    m_ui->StringGrid1->show();
    m_ui->Create_Mass->show();
    m_ui->Create_SG->setText(QStringLiteral("Очистить/изменить матрицу"));
}
