// SPDX-License-Identifier: MIT
#pragma once

#include <QPixmap>
#include <QWidget>

// One pixel of the symbol: a speed button that toggles between up (pixel off)
// and down (pixel on). Every button is its own group with all-up allowed, so
// a click only ever changes the clicked button.
//
// Mouse contract, which the form's handlers rely on:
//  - only the left button acts; the button holds the mouse from press to
//    release;
//  - a release over the button flips `down` first and then emits clicked(),
//    so a slot already sees the new state;
//  - a release outside changes nothing and emits nothing;
//  - a double-click arrives as press, release, press, release: two clicks.
// setDown() from code repaints and emits nothing.
//
// The face is one image of a four-image glyph strip (up, disabled, pressed,
// down), drawn centred on a classic bevel that looks pushed in while the
// button is pressed or down. The button never takes keyboard focus.
class PixelButton : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool down READ isDown WRITE setDown)

public:
    explicit PixelButton(QWidget *parent = nullptr);

    bool isDown() const { return m_down; }
    void setDown(bool down);

    // `strip` holds the four images side by side, with its transparency
    // already applied (see loadGlyphStrip). QPixmap is implicitly shared, so
    // all buttons can hold the same strip without copying it.
    void setGlyphStrip(const QPixmap &strip);

    // Loads a glyph strip and makes the colour of its bottom-left pixel
    // transparent.
    static QPixmap loadGlyphStrip(const QString &fileName);

    QSize sizeHint() const override;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Order of the images in the strip.
    enum Face { UpFace, DisabledFace, PressedFace, DownFace, FaceCount };

    Face currentFace() const;
    bool looksPushedIn() const;
    void drawFrame(QPainter &painter) const;
    void drawGlyph(QPainter &painter) const;

    QPixmap m_glyphStrip;
    bool m_down = false;
    // Left button pressed on this button and not yet released.
    bool m_held = false;
    // Pointer over the button; tracked only while m_held.
    bool m_pointerInside = false;
};
