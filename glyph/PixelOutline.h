// SPDX-License-Identifier: MIT
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <vector>

namespace rastercode {

// Fills outlines drawn on the pixel grid, as pixel fonts turned into OpenType or TrueType
// are: every point on a whole pixel, every segment a horizontal or vertical line. Such an
// outline covers whole pixels, so it needs no rasteriser: the pixels inside it are set,
// which are exactly the pixels FreeType's monochrome rasteriser sets (no span is narrower
// than a pixel, so its drop-out rules never apply). It is many times cheaper.
//
// Any other outline is left to FreeType (fill() returns false): one with curves, slanted
// or off-grid lines, or an empty one; one whose contours overlap so that a pixel is
// wound twice (where fill rules differ); one with a zero-width spike outside its ink
// (where drop-out rules could add a pixel).
//
// One object serves a whole font: its buffers are reused from glyph to glyph.
class PixelOutlineFill
{
public:
    PixelOutlineFill();

    // Fills the outline (in 26.6 pixels, y upwards, as FreeType loads it) into bitmap().
    bool fill(const FT_Outline &outline);

    // After a successful fill(): one bit a pixel (FT_PIXEL_MODE_MONO), rows from the top,
    // bit 7 of a byte the leftmost of its eight columns; valid until the next fill().
    const FT_Bitmap &bitmap() const { return m_bitmap; }
    // The bitmap's left column and the rows above the baseline of its top row, as
    // FreeType's bitmap_left and bitmap_top.
    int left() const { return m_left; }
    int top() const { return m_top; }

private:
    // Where an edge crosses the middle of a pixel line: a row (vertical edges) or a
    // column (horizontal edges).
    struct Crossing
    {
        int line; // the row's or column's coordinate, in pixels
        int at; // where along it, in pixels
        int direction; // +1 or -1
    };

    template<typename Span>
    static bool sweep(std::vector<Crossing> &crossings, const Span &span);

    std::vector<Crossing> m_rows;
    std::vector<Crossing> m_columns;
    std::vector<unsigned char> m_bits;
    FT_Bitmap m_bitmap;
    int m_left = 0;
    int m_top = 0;
};

} // namespace rastercode
