// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QtGlobal>

#include <algorithm>
#include <cmath>

namespace placement_detail {

// The screen scales a window's logical place and size to device pixels by rounding each:
// a logical coordinate p lands on qRound(p * ratio). Worked out one axis at a time, relative
// to the screen's origin, where both kinds of pixel agree.
struct Axis
{
    qreal ratio;

    int device(int logical) const { return qRound(logical * ratio); }

    // The logical figures of the screen were rounded from device pixels too; the device
    // figure behind one is one that rounds to it, taken as the nearest to the exact product
    // (a 1280-pixel screen at a ratio of 2 is 640 logical pixels, and so would be one of
    // 1279). Where two are as near (853 logical pixels at 1.5 come from 1279 or 1280), the
    // even one is taken: the device sizes of screens are even.
    int deviceBehind(int logical) const
    {
        const qreal exact = logical * ratio;
        int best = qRound(exact);
        qreal bestMiss = -1;
        for (int n = int(std::floor(exact)) - 2; n <= int(std::ceil(exact)) + 2; ++n) {
            if (qRound(n / ratio) != logical)
                continue;
            const qreal miss = std::abs(n - exact);
            if (bestMiss < 0 || miss < bestMiss || (miss == bestMiss && n % 2 == 0)) {
                best = n;
                bestMiss = miss;
            }
        }
        return best;
    }

    // A logical place whose device place lies in first..last, as near `target` as any.
    int logicalAt(int target, int first, int last) const
    {
        int best = int(std::floor(target / ratio));
        int bestMiss = -1;
        for (int p = best - 1; p <= best + 2; ++p) {
            const int d = device(p);
            const int miss = d < first || d > last ? 1 << 20 : std::abs(d - target);
            if (bestMiss < 0 || miss < bestMiss) {
                best = p;
                bestMiss = miss;
            }
        }
        return best;
    }

    // Where a frame of `size` logical pixels that wants to start at `wanted` goes on a
    // screen area from `first` of `extent` logical pixels.
    int place(int wanted, int size, int first, int extent) const
    {
        const int low = deviceBehind(first);
        const int high = std::max(low, deviceBehind(first + extent) - device(size));
        return logicalAt(std::clamp(device(wanted), low, high), low, high);
    }
};

} // namespace placement_detail

// Where a window frame of the given size goes: at `wanted` where it fits the screen's
// available area there, otherwise moved the least that brings it whole onto that area; a
// frame larger than the area goes to its top or left edge, so that the title bar and the
// controls' top-left stay reachable. All figures are logical pixels; `ratio` is the screen's
// device pixel ratio and `origin` its top-left corner. The decision is taken in device
// pixels, where the window really lands: at a ratio of 1.5 a frame 529 logical pixels high
// covers 794 device pixels, not 793.5, and must start one pixel higher than the logical
// figures alone suggest.
inline QPoint placeOnScreen(QPoint wanted, QSize frame, const QRect &available, qreal ratio = 1,
                            QPoint origin = {})
{
    const placement_detail::Axis axis { ratio > 0 ? ratio : 1 };
    const QPoint local = wanted - origin;
    const QRect area = available.translated(-origin);
    return origin
            + QPoint(axis.place(local.x(), frame.width(), area.left(), area.width()),
                     axis.place(local.y(), frame.height(), area.top(), area.height()));
}
