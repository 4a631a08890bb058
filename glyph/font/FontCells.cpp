// SPDX-License-Identifier: MIT
#include "FontCells.h"

#include "GlyphSheet.h"
#include "InputError.h"

#include <algorithm>
#include <string>

namespace glyph {

namespace {

// The rows and columns of a glyph that hold ink, against the pen on the baseline: x to the
// right, y upwards; half-open. Empty for a glyph without ink.
struct InkBox
{
    // right and top lie one past the last inked pixel, so right - left is the width.
    int left = 0, right = 0, bottom = 0, top = 0;
    bool empty = true;
};

// Looks at lit pixels rather than the picture's size, so blank margins do not widen the box. The
// glyph must have metrics, as they are dereferenced unchecked.
InkBox inkOf(const Glyph &glyph)
{
    InkBox box;
    const Picture &picture = glyph.picture;
    const GlyphMetrics &m = *glyph.metrics;
    for (int row = 0; row < picture.height(); ++row)
        for (int column = 0; column < picture.width(); ++column) {
            if (!picture.pixel(column, row))
                continue;
            const int x = m.left + column;
            const int y = m.top - row; // the pixel's upper edge
            if (box.empty) {
                // The first lit pixel replaces the box; widening the zeros instead would pull the
                // origin into it.
                box = { x, x + 1, y - 1, y, false };
                continue;
            }
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x + 1);
            box.bottom = std::min(box.bottom, y - 1);
            box.top = std::max(box.top, y);
        }
    return box;
}

} // namespace

int placeAxis(int cellSize, int boxLow, int boxHigh, int inkLow, int inkHigh)
{
    // Integer division leaves an odd spare pixel at the end: a box from -6 to 1 in a cell of 8
    // gives 6 + 1 / 2 = 6, so the free row is the last one.
    int origin = boxHigh - boxLow <= cellSize ? -boxLow + (cellSize - (boxHigh - boxLow)) / 2
                                              : -inkLow;
    // Ink that fits can stick out on one side at most, so a single shift is enough. Ink longer
    // than the cell stays where the step above put it.
    if (inkHigh - inkLow <= cellSize) {
        if (inkLow + origin < 0)
            origin = -inkLow;
        else if (inkHigh + origin > cellSize)
            origin = cellSize - inkHigh;
    }
    return origin;
}

// Fixed cells are returned as they came. Glyphs with metrics take two passes: the first measures
// the common cell, the second copies each picture into it.
FontCells fontCells(const Font &font, int maxSide)
{
    FontCells cells;
    // The starting values take in the pen and the baseline and keep the cell at least 1 x 1, even
    // for a font with no glyphs or only spaces.
    int left = 0, right = 1, top = 1, bottom = 0;
    const Glyph *fixed = nullptr;
    // The font's line box, where it gives one: the union of the ink and the widest advance.
    const bool lineBox = font.ascent && font.descent;
    int maxAdvance = 0;
    InkBox ink;
    for (const Glyph &glyph : font.glyphs) {
        const Picture &picture = glyph.picture;
        if (!glyph.metrics) {
            if (fixed
                && (picture.width() != fixed->picture.width()
                    || picture.height() != fixed->picture.height()))
                throw InputError(glyphLabel(glyph.codePoint) + " is a cell of "
                                 + std::to_string(picture.width()) + " x "
                                 + std::to_string(picture.height()) + ", "
                                 + glyphLabel(fixed->codePoint) + " one of "
                                 + std::to_string(fixed->picture.width()) + " x "
                                 + std::to_string(fixed->picture.height()));
            // Each fixed cell is compared with the one before it; as all earlier ones are equal,
            // that is enough to find a difference.
            fixed = &glyph;
            continue;
        }
        const GlyphMetrics &m = *glyph.metrics;
        right = std::max(right, m.advance);
        maxAdvance = std::max(maxAdvance, m.advance);
        if (lineBox) {
            const InkBox glyphInk = inkOf(glyph);
            if (!glyphInk.empty)
                ink = ink.empty ? glyphInk
                                : InkBox { std::min(ink.left, glyphInk.left),
                                           std::max(ink.right, glyphInk.right),
                                           std::min(ink.bottom, glyphInk.bottom),
                                           std::max(ink.top, glyphInk.top), false };
        }
        // A glyph without a picture, such as a space, counts by its advance alone.
        if (picture.width() == 0 || picture.height() == 0)
            continue;
        left = std::min(left, m.left);
        right = std::max(right, m.left + picture.width());
        top = std::max(top, m.top);
        bottom = std::min(bottom, m.top - picture.height());
    }
    if (fixed) {
        // Past this block no glyph is without metrics, which the copying pass below relies on.
        if (std::any_of(font.glyphs.begin(), font.glyphs.end(),
                        [](const Glyph &g) { return g.metrics.has_value(); }))
            throw InputError("the font mixes fixed cells and glyphs with their own boxes");
        cells.glyphs = font.glyphs;
        return cells;
    }
    int width = right - left;
    int height = top - bottom;
    if (lineBox) {
        // No ink at all (only spaces): the line box alone decides.
        const int ascent = *font.ascent;
        const int descent = *font.descent;
        // With a widest advance of 5 and ink from -1 to 6 the width is 6 + 1 = 7.
        width = std::max({ maxAdvance, ink.right, 1 }) - std::min(0, ink.left);
        // With ascent 8, descent 2 and ink from -3 to 9 the height is 10 + 1 + 1 = 12.
        height = std::max(ascent + descent, 1) + std::max(0, ink.top - ascent)
                + std::max(0, -ink.bottom - descent);
        // Axes as the placement sees them: x to the right, y downwards from the baseline.
        const int penX = placeAxis(width, 0, maxAdvance, ink.left, ink.right);
        // Downwards, heights above the baseline turn negative. In the example of 12 rows the box
        // runs from -8 to 2 and the ink from -9 to 3; centring gives row 9, and all the ink fits.
        const int baseline = placeAxis(height, -ascent, descent, -ink.top, -ink.bottom);
        // Turns the placement back into the pen's coordinates, so that the code below serves both
        // ways of measuring.
        left = -penX;
        top = baseline;
        bottom = baseline - height;
    }
    // Checked before any picture of the common size is made.
    if (width > maxSide || height > maxSide)
        throw InputError("the glyphs need a common cell of " + std::to_string(width) + " x "
                                 + std::to_string(height) + ", larger than the "
                                 + std::to_string(maxSide) + " x " + std::to_string(maxSide)
                                 + " a glyph of the output can be",
                         Fault::GlyphsTooLarge);
    cells.descent = -bottom;
    cells.penColumn = -left;
    cells.glyphs.reserve(font.glyphs.size());
    for (const Glyph &glyph : font.glyphs) {
        Picture picture(width, height, glyph.picture.depth());
        const GlyphMetrics &m = *glyph.metrics;
        for (int row = 0; row < glyph.picture.height(); ++row)
            for (int column = 0; column < glyph.picture.width(); ++column)
                if (const int level = glyph.picture.level(column, row)) {
                    // The cell's left column is `left`: with left = -1, a glyph whose own left is
                    // 0 starts in column 1.
                    const int x = m.left - left + column;
                    const int y = top - m.top + row;
                    // With a line box the cell is measured from pixel(), while this copies by
                    // level(), so a position may fall outside. Without one the cell covers whole
                    // pictures.
                    if (x >= 0 && x < width && y >= 0 && y < height)
                        picture.setLevel(x, y, level);
                }
        cells.glyphs.emplace_back(glyph.codePoint, picture);
    }
    return cells;
}

// Only the glyphs are replaced; the font's other fields, its line measures among them, are copied
// unchanged.
Font cellFont(const Font &font, int maxSide)
{
    Font cells = font;
    cells.glyphs = fontCells(font, maxSide).glyphs;
    return cells;
}

Font boxFont(const Font &font)
{
    Font boxes = font;
    for (Glyph &glyph : boxes.glyphs) {
        if (glyph.metrics)
            continue;
        // A top equal to the height puts the cell's last row directly on the baseline.
        glyph.metrics = GlyphMetrics { 0, glyph.picture.height(), glyph.picture.width() };
        // The first converted cell sets the line height; later ones find it set.
        if (!boxes.lineHeight)
            boxes.lineHeight = glyph.picture.height();
    }
    return boxes;
}

} // namespace glyph
