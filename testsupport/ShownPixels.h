// SPDX-License-Identifier: MIT
// What a window really shows, for tests that compare pixels with state.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QRect>
#include <QScreen>
#include <QWidget>

namespace testsupport {

// The pixels the window system holds for a widget's rectangle once the pending repaints
// are done, in device pixels (the image's devicePixelRatio says how many per logical
// pixel). Unlike QWidget::grab(), which paints the widget afresh from its state, this
// shows a repaint that never happened: a cell whose update was missed still shows its
// old look here.
inline QImage shownPixels(QWidget *widget, QRect rect = {})
{
    // A repaint can come in two steps (a deferred update posts the real request), and
    // one round of the event loop delivers only what was posted before it began.
    for (int round = 0; round < 3; ++round)
        QCoreApplication::processEvents();
    QWidget *window = widget->window();
    if (rect.isNull())
        rect = widget->rect();
    const QPoint at = widget->mapTo(window, rect.topLeft());
    return window->screen()
            ->grabWindow(window->winId(), at.x(), at.y(), rect.width(), rect.height())
            .toImage();
}

} // namespace testsupport
