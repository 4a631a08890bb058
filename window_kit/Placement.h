// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>

#include <QSize>
#include <algorithm>

// Where a window frame of the given size goes: at `wanted` where it fits the screen's
// available area there, otherwise moved the least that brings it whole onto that area; a
// frame larger than the area goes to its top or left edge, so that the title bar and the
// controls' top-left stay reachable.
inline QPoint placeOnScreen(QPoint wanted, QSize frame, const QRect &available)
{
    const auto place = [](int at, int size, int first, int extent) {
        return std::max(first, std::min(at, first + extent - size));
    };
    return { place(wanted.x(), frame.width(), available.left(), available.width()),
             place(wanted.y(), frame.height(), available.top(), available.height()) };
}
