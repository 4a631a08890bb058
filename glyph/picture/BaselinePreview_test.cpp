// SPDX-License-Identifier: MIT
#include "BaselinePreview.h"

#include "ImageInput.h"
#include "InputError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace glyph;

namespace {

// Checks the baseline preview to the exact pixel by drawing small hand-made fonts at scale 1 and
// comparing the PNG with text art, one character a font pixel. Each test builds its glyphs from
// art and explicit metrics, writes the preview to a path in the temporary directory, reads it back
// as shades and then removes it.
std::string tempPath(const char *name)
{
    return (std::filesystem::temp_directory_path()
            / (std::string("rastercode-") + name + "-"
               + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".png"))
            .string();
}

// The preview at scale 1 read back in three shades: ink '#', the pen marks '|', the
// baseline '-', paper '.'.
std::string shades(const std::string &path)
{
    // Text mode would translate line endings on Windows and so corrupt the PNG's bytes.
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    // The cuts lie between the greys drawn, 0x00, 0x80, 0xD0 and 0xFF, so each picture also holds
    // the darker shades: ink is set in all three. The lookup below must therefore ask for the
    // darkest first.
    const Picture ink = readImage(bytes, { .threshold = 64 });
    const Picture mark = readImage(bytes, { .threshold = 0xA0 });
    const Picture line = readImage(bytes, { .threshold = 0xF0 });
    std::string text;
    for (int y = 0; y < ink.height(); ++y) {
        for (int x = 0; x < ink.width(); ++x)
            text += ink.pixel(x, y) ? '#' : mark.pixel(x, y) ? '|' : line.pixel(x, y) ? '-' : '.';
        text += '\n';
    }
    return text;
}

Glyph glyph(char32_t code, const char *art, int left, int top, int advance)
{
    return { code, readPicture(art), GlyphMetrics { left, top, advance } };
}

TEST(BaselinePreview, GlyphsStandOnTheBaselineAndMoveThePenByTheirAdvance)
{
    // 'A' sits on the baseline, 'g' reaches one row under it, ',' starts left of its pen,
    // the space only advances.
    const Font font { { glyph(U'A', ".#.\n#.#\n###\n", 0, 3, 4),
                        { U' ', Picture(), GlyphMetrics { 0, 0, 2 } },
                        glyph(U'g', "##\n.#\n##\n", 0, 2, 3),
                        glyph(U',', "#\n#\n", -1, 1, 1) },
                      std::nullopt };
    const std::string path = tempPath("baseline");
    // The last pen is 10 after the first, so the width is 10 + 1 for its mark + 2 * 2 = 15. Ascent
    // 3 and descent 2 give 5 + 4 = 9 rows, with the baseline in row 5.
    writeBaselinePreview(font, path, { .scale = 1 });
    EXPECT_EQ(shades(path),
              // A margin of 2; pens at 2, 6, 8, 11 and 12; the ',' at 11 - 1.
              "...............\n"
              "...............\n"
              "...#...........\n"
              "..#.#...##.....\n"
              "..###....##....\n"
              "--------###----\n"
              "..|...|.|..||..\n"
              "...............\n"
              "...............\n");
    std::filesystem::remove(path);
}

TEST(BaselinePreview, RowsAreTheLineHeightApart)
{
    // The glyphs need only 1 row above the baseline and 2 from it down, so the line height of 4
    // decides: baselines fall in rows 3 and 7 of 2 * 4 + 4 = 12.
    const Font font { { glyph(U'a', "#\n", 0, 1, 2), glyph(U'b', "#\n", 0, 1, 2) }, 4 };
    const std::string path = tempPath("rows");
    writeBaselinePreview(font, path, { .scale = 1, .glyphsPerRow = 1 });
    EXPECT_EQ(shades(path),
              ".......\n"
              ".......\n"
              "..#....\n"
              "-------\n"
              "..|.|..\n"
              ".......\n"
              "..#....\n"
              "-------\n"
              "..|.|..\n"
              ".......\n"
              ".......\n"
              ".......\n");
    std::filesystem::remove(path);
    EXPECT_THROW(writeBaselinePreview(Font {}, path), InputError);
}

} // namespace
