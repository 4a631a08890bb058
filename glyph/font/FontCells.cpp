// SPDX-License-Identifier: MIT
#include "FontCells.h"

#include "GlyphSheet.h"
#include "InputError.h"

#include <algorithm>
#include <string>

namespace glyph {

FontCells fontCells(const Font &font, int maxCell)
{
    FontCells cells;
    int left = 0, right = 1, top = 1, bottom = 0;
    const Glyph *fixed = nullptr;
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
            fixed = &glyph;
            continue;
        }
        const GlyphMetrics &m = *glyph.metrics;
        right = std::max(right, m.advance);
        if (picture.width() == 0 || picture.height() == 0)
            continue;
        left = std::min(left, m.left);
        right = std::max(right, m.left + picture.width());
        top = std::max(top, m.top);
        bottom = std::min(bottom, m.top - picture.height());
    }
    if (fixed) {
        if (std::any_of(font.glyphs.begin(), font.glyphs.end(),
                        [](const Glyph &g) { return g.metrics.has_value(); }))
            throw InputError("the font mixes fixed cells and glyphs with their own boxes");
        cells.glyphs = font.glyphs;
        return cells;
    }
    const int width = right - left;
    const int height = top - bottom;
    if (width > maxCell || height > maxCell)
        throw InputError("the glyphs need a common cell of " + std::to_string(width) + " x "
                         + std::to_string(height) + ", larger than the " + std::to_string(maxCell)
                         + " x " + std::to_string(maxCell) + " a glyph of the output can be");
    cells.descent = -bottom;
    cells.penColumn = -left;
    cells.glyphs.reserve(font.glyphs.size());
    for (const Glyph &glyph : font.glyphs) {
        Picture picture(width, height);
        const GlyphMetrics &m = *glyph.metrics;
        for (int row = 0; row < glyph.picture.height(); ++row)
            for (int column = 0; column < glyph.picture.width(); ++column)
                if (glyph.picture.pixel(column, row))
                    picture.setPixel(m.left - left + column, top - m.top + row, true);
        cells.glyphs.emplace_back(glyph.codePoint, picture);
    }
    return cells;
}

} // namespace glyph
