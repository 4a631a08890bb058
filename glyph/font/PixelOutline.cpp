// SPDX-License-Identifier: MIT
#include "PixelOutline.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace glyph {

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

namespace {

// Calls vertical(column, fromRow, toRow, up) for each vertical edge and horizontal(row,
// fromColumn, toColumn, right) for each horizontal one, in pixels from the box's left and
// top (rows downwards; the edge spans fromRow..toRow - 1 or fromColumn..toColumn - 1).
// Stops with false at a slanted edge, a malformed contour, or a callback's false.
template<typename Vertical, typename Horizontal>
bool forEachEdge(const FT_Outline &outline, int xMin, int yMax, const Vertical &vertical,
                 const Horizontal &horizontal)
{
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        const int last = outline.contours[c];
        if (last < first || last >= outline.n_points)
            return false;
        for (int i = first; i <= last; ++i) {
            const FT_Vector &p = outline.points[i];
            const FT_Vector &q = outline.points[i == last ? first : i + 1];
            const int px = static_cast<int>(p.x / 64) - xMin;
            const int py = yMax - static_cast<int>(p.y / 64);
            const int qx = static_cast<int>(q.x / 64) - xMin;
            const int qy = yMax - static_cast<int>(q.y / 64);
            if (px == qx && py != qy) {
                // Upwards in the font is towards row 0.
                if (!vertical(px, std::min(py, qy), std::max(py, qy), qy < py))
                    return false;
            } else if (py == qy && px != qx) {
                if (!horizontal(py, std::min(px, qx), std::max(px, qx), qx > px))
                    return false;
            } else if (px != qx) {
                return false; // slanted
            }
        }
        first = last + 1;
    }
    return true;
}

// Each line's prefix parity: bit 63 - i of the result is the parity of bits 63 .. 63 - i.
std::uint64_t prefixParity(std::uint64_t bits)
{
    bits ^= bits >> 1;
    bits ^= bits >> 2;
    bits ^= bits >> 4;
    bits ^= bits >> 8;
    bits ^= bits >> 16;
    bits ^= bits >> 32;
    return bits;
}

} // namespace

// The common case, a box under 64 x 64 whose contours neither touch nor overlap: each row's
// crossings as a word, place x at bit 63 - x. A row alternates between crossings going up
// and going down, so the pixels inside are those after an odd number of crossings. Returns
// false, leaving the decision to fillByGrid, where contours meet.
bool PixelOutlineFill::fillByMasks(const FT_Outline &outline, int xMin, int yMax, int width,
                                   int rows)
{
    // Only the box's rows and columns are used and cleared.
    std::uint64_t up[64], down[64], right[64], left[64];
    std::fill_n(up, rows, 0);
    std::fill_n(down, rows, 0);
    std::fill_n(right, width, 0);
    std::fill_n(left, width, 0);
    const bool drawn = forEachEdge(
            outline, xMin, yMax,
            [&](int column, int from, int to, bool upwards) {
                const std::uint64_t bit = std::uint64_t(1) << (63 - column);
                std::uint64_t *words = upwards ? up : down;
                for (int row = from; row < to; ++row) {
                    if (words[row] & bit)
                        return false; // two edges alike at one place
                    words[row] |= bit;
                }
                return true;
            },
            [&](int row, int from, int to, bool rightwards) {
                const std::uint64_t bit = std::uint64_t(1) << (63 - row);
                std::uint64_t *words = rightwards ? right : left;
                for (int column = from; column < to; ++column)
                    words[column] |= bit;
                return true;
            });
    if (!drawn)
        return false;
    // Edges going both ways at one place: contours touching, or a spike.
    for (int column = 0; column < width; ++column) {
        if (right[column] & left[column])
            return false;
    }
    const int pitch = (width + 7) / 8;
    m_bits.assign(static_cast<std::size_t>(pitch) * rows, 0);
    for (int row = 0; row < rows; ++row) {
        const std::uint64_t all = up[row] | down[row];
        if ((up[row] & down[row]) || std::popcount(all) % 2 != 0)
            return false;
        const std::uint64_t inside = prefixParity(all);
        const std::uint64_t starts = all & inside;
        const std::uint64_t ends = all & ~inside;
        const bool alternates = ((starts & ~up[row]) == 0 && (ends & ~down[row]) == 0)
                || ((starts & ~down[row]) == 0 && (ends & ~up[row]) == 0);
        if (!alternates)
            return false;
        unsigned char *bits = m_bits.data() + static_cast<std::size_t>(row) * pitch;
        for (int b = 0; b < pitch; ++b)
            bits[b] = static_cast<unsigned char>(inside >> (56 - 8 * b));
    }
    return true;
}

// Any box up to MaxSide: a count of the crossings at each place of each line, walked place
// by place.
bool PixelOutlineFill::fillByGrid(const FT_Outline &outline, int xMin, int yMax, int width,
                                  int rows)
{
    const int rowLength = width + 1;
    const int columnLength = rows + 1;
    m_rows.assign(static_cast<std::size_t>(rows) * rowLength, Crossings {});
    m_columns.assign(static_cast<std::size_t>(width) * columnLength, Crossings {});
    const auto count = [](Crossings &at, bool up) {
        std::uint8_t &n = up ? at.up : at.down;
        if (n == 0xFF)
            return false;
        ++n;
        return true;
    };
    const bool drawn = forEachEdge(
            outline, xMin, yMax,
            [&](int column, int from, int to, bool up) {
                for (int row = from; row < to; ++row) {
                    if (!count(m_rows[static_cast<std::size_t>(row) * rowLength + column], up))
                        return false;
                }
                return true;
            },
            [&](int row, int from, int to, bool right) {
                for (int column = from; column < to; ++column) {
                    if (!count(m_columns[static_cast<std::size_t>(column) * columnLength + row],
                               right))
                        return false;
                }
                return true;
            });
    if (!drawn)
        return false;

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
    // middle of the columns it spans (a pixel's centre never lies on an edge).
    const bool filled = (width < 64 && rows < 64 && fillByMasks(outline, xMin, yMax, width, rows))
            || fillByGrid(outline, xMin, yMax, width, rows);
    if (!filled)
        return false;
    m_bitmap.width = static_cast<unsigned>(width);
    m_bitmap.rows = static_cast<unsigned>(rows);
    m_bitmap.pitch = (width + 7) / 8;
    m_bitmap.buffer = m_bits.data();
    m_left = xMin;
    m_top = yMax;
    return true;
}

} // namespace glyph
