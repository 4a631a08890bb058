// SPDX-License-Identifier: MIT
#include "GlyphBox.h"

#include <algorithm>

namespace glyph {

// Places glyph pictures in font coordinates and measures or cuts their ink there. Boxes are built
// from glyphs first, fixed cells being lowered by a descent that is either given or derived from a
// reference letter. Trimming and the ink queries then rely on a box's x, y, w, h and ink agreeing:
// ink is stored from the top down while y names the bottom row, so stored row r lies at font row y
// + h - 1 - r.
bool GlyphBox::inkAt(int fontX, int fontY) const
{
    const int column = fontX - x;
    const int row = y + h - 1 - fontY;
    return column >= 0 && column < w && row >= 0 && row < h && at(column, row);
}

void GlyphBox::trim()
{
    // The bounds start inside out, so the first set pixel fixes all four; bottom still at -1 means
    // there was none.
    int top = h, bottom = -1, left = w, right = -1;
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            if (!at(column, row))
                continue;
            top = std::min(top, row);
            bottom = row;
            left = std::min(left, column);
            right = std::max(right, column);
        }
    }
    if (bottom < 0) {
        y += h;
        w = h = 0;
        ink.clear();
        return;
    }
    // Filled before w and h change, because at() finds a pixel by the old w.
    std::vector<std::uint8_t> cut;
    cut.reserve(std::size_t((right - left + 1) * (bottom - top + 1)));
    for (int row = top; row <= bottom; ++row)
        for (int column = left; column <= right; ++column)
            cut.push_back(at(column, row) ? 1 : 0);
    x += left;
    // Raises the bottom by the rows cut under the ink: y -2, h 8 and bottom 5 give y 0.
    y += h - 1 - bottom;
    w = right - left + 1;
    h = bottom - top + 1;
    ink = std::move(cut);
}

int GlyphBox::inkOutside(int left, int bottom, int width, int height) const
{
    int outside = 0;
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            const int fontX = x + column;
            const int fontY = y + h - 1 - row;
            if (at(column, row)
                && (fontX < left || fontX >= left + width || fontY < bottom
                    || fontY >= bottom + height))
                ++outside;
        }
    }
    return outside;
}

int defaultCellDescent(const GlyphList &glyphs)
{
    // The letters are the outer loop, so their order decides, not the font's; a blank one falls
    // through to the next.
    for (const char32_t reference : { U'A', U'H', U'\u0410', U'\u0391' }) {
        for (const Glyph &glyph : glyphs) {
            if (glyph.codePoint != reference || glyph.metrics)
                continue;
            const Picture &picture = glyph.picture;
            for (int row = picture.height() - 1; row >= 0; --row)
                for (int column = 0; column < picture.width(); ++column)
                    if (picture.pixel(column, row))
                        return picture.height() - 1 - row;
        }
    }
    return 0;
}

std::vector<GlyphBox> glyphBoxes(const GlyphList &glyphs, std::optional<int> cellDescent)
{
    const int descent = cellDescent ? *cellDescent : defaultCellDescent(glyphs);
    std::vector<GlyphBox> boxes;
    boxes.reserve(glyphs.size());
    for (const Glyph &glyph : glyphs) {
        GlyphBox box;
        box.code = glyph.codePoint;
        box.w = glyph.picture.width();
        box.h = glyph.picture.height();
        if (glyph.metrics) {
            box.x = glyph.metrics->left;
            // A top of 7 and 9 rows give y -2: two rows below the baseline.
            box.y = glyph.metrics->top - box.h;
            box.advance = glyph.metrics->advance;
        } else {
            box.x = 0;
            box.y = -descent;
            box.advance = box.w;
        }
        box.ink.resize(std::size_t(box.w * box.h));
        for (int row = 0; row < box.h; ++row)
            for (int column = 0; column < box.w; ++column)
                box.ink[std::size_t(row * box.w + column)] = glyph.picture.pixel(column, row);
        boxes.push_back(std::move(box));
    }
    return boxes;
}

} // namespace glyph
