// SPDX-License-Identifier: MIT
#include "FontCells.h"

#include "GlyphSheet.h"
#include "InputError.h"
#include "U8g2Font.h"

#include <gtest/gtest.h>

using namespace glyph;

namespace {

// Checks how fontCells brings glyphs into one cell: their places against the pen and baseline, the
// fixed cells it passes through, and the fonts it refuses with their exact messages. Fonts are
// built by hand from small pictures with metrics in the order left, top, advance. The first test
// also sends the cells through the U8g2 encoder and decoder, to show that descent and penColumn
// are enough to recover each glyph's place.
TEST(FontCells, GlyphsKeepTheirPlacesOnOneBaselineAndPen)
{
    Font font;
    font.glyphs.emplace_back(U' ', Picture(), GlyphMetrics { 0, 0, 3 });
    font.glyphs.emplace_back(U'A', readPicture(".#.\n#.#\n###\n#.#\n"), GlyphMetrics { 0, 4, 4 });
    font.glyphs.emplace_back(U'j', readPicture(".#\n..\n.#\n##\n"), GlyphMetrics { -1, 3, 2 });
    // "j" starts one column left of the pen and "A" advances to 4, so the cell spans columns -1 to
    // 4. "A" reaches 4 rows up and "j" 1 row below the baseline, which makes it 5 x 5.
    const FontCells cells = fontCells(font);
    EXPECT_EQ(cells.descent, 1);
    EXPECT_EQ(cells.penColumn, 1);
    EXPECT_EQ(writeSheet(cells.glyphs),
              "--- ' ' U+0020\n"
              ".....\n.....\n.....\n.....\n.....\n"
              "--- 'A' U+0041\n"
              "..#..\n.#.#.\n.###.\n.#.#.\n.....\n"
              "--- 'j' U+006A\n"
              ".....\n.#...\n.....\n.#...\n##...\n");

    // Encoded again as fixed cells on that baseline, every glyph lights the same pixels.
    const U8g2Decoding again = decodeU8g2(
            encodeU8g2(Font { cells.glyphs, {} }, { .cellDescent = cells.descent }).bytes);
    for (std::size_t i = 0; i < font.glyphs.size(); ++i) {
        const Glyph &before = font.glyphs[i];
        const Glyph &after = again.font.glyphs[i];
        EXPECT_EQ(after.picture, before.picture) << glyphLabel(before.codePoint);
        // The space has no ink, so there is no place to compare.
        if (before.picture.width() > 0) {
            // Decoded positions count from the cell's left column; taking off penColumn leads back
            // to the pen.
            EXPECT_EQ(after.metrics->left - cells.penColumn, before.metrics->left);
            EXPECT_EQ(after.metrics->top, before.metrics->top);
        }
    }
}

TEST(FontCells, FixedCellsStayAndWhatCannotShareACellIsRefused)
{
    const GlyphList fixed = { { U'a', Picture(5, 7) }, { U'b', Picture(5, 7) } };
    EXPECT_EQ(fontCells(Font { fixed, {} }).glyphs, fixed);

    // Returns the message itself, so the wording is compared and not just the fact of a throw.
    const auto error = [](const Font &font) -> std::string {
        try {
            fontCells(font);
        } catch (const InputError &e) {
            return e.what();
        }
        return "no error";
    };
    // The glyph that breaks the common size is named first, the one it is compared with second.
    EXPECT_EQ(error(Font { { { U'a', Picture(5, 7) }, { U'b', Picture(6, 7) } }, {} }),
              "'b' U+0062 is a cell of 6 x 7, 'a' U+0061 one of 5 x 7");
    EXPECT_EQ(error(Font { { { U'a', Picture(5, 7) },
                             { U'b', Picture(1, 1), GlyphMetrics { 0, 1, 1 } } },
                           {} }),
              "the font mixes fixed cells and glyphs with their own boxes");
    // A tall glyph above the baseline and a deep one below it need 20 rows together.
    EXPECT_EQ(error(Font { { { U'a', Picture(2, 10), GlyphMetrics { 0, 10, 3 } },
                             { U'b', Picture(2, 10), GlyphMetrics { 0, 0, 3 } } },
                           {} }),
              "the glyphs need a common cell of 3 x 20, larger than the 16 x 16 a glyph of the "
              "output can be");
}

// The common cell is bound by what the cells go to: 20 rows are too many for the packing
// modes, not for a bitmap layout.
TEST(FontCells, TheCommonCellIsBoundByWhatTheOutputHolds)
{
    // One glyph covers rows 10 down to 0, the other 0 down to -10. The width of 3 comes from the
    // advance, as the pictures are only 2 wide.
    const Font tallAndDeep { { { U'a', Picture(2, 10), GlyphMetrics { 0, 10, 3 } },
                               { U'b', Picture(2, 10), GlyphMetrics { 0, 0, 3 } } },
                             {} };
    const struct
    {
        int maxCell;
        // 19 and 20 sit on either side of the need: a cell exactly as large as the bound is
        // accepted.
        bool fits;
    } cases[] = { { PackingMaxSize, false }, { 19, false }, { 20, true }, { GlyphMaxSize, true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.maxCell);
        if (!c.fits) {
            EXPECT_THROW(fontCells(tallAndDeep, c.maxCell), InputError);
            continue;
        }
        const FontCells cells = fontCells(tallAndDeep, c.maxCell);
        ASSERT_EQ(cells.glyphs.size(), 2u);
        EXPECT_EQ(cells.glyphs[0].picture.width(), 3);
        EXPECT_EQ(cells.glyphs[0].picture.height(), 20);
        // All ten rows of the deep glyph lie below the baseline.
        EXPECT_EQ(cells.descent, 10);
    }
}

} // namespace
