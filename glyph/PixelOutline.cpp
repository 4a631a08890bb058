// SPDX-License-Identifier: MIT
#include "PixelOutline.h"

#include <algorithm>
#include <cstring>

namespace rastercode {

namespace {

// Far beyond any glyph rastercode can use; larger outlines go to FreeType.
constexpr int MaxSide = 1024;

} // namespace

PixelOutlineFill::PixelOutlineFill()
{
    std::memset(&m_bitmap, 0, sizeof m_bitmap);
    m_bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
    m_bitmap.num_grays = 2;
}

// Walks each line's crossings from left to right (or bottom to top), keeping the winding
// number, and calls span(line, from, to) for each stretch inside the outline. Refuses (false)
// a winding beyond one, a line that does not close, and a place where the line meets a
// contour coming and going outside the ink (a zero-width spike).
template<typename Span>
bool PixelOutlineFill::sweep(std::vector<Crossing> &crossings, const Span &span)
{
    std::sort(crossings.begin(), crossings.end(), [](const Crossing &a, const Crossing &b) {
        return a.line != b.line ? a.line < b.line : a.at < b.at;
    });
    std::size_t i = 0;
    while (i < crossings.size()) {
        const int line = crossings[i].line;
        int winding = 0;
        int from = 0;
        while (i < crossings.size() && crossings[i].line == line) {
            const int at = crossings[i].at;
            bool up = false, down = false;
            int sum = 0;
            for (; i < crossings.size() && crossings[i].line == line && crossings[i].at == at;
                 ++i) {
                sum += crossings[i].direction;
                (crossings[i].direction > 0 ? up : down) = true;
            }
            if (up && down && winding == 0)
                return false;
            if (winding != 0)
                span(line, from, at);
            winding += sum;
            if (winding < -1 || winding > 1)
                return false;
            from = at;
        }
        if (winding != 0)
            return false;
    }
    return true;
}

bool PixelOutlineFill::fill(const FT_Outline &outline)
{
    const int count = outline.n_points;
    if (count == 0 || outline.n_contours <= 0)
        return false;
    int xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    for (int i = 0; i < count; ++i) {
        const FT_Vector &p = outline.points[i];
        if (FT_CURVE_TAG(outline.tags[i]) != FT_CURVE_TAG_ON || p.x % 64 != 0 || p.y % 64 != 0)
            return false;
        const int x = static_cast<int>(p.x / 64);
        const int y = static_cast<int>(p.y / 64);
        if (i == 0 || x < xMin)
            xMin = x;
        if (i == 0 || x > xMax)
            xMax = x;
        if (i == 0 || y < yMin)
            yMin = y;
        if (i == 0 || y > yMax)
            yMax = y;
    }
    const int width = xMax - xMin;
    const int rows = yMax - yMin;
    if (width <= 0 || rows <= 0 || width > MaxSide || rows > MaxSide)
        return false;

    // Each vertical edge crosses the middle of the rows it spans, each horizontal edge the
    // middle of the columns it spans; a pixel's centre never lies on an edge.
    m_rows.clear();
    m_columns.clear();
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int last = outline.contours[c];
        if (last < first || last >= count)
            return false;
        for (int i = first; i <= last; ++i) {
            const FT_Vector &p = outline.points[i];
            const FT_Vector &q = outline.points[i == last ? first : i + 1];
            const int px = static_cast<int>(p.x / 64), py = static_cast<int>(p.y / 64);
            const int qx = static_cast<int>(q.x / 64), qy = static_cast<int>(q.y / 64);
            if (px == qx && py != qy) {
                const int direction = qy > py ? 1 : -1;
                for (int y = std::min(py, qy); y < std::max(py, qy); ++y)
                    m_rows.push_back({ y, px, direction });
            } else if (py == qy && px != qx) {
                const int direction = qx > px ? 1 : -1;
                for (int x = std::min(px, qx); x < std::max(px, qx); ++x)
                    m_columns.push_back({ x, py, direction });
            } else if (px != qx) {
                return false; // slanted
            }
        }
        first = last + 1;
    }

    const int pitch = (width + 7) / 8;
    m_bits.assign(static_cast<std::size_t>(pitch) * rows, 0);
    // The columns only for their checks: where the rows' winding is at most one, the
    // columns see the same inside.
    if (!sweep(m_columns, [](int, int, int) {}))
        return false;
    const bool filled = sweep(m_rows, [&](int y, int from, int to) {
        unsigned char *row = m_bits.data() + static_cast<std::size_t>(yMax - 1 - y) * pitch;
        for (int x = from - xMin; x < to - xMin; ++x)
            row[x >> 3] |= static_cast<unsigned char>(0x80 >> (x & 7));
    });
    if (!filled)
        return false;

    m_bitmap.width = static_cast<unsigned>(width);
    m_bitmap.rows = static_cast<unsigned>(rows);
    m_bitmap.pitch = pitch;
    m_bitmap.buffer = m_bits.data();
    m_left = xMin;
    m_top = yMax;
    return true;
}

} // namespace rastercode
