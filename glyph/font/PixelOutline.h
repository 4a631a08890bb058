// SPDX-License-Identifier: MIT
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

namespace glyph {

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
    // Where edges cross the middle of the pixel lines, one entry a line and a place along
    // it (columns 0..width, or rows 0..rows): how many edges cross there going up (or
    // right) and going down (or left).
    struct Crossings
    {
        std::uint8_t up = 0;
        std::uint8_t down = 0;
    };

    static bool sweepLine(const Crossings *line, int length, unsigned char *bits);
    bool fillByMasks(const FT_Outline &outline, int xMin, int yMax, int width, int rows);
    bool fillByGrid(const FT_Outline &outline, int xMin, int yMax, int width, int rows);

    std::vector<Crossings> m_rows; // vertical edges, by row
    std::vector<Crossings> m_columns; // horizontal edges, by column
    std::vector<unsigned char> m_bits;
    FT_Bitmap m_bitmap;
    int m_left = 0;
    int m_top = 0;
};

} // namespace glyph
