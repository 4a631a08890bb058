// SPDX-License-Identifier: MIT
#include "GfxFont.h"

#include "CSource.h"
#include "GlyphFormat.h"
#include "InputError.h"
#include "Unicode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace glyph;

namespace {

Glyph glyph(char32_t code, const char *art, int left, int top, int advance)
{
    return { code, readPicture(art), GlyphMetrics { left, top, advance } };
}

// The reference's worked example: a 3 x 5 'A' on the baseline, packed 0x57 0xDA.
const char *const LetterA = ".#.\n#.#\n###\n#.#\n#.#\n";
// The rows run on without padding: 110 101 110 101 110 and one 0 bit make 11010111 01011100.
const char *const LetterB = "##.\n#.#\n##.\n#.#\n##.\n"; // 0xD7 0x5C

TEST(GfxFont, WritesTheHeaderAsTheConverterPrintsIt)
{
    // Each glyph has 15 pixels and so takes 2 bytes, which puts 'B' at offset 2. A top of 5 gives
    // the yOffset -4, and the size line counts 4 bitmap bytes, 2 entries of 7 and 7 for the
    // struct, 25 in all.
    const Font font { { glyph(U'A', LetterA, 0, 5, 4), glyph(U'B', LetterB, 0, 5, 4) }, 7 };
    EXPECT_EQ(writeGfxFont(font, "tiny"),
              "const uint8_t tinyBitmaps[] PROGMEM = {\n"
              "  0x57, 0xDA, 0xD7, 0x5C };\n"
              "\n"
              "const GFXglyph tinyGlyphs[] PROGMEM = {\n"
              "  {     0,   3,   5,   4,    0,   -4 },   // 0x41 'A'\n"
              "  {     2,   3,   5,   4,    0,   -4 } }; // 0x42 'B'\n"
              "\n"
              "const GFXfont tiny PROGMEM = {\n"
              "  (uint8_t  *)tinyBitmaps,\n"
              "  (GFXglyph *)tinyGlyphs,\n"
              "  0x41, 0x42, 7 };\n"
              "\n"
              "// Approx. 25 bytes\n");
}

// A font's copyright stands in a comment above the header, made safe for it, and the
// header still reads.
TEST(GfxFont, CarriesTheCopyrightInACommentOnTop)
{
    Font font { { glyph(U'A', LetterA, 0, 5, 4) }, 7 };
    // Holds an end of comment and a line break: the first would close the comment early and leave
    // the rest as code, the second would split the line the reader looks for.
    font.copyright = "(c) 2024 */ x\n y";
    const std::string header = writeGfxFont(font, "tiny");
    EXPECT_TRUE(header.starts_with("/* Copyright: (c) 2024 * / x y */\n\n"
                                   "const uint8_t tinyBitmaps[] PROGMEM = {\n"))
            << header;
    EXPECT_EQ(readGfxFont(header).font.glyphs, font.glyphs);
}

TEST(GfxFont, TwelveBytesALineGlyphsPackedWithoutRowPaddingAndGapsFilled)
{
    // 8 x 13 pixels are 13 bytes; then a 3 x 3 glyph of 9 bits, padded to 2 bytes, two
    // codes on: the code between is an empty glyph at the next offset.
    Picture tall(8, 13);
    // One set pixel in each row, one place further right each time, so every byte has a single bit
    // and a shifted or swapped row shows. Row 8 starts again at the left, hence the second 0x80.
    for (int y = 0; y < 13; ++y)
        tall.setPixel(y % 8, y, true);
    // Code 0x7F is missing, so its entry must appear with offset 13 and zeros. The 3 x 3 glyph is
    // 111101111 plus seven 0 bits, 0xF7 0x80. Its top of -1 puts it below the baseline at yOffset
    // 2.
    const Font font {
        { { 0x7E, tall, GlyphMetrics { -1, 12, 9 } }, glyph(0x80, "###\n#.#\n###\n", 2, -1, 5) }, 20
    };
    // The thirteenth byte goes to a second line, which the two glyphs share since the count runs
    // on between them. The size is 15 + 3 x 7 + 7 = 43, with the gap counted.
    EXPECT_EQ(writeGfxFont(font, "f"),
              "const uint8_t fBitmaps[] PROGMEM = {\n"
              "  0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x80, 0x40, 0x20, 0x10,\n"
              "  0x08, 0xF7, 0x80 };\n"
              "\n"
              "const GFXglyph fGlyphs[] PROGMEM = {\n"
              "  {     0,   8,  13,   9,   -1,  -11 },   // 0x7E '~'\n"
              "  {    13,   0,   0,   0,    0,    0 },   // 0x7F\n"
              "  {    13,   3,   3,   5,    2,    2 } }; // 0x80\n"
              "\n"
              "const GFXfont f PROGMEM = {\n"
              "  (uint8_t  *)fBitmaps,\n"
              "  (GFXglyph *)fGlyphs,\n"
              "  0x7E, 0x80, 20 };\n"
              "\n"
              "// Approx. 43 bytes\n");
}

// The numbers of a header: its bitmap bytes, its glyph table and first, last, yAdvance.
struct GfxNumbers
{
    std::vector<std::int64_t> bitmap;
    std::vector<std::vector<std::int64_t>> glyphs;
    std::vector<std::int64_t> font;

    friend bool operator==(const GfxNumbers &, const GfxNumbers &) = default;
};

// Sorts the declarations by the ending of their names and takes each that ends in neither Bitmaps
// nor Glyphs for the font struct, so it suits only headers without other declarations. It uses
// scanCSource directly and not readGfxFont, so that a mistake in the reader's own steps cannot
// hide in the comparison.
GfxNumbers numbersOf(std::string_view text)
{
    GfxNumbers numbers;
    const CSource source = scanCSource(text, 1 << 20);
    for (const CDeclaration &d : source.declarations) {
        const CList &list = d.lists.front();
        if (d.name.ends_with("Bitmaps")) {
            for (const CItem &item : list.items)
                numbers.bitmap.push_back(item.value);
        } else if (d.name.ends_with("Glyphs")) {
            for (const CItem &row : list.items) {
                numbers.glyphs.emplace_back();
                for (const CItem &item : d.lists[row.list].items)
                    numbers.glyphs.back().push_back(item.value);
            }
        } else {
            for (std::size_t i = 2; i < list.items.size(); ++i)
                numbers.font.push_back(list.items[i].value);
        }
    }
    return numbers;
}

// In the style of the headers that ship with the library: reformatted, an include, the
// empty space glyph as they have it ({0, 0, 0, 5, 0, 1}), an apostrophe and a backslash
// in the comments.
const std::string HandMade = "#include <Adafruit_GFX.h>\n"
                             "\n"
                             "\n"
                             "const uint8_t Hand5pt7bBitmaps[] PROGMEM = {\n"
                             "    0xF0, 0x57, 0xDA, 0xD7, 0x5C};\n"
                             "\n"
                             "const GFXglyph Hand5pt7bGlyphs[] PROGMEM = {\n"
                             "    {0, 0, 0, 3, 0, 1},    // 0x20 ' '\n"
                             "    {0, 1, 4, 2, 0, -3},   // 0x21 '!'\n"
                             "    {1, 3, 5, 4, 0, -4},   // 0x22 '\"'\n"
                             "    {3, 3, 5, 4, 0, -4},   // 0x23 '#'\n"
                             "    {5, 0, 0, 0, 0, 0},    // 0x24 '$'\n"
                             "    {5, 1, 1, 2, 0, 0},    // 0x25 '%'\n"
                             "    {6, 0, 0, 4, 0, 0},    // 0x26 '&'\n"
                             "    {6, 0, 0, 4, 0, 0}};   // 0x27 '''\n"
                             "\n"
                             "const GFXfont Hand5pt7b PROGMEM = {(uint8_t *)Hand5pt7bBitmaps,\n"
                             "                                   (GFXglyph *)Hand5pt7bGlyphs, "
                             "0x20,\n"
                             "                                   0x27, 9};\n"
                             "\n"
                             "// Approx. 68 bytes\n";

TEST(GfxFont, ReadsAHandMadeHeaderAndWritesTheSameNumbersBack)
{
    // HandMade has five bitmap bytes while its '%' starts at byte 5, so as it stands it would be
    // refused; each test changes a copy.
    std::string text = HandMade;
    // '%' is a single set pixel: 0x80 after the four glyphs.
    text.replace(text.find("0x5C}"), 5, "0x5C, 0x80}");
    const GfxFontText read = readGfxFont(text);
    EXPECT_EQ(read.name, "Hand5pt7b");
    EXPECT_EQ(read.font.lineHeight, 9);
    ASSERT_EQ(read.font.glyphs.size(), 8u);
    EXPECT_EQ(read.font.glyphs[0], (Glyph { U' ', Picture(), GlyphMetrics { 0, 0, 3 } }));
    // 0xF0 holds the four pixels of a 1 x 4 column in its high bits; the low four are clear
    // padding.
    EXPECT_EQ(read.font.glyphs[1], glyph(U'!', "#\n#\n#\n#\n", 0, 4, 2));
    EXPECT_EQ(read.font.glyphs[2], glyph(U'"', LetterA, 0, 5, 4));
    EXPECT_EQ(read.font.glyphs[3], glyph(U'#', LetterB, 0, 5, 4));
    EXPECT_EQ(read.font.glyphs[4], (Glyph { U'$', Picture(), GlyphMetrics { 0, 1, 0 } }));
    // front() is evaluated only when the check fails, and then there is a note to show.
    EXPECT_TRUE(read.notes.empty()) << read.notes.front();
    const std::string written = writeGfxFont(read.font, read.name);
    EXPECT_EQ(numbersOf(written), numbersOf(text)) << written;
    // And the converter's own form reads back to the same font.
    EXPECT_EQ(readGfxFont(written).font, read.font);
    // Once in the converter's form, a header must survive reading and writing byte for byte.
    EXPECT_EQ(writeGfxFont(readGfxFont(written).font, "Hand5pt7b"), written);
}

TEST(GfxFont, NotesWhatAWrittenBackHeaderWillNotKeep)
{
    std::string text = HandMade;
    // 0x5D differs from 0x5C in the lowest bit, the sixteenth, while the glyph '#' has 15 pixels.
    // 0x80 is the pixel of '%', and the two zero bytes after it belong to no glyph.
    text.replace(text.find("0x5C}"), 5, "0x5D, 0x80, 0x00, 0x00}"); // a pad bit; 2 bytes more
    // The entry of '$' has no pixels, so it can still be read at offset 0, but it moves the
    // expected place back to 0. That is why '%' at byte 5 is noted as well, though it stands where
    // it did.
    text.replace(text.find("{5, 0, 0, 0, 0, 0}"), 18, "{0, 0, 0, 0, 0, 0}"); // offset 0
    const GfxFontText read = readGfxFont(text);
    const std::vector<std::string> expected = {
        "glyph 0x23 '#' has set bits after its last pixel; written back, they are clear",
        "glyph 0x24 '$' starts at bitmap byte 0, not at 5 where the glyphs before it end; "
        "written back, the bitmap is laid out afresh",
        "glyph 0x25 '%' starts at bitmap byte 5, not at 0 where the glyphs before it end; "
        "written back, the bitmap is laid out afresh",
        "the bitmap holds 2 bytes after its last glyph; written back, they are gone",
    };
    EXPECT_EQ(read.notes, expected);
}

TEST(GfxFont, RefusesHeadersThatDoNotHoldTogether)
{
    // Changes the first place where `from` occurs in a copy of HandMade. It must occur there: with
    // no match find gives npos and replace throws std::out_of_range, which ends the test before
    // any case is tried.
    const auto with = [](std::string_view from, std::string_view to) {
        std::string text = HandMade;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Lines and columns in the messages count through HandMade with the change made, so a line
    // added to it or a new indent moves them. Each header made from it must fail before '%' is
    // reached, since the byte missing there would be the next error.
    const std::pair<std::string, std::string> cases[] = {
        { with("{3, 3, 5, 4, 0, -4}", "{4, 3, 5, 4, 0, -4}"),
          "line 11, column 6: glyph 0x23 '#' takes 2 bytes from offset 4, past the end of the "
          "bitmap's 5 bytes" },
        { with("{3, 3, 5, 4, 0, -4}", "{3, 3, 5, 4, 0, -129}"),
          "line 11, column 21: the yOffset of glyph 0x23 '#', '-129', is outside -128..127" },
        { with("{3, 3, 5, 4, 0, -4}", "{3, 3, 5, 256, 0, -4}"),
          "line 11, column 15: the xAdvance of glyph 0x23 '#', '256', is outside 0..255" },
        { with("{3, 3, 5, 4, 0, -4}", "{3, 3, 5, 4, -4}"),
          "line 11, column 5: the table entry of glyph 0x23 '#' has 5 fields, but a GFX glyph "
          "has six: bitmapOffset, width, height, xAdvance, xOffset, yOffset" },
        { with("0x27, 9}", "0x28, 9}"),
          "line 15, column 23: the glyph table has 8 entries, but first 0x20 to last 0x28 take 9" },
        { with("0x27, 9}", "0x26, 9}"),
          "line 15, column 5: the glyph table has 8 entries, but first 0x20 to last 0x26 take "
          "7" },
        { with("0x27, 9}", "0x100, 9}"),
          "line 19, column 36: the font's last 0x100 is outside 0..0xFF: the GFX library draws "
          "characters 0 to 255 only" },
        { with("0x27, 9}", "0x1F, 9}"),
          "line 19, column 36: the font's last 0x1F is below its first 0x20" },
        { with("0x27, 9}", "0x27, 256}"),
          "line 19, column 42: the font's yAdvance 256 is outside 0..0xFF, all the field holds" },
        { with("(GFXglyph *)Hand5pt7bGlyphs", "(GFXglyph *)OtherGlyphs"),
          "line 18, column 36: the font's glyph table '(GFXglyph *)OtherGlyphs' is declared "
          "nowhere in the text" },
        { with("0xD7, 0x5C}", "0xD7, 0x15C}"),
          "line 5, column 29: the bitmap holds '0x15C', which is no byte (0 to 0xFF)" },
        { "x = " + std::string(100, '{'),
          "line 1, column 69: braces nest deeper than 64 levels here" },
        { "const uint8_t xBitmaps[] = { 1 };",
          "no GFX font struct found: expected a declaration such as \"const GFXfont NAME "
          "PROGMEM = { (uint8_t *)NAMEBitmaps, (GFXglyph *)NAMEGlyphs, 0x20, 0x7E, 22 };\"" },
    };
    for (const auto &[text, message] : cases) {
        SCOPED_TRACE(message);
        try {
            readGfxFont(text);
            // Reached only when nothing was thrown; without it a header read in full would pass
            // unnoticed.
            ADD_FAILURE() << "read without complaint";
        } catch (const InputError &error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(GfxFont, RefusesWhatTheFormatCannotHoldNamingTheGlyph)
{
    Picture wide(256, 1);
    // The tops -127 and 130 lie one step outside on either side: 1 - top gives yOffsets of 128 and
    // -129, where the field ends at 127 and -128.
    const std::pair<Font, std::string> cases[] = {
        { Font { { glyph(0x100, "#\n", 0, 1, 2) }, 8 },
          "'Ā' U+0100 is beyond U+00FF: the GFX library draws characters 0 to 255 only" },
        { Font { { { U'A', wide, GlyphMetrics { 0, 1, 2 } } }, 8 },
          "'A' U+0041: its width 256 is outside 0..255, all a GFX font can hold" },
        { Font { { glyph(U'A', "#\n", 0, 1, 256) }, 8 },
          "'A' U+0041: its advance 256 is outside 0..255, all a GFX font can hold" },
        { Font { { glyph(U'A', "#\n", 0, 1, -1) }, 8 },
          "'A' U+0041: its advance -1 is outside 0..255, all a GFX font can hold" },
        { Font { { glyph(U'A', "#\n", -129, 1, 2) }, 8 },
          "'A' U+0041: its xOffset -129 (its left) is outside -128..127, all a GFX font can "
          "hold" },
        { Font { { glyph(U'A', "#\n", 0, -127, 2) }, 8 },
          "'A' U+0041: its yOffset 128 (1 - its top -127) is outside -128..127, all a GFX font "
          "can hold" },
        { Font { { glyph(U'A', "#\n", 0, 130, 2) }, 8 },
          "'A' U+0041: its yOffset -129 (1 - its top 130) is outside -128..127, all a GFX font "
          "can hold" },
        { Font { { { U'A', readPicture("#\n") } }, 8 },
          "'A' U+0041 has no place and advance (left, top, advance); a GFX font needs them for "
          "every glyph" },
        { Font { { glyph(U'A', "#\n", 0, 1, 2) }, std::nullopt },
          "the font gives no line height, which a GFX font holds as yAdvance" },
        { Font { { glyph(U'A', "#\n", 0, 1, 2) }, 256 },
          "the line height 256 is outside 0..255, all a GFX font's yAdvance can hold" },
        { Font { { glyph(U'A', "#\n", 0, 1, 2), glyph(U'A', "#\n", 0, 1, 2) }, 8 },
          "'A' U+0041 comes twice in the font" },
        { Font {}, "the font has no glyph" },
    };
    for (const auto &[font, message] : cases) {
        SCOPED_TRACE(message);
        try {
            writeGfxFont(font, "f");
            ADD_FAILURE() << "written without complaint";
        } catch (const InputError &error) {
            EXPECT_EQ(error.what(), message);
        }
    }
    // A name that starts with a digit is no C identifier; the font itself is in order here, so the
    // name alone must be refused.
    EXPECT_THROW(writeGfxFont(Font { { glyph(U'A', "#\n", 0, 1, 2) }, 8 }, "2x"), InputError);
}

// The registered format, used where a code page is involved: writeGfxFont takes none, so the
// conversion is reached through writeFont and the format's read. The lookup is dereferenced at
// once, so the tests that use it need a format named gfx in the Font family.
const GlyphFormat &gfx()
{
    return *findGlyphFormat(FormatFamily::Font, "gfx");
}

// GFX fonts hold codes 0 to 255: through a code page, Cyrillic and the rest go in at their
// codes there and come back as the Unicode characters they were.
TEST(GfxFont, StoresCharactersAtTheirCodesInACodePage)
{
    const struct
    {
        const char *codePage;
        std::vector<char32_t> chars;
        // Two codes of two digits each; a check below takes the last one from position 6 of this
        // text, so another form would break it.
        const char *range; // first and last as the font struct holds them
    } cases[] = {
        { "CP1251", { 0x410, 0x411 }, "0xC0, 0xC1" }, // А Б
        { "KOI8-R", { 0x410, 0x411 }, "0xE1, 0xE2" },
        { "windows-1251", { U'z', 0x44F }, "0x7A, 0xFF" }, // z я, the codes between empty
        { "CP437", { 0x2591, 0x2588 }, "0xB0, 0xDB" }, // ░ █, the block characters
        { "ISO8859-7", { 0x3A9 }, "0xD9, 0xD9" }, // Ω
    };
    ASSERT_TRUE(gfx().takesCodePage());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.codePage);
        Font font;
        font.lineHeight = 7;
        for (const char32_t ch : c.chars)
            font.glyphs.push_back(glyph(ch, LetterA, 0, 5, 4));
        WriteSettings write;
        write.name = "f";
        write.codePage = c.codePage;
        const std::string text = writeFont(gfx(), font, write);
        // Looks for the last line of the font struct, where the codes must be those of the page:
        // U+0410 and U+0411 are 0xC0 and 0xC1 in CP1251.
        EXPECT_NE(text.find(std::string("  ") + c.range + ", 7 };"), std::string::npos) << text;

        ReadSettings read;
        read.codePage = c.codePage;
        const Font back = gfx().read(text, read);
        // The codes between are the code page's characters, empty; the chosen ones are
        // themselves again.
        for (const char32_t ch : c.chars) {
            // Searched by code point and not by position, because empty glyphs for the codes
            // between come back too: from 0x7A to 0xFF the table has 134 entries for two
            // characters.
            const auto found = std::find_if(back.glyphs.begin(), back.glyphs.end(),
                                            [&](const Glyph &g) { return g.codePoint == ch; });
            ASSERT_NE(found, back.glyphs.end()) << glyphLabel(ch);
            EXPECT_EQ(found->picture, readPicture(LetterA));
        }
        // Written back through the same page, the header is the same byte for byte, gaps
        // at codes the page has no character for (CP1251's 0x98) included.
        EXPECT_EQ(writeFont(gfx(), back, write), text);
        // Without the code page the codes are taken as code points.
        EXPECT_EQ(gfx().read(text, {}).glyphs.back().codePoint,
                  char32_t(std::stoul(std::string(c.range).substr(6), nullptr, 16)));
    }
}

TEST(GfxFont, RefusesACharacterItsCodePageLacksNamingIt)
{
    // Returns the message of the refusal, or a fixed sentence when the font is written, so that
    // success and failure are both compared as text.
    const auto refusal = [](const Font &font, const std::string &codePage) -> std::string {
        WriteSettings write;
        write.name = "f";
        write.codePage = codePage;
        try {
            writeFont(gfx(), font, write);
        } catch (const InputError &error) {
            return error.message("--encoding");
        }
        return "written without complaint";
    };
    // 'A' is in each of the one-byte pages tried, so the answer depends on U+0416, which among
    // them only CP1251 has.
    const Font cyrillic { { glyph(U'A', LetterA, 0, 5, 4), glyph(0x416, LetterA, 0, 5, 4) }, 7 };
    EXPECT_EQ(refusal(cyrillic, "CP1252"),
              "'Ж' U+0416 is not in CP1252, the code page the font is stored in");
    EXPECT_EQ(refusal(cyrillic, "ISO8859-1"),
              "'Ж' U+0416 is not in ISO8859-1, the code page the font is stored in");
    EXPECT_EQ(refusal(cyrillic, "GB2312").substr(0, 59),
              "--encoding GB2312 is no character set of one byte a charact");
    EXPECT_EQ(refusal(cyrillic, "CP1251"), "written without complaint");

    // A glyph that draws at a code the page has no character for (CP1251's 0x98).
    const std::string header = writeGfxFont(Font { { glyph(0x98, LetterA, 0, 5, 4) }, 7 }, "f");
    // The header was written without a code page, so it holds 0x98 as a plain code with a glyph
    // that draws. Unlike an empty gap, it cannot be passed over when CP1251 has no character for
    // it.
    ReadSettings read;
    read.codePage = "CP1251";
    try {
        gfx().read(header, read);
        ADD_FAILURE() << "read without complaint";
    } catch (const InputError &error) {
        EXPECT_STREQ(error.what(),
                     "the glyph of code 0x98 draws or moves the pen, but CP1251, "
                     "the code page the font is read in, has no character there");
    }
}

TEST(GfxFont, RefusesABitmapPastTheSixteenBitOffsets)
{
    // Glyphs of 255 x 255 pixels take 8129 bytes each: the ninth starts at 65032, the
    // tenth would start at 73161.
    Picture big(255, 255);
    Font font;
    font.lineHeight = 255;
    // Ten glyphs of clear pixels: an offset depends on width and height alone, not on what is set.
    // 65025 bits round up to 8129 bytes.
    for (char32_t c = U'0'; c <= U'9'; ++c)
        font.glyphs.push_back({ c, big, GlyphMetrics { 0, 1, 255 } });
    try {
        writeGfxFont(font, "f");
        ADD_FAILURE() << "written without complaint";
    } catch (const InputError &error) {
        EXPECT_STREQ(error.what(),
                     "'9' U+0039 would start at bitmap byte 73161, past 65535, the "
                     "last a GFX glyph's 16-bit offset can point to");
    }
    // Without '9' the last start is 8 x 8129 = 65032, within the limit, while the bitmap still
    // runs to 73161 bytes. The limit is thus shown to be on the start of a glyph and not on the
    // array's length.
    font.glyphs.pop_back();
    EXPECT_EQ(readGfxFont(writeGfxFont(font, "f")).font, font);
}

// A small font that keeps glyphs above 0x7E in a preprocessor block, as a small pixel font
// that ships with the library does: the block's bitmaps, its table entries and the last
// code all depend on one macro the header defines.
std::string blockFont(std::string_view extended)
{
    // `extended` becomes the macro's replacement text as it is, so a test can pass a number, an
    // expression or a call. The macro decides three places at once, bitmap, table and last code;
    // if the reader took one block and not another, the parts would no longer fit together.
    return "#define TINY_USE_EXTENDED " + std::string(extended)
            + "\n"
              "\n"
              "const uint8_t TinyBitmaps[] PROGMEM = {\n"
              "    0xC0, /* 0x7D braceright */\n"
              "    0x80, /* 0x7E asciitilde */\n"
              "#if (TINY_USE_EXTENDED)\n"
              "    0xE0, /* 0x7F */\n"
              "    0x40, /* 0x80 it's extended */\n"
              "#endif\n"
              "};\n"
              "\n"
              "const GFXglyph TinyGlyphs[] PROGMEM = {\n"
              "    {0, 2, 1, 3, 0, -1}, /* 0x7D */\n"
              "    {1, 1, 1, 2, 0, -2}, /* 0x7E */\n"
              "#if (TINY_USE_EXTENDED)\n"
              "    {2, 3, 1, 4, 0, -1}, /* 0x7F */\n"
              "    {3, 2, 1, 3, 1, -1}, /* 0x80 */\n"
              "#endif\n"
              "};\n"
              "\n"
              "const GFXfont Tiny PROGMEM = {(uint8_t *)TinyBitmaps, (GFXglyph *)TinyGlyphs,\n"
              "                              0x7D,\n"
              "#if (TINY_USE_EXTENDED)\n"
              "                              0x80,\n"
              "#else\n"
              "                              0x7E,\n"
              "#endif\n"
              "                              6};\n";
}

TEST(GfxFont, ReadsAPreprocessorBlockAsTheCompilerDoes)
{
    const std::vector<Glyph> outside
            = { glyph(U'}', "##\n", 0, 2, 3), glyph(U'~', "#\n", 0, 3, 2) };
    std::vector<Glyph> all = outside;
    all.push_back(glyph(0x7F, "###\n", 0, 2, 4));
    all.push_back(glyph(0x80, ".#\n", 1, 2, 3));
    // "(2 - 1)" makes sure the condition is worked out as an expression and not just compared with
    // 1.
    const std::pair<std::string, std::vector<Glyph>> cases[] = {
        { "0", outside },
        { "1", all },
        { "(2 - 1)", all },
    };
    for (const auto &[extended, glyphs] : cases) {
        SCOPED_TRACE(extended);
        const GfxFontText read = readGfxFont(blockFont(extended));
        EXPECT_EQ(read.font.glyphs, glyphs);
        // No notes means the bitmap bytes were skipped along with the table entries; kept bytes of
        // a skipped block would be left over after the last glyph.
        EXPECT_TRUE(read.notes.empty());
    }
    // Without the #define the name is 0 and the block is skipped.
    std::string undefined = blockFont("0");
    undefined.erase(0, undefined.find('\n') + 1);
    EXPECT_EQ(readGfxFont(undefined).font.glyphs, outside);
}

TEST(GfxFont, RefusesABlockItCannotDecideNamingItsLine)
{
    try {
        // The macro expands to USE(1), and USE is defined nowhere, so the condition has no value
        // to decide by.
        readGfxFont(blockFont("USE(1)"));
        ADD_FAILURE() << "read without complaint";
    } catch (const InputError &error) {
        EXPECT_STREQ(error.what(),
                     "line 6, column 1: the condition of this block cannot be evaluated: "
                     "'USE(' calls a macro that the text does not define");
    }
}

} // namespace
