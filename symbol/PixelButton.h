// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>
#include <QPixmap>

// One pixel of the symbol: a checkable button, checked while the pixel is on.
// QAbstractButton supplies the mouse contract the form's handlers rely on:
//  - only the left button acts; the button holds the mouse from press to
//    release and looks pressed (isDown()) while the pointer is over it;
//  - a release over the button toggles isChecked() first and then emits
//    clicked(), so a slot already sees the new state;
//  - a release outside changes nothing and emits nothing;
//  - a double-click arrives as press, release, double-click, release, and
//    QWidget turns the double-click into a press: two clicks.
// setChecked() from code repaints and emits toggled() but never clicked().
//
// The button never takes keyboard focus, so Space and the other keys never
// reach it; it has no text and so no shortcut. Auto-repeat stays off.
// To assistive technology it is a check box named by its accessible name,
// whose toggle action clicks it as the mouse does.
//
// The face is one image of a four-image glyph strip (up, disabled, pressed,
// down), drawn centred on a classic bevel that looks pushed in while the
// button is down or checked.
class PixelButton : public QAbstractButton
{
    Q_OBJECT

public:
    explicit PixelButton(QWidget *parent = nullptr);

    // `strip` holds the four images side by side, with its transparency
    // already applied (see loadGlyphStrip). QPixmap is implicitly shared, so
    // all buttons can hold the same strip without copying it.
    void setGlyphStrip(const QPixmap &strip);

    // Loads a glyph strip and makes the colour of its bottom-left pixel
    // transparent.
    static QPixmap loadGlyphStrip(const QString &fileName);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Order of the images in the strip.
    enum Face { UpFace, DisabledFace, PressedFace, DownFace, FaceCount };

    Face currentFace() const;
    bool looksPushedIn() const;
    void drawFrame(QPainter &painter) const;
    void drawGlyph(QPainter &painter) const;

    QPixmap m_glyphStrip;
};
