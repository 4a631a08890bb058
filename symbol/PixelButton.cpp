// SPDX-License-Identifier: MIT
#include "PixelButton.h"

#include <QAccessibleWidget>
#include <QBitmap>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <qdrawutil.h>

namespace {

// The size the form gives every pixel button.
constexpr QSize ButtonSize(19, 19);

// What assistive technology sees of a pixel button: what Qt gives a checkable
// button (a check box with its checked and pressed states, named by its accessible
// name), except its action. Qt's toggles the button from code, which emits no
// clicked(), so the pixel would change and the texts not; here the action is a
// click, as the user's own.
class AccessiblePixelButton : public QAccessibleWidget
{
public:
    explicit AccessiblePixelButton(PixelButton *button)
        : QAccessibleWidget(button, QAccessible::CheckBox)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.checkable = true;
        state.checked = button()->isChecked();
        state.pressed = button()->isDown();
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names;
        if (widget()->isEnabled())
            names << toggleAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == toggleAction() || actionName == pressAction()) {
            if (widget()->isEnabled())
                button()->click();
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

private:
    PixelButton *button() const { return static_cast<PixelButton *>(widget()); }
};

QAccessibleInterface *accessiblePixelButton(const QString &className, QObject *object)
{
    if (className == QLatin1String(PixelButton::staticMetaObject.className())
        && object->isWidgetType())
        return new AccessiblePixelButton(static_cast<PixelButton *>(object));
    return nullptr;
}

} // namespace

PixelButton::PixelButton(QWidget *parent) : QAbstractButton(parent)
{
    static const bool factoryInstalled = (QAccessible::installFactory(accessiblePixelButton), true);
    Q_UNUSED(factoryInstalled);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
}

void PixelButton::setGlyphStrip(const QPixmap &strip)
{
    m_glyphStrip = strip;
    update();
}

QPixmap PixelButton::loadGlyphStrip(const QString &fileName)
{
    // Named as a BMP, the built-in reader takes it without probing the image plugins.
    QImageReader reader(fileName, "bmp");
    reader.setAutoDetectImageFormat(false);
    const QImage image = reader.read();
    if (image.isNull())
        return {};
    QPixmap strip = QPixmap::fromImage(image);
    const QColor transparent = image.pixelColor(0, image.height() - 1);
    // For a pixmap, MaskInColor makes the matching pixels the transparent ones.
    strip.setMask(strip.createMaskFromColor(transparent, Qt::MaskInColor));
    return strip;
}

QSize PixelButton::sizeHint() const
{
    return ButtonSize;
}

// A held button that is already checked keeps its checked face: pressing
// shows on an up button only.
PixelButton::Face PixelButton::currentFace() const
{
    if (!isEnabled())
        return DisabledFace;
    if (isChecked())
        return DownFace;
    if (isDown())
        return PressedFace;
    return UpFace;
}

bool PixelButton::looksPushedIn() const
{
    return isChecked() || isDown();
}

void PixelButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    drawFrame(painter);
    drawGlyph(painter);
}

void PixelButton::drawFrame(QPainter &painter) const
{
    const QBrush face = palette().button();
    qDrawWinButton(&painter, rect(), palette(), looksPushedIn(), &face);
}

void PixelButton::drawGlyph(QPainter &painter) const
{
    if (m_glyphStrip.isNull())
        return;
    const int imageWidth = m_glyphStrip.width() / FaceCount;
    const QRect source(currentFace() * imageWidth, 0, imageWidth, m_glyphStrip.height());

    // Centred with truncating division: a 20-pixel image on a 19-pixel
    // button starts at 0, its transparent border lies on the outer bevel line
    // and the opaque square covers the rest. Pushed in, the image moves one
    // pixel down and right, uncovering the dark upper-left bevel.
    QPoint topLeft((width() - source.width()) / 2, (height() - source.height()) / 2);
    if (looksPushedIn())
        topLeft += QPoint(1, 1);
    painter.drawPixmap(topLeft, m_glyphStrip, source);
}
