// SPDX-License-Identifier: MIT
#include "PixelOutline.h"

#include <gtest/gtest.h>

#include FT_OUTLINE_H

#include <filesystem>
#include <string>
#include <vector>

using namespace glyph;

namespace {

// A contour as its corners in whole pixels, y upwards.
using Contour = std::vector<std::pair<int, int>>;

// An FT_Outline over vectors owned here.
struct OutlineData
{
    // The outline below points into these three vectors, so they must stay unresized while it is
    // in use; a copy of the struct would carry an outline still aimed at the source's storage.
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<short> ends;
    FT_Outline outline {};

    // `unit` is the number of 26.6 units given to one corner step: 64 puts corners on whole
    // pixels, while 32 turns a corner at 3 into 96, halfway between two pixels.
    OutlineData(const std::vector<Contour> &contours, int flags, int unit = 64)
    {
        for (const Contour &contour : contours) {
            for (const auto &[x, y] : contour) {
                points.push_back({ x * unit, y * unit });
                tags.push_back(FT_CURVE_TAG_ON);
            }
            // An entry is the index of the contour's last point, inclusive: two squares of four
            // corners give 3 and 7. The closing edge back to the first corner is implied and takes
            // no point of its own.
            ends.push_back(static_cast<short>(points.size() - 1));
        }
        // The pointers are taken only once the loops are done, as a push_back may move a vector's
        // storage and leave an earlier pointer dangling.
        outline.n_points = static_cast<short>(points.size());
        outline.n_contours = static_cast<short>(ends.size());
        outline.points = points.data();
        outline.tags = tags.data();
        outline.contours = ends.data();
        outline.flags = flags;
    }
};

// Draws a one-bit bitmap as text, top row first, each row ending in a newline. A row thus takes
// width + 1 characters, which the whole-font test relies on to find a pixel in the text.
std::string art(const FT_Bitmap &bitmap)
{
    std::string text;
    for (unsigned y = 0; y < bitmap.rows; ++y) {
        const unsigned char *row = bitmap.buffer + static_cast<std::ptrdiff_t>(y) * bitmap.pitch;
        // The leftmost pixel is the high bit of its byte: x = 10 reads byte 1 and shifts it right
        // by 5.
        for (unsigned x = 0; x < bitmap.width; ++x)
            text += (row[x >> 3] >> (7 - (x & 7))) & 1 ? '#' : '.';
        text += '\n';
    }
    return text;
}

// What FreeType's monochrome rasteriser makes of the outline, in the box `left`, `top`,
// `width` x `rows` (pixels).
std::string freeTypeArt(FT_Library library, FT_Outline outline, int left, int top, int width,
                        int rows)
{
    // The rasteriser draws into this buffer rather than allocating one, so it starts zeroed for
    // untouched pixels to read as blank.
    std::vector<unsigned char> bits(static_cast<std::size_t>((width + 7) / 8) * rows);
    FT_Bitmap bitmap {};
    bitmap.width = static_cast<unsigned>(width);
    bitmap.rows = static_cast<unsigned>(rows);
    bitmap.pitch = (width + 7) / 8;
    bitmap.buffer = bits.data();
    bitmap.pixel_mode = FT_PIXEL_MODE_MONO;
    bitmap.num_grays = 2;
    // The outline comes by value, but its points pointer still leads to the caller's array;
    // shifting a copy keeps the caller's outline as it was.
    std::vector<FT_Vector> moved(outline.points, outline.points + outline.n_points);
    // Moves the box's lower left corner to the origin, where the bitmap begins. With top 1 and
    // rows 4 the bottom is -3, so a point at y = -3 lands on 0 and one at y = 1 on 4.
    for (FT_Vector &p : moved) {
        p.x -= left * 64;
        p.y -= (top - rows) * 64;
    }
    outline.points = moved.data();
    // EXPECT rather than ASSERT, since an ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_EQ(FT_Outline_Get_Bitmap(library, &outline, &bitmap), 0);
    return art(bitmap);
}

struct FillCase
{
    const char *name;
    std::vector<Contour> contours;
    bool filled; // else left to FreeType
    std::string art; // when filled
};

// Outer contours clockwise as TrueType draws them, holes the other way; CFF turns both.
const Contour Square = { { 0, 0 }, { 0, 3 }, { 3, 3 }, { 3, 0 } };

TEST(PixelOutline, FillsAsFreeTypesRasteriserDoes)
{
    // The cases reach both ways of filling. Squares side by side have an edge down and one up at
    // column 2, so fillByMasks declines and fillByGrid accepts them, the winding there being 1
    // already. The shape 70 pixels wide goes straight to the grid.
    const std::vector<FillCase> cases = {
        { "a square", { Square }, true, "###\n###\n###\n" },
        { "the other way round",
          { { { 0, 0 }, { 3, 0 }, { 3, 3 }, { 0, 3 } } },
          true,
          "###\n###\n###\n" },
        { "below and left of the origin",
          { { { -2, -3 }, { -2, 1 }, { 1, 1 }, { 1, -3 } } },
          true,
          "###\n###\n###\n###\n" },
        { "a ring: a hole wound the other way",
          { { { 0, 0 }, { 0, 5 }, { 5, 5 }, { 5, 0 } },
            { { 1, 1 }, { 4, 1 }, { 4, 4 }, { 1, 4 } } },
          true,
          "#####\n#...#\n#...#\n#...#\n#####\n" },
        { "an L in one contour",
          { { { 0, 0 }, { 0, 4 }, { 1, 4 }, { 1, 1 }, { 3, 1 }, { 3, 0 } } },
          true,
          "#..\n#..\n#..\n###\n" },
        { "two squares touching side by side",
          { { { 0, 0 }, { 0, 2 }, { 2, 2 }, { 2, 0 } },
            { { 2, 0 }, { 2, 2 }, { 4, 2 }, { 4, 0 } } },
          true,
          "####\n####\n" },
        { "two squares touching at a corner",
          { { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } },
            { { 1, 1 }, { 1, 2 }, { 2, 2 }, { 2, 1 } } },
          true,
          ".#\n#.\n" },
        { "apart, with a gap of a pixel",
          { { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } },
            { { 2, 0 }, { 2, 1 }, { 3, 1 }, { 3, 0 } } },
          true,
          "#.#\n" },
        { "points in the middle of edges",
          { { { 0, 0 }, { 0, 1 }, { 0, 2 }, { 1, 2 }, { 2, 2 }, { 2, 0 }, { 1, 0 } } },
          true,
          "##\n##\n" },
        { "overlapping squares wound alike: refused",
          { Square, { { 1, 1 }, { 1, 4 }, { 4, 4 }, { 4, 1 } } },
          false,
          "" },
        { "a slanted edge: refused", { { { 0, 0 }, { 0, 3 }, { 3, 0 } } }, false, "" },
        { "a spike of no width outside the ink: refused",
          { { { 0, 0 }, { 0, 2 }, { 2, 2 }, { 2, 0 }, { 3, 0 }, { 3, 2 }, { 3, 0 } } },
          false,
          "" },
        { "a flat line alone: refused", { { { 0, 1 }, { 3, 1 } } }, false, "" },
        { "wider than a word of 64 pixels, with a hole",
          { { { -5, 0 }, { -5, 3 }, { 65, 3 }, { 65, 0 } },
            { { 60, 1 }, { 62, 1 }, { 62, 2 }, { 60, 2 } } },
          true,
          "" },
        { "two squares touching at a corner, the other way",
          { { { 0, 1 }, { 0, 2 }, { 1, 2 }, { 1, 1 } },
            { { 1, 0 }, { 1, 1 }, { 2, 1 }, { 2, 0 } } },
          true,
          "#.\n.#\n" },
        { "a hole reaching the outer edge, edges coming and going outside the ink: refused",
          { { { 0, 0 }, { 0, 3 }, { 3, 3 }, { 3, 0 } },
            { { 0, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } } },
          false,
          "" },
        { "a spike of no height outside the ink: refused",
          { { { 0, 0 }, { 0, 2 }, { 2, 2 }, { 2, 3 }, { 2, 2 }, { 2, 0 } } },
          false,
          "" },
    };

    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    for (const FillCase &c : cases) {
        SCOPED_TRACE(c.name);
        // With FreeType's drop-out control off, on (the default) and smart, as fonts ask.
        for (const int flags : { FT_OUTLINE_IGNORE_DROPOUTS, FT_OUTLINE_NONE,
                                 FT_OUTLINE_SMART_DROPOUTS | FT_OUTLINE_INCLUDE_STUBS }) {
            // The flags steer only FreeType's rasteriser; fill() does not read them, so its answer
            // has to be the same in all three rounds.
            OutlineData data(c.contours, flags);
            PixelOutlineFill fill;
            // Stops the test on a wrong answer, as the bitmap read below means something only
            // after a successful fill().
            ASSERT_EQ(fill.fill(data.outline), c.filled);
            if (!c.filled)
                continue;
            const FT_Bitmap &bitmap = fill.bitmap();
            // An empty drawing on a filled case skips this check, leaving the comparison with
            // FreeType to judge it.
            if (!c.art.empty()) {
                EXPECT_EQ(art(bitmap), c.art);
            }
            EXPECT_EQ(art(bitmap),
                      freeTypeArt(library, data.outline, fill.left(), fill.top(),
                                  static_cast<int>(bitmap.width), static_cast<int>(bitmap.rows)));
        }
    }

    // Off the pixel grid, or with a curve: left to FreeType.
    OutlineData half({ Square }, 0, 32);
    PixelOutlineFill fill;
    EXPECT_FALSE(fill.fill(half.outline));
    OutlineData curved({ Square }, 0);
    // The outline's tags pointer leads to this vector, so the change is seen by fill(), which
    // turns down an outline at its first point that is not on the curve.
    curved.tags[1] = FT_CURVE_TAG_CONIC;
    EXPECT_FALSE(fill.fill(curved.outline));
    FT_Done_FreeType(library);
}

// Every glyph of a pixel font made into OpenType, where one is installed (Debian's
// fonts-unifont; the font benchmark installs it): the glyphs filled here equal FreeType's.
TEST(PixelOutline, FillsAWholePixelFontAsFreeTypeDoes)
{
    const std::string path = "/usr/share/fonts/opentype/unifont/unifont.otf";
    if (!std::filesystem::exists(path))
        GTEST_SKIP() << path << " is not installed";
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, path.c_str(), 0, &face), 0);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 16), 0);
    // One object for the whole font, so bits left over from an earlier glyph would show up as a
    // mismatch.
    PixelOutlineFill fill;
    int filled = 0, compared = 0;
    // Every 7th glyph keeps the test short while reaching every block of the font.
    for (FT_Long index = 1; index < face->num_glyphs; index += 7) {
        ASSERT_EQ(FT_Load_Glyph(face, static_cast<FT_UInt>(index),
                                FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO),
                  0);
        // Counted before fill() is asked, so refused glyphs, blank ones included, weigh against
        // the share required at the end.
        ++compared;
        if (!fill.fill(face->glyph->outline))
            continue;
        ++filled;
        // fill() has to read the outline before FT_Render_Glyph turns the slot into a bitmap.
        const std::string own = art(fill.bitmap());
        ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO), 0);
        const FT_Bitmap &theirs = face->glyph->bitmap;
        // FreeType's box may be larger; compare within it, ours placed where it says.
        std::string placed;
        for (unsigned y = 0; y < theirs.rows; ++y) {
            for (unsigned x = 0; x < theirs.width; ++x) {
                // Both boxes are placed from the glyph's origin, columns rightwards and tops
                // upwards. If FreeType's box has left 0 and top 14 and ours left 1 and top 12, its
                // pixel (3, 5) is our (2, 3).
                const int ownX = face->glyph->bitmap_left + static_cast<int>(x) - fill.left();
                const int ownY = fill.top() - face->glyph->bitmap_top + static_cast<int>(y);
                bool on = false;
                // Places outside our box count as blank, so ink FreeType sets there fails the
                // comparison.
                if (ownX >= 0 && ownY >= 0 && ownX < static_cast<int>(fill.bitmap().width)
                    && ownY < static_cast<int>(fill.bitmap().rows))
                    on = own[static_cast<std::size_t>(ownY) * (fill.bitmap().width + 1) + ownX]
                            == '#';
                placed += on ? '#' : '.';
            }
            placed += '\n';
        }
        ASSERT_EQ(placed, art(theirs)) << "glyph " << index;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // Nearly every glyph of such a font is filled here rather than by FreeType.
    EXPECT_GT(filled, compared * 9 / 10);
}

} // namespace
