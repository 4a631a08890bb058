// SPDX-License-Identifier: MIT
#include "U8x8Font.h"

#include "FontArray.h"
#include "FontRender.h"
#include "GlyphSheet.h"
#include "InputError.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace glyph;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Pixels = std::set<std::pair<int, int>>; // (column, row) of the glyph's tiles

// The pixels the library's text API puts on the display for a code, from the format's
// description: tile t of code c at 4 + ((c - first) * th * tv + t) * 8, tiles row by row,
// each byte a column with bit 0 on top.
Pixels drawTiles(const Bytes &font, unsigned code)
{
    Pixels pixels;
    const unsigned first = font.at(0), last = font.at(1), across = font.at(2), down = font.at(3);
    if (code < first || code > last)
        return pixels;
    for (unsigned t = 0; t < across * down; ++t) {
        const std::size_t start = 4 + ((code - first) * across * down + t) * 8;
        for (unsigned column = 0; column < 8; ++column)
            for (unsigned bit = 0; bit < 8; ++bit)
                if ((font.at(start + column) >> bit) & 1)
                    pixels.insert({ int(8 * (t % across) + column), int(8 * (t / across) + bit) });
    }
    return pixels;
}

Pixels pixelsOf(const Picture &picture, int dx = 0, int dy = 0)
{
    Pixels pixels;
    for (int row = 0; row < picture.height(); ++row)
        for (int column = 0; column < picture.width(); ++column)
            if (picture.pixel(column, row))
                pixels.insert({ column + dx, row + dy });
    return pixels;
}

Picture rowsOf(std::initializer_list<unsigned> rows)
{
    Picture picture(8, int(rows.size()));
    int row = 0;
    for (const unsigned bits : rows) {
        for (int column = 0; column < 8; ++column)
            picture.setPixel(column, row, (bits >> (7 - column)) & 1);
        ++row;
    }
    return picture;
}

const Bytes WorkedBytes = {
    0x41, 0x43, 0x01, 0x01, // 'A' to 'C', one tile each
    0xFF, 0x82, 0x84, 0x88, 0x90, 0xA0, 0xC0, 0x80, // 'A'
    0,    0,    0,    0,    0,    0,    0,    0, // no 'B'
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, // 'C': its top row
};

const std::string WorkedDeclaration
        = "const uint8_t u8x8_font_t8_f[29] U8X8_FONT_SECTION(\"u8x8_font_t8_f\") = \n"
          "  \"AC\\1\\1\\377\\202\\204\\210\\220\\240\\300\\200\\0\\0\\0\\0\\0\\0\\0\\0\\1\\1\\1"
          "\\1\\1\\1\\1\\1\";\n";

TEST(U8x8Font, TheWorkedFontComesOutByteForByteFromCellsAndFromBoxes)
{
    const Picture a = rowsOf({ 0x80, 0xC0, 0xA0, 0x90, 0x88, 0x84, 0x82, 0xFF });
    // As fixed cells of 8 x 8.
    const Font cells { { { U'A', a }, { U'C', rowsOf({ 0xFF, 0, 0, 0, 0, 0, 0, 0 }) } }, {} };
    // As a bitmap font's boxes: 'C' only its one row, at the top of the line.
    const Font boxes { { { U'C', rowsOf({ 0xFF }), GlyphMetrics { 0, 8, 8 } },
                         { U'A', a, GlyphMetrics { 0, 8, 8 } } },
                       {} };
    for (const Font &font : { cells, boxes }) {
        const U8x8Encoding encoded = encodeU8x8(font);
        EXPECT_EQ(encoded.bytes, WorkedBytes);
        EXPECT_TRUE(encoded.cut.empty());
    }
    const std::string source
            = writeFontArray(WorkedBytes, { .name = "u8x8_font_t8_f", .glyphs = 2, .mode = 3 });
    EXPECT_EQ(source.substr(source.find("const")), WorkedDeclaration);

    const U8x8Decoding decoded = readU8x8(source);
    EXPECT_EQ(decoded.font.glyphs.size(), 3u);
    EXPECT_EQ(decoded.font.glyphs[0], cells.glyphs[0]);
    EXPECT_EQ(decoded.font.glyphs[1], Glyph(U'B', Picture(8, 8)));
    EXPECT_EQ(decoded.font.glyphs[2], cells.glyphs[1]);
    EXPECT_EQ(encodeU8x8(decoded.font).bytes, WorkedBytes);
}

TEST(U8x8Font, GlyphsOfSeveralTilesLieRowByRowFromTheTopLeft)
{
    // A 12 x 14 cell needs 2 x 2 tiles; a pixel in each corner of the cell.
    Picture corners(12, 14);
    for (const auto &[column, row] : { std::pair { 0, 0 }, { 11, 0 }, { 0, 13 }, { 11, 13 } })
        corners.setPixel(column, row, true);
    const Font font { { { U'1', Picture(12, 14) }, { U'3', corners } }, {} };
    const U8x8Encoding encoded = encodeU8x8(font);
    ASSERT_EQ(encoded.bytes.size(), 4u + 3 * 4 * 8);
    EXPECT_EQ(Bytes(encoded.bytes.begin(), encoded.bytes.begin() + 4), (Bytes { '1', '3', 2, 2 }));
    EXPECT_EQ(drawTiles(encoded.bytes, '3'), pixelsOf(corners));
    EXPECT_EQ(drawTiles(encoded.bytes, '2'), Pixels {});
    // Tile 1 (top right) column 3 holds the top-right pixel; tile 2 (bottom left) column 0
    // the bottom-left one, in bit 5 of its 8 rows.
    EXPECT_EQ(encoded.bytes[4 + 2 * 32 + 8 + 3], 0x01);
    EXPECT_EQ(encoded.bytes[4 + 2 * 32 + 16 + 0], 0x20);

    const U8x8Decoding decoded = decodeU8x8(encoded.bytes);
    EXPECT_EQ(std::make_pair(decoded.tilesAcross, decoded.tilesDown), std::make_pair(2, 2));
    EXPECT_EQ(pixelsOf(decoded.font.glyphs[2].picture), pixelsOf(corners));
    EXPECT_EQ(encodeU8x8(decoded.font).bytes, encoded.bytes);

    // Fewer tiles than the glyphs need: what falls outside is named.
    const U8x8Encoding cut = encodeU8x8(font, { .tilesAcross = 1, .tilesDown = 1 });
    EXPECT_EQ(cut.cut, std::vector<char32_t> { U'3' });
    EXPECT_EQ(drawTiles(cut.bytes, '3'), (Pixels { { 0, 0 } }));
}

TEST(U8x8Font, BoxesStandOnTheLowestRowOfAnyGlyphAndMoveRightOfThePen)
{
    // 'j' reaches one column left of the pen and two rows below the baseline; 'T' stands
    // 7 rows high on it.
    Font font;
    font.glyphs.emplace_back(U'j', readPicture(".#\n..\n.#\n.#\n#.\n"), GlyphMetrics { -1, 3, 3 });
    font.glyphs.emplace_back(U'T', readPicture("###\n.#.\n.#.\n.#.\n.#.\n.#.\n.#.\n"),
                             GlyphMetrics { 1, 7, 5 });
    const U8x8Encoding encoded = encodeU8x8(font);
    // Rows 7 above the baseline to 2 below: 9 rows, two tiles down.
    EXPECT_EQ(encoded.bytes[3], 2);
    EXPECT_EQ(drawTiles(encoded.bytes, 'T'), pixelsOf(font.glyphs[1].picture, 1, 16 - 9));
    EXPECT_EQ(drawTiles(encoded.bytes, 'j'), pixelsOf(font.glyphs[0].picture, 0, 16 - 9 + 4));
}

TEST(U8x8Font, BrokenFontsAreRefused)
{
    const auto errorOf = [](const Bytes &bytes) -> std::string {
        try {
            decodeU8x8(bytes);
        } catch (const InputError &error) {
            return error.what();
        }
        return "no error";
    };
    Bytes old = WorkedBytes;
    old.erase(old.begin() + 2, old.begin() + 4);
    const std::pair<Bytes, std::string> cases[] = {
        { Bytes { 0x41 }, "this one has 1 byte" },
        { Bytes { 0x43, 0x41, 1, 1 },
          "byte 1 of the font: the last code 65 is below the first 67" },
        // A size that fits neither header names where the tiles run out, or where the
        // bytes after the last code start.
        { Bytes(WorkedBytes.begin(), WorkedBytes.end() - 1),
          "byte 20 of the font: the tiles of 'C' U+0043 run past the end of the font: codes "
          "65..67 need 28 bytes (1 x 1 tiles; 26 with the older two-byte header), the font "
          "holds 27" },
        { Bytes { 0x41, 0x41, 3, 1, 0, 0, 0, 0 },
          "byte 4 of the font: the tiles of 'A' U+0041 run past the end of the font: codes "
          "65..65 need 28 bytes (3 x 1 tiles; 10 with the older two-byte header), the font "
          "holds 8" },
        { Bytes { 0x41, 0x42, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 },
          "byte 10 of the font: the tiles of 'B' U+0042 run past the end of the font: codes "
          "65..66 need 18 bytes (the two-byte header), the font holds 12" },
        { [] {
             Bytes longer = WorkedBytes;
             longer.insert(longer.end(), { 1, 2 });
             return longer;
         }(),
          "byte 28 of the font: bytes after the tiles of the last code: codes 65..67 need 28 "
          "bytes" },
    };
    for (const auto &[bytes, message] : cases) {
        const std::string got = errorOf(bytes);
        EXPECT_NE(got.find(message), std::string::npos) << got;
    }
    // Tiles of 32 x 1 make glyphs of 256 pixels, wider than a glyph can be; 3 x 1 read.
    Bytes wide = { 0x41, 0x41, 32, 1 };
    wide.resize(4 + 32 * 8, 0);
    EXPECT_NE(errorOf(wide).find("byte 2 of the font: glyphs of 256 x 8 pixels"),
              std::string::npos);
    Bytes three = { 0x41, 0x41, 3, 1 };
    three.resize(4 + 3 * 8, 0);
    EXPECT_EQ(decodeU8x8(three).font.glyphs.at(0).picture.width(), 24);

    // The older header of two bytes still reads.
    const U8x8Decoding decoded = decodeU8x8(old);
    EXPECT_FALSE(decoded.fourByteHeader);
    EXPECT_EQ(decoded.font, decodeU8x8(WorkedBytes).font);

    try {
        encodeU8x8(Font { { { U'\u0100', Picture(8, 8) } }, {} });
        FAIL() << "a code above 255 was taken";
    } catch (const InputError &error) {
        EXPECT_NE(std::string(error.what()).find("is above 255"), std::string::npos);
    }
    EXPECT_THROW(encodeU8x8(Font { { { U'a', Picture(8, 8) } }, {} }, { .tilesDown = 0 }),
                 InputError);
}

TEST(U8x8Font, RenderedFontsRoundTrip)
{
    const std::string misc = "/usr/share/fonts/X11/misc/";
    const std::pair<std::string, int> fonts[]
            = { { misc + "5x7.pcf.gz", 7 }, { misc + "6x13.pcf.gz", 13 } };
    for (const auto &[path, size] : fonts) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(std::filesystem::exists(path)) << "see scripts/packages.txt";
        RenderOptions options;
        options.fontPath = path;
        options.sizePx = size;
        options.chars = parseCharSet("0x20-0x7E,0xA0-0xFF");
        options.skipMissing = true;
        const Font font { renderFont(options).glyphs, {} };
        const U8x8Encoding encoded = encodeU8x8(font);
        EXPECT_TRUE(encoded.cut.empty());
        for (const Glyph &glyph : font.glyphs)
            EXPECT_EQ(drawTiles(encoded.bytes, unsigned(glyph.codePoint)), pixelsOf(glyph.picture))
                    << glyphLabel(glyph.codePoint);
        const std::string source = writeFontArray(
                encoded.bytes, { .name = "u8x8_font_f", .glyphs = font.glyphs.size(), .mode = 3 });
        const U8x8Decoding decoded = readU8x8(source);
        EXPECT_EQ(encodeU8x8(decoded.font).bytes, encoded.bytes);
    }
}

} // namespace
