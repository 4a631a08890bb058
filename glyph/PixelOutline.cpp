// SPDX-License-Identifier: MIT
#include "PixelOutline.h"

#include <algorithm>
#include <cstring>

namespace rastercode {

namespace {

// Far beyond any glyph rastercode can use (its buffers grow with the square of it);
// larger outlines go to FreeType.
constexpr int MaxSide = 256;

} // namespace

PixelOutlineFill::PixelOutlineFill()
{
    std::memset(&m_bitmap, 0, sizeof m_bitmap);
    m_bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
    m_bitmap.num_grays = 2;
}

// Walks one line's crossings in order, keeping the winding number, and sets the bit of each
// pixel inside the outline in `bits` (when given). Refuses (false) a winding beyond one, a
// line that does not close, and a place where edges come and go outside the ink (a
// zero-width spike).
bool PixelOutlineFill::sweepLine(const Crossings *line, int length, unsigned char *bits)
{
    int winding = 0;
    for (int at = 0; at <= length; ++at) {
        const Crossings &here = line[at];
        if (here.up != 0 || here.down != 0) {
            if (here.up != 0 && here.down != 0 && winding == 0)
                return false;
            winding += here.up - here.down;
            if (winding < -1 || winding > 1)
                return false;
        }
        if (winding != 0 && bits && at < length)
            bits[at >> 3] |= static_cast<unsigned char>(0x80 >> (at & 7));
    }
    return winding == 0;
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
    // middle of the columns it spans (a pixel's centre never lies on an edge). Rows are
    // counted from the top, as the bitmap's.
    const int rowLength = width + 1;
    const int columnLength = rows + 1;
    m_rows.assign(static_cast<std::size_t>(rows) * rowLength, Crossings {});
    m_columns.assign(static_cast<std::size_t>(width) * columnLength, Crossings {});
    const auto count1 = [](Crossings &at, bool up) {
        std::uint8_t &n = up ? at.up : at.down;
        if (n == 0xFF)
            return false;
        ++n;
        return true;
    };
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int last = outline.contours[c];
        if (last < first || last >= count)
            return false;
        for (int i = first; i <= last; ++i) {
            const FT_Vector &p = outline.points[i];
            const FT_Vector &q = outline.points[i == last ? first : i + 1];
            const int px = static_cast<int>(p.x / 64) - xMin,
                      py = yMax - static_cast<int>(p.y / 64);
            const int qx = static_cast<int>(q.x / 64) - xMin,
                      qy = yMax - static_cast<int>(q.y / 64);
            if (px == qx && py != qy) {
                // Upwards in the font is towards row 0.
                const bool up = qy < py;
                for (int row = std::min(py, qy); row < std::max(py, qy); ++row) {
                    if (!count1(m_rows[static_cast<std::size_t>(row) * rowLength + px], up))
                        return false;
                }
            } else if (py == qy && px != qx) {
                const bool right = qx > px;
                for (int column = std::min(px, qx); column < std::max(px, qx); ++column) {
                    if (!count1(m_columns[static_cast<std::size_t>(column) * columnLength + py],
                                right))
                        return false;
                }
            } else if (px != qx) {
                return false; // slanted
            }
        }
        first = last + 1;
    }

    // The columns only for their checks: where the rows' winding is at most one, the
    // columns see the same inside.
    for (int column = 0; column < width; ++column) {
        if (!sweepLine(m_columns.data() + static_cast<std::size_t>(column) * columnLength, rows,
                       nullptr))
            return false;
    }
    const int pitch = (width + 7) / 8;
    m_bits.assign(static_cast<std::size_t>(pitch) * rows, 0);
    for (int row = 0; row < rows; ++row) {
        if (!sweepLine(m_rows.data() + static_cast<std::size_t>(row) * rowLength, width,
                       m_bits.data() + static_cast<std::size_t>(row) * pitch))
            return false;
    }

    m_bitmap.width = static_cast<unsigned>(width);
    m_bitmap.rows = static_cast<unsigned>(rows);
    m_bitmap.pitch = pitch;
    m_bitmap.buffer = m_bits.data();
    m_left = xMin;
    m_top = yMax;
    return true;
}

} // namespace rastercode
