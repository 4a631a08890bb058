// SPDX-License-Identifier: MIT
#include "FontRender.h"
#include "ProportionalRender.h"

#include "Charsets.h"
#include "InputError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace glyph;

namespace {

const std::string TestData = GLYPH_TESTDATA;
// testdata/tiny6x8.bdf, written by hand; the other forms are made from it with
// testdata/make-fonts.sh (bdftopcf, gzip, fonttosfnt from xfonts-utils).
const std::string TinyBdf = TestData + "/tiny6x8.bdf";
const std::string DejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::string DejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// A glyph as the BDF file stores it, read here without FreeType.
struct StoredGlyph
{
    int width = 0, height = 0, xOffset = 0, yOffset = 0;
    std::vector<unsigned> rows; // bit 7 of the first byte is the leftmost pixel
};

struct StoredFont
{
    int ascent = 0;
    int descent = 0;
    std::map<char32_t, StoredGlyph> glyphs;
};

StoredFont readBdf(const std::string &path)
{
    std::ifstream in(path);
    StoredFont font;
    std::string line;
    char32_t encoding = 0;
    StoredGlyph glyph;
    bool inBitmap = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "FONT_ASCENT") {
            words >> font.ascent;
        } else if (key == "FONT_DESCENT") {
            words >> font.descent;
        } else if (key == "ENCODING") {
            unsigned value;
            words >> value;
            encoding = value;
        } else if (key == "BBX") {
            glyph = StoredGlyph();
            words >> glyph.width >> glyph.height >> glyph.xOffset >> glyph.yOffset;
        } else if (key == "BITMAP") {
            inBitmap = true;
        } else if (key == "ENDCHAR") {
            font.glyphs[encoding] = glyph;
            inBitmap = false;
        } else if (inBitmap) {
            glyph.rows.push_back(static_cast<unsigned>(std::stoul(key, nullptr, 16)));
        }
    }
    return font;
}

// The stored bitmap placed as a bitmap font places it: the pen at column 0, the baseline
// under row ascent - 1.
std::string storedArt(const StoredFont &font, int ascent, int descent, char32_t c)
{
    const StoredGlyph &glyph = font.glyphs.at(c);
    const int cellWidth = 6;
    Picture picture(cellWidth, ascent + descent);
    const int top = ascent - (glyph.yOffset + glyph.height);
    for (int r = 0; r < glyph.height; ++r) {
        const int bits = 8 * ((glyph.width + 7) / 8);
        for (int x = 0; x < glyph.width; ++x) {
            if ((glyph.rows[r] >> (bits - 1 - x)) & 1)
                picture.setPixel(glyph.xOffset + x, top + r, true);
        }
    }
    return asciiArt(picture);
}

// The lowest and the highest row with ink; -1 for a blank picture.
int inkBottomRow(const Picture &picture)
{
    for (int row = picture.height() - 1; row >= 0; --row) {
        for (int column = 0; column < picture.width(); ++column) {
            if (picture.pixel(column, row))
                return row;
        }
    }
    return -1;
}

int inkTopRow(const Picture &picture)
{
    for (int row = 0; row < picture.height(); ++row) {
        for (int column = 0; column < picture.width(); ++column) {
            if (picture.pixel(column, row))
                return row;
        }
    }
    return -1;
}

RenderOptions optionsFor(const std::string &path, int size, std::vector<char32_t> chars)
{
    RenderOptions options;
    options.fontPath = path;
    options.sizePx = size;
    options.chars = std::move(chars);
    return options;
}

// --- bitmap fonts, bit for bit ---

TEST(FontRender, BitmapFontsComeOutAsStored)
{
    const StoredFont stored = readBdf(TinyBdf);
    ASSERT_EQ(stored.ascent, 7);
    ASSERT_EQ(stored.descent, 1);
    struct FontFile
    {
        const char *name;
        int ascent, descent;
    };
    // fonttosfnt gives the OTB strike the ascent of the tallest glyph (Å, 10 rows) instead
    // of the font's ascent; the bits are the same.
    const FontFile files[] = {
        { "tiny6x8.bdf", 7, 1 },
        { "tiny6x8.pcf", 7, 1 },
        { "tiny6x8.pcf.gz", 7, 1 },
        { "tiny6x8.otb", 10, 1 },
    };
    const std::vector<char32_t> chars = { ' ', 'A', 'g', 'j', 0x416 };
    for (const FontFile &file : files) {
        SCOPED_TRACE(file.name);
        const RenderResult result = renderFont(optionsFor(TestData + "/" + file.name, 8, chars));
        ASSERT_EQ(result.glyphs.size(), chars.size());
        EXPECT_TRUE(result.missing.empty());
        for (std::size_t i = 0; i < chars.size(); ++i) {
            SCOPED_TRACE(static_cast<unsigned>(chars[i]));
            EXPECT_EQ(result.glyphs[i].codePoint, chars[i]);
            EXPECT_EQ(asciiArt(result.glyphs[i].picture),
                      storedArt(stored, file.ascent, file.descent, chars[i]));
        }
    }
}

TEST(FontRender, GoldenGlyphOfTheBitmapFont)
{
    // One glyph written out, so that a fault shared by the BDF reader above and the renderer
    // (say, both flipping rows) still shows.
    const RenderResult result = renderFont(optionsFor(TinyBdf, 8, { 'j' }));
    ASSERT_EQ(result.glyphs.size(), 1u);
    EXPECT_EQ(asciiArt(result.glyphs[0].picture),
              "...#..\n"
              "......\n"
              "...#..\n"
              "...#..\n"
              "...#..\n"
              "...#..\n"
              ".#.#..\n"
              "..#...\n");
}

// --- a given cell: where the baseline and the pen go ---

// The picture of 'A' rendered among `chars` into a cell, ink outside it cut off.
std::string artOfAAmong(const std::string &font, int size, std::vector<char32_t> chars, int width,
                        int height)
{
    RenderOptions options = optionsFor(font, size, std::move(chars));
    options.cellWidth = width;
    options.cellHeight = height;
    options.clip = true;
    for (const Glyph &glyph : renderFont(options).glyphs) {
        EXPECT_EQ(glyph.picture.width(), width);
        EXPECT_EQ(glyph.picture.height(), height);
        if (glyph.codePoint == U'A')
            return asciiArt(glyph.picture);
    }
    ADD_FAILURE() << "no A among the glyphs";
    return {};
}

struct CellCase
{
    const char *name;
    int width, height;
    std::string artOfA;
};

// The place in a given cell comes from the font alone: 'A' lands the same way whatever
// else is rendered with it (a tall accented letter, descenders, other scripts), so that
// tables made separately line up.
TEST(FontRender, PlacesGlyphsInAGivenCellByTheFontAlone)
{
    // The tiny font: ascent 7, descent 1, glyph boxes at most 5 wide; its capitals fill the
    // ascent.
    const std::vector<CellCase> tinyCases = {
        { "larger cell: the 5 x 8 box centred, spare pixels after it", 9, 11,
          ".........\n"
          "...###...\n"
          "..#...#..\n"
          "..#...#..\n"
          "..#####..\n"
          "..#...#..\n"
          "..#...#..\n"
          "..#...#..\n"
          ".........\n"
          ".........\n"
          ".........\n" },
        { "exactly the line box", 5, 8,
          ".###.\n"
          "#...#\n"
          "#...#\n"
          "#####\n"
          "#...#\n"
          "#...#\n"
          "#...#\n"
          ".....\n" },
        { "shorter than capitals and descender: the capitals fill it", 5, 7,
          ".###.\n"
          "#...#\n"
          "#...#\n"
          "#####\n"
          "#...#\n"
          "#...#\n"
          "#...#\n" },
    };
    const std::vector<std::vector<char32_t>> tinySets
            = { { 'A' }, { 'A', 'g' }, { 'A', 0xC5 }, { 0x416, 'j', 'A' }, { 'A', ' ' } };
    for (const CellCase &c : tinyCases) {
        SCOPED_TRACE(c.name);
        for (const auto &chars : tinySets) {
            SCOPED_TRACE(chars.size());
            EXPECT_EQ(artOfAAmong(TinyBdf, 8, chars, c.width, c.height), c.artOfA);
        }
    }

    // DejaVu Sans Mono at 12 px: ascender 12, descender 3, capitals 9 rows, advance 7.
    const std::vector<CellCase> outlineCases = {
        { "taller than the line box: centred, the spare row below", 8, 16,
          "........\n"
          "........\n"
          "........\n"
          "...##...\n"
          "...##...\n"
          "...##...\n"
          "..#..#..\n"
          "..#..#..\n"
          "..#..#..\n"
          "..####..\n"
          ".#....#.\n"
          ".#....#.\n"
          "........\n"
          "........\n"
          "........\n"
          "........\n" },
        { "shorter than the line box: the descender kept, the top cut", 8, 13,
          "........\n"
          "...##...\n"
          "...##...\n"
          "...##...\n"
          "..#..#..\n"
          "..#..#..\n"
          "..#..#..\n"
          "..####..\n"
          ".#....#.\n"
          ".#....#.\n"
          "........\n"
          "........\n"
          "........\n" },
        { "shorter than capitals and descender: the capitals at the top", 8, 10,
          "...##...\n"
          "...##...\n"
          "...##...\n"
          "..#..#..\n"
          "..#..#..\n"
          "..#..#..\n"
          "..####..\n"
          ".#....#.\n"
          ".#....#.\n"
          "........\n" },
    };
    std::vector<char32_t> cyrillic = parseCharSet("0x410-0x44F");
    cyrillic.push_back('A');
    const std::vector<std::vector<char32_t>> outlineSets
            = { { 'A' }, printableAscii(), cyrillic, { 'A', 0xC5, 0x1EA0 } };
    for (const CellCase &c : outlineCases) {
        SCOPED_TRACE(c.name);
        for (const auto &chars : outlineSets) {
            SCOPED_TRACE(chars.size());
            EXPECT_EQ(artOfAAmong(DejaVuMono, 12, chars, c.width, c.height), c.artOfA);
        }
    }
}

TEST(FontRender, HandsEachGlyphOverInOrder)
{
    // The same glyphs as collected, with a given cell and without one.
    for (const bool given : { false, true }) {
        SCOPED_TRACE(given ? "given cell" : "default cell");
        RenderOptions options = optionsFor(TinyBdf, 8, { 'g', 'A', 0x4E2D, 0x416 });
        options.skipMissing = true;
        if (given) {
            options.cellWidth = 7;
            options.cellHeight = 9;
        }
        GlyphList handed;
        const RenderResult report
                = renderFontEach(options, [&](Glyph &&glyph) { handed.push_back(glyph); });
        const RenderResult collected = renderFont(options);
        EXPECT_EQ(handed, collected.glyphs);
        EXPECT_TRUE(report.glyphs.empty());
        EXPECT_EQ(report.missing, collected.missing);
        EXPECT_EQ(report.missing, std::vector<char32_t> { 0x4E2D });
        EXPECT_EQ(report.clipped, collected.clipped);
        ASSERT_EQ(handed.size(), 3u);
        EXPECT_EQ(handed[2].codePoint, 0x416u);
    }

    // In a given cell a glyph goes out as soon as it is rendered, before a later one fails.
    RenderOptions options = optionsFor(TinyBdf, 8, { 'A', 'g', 0x4E2D });
    options.cellWidth = 6;
    options.cellHeight = 8;
    std::vector<char32_t> handed;
    EXPECT_THROW(renderFontEach(options, [&](Glyph &&glyph) { handed.push_back(glyph.codePoint); }),
                 InputError);
    EXPECT_EQ(handed, (std::vector<char32_t> { 'A', 'g' }));
}

TEST(FontRender, DefaultCellHoldsInkBeyondTheFontsMetrics)
{
    // Å rises three rows above the ascender: the cell grows to hold it, the baseline with it.
    const RenderResult result = renderFont(optionsFor(TinyBdf, 8, { 'A', 0xC5 }));
    ASSERT_EQ(result.glyphs.size(), 2u);
    EXPECT_EQ(asciiArt(result.glyphs[1].picture),
              "..#...\n"
              ".#.#..\n"
              "..#...\n"
              "......\n"
              ".###..\n"
              "#...#.\n"
              "#####.\n"
              "#...#.\n"
              "#...#.\n"
              "#...#.\n"
              "......\n");
    EXPECT_EQ(inkBottomRow(result.glyphs[0].picture), 9);
}

TEST(FontRender, ClipCutsInkOutsideTheCell)
{
    RenderOptions options = optionsFor(TinyBdf, 8, { 'A', 0xC5 });
    options.clip = true;
    options.cellWidth = 6;
    options.cellHeight = 8;
    RenderResult result = renderFont(options);
    ASSERT_EQ(result.glyphs.size(), 2u);
    // Only the glyph that lost ink counts as clipped.
    EXPECT_EQ(result.clipped, std::vector<char32_t> { 0xC5 });
    result.glyphs.erase(result.glyphs.begin());
    // The ring (three rows above the ascender) is gone, the A below it kept in place.
    EXPECT_EQ(asciiArt(result.glyphs[0].picture),
              "......\n"
              ".###..\n"
              "#...#.\n"
              "#####.\n"
              "#...#.\n"
              "#...#.\n"
              "#...#.\n"
              "......\n");

    // Cut at the sides: DejaVu Sans Mono at 16 px (advance 10, glyphs up to 10 wide) has
    // its pen at column 3 of a 16 x 16 cell and at column 0 of a 6 x 16 one, so the narrow
    // cell shows columns 3..8 of the wide one, whatever ink lies left or right of them.
    RenderOptions wide = optionsFor(DejaVuMono, 16, printableAscii());
    wide.clip = true;
    wide.cellWidth = 16;
    wide.cellHeight = 16;
    RenderOptions narrow = wide;
    narrow.cellWidth = 6;
    const GlyphList whole = renderFont(wide).glyphs;
    const GlyphList cut = renderFont(narrow).glyphs;
    ASSERT_EQ(whole.size(), cut.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE(static_cast<char>(whole[i].codePoint));
        Picture expected(6, 16);
        for (int row = 0; row < 16; ++row) {
            for (int column = 0; column < 6; ++column)
                expected.setPixel(column, row, whole[i].picture.pixel(column + 3, row));
        }
        EXPECT_EQ(asciiArt(cut[i].picture), asciiArt(expected));
    }
}

TEST(FontRender, SkipsMissingCharactersListingThem)
{
    RenderOptions options = optionsFor(TinyBdf, 8, { 'A', 0x4E2D, 'g' });
    options.skipMissing = true;
    const RenderResult result = renderFont(options);
    ASSERT_EQ(result.glyphs.size(), 2u);
    EXPECT_EQ(result.glyphs[0].codePoint, U'A');
    EXPECT_EQ(result.glyphs[1].codePoint, U'g');
    EXPECT_EQ(result.missing, std::vector<char32_t> { 0x4E2D });
}

// --- an outline font ---

TEST(FontRender, OutlineFontGivesPrintableAsciiInASaneCell)
{
    const RenderResult result = renderFont(optionsFor(DejaVuMono, 12, printableAscii()));
    ASSERT_EQ(result.glyphs.size(), 95u);
    std::map<char32_t, Picture> glyphs;
    for (const Glyph &glyph : result.glyphs)
        glyphs[glyph.codePoint] = glyph.picture;

    // Advance 7 px at 12 px, but the hinted R overhangs it by a pixel; ascender and
    // descender round up to 12 + 3.
    EXPECT_EQ(glyphs['A'].width(), 8);
    EXPECT_EQ(glyphs['A'].height(), 15);
    EXPECT_EQ(inkBottomRow(glyphs[' ']), -1);
    for (char32_t c = 0x21; c <= 0x7E; ++c) {
        SCOPED_TRACE(static_cast<char>(c));
        EXPECT_NE(inkBottomRow(glyphs[c]), -1) << "a printable character without ink";
        for (char32_t d = 0x21; d < c; ++d)
            EXPECT_NE(glyphs[c], glyphs[d]) << "same picture as " << static_cast<char>(d);
    }
    // One baseline: capitals, digits and x-height letters sit on the same row, descenders
    // go below it, ascenders above the x-height.
    const int baseline = inkBottomRow(glyphs['H']);
    for (char32_t c : { U'A', U'E', U'0', U'x', U'z' })
        EXPECT_EQ(inkBottomRow(glyphs[c]), baseline) << static_cast<char>(c);
    for (char32_t c : { U'g', U'j', U'p', U'q', U'y' })
        EXPECT_GT(inkBottomRow(glyphs[c]), baseline) << static_cast<char>(c);
    EXPECT_LT(inkTopRow(glyphs['l']), inkTopRow(glyphs['x']));
    EXPECT_LT(inkTopRow(glyphs['H']), inkTopRow(glyphs['x']));
}

TEST(FontRender, GoldenOutlineGlyphsAreHintedForMonochrome)
{
    // Pixels of FreeType 2.12 (Debian 12) with the TrueType hinter aimed at monochrome:
    // without hinting, or hinted for grey and then thresholded, A's apex and legs come out
    // lopsided (a one-pixel tip, a two-pixel foot). A FreeType whose hinter changes may
    // move a pixel here: look at the new glyphs, then update the art.
    const RenderResult result = renderFont(optionsFor(DejaVuMono, 12, { 'A', 'g' }));
    ASSERT_EQ(result.glyphs.size(), 2u);
    EXPECT_EQ(asciiArt(result.glyphs[0].picture),
              ".......\n"
              ".......\n"
              ".......\n"
              "...##..\n"
              "...##..\n"
              "...##..\n"
              "..#..#.\n"
              "..#..#.\n"
              "..#..#.\n"
              "..####.\n"
              ".#....#\n"
              ".#....#\n"
              ".......\n"
              ".......\n"
              ".......\n");
    EXPECT_EQ(asciiArt(result.glyphs[1].picture),
              ".......\n"
              ".......\n"
              ".......\n"
              ".......\n"
              ".......\n"
              "..####.\n"
              ".#...#.\n"
              ".#...#.\n"
              ".#...#.\n"
              ".#...#.\n"
              ".#...#.\n"
              "..####.\n"
              ".....#.\n"
              "..#..#.\n"
              "...##..\n");
}

TEST(FontRender, RendersCyrillicFromAnOutlineFont)
{
    const RenderResult result = renderFont(optionsFor(DejaVuMono, 12, parseCharSet("ЖА")));
    ASSERT_EQ(result.glyphs.size(), 2u);
    EXPECT_NE(inkBottomRow(result.glyphs[0].picture), -1);
    EXPECT_NE(result.glyphs[0].picture, result.glyphs[1].picture);
}

// --- errors ---

struct ErrorCase
{
    const char *name;
    RenderOptions options;
    std::string message;
    Fault fault = Fault::Input;
};

RenderOptions withCell(RenderOptions options, int width, int height)
{
    options.cellWidth = width;
    options.cellHeight = height;
    return options;
}

TEST(FontRender, RefusesWhatItCannotRender)
{
    const std::vector<ErrorCase> inputErrors = {
        { "a size the bitmap font lacks", optionsFor(TinyBdf, 12, { 'A' }),
          "a bitmap font without the size 12 px; it has 8 px" },
        { "a size the OTB lacks: its strike named by height and nominal size",
          optionsFor(TestData + "/tiny6x8.otb", 12, { 'A' }),
          "a bitmap font without the size 12 px; it has 11 (nominal 8) px" },
        { "a character the font lacks", optionsFor(TinyBdf, 8, { 'A', 0x4E2D }),
          "no glyph for U+4E2D '中'", Fault::MissingCharacter },
        { "a control character the font lacks, named by its code only",
          optionsFor(TinyBdf, 8, { 0x7 }), "no glyph for U+0007", Fault::MissingCharacter },
        { "ink above a given cell", withCell(optionsFor(TinyBdf, 8, { 'A', 0xC5 }), 6, 8),
          "U+00C5 'Å': its ink, columns 0..4 and rows -3..6, leaves the 6 x 8 cell",
          Fault::InkOutsideCell },
        { "ink of a descender below a given cell",
          withCell(optionsFor(TinyBdf, 8, { 'A', 'j' }), 6, 7),
          "U+006A 'j': its ink, columns 1..3 and rows 0..7, leaves the 6 x 7 cell",
          Fault::InkOutsideCell },
        { "an outline font too large for 16 x 16", optionsFor(DejaVuMono, 24, { 'A' }),
          "at 24 px the font's lines are 29 pixels high, more than the 16 x 16 a "
          "glyph of the output can be",
          Fault::GlyphsTooLarge },
        { "a glyph too wide for 16 x 16", optionsFor(DejaVuSans, 12, { U'A', 0x2031 }),
          "at 12 px the glyphs need a cell of 21 x 15, larger than the 16 x 16 a "
          "glyph of the output can be",
          Fault::GlyphsTooLarge },
        { "no font there", optionsFor(TestData + "/no-such.ttf", 8, { 'A' }),
          "cannot open it: No such file or directory" },
        { "a folder", optionsFor(TestData, 8, { 'A' }), "a folder, not a font file" },
        { "not a font", optionsFor(TestData + "/letter_a.txt", 8, { 'A' }),
          "cannot read it as a font: unknown file format" },
        // The settings it was given, named in the library's words.
        { "size 0", optionsFor(TinyBdf, 0, { 'A' }), "the pixel size 0 is outside 1..1000",
          Fault::Setting },
        { "a cell wider than 16", withCell(optionsFor(TinyBdf, 8, { 'A' }), 17, 8),
          "the cell size 17x8 is outside 1x1..16x16, the largest glyph the output holds",
          Fault::Setting },
        { "a cell of no rows", withCell(optionsFor(TinyBdf, 8, { 'A' }), 5, 0),
          "the cell size 5x0 is outside 1x1..16x16, the largest glyph the output holds",
          Fault::Setting },
    };
    for (const ErrorCase &c : inputErrors) {
        SCOPED_TRACE(c.name);
        try {
            renderFont(c.options);
            ADD_FAILURE() << "no error";
        } catch (const InputError &error) {
            EXPECT_EQ(std::string(error.what()), c.message);
            EXPECT_EQ(error.fault(), c.fault);
        }
    }
}

RenderOptions withMaxCell(RenderOptions options, int maxCell)
{
    options.maxCell = maxCell;
    return options;
}

// The cell is bound by what the glyphs go to, not by the packing modes' 16 x 16: big clock
// digits of 24 x 32 for a 128 x 64 display were refused even for a bitmap layout.
TEST(FontRender, TheCellIsBoundByWhatTheOutputHolds)
{
    const std::vector<char32_t> digits = { '0', '1', '8' };
    const struct
    {
        const char *name;
        RenderOptions options;
        int width; // 0: refused with `message`
        int height;
        std::string message;
    } cases[] = {
        { "clock digits in a layout's cell",
          withCell(withMaxCell(optionsFor(DejaVuMono, 32, digits), GlyphMaxSize), 24, 32), 24, 32,
          "" },
        { "a default cell above 16 rows",
          withMaxCell(optionsFor(DejaVuMono, 24, { 'A' }), GlyphMaxSize), 14, 29, "" },
        { "the packing modes' bound", withCell(optionsFor(DejaVuMono, 32, digits), 24, 32), 0, 0,
          "the cell size 24x32 is outside 1x1..16x16, the largest glyph the output holds" },
        { "beyond any glyph",
          withCell(withMaxCell(optionsFor(DejaVuMono, 32, digits), GlyphMaxSize), 256, 32), 0, 0,
          "the cell size 256x32 is outside 1x1..255x255, the largest glyph the output holds" },
        { "a default cell beyond a smaller bound",
          withMaxCell(optionsFor(DejaVuMono, 32, digits), 32), 0, 0,
          "at 32 px the font's lines are 38 pixels high, more than the 32 x 32 a glyph of the "
          "output can be" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const RenderResult result = renderFont(c.options);
            ASSERT_NE(c.width, 0) << "no error";
            ASSERT_EQ(result.glyphs.size(), c.options.chars.size());
            for (const Glyph &glyph : result.glyphs) {
                EXPECT_EQ(glyph.picture.width(), c.width);
                EXPECT_EQ(glyph.picture.height(), c.height);
                EXPECT_GE(inkTopRow(glyph.picture), 0);
            }
        } catch (const InputError &error) {
            EXPECT_EQ(c.width, 0) << error.what();
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST(FontRender, SkippingEveryCharacterLeavesNoGlyphAndListsThemAll)
{
    RenderOptions options = optionsFor(TinyBdf, 8, { 0x4E2D, 0x4E2E });
    options.skipMissing = true;
    const RenderResult result = renderFont(options);
    EXPECT_TRUE(result.glyphs.empty());
    EXPECT_EQ(result.missing, (std::vector<char32_t> { 0x4E2D, 0x4E2E }));
}

TEST(FontRender, DamagedFontsAreInputErrors)
{
    // Every test font cut short and with bytes overwritten: each either renders or fails
    // with an InputError; nothing else escapes, nothing crashes.
    const auto scratch = std::filesystem::temp_directory_path()
            / ("rastercode_damaged_"
               + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    for (const char *name :
         { "tiny6x8.bdf", "tiny6x8.pcf", "tiny6x8.pcf.gz", "tiny6x8.otb", "tiny6x8.bdf.gz",
           "tiny6x8.psf", "tiny6x8.psf.gz", "koi8r6x8.pcf.gz" }) {
        std::ifstream in(TestData + "/" + name, std::ios::binary);
        const std::string font((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        ASSERT_FALSE(font.empty()) << name;
        std::vector<std::string> damaged;
        for (std::size_t length = 0; length < font.size(); length += 1 + font.size() / 31)
            damaged.push_back(font.substr(0, length));
        for (std::size_t at = 0; at < font.size(); at += 1 + font.size() / 47) {
            for (char byte : { '\x00', '\xFF' }) {
                std::string copy = font;
                copy[at] = byte;
                damaged.push_back(copy);
            }
        }
        const std::string path = scratch.string() + "_" + name;
        for (std::size_t i = 0; i < damaged.size(); ++i) {
            SCOPED_TRACE(std::string(name) + " variant " + std::to_string(i));
            std::ofstream(path, std::ios::binary | std::ios::trunc) << damaged[i];
            RenderOptions options = optionsFor(path, 8, { ' ', 'A', 'g', 'j', 0x416, 0xC5 });
            options.skipMissing = true;
            try {
                const RenderResult result = renderFont(options);
                for (const Glyph &glyph : result.glyphs) {
                    EXPECT_GE(glyph.picture.width(), 1);
                    EXPECT_LE(glyph.picture.width(), 16);
                }
            } catch (const InputError &) {
            }
        }
        std::filesystem::remove(path);
    }
}

// --- fonts in other forms and character sets ---

std::string fileBytes(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::string> artOf(const RenderResult &result)
{
    std::vector<std::string> art;
    for (const Glyph &glyph : result.glyphs)
        art.push_back(asciiArt(glyph.picture));
    return art;
}

TEST(FontRender, PackedConsoleAndInMemoryFormsRenderAsTheBdf)
{
    // The PSF forms were written by Debian's bdf2psf from the BDF, each glyph its 6 x 8 cell
    // on the BDF's baseline; their characters that fit the cell come out as the BDF's do.
    const std::vector<char32_t> chars = { ' ', 'A', 'g', 'j', 0x416 };
    const std::vector<std::string> expected = artOf(renderFont(optionsFor(TinyBdf, 8, chars)));
    for (const char *name : { "tiny6x8.bdf.gz", "tiny6x8.psf", "tiny6x8.psf.gz" }) {
        SCOPED_TRACE(name);
        EXPECT_EQ(artOf(renderFont(optionsFor(TestData + "/" + name, 8, chars))), expected);
    }
    // A font read already (from standard input, say): the path only names it.
    RenderOptions fromMemory = optionsFor("-", 8, chars);
    fromMemory.fontData = fileBytes(TestData + "/tiny6x8.pcf.gz");
    EXPECT_EQ(artOf(renderFont(fromMemory)), expected);
}

TEST(FontRender, Psf1ConsoleFontFromDebian)
{
    // Unifont-APL8x16.psf.gz (package psf-unifont): PSF 1, 512 glyphs with a Unicode table.
    const RenderResult result = renderFont(
            optionsFor("/usr/share/consolefonts/Unifont-APL8x16.psf.gz", 16, { 'A', 0x235D }));
    ASSERT_EQ(result.glyphs.size(), 2u);
    EXPECT_EQ(asciiArt(result.glyphs[0].picture),
              "........\n"
              "........\n"
              "........\n"
              "........\n"
              "...##...\n"
              "..#..#..\n"
              "..#..#..\n"
              ".#....#.\n"
              ".#....#.\n"
              ".######.\n"
              ".#....#.\n"
              ".#....#.\n"
              ".#....#.\n"
              ".#....#.\n"
              "........\n"
              "........\n");
    // An APL symbol, which only the table says where to find.
    EXPECT_EQ(asciiArt(result.glyphs[1].picture),
              "........\n"
              "........\n"
              "........\n"
              "........\n"
              "...###..\n"
              "..#...#.\n"
              ".#..#..#\n"
              ".#.#.#.#\n"
              ".#..#..#\n"
              ".#.....#\n"
              ".#.....#\n"
              ".#.....#\n"
              ".#.....#\n"
              ".#.....#\n"
              "........\n"
              "........\n");
}

TEST(FontRender, EightBitFontsMapThroughTheirCharacterSet)
{
    // koi8r6x8.pcf.gz holds A, Ж at byte 0xF6 and а at 0xC1, drawn as tiny6x8's A and Ж.
    const std::vector<std::string> tiny = artOf(renderFont(optionsFor(TinyBdf, 8, { 'A', 0x416 })));
    const RenderResult koi8
            = renderFont(optionsFor(TestData + "/koi8r6x8.pcf.gz", 8, { 'A', 0x416, 0x430 }));
    ASSERT_EQ(koi8.glyphs.size(), 3u);
    EXPECT_EQ(asciiArt(koi8.glyphs[0].picture), tiny[0]);
    EXPECT_EQ(asciiArt(koi8.glyphs[1].picture), tiny[1]);
    EXPECT_EQ(asciiArt(koi8.glyphs[2].picture),
              "......\n"
              "......\n"
              ".##...\n"
              "...#..\n"
              ".###..\n"
              "#..#..\n"
              ".###..\n"
              "......\n");
    // Bytes the font has no glyph for are characters it lacks, and so are characters of
    // other scripts.
    for (const char32_t missing : { char32_t(0x436), char32_t(0xF6), char32_t(0x4E2D) }) {
        SCOPED_TRACE(static_cast<unsigned>(missing));
        EXPECT_THROW(renderFont(optionsFor(TestData + "/koi8r6x8.pcf.gz", 8, { missing })),
                     InputError);
    }

    // X11's own (package xfonts-base): the fonts met on a first day.
    for (const char *name : { "5x7-KOI8-R.pcf.gz", "5x7-ISO8859-5.pcf.gz" }) {
        SCOPED_TRACE(name);
        const RenderResult x11 = renderFont(optionsFor(
                std::string("/usr/share/fonts/X11/misc/") + name, 7, parseCharSet("AЖж")));
        ASSERT_EQ(x11.glyphs.size(), 3u);
        EXPECT_EQ(asciiArt(x11.glyphs[1].picture),
                  "#.#.#\n"
                  "#.#.#\n"
                  ".###.\n"
                  ".###.\n"
                  "#.#.#\n"
                  "#.#.#\n"
                  ".....\n");
        EXPECT_NE(x11.glyphs[0].picture, x11.glyphs[2].picture);
    }
}

TEST(FontRender, TwoByteFontsOfX11MapThroughTheirCharacterSet)
{
    // X11's Chinese, Japanese and Korean fonts (package xfonts-base) keep their glyphs at
    // GB 2312, JIS X 0208 and KS C 5601 codes; JIS X 0201 is one byte a character.
    const std::string misc = "/usr/share/fonts/X11/misc/";
    const RenderResult chinese = renderFont(optionsFor(misc + "gb16st.pcf.gz", 16, { 0x4E2D }));
    ASSERT_EQ(chinese.glyphs.size(), 1u);
    EXPECT_EQ(asciiArt(chinese.glyphs[0].picture),
              ".......#........\n"
              ".......##.......\n"
              ".......##.......\n"
              "..#....##....#..\n"
              "..#############.\n"
              "..##...##...##..\n"
              "..##...##...##..\n"
              "..##...##...##..\n"
              "..##...##...##..\n"
              "..############..\n"
              "..#....##...#...\n"
              ".......##.......\n"
              ".......##.......\n"
              ".......##.......\n"
              ".......##.......\n"
              ".......#........\n");
    struct WideCase
    {
        const char *file;
        int size;
        std::vector<char32_t> chars; // different characters, so different pictures
    };
    const std::vector<WideCase> cases = {
        { "jiskan16.pcf.gz", 16, { 0x4E2D, 0x3042, 0xFF21 } }, // 中, あ, Ａ
        { "k14.pcf.gz", 14, { 0x4E2D, 0x3042 } },
        { "hanglg16.pcf.gz", 16, { 0xD55C, 0x4E2D } }, // 한, 中
        { "7x14-JISX0201.1976-0.pcf.gz", 14, { 0xFF71, 0xA5, 'A' } }, // ｱ, ¥
    };
    for (const WideCase &c : cases) {
        SCOPED_TRACE(c.file);
        const RenderResult result = renderFont(optionsFor(misc + c.file, c.size, c.chars));
        ASSERT_EQ(result.glyphs.size(), c.chars.size());
        for (std::size_t i = 0; i < result.glyphs.size(); ++i) {
            EXPECT_NE(inkTopRow(result.glyphs[i].picture), -1);
            for (std::size_t k = 0; k < i; ++k)
                EXPECT_NE(result.glyphs[i].picture, result.glyphs[k].picture);
        }
    }
}

// A BDF font of two 4 x 4 glyphs: a box at code 0x41 and a cross at code 0xF6, with the
// given lines about its character set.
std::string twoGlyphBdf(const std::string &charsetLines)
{
    const int properties
            = 2 + static_cast<int>(std::count(charsetLines.begin(), charsetLines.end(), '\n'));
    return "STARTFONT 2.1\nFONT test\nSIZE 4 75 75\nFONTBOUNDINGBOX 4 4 0 0\nSTARTPROPERTIES "
            + std::to_string(properties) + "\nFONT_ASCENT 4\nFONT_DESCENT 0\n" + charsetLines
            + "ENDPROPERTIES\nCHARS 2\n"
              "STARTCHAR box\nENCODING 65\nSWIDTH 1000 0\nDWIDTH 4 0\nBBX 4 4 0 0\nBITMAP\n"
              "F0\n90\n90\nF0\nENDCHAR\n"
              "STARTCHAR cross\nENCODING 246\nSWIDTH 1000 0\nDWIDTH 4 0\nBBX 4 4 0 0\nBITMAP\n"
              "90\n60\n60\n90\nENDCHAR\nENDFONT\n";
}

// A PSF 1 font of 256 glyphs of 4 rows without a Unicode table: glyph 0xB0 is a full
// block, every other glyph blank.
std::string psfWithoutTable()
{
    std::string bytes("\x36\x04\x00\x04", 4);
    for (int glyph = 0; glyph < 256; ++glyph)
        bytes += std::string(4, glyph == 0xB0 ? '\xFF' : '\0');
    return bytes;
}

RenderOptions inMemory(std::string bytes, int size, std::vector<char32_t> chars,
                       std::string charset = "")
{
    RenderOptions options = optionsFor("memory", size, std::move(chars));
    options.fontData = std::move(bytes);
    options.charset = std::move(charset);
    return options;
}

// The font's copyright goes with its glyphs, on one line, from every kind of font file:
// BDF and PCF properties, the name table of OpenType bitmap and TrueType fonts.
TEST(FontRender, CarriesTheFontsCopyright)
{
    const std::string unicode = "CHARSET_REGISTRY \"ISO10646\"\nCHARSET_ENCODING \"1\"\n";
    const std::string dejaVu = "Copyright (c) 2003 by Bitstream, Inc. All Rights Reserved. "
                               "Copyright (c) 2006 by Tavmjong Bah. All Rights Reserved. DejaVu "
                               "changes are in public domain";
    const std::pair<RenderOptions, std::string> cases[] = {
        { optionsFor(TinyBdf, 8, { 'A' }), "Public domain test data" },
        { optionsFor(TestData + "/tiny6x8.pcf.gz", 8, { 'A' }), "Public domain test data" },
        { optionsFor(TestData + "/tiny6x8.otb", 8, { 'A' }), "Public domain test data" },
        { optionsFor(DejaVuSans, 12, { 'A' }), dejaVu },
        // COPYRIGHT and NOTICE on one line, however they are spaced.
        { inMemory(twoGlyphBdf(unicode
                               + "COPYRIGHT \"  (c) 1999\tSomeone \"\n"
                                 "NOTICE \"Free to use\"\n"),
                   4, { 'A' }),
          "(c) 1999 Someone Free to use" },
        { inMemory(twoGlyphBdf(unicode), 4, { 'A' }), "" },
    };
    for (const auto &[options, copyright] : cases) {
        SCOPED_TRACE(options.fontPath);
        EXPECT_EQ(renderFont(options).copyright, copyright);
    }
    ProportionalOptions proportional;
    proportional.font.path = DejaVuSans;
    proportional.sizePx = 12;
    proportional.chars = { 'A' };
    EXPECT_EQ(renderProportional(proportional).font.copyright, dejaVu);
}

TEST(FontRender, AFontWithoutAUsableMapSaysSo)
{
    const std::vector<ErrorCase> cases = {
        { "a character set without a table",
          inMemory(twoGlyphBdf("CHARSET_REGISTRY \"FontSpecific\"\nCHARSET_ENCODING \"0\"\n"), 4,
                   { 'A' }),
          "no usable character map: the font is made in the character set FontSpecific-0, "
          "which has no map to Unicode here (there are "
                  + byteCharsetNames() + ")" },
        { "no character set named", inMemory(twoGlyphBdf(""), 4, { 'A' }),
          "no usable character map: the font names no character set (CHARSET_REGISTRY) and "
          "FreeType finds no Unicode map in it" },
        { "a console font without a Unicode table", inMemory(psfWithoutTable(), 4, { 'A' }),
          "no usable character map: a console font without a Unicode table: which character "
          "each glyph stands for is not known (name the character set it is made in, e.g. "
          "CP437)" },
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            renderFont(c.options);
            ADD_FAILURE() << "no error";
        } catch (const InputError &error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
    try {
        renderFont(inMemory(twoGlyphBdf(""), 4, { 'A' }, "EBCDIC"));
        ADD_FAILURE() << "no error";
    } catch (const InputError &error) {
        EXPECT_EQ(error.setting(), Setting::Charset);
        EXPECT_EQ(std::string(error.what()),
                  "the font's character set 'EBCDIC' is unknown; there "
                  "are Unicode, "
                          + byteCharsetNames());
    }
}

TEST(FontRender, ACharacterSetNamedByTheCallerOverridesTheFonts)
{
    struct OverrideCase
    {
        const char *name;
        RenderOptions options;
        std::string art;
    };
    const std::vector<OverrideCase> cases = {
        { "KOI8-R for a font that names none: byte 0xF6 is Ж",
          inMemory(twoGlyphBdf(""), 4, { 0x416 }, "koi8-r"), "#..#\n.##.\n.##.\n#..#\n" },
        { "Latin-1 for the same font: byte 0xF6 is ö",
          inMemory(twoGlyphBdf(""), 4, { 0xF6 }, "ISO8859-1"), "#..#\n.##.\n.##.\n#..#\n" },
        { "Unicode taken as it stands", inMemory(twoGlyphBdf(""), 4, { 'A' }, "Unicode"),
          "####\n#..#\n#..#\n####\n" },
        { "a console font without a table in CP437: glyph 0xB0 is ░",
          inMemory(psfWithoutTable(), 4, { 0x2591 }, "CP437"),
          "########\n########\n########\n########\n" },
    };
    for (const OverrideCase &c : cases) {
        SCOPED_TRACE(c.name);
        const RenderResult result = renderFont(c.options);
        ASSERT_EQ(result.glyphs.size(), 1u);
        EXPECT_EQ(asciiArt(result.glyphs[0].picture), c.art);
    }
}

} // namespace
