// SPDX-License-Identifier: MIT
#include "GlyphFormat.h"

#include "GlyphSheet.h"
#include "InputError.h"
#include "MatrixCodec.h"
#include "MatrixTable.h"
#include "TableText.h"

#include <gtest/gtest.h>

using namespace glyph;

namespace {

// What a caller asks of a font format.
struct Writing
{
    // Tests set these by designated initializers, which must follow the order of declaration.
    const char *format = "rasterim";
    int mode = 0;
    std::string name = "font";
    bool art = false;
    bool single = false;
};

// Shortens the call for tests. The inner call has three arguments and so reaches the library's
// writeFont(), which checks the font before writing. The format must exist in the Font family, as
// the lookup is dereferenced untested.
std::string writeFont(const GlyphList &glyphs, const Writing &w)
{
    WriteSettings settings;
    settings.mode = w.mode;
    settings.name = w.name;
    settings.art = w.art;
    settings.single = w.single;
    return writeFont(*findGlyphFormat(FormatFamily::Font, w.format), { glyphs, std::nullopt },
                     settings);
}

// Calls the matrix table reader directly, not a format's read(), so one function reads the texts
// of several formats. Without a width and height the text itself has to give the cell.
GlyphList readFont(std::string_view text, int mode, std::optional<int> width,
                   std::optional<int> height)
{
    ReadSettings settings;
    settings.mode = mode;
    settings.width = width;
    settings.height = height;
    return readMatrixTable(text, settings).glyphs;
}

// The name "c" is looked up among the banks here, separately from the "c" of the Font family.
const GlyphFormat &bankFormat(bool pixlet)
{
    return *findGlyphFormat(FormatFamily::Bank, pixlet ? "pixlet" : "c");
}

// Leaves the mode unset, unlike writeFont() above.
std::string writeBank(const GlyphList &glyphs, bool pixlet, const std::string &name, bool art)
{
    WriteSettings settings;
    settings.name = name;
    settings.art = art;
    return writeFont(bankFormat(pixlet), { glyphs, std::nullopt }, settings);
}

// Reads both bank forms through the "c" bank's reader, so the round trip below also requires that
// reader to accept pixlet text.
GlyphList readBank(std::string_view text)
{
    return bankFormat(false).read(text, {}).glyphs;
}

// A message with its setting named as a command line names it.
std::string shown(const InputError &error)
{
    // Only Setting::Mode is told apart; an error about any other setting is shown as --cell.
    return error.describe(error.setting() == Setting::Mode ? "--mode" : "--cell");
}

// A few glyphs whose pixels touch every edge of the cell, so that a mix-up of rows,
// columns or bit order in any mode changes them.
GlyphList glyphsOf(int width, int height, std::vector<char32_t> codes)
{
    GlyphList glyphs;
    int seed = 1;
    for (const char32_t code : codes) {
        Picture picture(width, height);
        // Two of every five values set a pixel; a step right adds 3 and a step down adds 2, modulo
        // 5. With seed 1 the first row of five columns has the values 1, 4, 2, 0, 3 and so the
        // pixels #..#. .
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
                picture.setPixel(column, row, ((row * 7 + column * 3 + seed) % 5) < 2);
        // Two opposite corners are always on, so no glyph is blank and a lost first or last pixel
        // shows. In a 1x1 cell both are the same pixel.
        picture.setPixel(0, 0, true);
        picture.setPixel(width - 1, height - 1, true);
        glyphs.push_back({ code, picture });
        // Shifts the pattern for the next glyph, so that swapped neighbours are noticed in larger
        // cells. It repeats after five glyphs.
        ++seed;
    }
    return glyphs;
}

TEST(GlyphFormat, RoundTripsEveryModeFormatAndCellSize)
{
    // Consecutive codes, against a list that is out of order and holds a control character, a
    // quote that has to survive inside a quoted character, and a code point beyond 16 bits.
    const std::vector<char32_t> gapless = { 0x20, 0x21, 0x22, 0x23 };
    const std::vector<char32_t> gaps = { U'A', U'Ж', 0x07, U'\'', 0x1F600 };
    // The cells include the widest one the packing modes take, 16, and the smallest, 1x1.
    const std::pair<int, int> cells[] = { { 5, 7 }, { 12, 16 }, { 16, 2 }, { 1, 1 } };
    for (const auto &[width, height] : cells) {
        for (const auto &codes : { gapless, gaps }) {
            const GlyphList glyphs = glyphsOf(width, height, codes);
            for (int mode = 0; mode < 5; ++mode) {
                for (const char *format : { "rasterim", "c", "arduino" }) {
                    for (const bool art : { false, true }) {
                        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " mode "
                                     + std::to_string(mode) + " format " + format
                                     + (art ? " art" : "") + " codes "
                                     + std::to_string(codes.size()));
                        const std::string text = writeFont(
                                glyphs,
                                { .format = format, .mode = mode, .name = "f", .art = art });
                        // No size is passed, so the reader must find it in the text. The
                        // comparison covers code points and order as well as pixels.
                        EXPECT_EQ(readFont(text, mode, std::nullopt, std::nullopt), glyphs) << text;
                    }
                }
            }
        }
    }
}

TEST(GlyphFormat, RefusesGlyphsLargerThanThePackingModesTakeNamingTheGlyph)
{
    for (const char *format : { "rasterim", "c", "arduino", "python" }) {
        SCOPED_TRACE(format);
        try {
            // 17 is one more than the packing modes take. Both glyphs are too wide, and the error
            // must name the first.
            writeFont(glyphsOf(17, 4, { U'A', U'B' }), { .format = format, .mode = 0 });
            ADD_FAILURE() << "written";
        } catch (const InputError &error) {
            EXPECT_STREQ(error.what(),
                         "'A' U+0041: it is 17x4 pixels; the packing modes take 1 to 16 each way");
        }
    }
    // The limit holds for the height too, and for a glyph written alone.
    EXPECT_THROW(writeFont(glyphsOf(3, 17, { 0 }), { .mode = 2, .single = true }), InputError);
    // The glyphs of a proportional font, each its own size, make no table.
    GlyphList proportional = glyphsOf(3, 4, { U'A' });
    // Both sizes are within the limits; only the difference is refused. The message names the
    // glyph that departs from the first one's size.
    proportional.push_back(glyphsOf(2, 4, { U'i' }).front());
    try {
        writeFont(proportional, { .format = "c", .mode = 0 });
        ADD_FAILURE() << "written";
    } catch (const InputError &error) {
        EXPECT_STREQ(error.what(),
                     "'i' U+0069: it is 2x4, but the first glyph is 3x4; every glyph of a "
                     "table has one cell size");
    }
}

TEST(GlyphFormat, AWholeFontWithGapsReadsBack)
{
    // More code points than any single picture's array holds elements.
    std::vector<char32_t> codes;
    // Steps of two leave a gap after each character, so no code can be told from its position. The
    // 5000 codes run from U+0020 to U+272E.
    for (char32_t c = 0x20; codes.size() < 5000; c += 2)
        codes.push_back(c);
    const GlyphList glyphs = glyphsOf(2, 2, codes);
    const std::string text = writeFont(glyphs, { .format = "c", .mode = 1, .name = "big" });
    EXPECT_EQ(readFont(text, 1, std::nullopt, std::nullopt), glyphs);
}

TEST(GlyphFormat, WritesACompilableHeader)
{
    const GlyphList glyphs = {
        { U'A', readPicture(".#.\n#.#\n###\n#.#\n") },
        { U'B', readPicture("##.\n###\n#.#\n##.\n") },
    };
    // In mode 0 each row is a number whose highest used bit is the leftmost pixel: the row "##."
    // of B is binary 110, so 0x06.
    EXPECT_EQ(writeFont(glyphs, { .format = "c", .mode = 0, .name = "tiny" }),
              "/* tiny: 2 glyphs of 3x4 pixels, packing mode 0 (rows, full bytes first), 4 bytes a "
              "glyph. Written by rastercode. */\n"
              "#ifndef TINY_H\n"
              "#define TINY_H\n"
              "\n"
              "#include <stdint.h>\n"
              "\n"
              "#define TINY_WIDTH 3\n"
              "#define TINY_HEIGHT 4\n"
              "#define TINY_MODE 0\n"
              "#define TINY_BYTES 4\n"
              "#define TINY_COUNT 2\n"
              "#define TINY_FIRST 0x0041\n"
              "\n"
              "static const uint8_t tiny[TINY_COUNT][TINY_BYTES] = {\n"
              "    { 0x02, 0x05, 0x07, 0x05 }, /* 'A' U+0041 */\n"
              "    { 0x06, 0x07, 0x05, 0x06 }, /* 'B' U+0042 */\n"
              "};\n"
              "\n"
              "#endif /* TINY_H */\n");
    // Mode 3 joins the rows into one stream, the first row in the lowest bits. The rows of B are
    // 6, 7, 5 and 6, so 6 + 7 * 8 + 5 * 64 + 6 * 512 = 0x0D7E, stored low byte first as 7e 0d. The
    // first byte of A is printed as \xea and its second as \x0b.
    EXPECT_EQ(writeFont(glyphs, { .format = "python", .mode = 3, .name = "tiny" }),
              "# tiny: 2 glyphs of 3x4 pixels, packing mode 3 (stream of 8 pixels an element), 2 "
              "bytes a glyph. Written by rastercode.\n"
              "TINY_WIDTH = 3\n"
              "TINY_HEIGHT = 4\n"
              "TINY_MODE = 3\n"
              "TINY_BYTES = 2\n"
              "tiny = {\n"
              "    'A': b'\\xea\\x0b',  # U+0041\n"
              "    'B': b'\\x7e\\x0d',  # U+0042\n"
              "}\n");
}

TEST(GlyphFormat, ASingleGlyphIsTodaysLineOrAFlatArray)
{
    const GlyphList one = { { 0, readPicture(".###.\n#...#\n#####\n") } };
    // Alone, the glyph is just its encoded line and a newline, with no character named beside it.
    EXPECT_EQ(writeFont(one, { .format = "rasterim", .mode = 3, .single = true }),
              encodeMatrix(one.front().picture, 3) + "\n");
    const std::string c = writeFont(one, { .format = "c", .mode = 0, .name = "g", .single = true });
    // The array has one dimension and no count. The rows .###., #...# and ##### are 0x0E, 0x11 and
    // 0x1F.
    EXPECT_NE(c.find("static const uint8_t g[G_BYTES] = { 0x0E, 0x11, 0x1F };\n"),
              std::string::npos)
            << c;
    // Read back, it is the first glyph of a font: U+0020.
    EXPECT_EQ(readFont(c, 0, std::nullopt, std::nullopt),
              (GlyphList { { 0x20, one.front().picture } }));
}

TEST(GlyphFormat, RefusesTablesThatDisagreeWithThemselvesOrTheOptions)
{
    const std::string header
            = writeFont(glyphsOf(5, 7, { U'A', U'B' }), { .format = "c", .mode = 0, .name = "f" });
    // Changes the first match in a copy of the good header. If the text is not found, replace()
    // throws std::out_of_range, so a case cannot pass on an unchanged header.
    const auto replaced = [&](std::string_view from, std::string_view to) {
        std::string text = header;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    struct Case
    {
        // The width doubles as the height in the call below, so a case can give only square cells.
        const char *name;
        std::string text;
        int mode;
        std::optional<int> width;
        std::string message;
    };
    // Each message gives the line and column of the contradiction, not just the start of the
    // table. For the oversized element, the first row is 0x12 and becomes 0x212, while five pixels
    // allow at most 0x1F.
    const Case cases[] = {
        { "mode of the macro", header, 2, std::nullopt,
          "line 9, column 16: F_MODE is 0, but --mode is 2" },
        { "width of the option", header, 0, 6,
          "line 7, column 17: F_WIDTH is 5, but --cell gives 6" },
        { "count", replaced("F_COUNT 2", "F_COUNT 3"), 0, std::nullopt,
          "line 11, column 17: F_COUNT is 3, but the table has 2 glyphs" },
        { "an element too big for its row", replaced("{ 0x", "{ 0x2"), 0, std::nullopt,
          "line 15, column 7: element 1 of 7 is '0x212', but it holds the 5 pixels of row 1, "
          "columns 1 to 5, so it must be at most 0x1F" },
        { "Rasterim lines of two sizes",
          "Simb_H_5x1  - {0x01}  // 'A' U+0041\nSimb_H_5x2  - {0x01, 0x02}  // 'B' U+0042\n", 0,
          std::nullopt, "line 2, column 1: this glyph is 5x2, but the first one is 5x1" },
        { "the same character twice",
          "Simb_H_5x1  - {0x01}  // 'A' U+0041\nSimb_H_5x1  - {0x02}  // 'A' U+0041\n", 0,
          std::nullopt,
          "line 2, column 1: this glyph is 'A' U+0041, like the one at line 1, column 1" },
        { "an unclosed table", "static const uint8_t f[2][1] = { {1}, {2}", 0, 1,
          "line 1, column 42: the list is not closed: expected '}', found the end of the input" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // With 6 given, the height disagrees as well (7 in the header), but the width is
            // reported first.
            readFont(c.text, c.mode, c.width, c.width);
            ADD_FAILURE() << "read without complaint";
        } catch (const InputError &error) {
            EXPECT_EQ(shown(error), c.message);
        }
    }
    // A table without the size macros needs the size from the caller.
    try {
        readFont("{ {1}, {2} }", 0, std::nullopt, std::nullopt);
        ADD_FAILURE() << "read without a size";
    } catch (const InputError &error) {
        // The kind of error and the setting are tested apart from the wording, since a caller can
        // act on them by asking for the cell size.
        EXPECT_EQ(error.fault(), Fault::MissingSetting);
        EXPECT_EQ(error.setting(), Setting::Cell);
    }
    // The same kind of bare list is read once the caller gives the cell.
    EXPECT_EQ(readFont("{ {1}, {0} }", 0, 1, 1).size(), 2u);
}

TEST(GlyphFormat, ChecksTheNameAsACIdentifier)
{
    const GlyphFormat &c = *findGlyphFormat(FormatFamily::Font, "c");
    // A leading underscore is accepted before a lower-case letter; C reserves names that begin
    // with two underscores or with an underscore and a capital, and those stand among the refused
    // ones below.
    for (const char *good : { "font", "_font5x7", "Font_8x16", "f" })
        EXPECT_NO_THROW(c.checkName(good)) << good;
    // The others are empty, begin with a digit, hold a character outside ASCII letters, digits and
    // underscore, or are keywords.
    for (const char *bad :
         { "", "5x7", "font-5x7", "font.h", "int", "static", "__f", "_F", "шрифт", "a b" })
        EXPECT_THROW(c.checkName(bad), InputError) << bad;
}

TEST(GlyphFormat, BanksRoundTripInBothFormsAndHoldEightAtMost)
{
    // Code 0 is a real character here and must come back as itself.
    const GlyphList glyphs = glyphsOf(5, 8, { U'A', U'b', 0x00, U'Ж' });
    for (const bool pixlet : { false, true }) {
        for (const bool art : { false, true }) {
            const std::string text = writeBank(glyphs, pixlet, "cg", art);
            // Written banks must also be recognised as tables, with or without pictures in their
            // comments.
            EXPECT_TRUE(looksLikeTable(text)) << text;
            EXPECT_EQ(readBank(text), glyphs) << text;
        }
    }
    // Without comments the slot gives the character.
    const GlyphList slots = readBank("{ {1,0,0,0,0,0,0,0}, {2,0,0,0,0,0,0,0} }");
    ASSERT_EQ(slots.size(), 2u);
    EXPECT_EQ(slots[1].codePoint, 1u);
    // The first row's value is 2, binary 00010 over five columns, so the pixel lies in column 3.
    EXPECT_TRUE(slots[1].picture.pixel(3, 0));

    // Nine glyphs of the right size are one too many for a bank.
    EXPECT_THROW(writeBank(glyphsOf(5, 8, { 1, 2, 3, 4, 5, 6, 7, 8, 9 }), false, "cg", false),
                 InputError);
    // A single glyph is refused for its height: 7 rows where a bank's cell has 8.
    EXPECT_THROW(writeBank(glyphsOf(5, 7, { 1 }), false, "cg", false), InputError);
    std::string nine;
    for (int i = 0; i < 9; ++i)
        nine += "Symbol[8]={0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0, 0x0} \n";
    try {
        readBank(nine);
        ADD_FAILURE() << "nine symbols read";
    } catch (const InputError &error) {
        EXPECT_STREQ(error.what(),
                     "line 9, column 1: a bank holds 8 custom characters, the most "
                     "an HD44780 has; this is a ninth");
    }
    // One such line alone does not count as a table, although readBank() takes several of them as
    // a bank.
    EXPECT_FALSE(looksLikeTable("Symbol[8]={0xE, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11, 0x0} "));
}

} // namespace
