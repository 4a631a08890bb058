// SPDX-License-Identifier: MIT
#pragma once

#include "Glyph.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace glyph {

// A glyph as the graphics libraries' font formats see it: a box of pixels placed against
// the pen on the baseline. Font coordinates: x counts columns right of the pen, y rows up
// from the baseline, 0 being the row just above it; the box covers x..x+w-1, y..y+h-1.
struct GlyphBox
{
    char32_t code = 0;
    int w = 0, h = 0;
    int x = 0; // left column
    int y = 0; // bottom row (so the glyph's metrics' top is y + h)
    int advance = 0;
    std::vector<std::uint8_t> ink; // w * h, row by row from the top

    // The pixel at column c, row r of the box counted from its top left.
    bool at(int column, int row) const { return ink[std::size_t(row * w + column)] != 0; }
    // The pixel at a place in font coordinates; clear outside the box.
    bool inkAt(int fontX, int fontY) const;
    // Cuts the box to its set pixels. A blank glyph becomes 0 x 0 with its bottom at its
    // old top, its left edge unchanged.
    void trim();
    // How many set pixels lie outside the rectangle (font coordinates).
    int inkOutside(int left, int bottom, int width, int height) const;
};

// Rows of a fixed cell below the baseline when the caller states none: the rows under the
// lowest set pixel of the first of 'A', 'H', U+0410 'А' and U+0391 'Α' the font has as a
// fixed cell with ink; 0 (the cell stands on the baseline) when it has none of them.
int defaultCellDescent(const GlyphList &glyphs);

// Each glyph's box: a glyph with metrics where they put it; a fixed cell (no metrics) with
// its left column on the pen, its bottom `cellDescent` rows below the baseline (unset:
// defaultCellDescent) and the cell's width as its advance.
std::vector<GlyphBox> glyphBoxes(const GlyphList &glyphs, std::optional<int> cellDescent);

} // namespace glyph
