// SPDX-License-Identifier: MIT
#include "GlyphSheet.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace glyph;

namespace {

// Checks the sheet reader and writer from both sides. Round trips build glyphs in memory, write
// them with writeSheet or writeFontSheet and compare what the reader gives back. Tables of
// hand-written texts are read one by one, either against a single expected value or against the
// full message of the InputError they must raise. Expected pictures are mostly built by
// readPicture or pixel by pixel, so that a fault in the sheet reader cannot hide in both halves of
// a comparison. The tests share helpers but no state, so they run in any order.
Picture pictureOf(std::string_view art)
{
    return readPicture(art);
}

TEST(GlyphSheet, WritesAndReadsBackEveryKindOfCharacter)
{
    // A diagonal from the bottom left to the top right, so that a picture mirrored or turned
    // upside down on the way would not compare equal.
    Picture full(16, 16);
    for (int i = 0; i < 16; ++i)
        full.setPixel(i, 15 - i, true);
    Picture corner(16, 16);
    // Only the very last pixel is set: the 15 clear rows above it and the 15 clear pixels before
    // it must all survive for it to keep its place.
    corner.setPixel(15, 15, true);
    // The quote stands first because the check on the start of the sheet looks for its header
    // there.
    const GlyphList glyphs = {
        { U'\'', full }, // the quote itself
        { 0x07, corner }, // a control: no quoted form
        { U'Ж', full },
        { 0x1F600, corner }, // beyond the BMP
        { U' ', Picture(16, 16) }, // all clear
    };
    const std::string sheet = writeSheet(glyphs);
    // Quoting the quote gives three in a row. The reader has to take the second as the character
    // and not as the closing quote.
    EXPECT_TRUE(sheet.starts_with("--- ''' U+0027\n")) << sheet;
    // The line feed at the front of the searched text ties the match to the start of a line, and
    // the one at the end shows that nothing follows the code point.
    EXPECT_NE(sheet.find("\n--- U+0007\n"), std::string::npos);
    EXPECT_NE(sheet.find("\n--- 'Ж' U+0416\n"), std::string::npos);
    // The four bytes are U+1F600 in UTF-8: its bits split into 000, 011111, 011000 and 000000,
    // which give F0, 9F, 98 and 80.
    EXPECT_NE(sheet.find("\n--- '\xF0\x9F\x98\x80' U+1F600\n"), std::string::npos);
    EXPECT_EQ(readSheet(sheet), glyphs);
}

TEST(GlyphSheet, HoldsGlyphsOfUpTo255Pixels)
{
    // 255 is the largest side a glyph may have. The other sizes take a width that is no multiple
    // of 8, a single row and a single column.
    const std::pair<int, int> sizes[] = { { 255, 255 }, { 17, 3 }, { 200, 1 }, { 1, 255 } };
    for (const auto &[width, height] : sizes) {
        // Adds the size to a failure message, since all sizes fail at the same source line.
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Picture picture(width, height);
        // Runs along the longer side and wraps round the shorter, so each row and each column gets
        // a set pixel. At 17x3, i = 16 sets column 16 % 17 = 16 in row 16 % 3 = 1.
        for (int i = 0; i < std::max(width, height); ++i)
            picture.setPixel(i % width, i % height, true);
        // Sets the right end of the first row, which the wrapped diagonal leaves clear at 255x255
        // and 17x3.
        picture.setPixel(width - 1, 0, true);
        // The clear second glyph has the same size as the first, as a sheet without metrics
        // demands, and has no ink from which its size could be guessed.
        const GlyphList glyphs = { { U'A', picture }, { U'B', Picture(width, height) } };
        EXPECT_EQ(readSheet(writeSheet(glyphs)), glyphs);
    }
}

// A proportional font: glyphs of their own sizes, empty ones, negative and zero offsets.
Font proportionalFont()
{
    Font font;
    font.lineHeight = 19;
    // The metrics are left, top and advance in that order. The last glyph puts top and advance at
    // the two ends of the accepted range, 32767 and -32768, so one step further would be refused
    // on reading.
    font.glyphs = {
        { U' ', Picture(), GlyphMetrics { 0, 0, 5 } },
        { U'A', pictureOf(".#.\n#.#\n###\n#.#\n#.#\n"), GlyphMetrics { 0, 5, 4 } },
        { U'g', pictureOf("##\n.#\n##\n"), GlyphMetrics { -1, 1, 3 } },
        { U'_', Picture(3, 0), GlyphMetrics { 1, -2, 4 } }, // no height: 0 bytes in GFX
        { U'|', Picture(0, 2), GlyphMetrics { 0, 9, 0 } },
        { 0x2190, pictureOf("...\n"), GlyphMetrics { -300, 32767, -32768 } },
    };
    return font;
}

TEST(GlyphSheet, AProportionalFontComesBackWhole)
{
    const Font font = proportionalFont();
    const std::string sheet = writeFontSheet(font);
    // The whole text is compared, so the order of the keys and the blanks between them are fixed
    // too. Only the 3x0 and 0x2 glyphs carry size=; the 0x0 blank needs none, because a header
    // without rows already reads as that.
    EXPECT_EQ(sheet,
              "line-height 19\n"
              "--- ' ' U+0020 left=0 top=0 advance=5\n"
              "--- 'A' U+0041 left=0 top=5 advance=4\n.#.\n#.#\n###\n#.#\n#.#\n"
              "--- 'g' U+0067 left=-1 top=1 advance=3\n##\n.#\n##\n"
              "--- '_' U+005F left=1 top=-2 advance=4 size=3x0\n"
              "--- '|' U+007C left=0 top=9 advance=0 size=0x2\n"
              "--- '←' U+2190 left=-300 top=32767 advance=-32768\n...\n");
    EXPECT_EQ(readFontSheet(sheet), font);
    // The first line here is the line height and not a header, so the test for a sheet has to
    // accept such a line as well as "---".
    EXPECT_TRUE(looksLikeSheet(sheet));
    // The glyphs alone keep their metrics; only the line height is the font's.
    EXPECT_EQ(readSheet(sheet), font.glyphs);
    // Cuts off the first line: "line-height 19" has 14 characters, so the line feed is at index 14
    // and the glyphs start at 15.
    EXPECT_EQ(writeSheet(font.glyphs), sheet.substr(sheet.find('\n') + 1));
}

TEST(GlyphSheet, ReadsMetricsAsPeopleWriteThem)
{
    // 'C' has a clear second row and two clear columns on the right, which the texts with short or
    // absent rows can only reach through padding.
    const Font expected = { { { U'A', pictureOf("#.\n.#\n"), GlyphMetrics { 1, 2, 3 } },
                              { U'B', Picture(), GlyphMetrics { 0, 0, 2 } },
                              { U'C', pictureOf("#..\n...\n"), GlyphMetrics { 0, 0, 4 } } },
                            std::nullopt };
    // In the second text the rows "#" and ".#" make 'A' two wide, its widest row, and "#" is
    // padded to "#.". The empty lines after 'B' add no rows, so it stays 0x0. In the third text
    // size=3x2 pads the single "#" of 'C' by two pixels to the right and by one row below.
    const std::pair<const char *, std::string> cases[] = {
        { "as written",
          "--- 'A' U+0041 left=1 top=2 advance=3\n#.\n.#\n"
          "--- 'B' U+0042 left=0 top=0 advance=2\n"
          "--- 'C' U+0043 left=0 top=0 advance=4\n#..\n...\n" },
        { "any order, tabs, blank lines, CRLF",
          "--- 'A' advance=3\ttop=2 left=1\r\n#\r\n.#\r\n\r\n"
          "--- U+0042 top=0 left=0 advance=2 \n\n\n"
          "--- 'C' left=0 top=0 advance=4\n#\n...\n" },
        { "a size that pads short rows",
          "--- 'A' left=1 top=2 advance=3\n#\n.#\n"
          "--- 'B' left=0 top=0 advance=2 size=0x0\n"
          "--- 'C' left=0 top=0 advance=4 size=3x2\n#\n" },
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readFontSheet(text), expected);
    }
    // The byte order mark has to be skipped before the keyword is looked for. In the literal the
    // escape \xBF ends at 'l' because that is no hex digit; a text starting with a letter from a
    // to f would have to be a separate literal.
    EXPECT_EQ(readFontSheet("\xEF\xBB\xBFline-height 7\n--- 'A'\n#\n").lineHeight, 7);
}

TEST(GlyphSheet, RefusesBadMetricsNamingLineAndColumn)
{
    // Lines and columns count from 1 and point at the piece at fault. With left= at column 9, a
    // bad value is reported at column 14, where the value starts, and a second left= at its own
    // column 16. Missing keys have no place of their own and are reported at the first metric
    // given. A size that disagrees with the rows is known only once the rows have ended, so that
    // message goes back to the header at column 1.
    const std::pair<std::string, std::string> cases[] = {
        { "--- 'A' left=0 top=1\n#\n",
          "line 1, column 9: the glyph header lacks advance=; a glyph of its own size gives its "
          "place and advance, such as \"--- 'A' U+0041 left=0 top=7 advance=6\"" },
        { "--- 'A' advance=2\n#\n",
          "line 1, column 9: the glyph header lacks left= and top=; a glyph of its own size gives "
          "its place and advance, such as \"--- 'A' U+0041 left=0 top=7 advance=6\"" },
        { "--- 'A' left=0 left=1 top=1 advance=1\n",
          "line 1, column 16: left= comes twice in the glyph header" },
        { "--- 'A' left=x top=1 advance=1\n",
          "line 1, column 14: expected a whole number after left=, found 'x'" },
        { "--- 'A' left=1,top=1 advance=1\n",
          "line 1, column 15: expected a blank after left=, found ','" },
        { "--- 'A' left=0 top=32768 advance=1\n",
          "line 1, column 20: top=32768 is outside -32768..32767" },
        { "--- 'A' left=-99999999999999 top=0 advance=1\n",
          "line 1, column 14: left=-99999999999999 is outside -32768..32767" },
        { "--- 'A' left=0 top=0 advance=1 size=3\n",
          "line 1, column 38: expected the width, 'x' and the height after size=, such as "
          "size=3x0, found the end of the input" },
        { "--- 'A' left=0 top=0 advance=1 size=256x1\n",
          "line 1, column 37: size=256x1 is larger than a glyph can be, 255x255" },
        { "--- 'A' left=0 top=0 advance=1 size=2x1\n###\n",
          "line 2, column 3: this row of 'A' U+0041 is wider than its size=2x1" },
        { "--- 'A' left=0 top=0 advance=1 size=2x1\n#\n#\n",
          "line 3, column 1: 'A' U+0041 has more rows than its size=2x1" },
        { "--- 'A' left=0 top=0 advance=1 wide=3\n",
          "line 1, column 32: unexpected 'w' in the glyph header; a header is '---', the "
          "character in quotes and/or its code point, such as \"--- 'A' U+0041\"" },
        { "--- 'A'\n#\n--- 'B' left=0 top=0 advance=1\n#\n",
          "line 3, column 9: 'B' U+0042 gives its place and advance, but the sheet's first glyph "
          "does not; in a sheet of one cell size no glyph gives them" },
        { "--- 'A' left=0 top=0 advance=1\n--- 'B'\n#\n",
          "line 2, column 8: 'B' U+0042 gives no place and advance, but the sheet's first glyph "
          "does; every glyph of a proportional sheet gives them, such as \"--- 'A' U+0041 left=0 "
          "top=7 advance=6\"" },
        { "--- 'A' size=2x1\n#\n",
          "line 1, column 1: 'A' U+0041 is 1x1, but its header says size=2x1" },
        { "--- 'A'\n#\nline-height 3\n",
          "line 3, column 1: the line height belongs before the first glyph, where it holds for "
          "all" },
        { "line-height 3\nline-height 3\n--- 'A'\n#\n",
          "line 2, column 1: the line height comes twice, here and at line 1" },
        { "line-height -3\n", "line 1, column 13: expected the line height in rows, found '-'" },
        { "line-height 40000\n", "line 1, column 13: the line height 40000 is outside 0..32767" },
        { "line-height 3 rows\n", "line 1, column 15: unexpected 'r' after the line height" },
        { "line-heights 3\n",
          "line 1, column 12: expected a blank after 'line-height', found 's'" },
        { "line-height 3\n",
          "line 1, column 1: the sheet has no glyph; each glyph starts with a header such as "
          "\"--- 'A' U+0041\"" },
    };
    for (const auto &[text, message] : cases) {
        // The start of the text serves as the name of the case, so texts should differ early on or
        // the trace will not tell them apart.
        SCOPED_TRACE(text.substr(0, 50));
        try {
            readFontSheet(text);
            // Marks the test as failed but lets the loop go on, so one text read without complaint
            // does not hide the cases after it.
            ADD_FAILURE() << "read without complaint";
        } catch (const InputError &error) {
            // message is a std::string, so the characters are compared; two plain C strings would
            // be compared by address.
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(GlyphSheet, ReadsWhatPeopleWrite)
{
    const GlyphList expected = {
        { U'A', pictureOf(".#.\n#.#\n###\n") },
        { U'B', pictureOf("##.\n###\n##.\n") },
    };
    // In the third text the first row of 'A' is only two characters long, so the cell's width of 3
    // is known only when its last row has been read. All rows of both glyphs are then padded to
    // it: " 1" becomes ".#.".
    const std::pair<const char *, std::string> cases[] = {
        { "as written", "--- 'A' U+0041\n.#.\n#.#\n###\n--- 'B' U+0042\n##.\n###\n##.\n" },
        { "character or code point alone, lower-case hex",
          "--- 'A'\n.#.\n#.#\n###\n--- U+0042\n##.\n###\n##.\n" },
        { "x, X, 1, blanks and short rows", "--- 'A'\n 1\nx X\n###\n--- 'B'\n##\n###\n##\n" },
        { "CRLF, a byte order mark, blank lines between glyphs and at the end",
          "\xEF\xBB\xBF\r\n--- 'A'\r\n.#.\r\n#.#\r\n###\r\n\r\n\r\n--- "
          "'B'\r\n##.\r\n###\r\n##.\r\n\n\n" },
        { "no final line feed", "--- 'A'\n.#.\n#.#\n###\n--- 'B'\n##.\n###\n##." },
    };
    for (const auto &[name, text] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(readSheet(text), expected);
    }
    // An empty line inside a glyph is a clear row.
    EXPECT_EQ(readSheet("--- 'A'\n#\n\n#\n").front().picture, pictureOf("#\n.\n#\n"));
}

TEST(GlyphSheet, RefusesBadSheetsNamingLineAndColumn)
{
    const std::pair<std::string, std::string> cases[] = {
        { "",
          "line 1, column 1: the sheet has no glyph; each glyph starts with a header such as "
          "\"--- 'A' U+0041\"" },
        { "#.#\n--- 'A'\n#\n",
          "line 1, column 1: expected a glyph header such as \"--- 'A' U+0041\" before the first "
          "row" },
        { "--- 'A'\n###\n--- 'B'\n####\n",
          "line 4, column 4: this row of 'B' U+0042 is wider than the sheet's cell 3x1 (from its "
          "first glyph)" },
        { "--- 'A'\n###\n--- 'B'\n###\n###\n",
          "line 5, column 1: 'B' U+0042 has more rows than the sheet's cell 3x1 (from its first "
          "glyph)" },
        { "--- 'A'\n###\n###\n--- 'B'\n##\n##\n",
          "line 4, column 1: 'B' U+0042 is 2x2, but the sheet's cell is 3x2 (from its first "
          "glyph); every glyph has the same size" },
        { "--- 'A'\n#\n--- 'B'\n#\n--- U+0041\n#\n",
          "line 5, column 5: 'A' U+0041 is already in the sheet, at line 1" },
        { "--- 'A' U+0042\n#\n",
          "line 1, column 5: the character 'A' is U+0041, but the header "
          "says U+0042" },
        { "--- U+D800\n#\n",
          "line 1, column 5: 'U+D800' is no code point; write U+ and 4 to 6 hex "
          "digits, U+0000 to U+10FFFF without the surrogates" },
        { "--- U+41\n#\n",
          "line 1, column 5: 'U+41' is no code point; write U+ and 4 to 6 hex "
          "digits, U+0000 to U+10FFFF without the surrogates" },
        { "--- 'AB'\n#\n",
          "line 1, column 7: expected the closing quote after one character, found 'B'" },
        { "--- 'A' #\n#\n",
          "line 1, column 9: unexpected '#' in the glyph header; a header is '---', the character "
          "in quotes and/or its code point, such as \"--- 'A' U+0041\"" },
        { "---\n#\n",
          "line 1, column 4: the glyph header names no character; write it in quotes "
          "and/or as a code point, such as \"--- 'A' U+0041\"" },
        { "--- 'A'\n--- 'B'\n#\n",
          "line 1, column 1: 'A' U+0041 has no rows; its pixels follow its header, one line a "
          "row" },
        { "--- 'Ж'\n#?\n",
          "line 2, column 2: unexpected '?' in a glyph row; a set pixel is '#', 'X', 'x' or '1', a "
          "clear one '.', '0' or a blank" },
        { "--- 'A'\n" + std::string(256, '#') + "\n",
          "line 2, column 256: this row of 'A' U+0041 is wider than 255 pixels" },
        { "--- 'A'\n" + std::string(256, '\n') + "#\n",
          "line 258, column 1: 'A' U+0041 is taller than 255 rows" },
        { "--- 'A'\n" + std::string(1100, '#') + "\n",
          "line 2, column 1025: the line is longer than 1024 bytes; no glyph header or row is" },
    };
    for (const auto &[text, message] : cases) {
        // The first text is empty, which substr accepts from position 0; only a start beyond the
        // end would throw.
        SCOPED_TRACE(text.substr(0, 40));
        try {
            readSheet(text);
            ADD_FAILURE() << "read without complaint";
        } catch (const InputError &error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

// Endless line feeds: nothing to keep, so only the byte bound can end them.
class EndlessLines : public ByteSource
{
public:
    // Fills the whole buffer on each call and so never signals an end of input; a reader without a
    // bound would loop on it forever.
    std::size_t read(char *buffer, std::size_t size) override
    {
        std::memset(buffer, '\n', size);
        served += size;
        return size;
    }
    // Counts the bytes handed out, including those the reader fetched but had not looked at when
    // it stopped.
    std::size_t served = 0;
};

TEST(GlyphSheet, RefusesEndlessInputAtTheBound)
{
    EndlessLines source;
    // A limit of 1 MiB instead of the default 64 MiB keeps the test quick.
    EXPECT_THROW(readSheet(source, std::size_t(1) << 20), InputError);
    // The reader may fetch a block before it notices the bound, so up to 64 KiB more is allowed:
    // 1048576 + 65536 = 1114112 bytes.
    EXPECT_LE(source.served, (std::size_t(1) << 20) + 64 * 1024);
}

TEST(GlyphSheet, TellsASheetFromAPicture)
{
    EXPECT_TRUE(looksLikeSheet("--- 'A'\n#\n"));
    // The byte order mark and the empty lines, with either line ending, are passed over to reach
    // the first line that counts.
    EXPECT_TRUE(looksLikeSheet("\xEF\xBB\xBF\r\n\n--- U+0041\n#\n"));
    EXPECT_FALSE(looksLikeSheet("#..\n.#.\n"));
    // A plain PBM picture, which begins with "P1"; its text must go to the picture reader.
    EXPECT_FALSE(looksLikeSheet("P1 1 1 1"));
}

// A grey glyph of the depth whose levels run through every step, then back.
Picture greyRamp(int depth, int width, int height)
{
    Picture picture(width, height, depth);
    // Counts the pixels row by row and starts again at 0 after the top level. At 2 bits and 7
    // pixels a row, pixel (0, 1) is number 7 and gets 7 % 4 = 3.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setLevel(x, y, (x + y * width) % (picture.maxLevel() + 1));
    return picture;
}

TEST(GlyphSheet, GreySheetsComeBackAtEveryDepth)
{
    for (int depth : { 2, 4, 8 }) {
        SCOPED_TRACE(depth);
        Font font;
        font.lineHeight = 19;
        // The 35 pixels of 'A' only reach level 34 at 8 bits; the 255 x 3 = 765 pixels of the
        // third glyph run through all 256. The empty glyph is given the depth too, because the
        // glyphs of a font share one.
        font.glyphs = { { U'A', greyRamp(depth, 7, 5), GlyphMetrics { 0, 5, 8 } },
                        { U' ', Picture(0, 0, depth), GlyphMetrics { 0, 0, 4 } },
                        { U'Ж', greyRamp(depth, 255, 3), GlyphMetrics { -1, 2, 255 } } };
        const std::string sheet = writeFontSheet(font);
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix and fixes the order: depth first, then line height.
        EXPECT_EQ(sheet.rfind("bpp " + std::to_string(depth) + "\nline-height 19\n", 0), 0u);
        EXPECT_TRUE(looksLikeSheet(sheet));
        EXPECT_EQ(readFontSheet(sheet), font);
    }
    // Fixed cells in grey too.
    const GlyphList cells = { { U'a', greyRamp(4, 5, 8) }, { U'b', greyRamp(4, 5, 8) } };
    // A list has no line height to write but still needs its "bpp 4" line, without which the hex
    // digits would be read as black-and-white art.
    EXPECT_EQ(readSheet(writeSheet(cells)), cells);
}

TEST(GlyphSheet, ReadsGreyRowsAsPeopleWriteThem)
{
    // Both cases of a digit give the same level, and blanks count as no ink just as '.' does.
    const Font font = readFontSheet("bpp 4\n"
                                    "--- 'A' U+0041\n"
                                    "0fF.\n"
                                    "a9  \n");
    // An ASSERT ends the test here, before glyphs[0] would be read from an empty list.
    ASSERT_EQ(font.glyphs.size(), 1u);
    const Picture &a = font.glyphs[0].picture;
    ASSERT_EQ(a.depth(), 4);
    ASSERT_EQ(a.width(), 4);
    const int expected[2][4] = { { 0, 15, 15, 0 }, { 10, 9, 0, 0 } };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(a.level(x, y), expected[y][x]) << x << "," << y;

    // Six characters make three pixels at 8 bits: "..", "80" and "fF", the last with mixed case.
    const Font eight = readFontSheet("bpp 8\n--- U+0041\n..80fF\n");
    EXPECT_EQ(eight.glyphs[0].picture.level(0, 0), 0);
    EXPECT_EQ(eight.glyphs[0].picture.level(1, 0), 0x80);
    EXPECT_EQ(eight.glyphs[0].picture.level(2, 0), 0xFF);
    // A black-and-white sheet may say so.
    EXPECT_EQ(readSheet("bpp 1\n--- 'A'\n#.\n")[0].picture, readPicture("#.\n"));
}

TEST(GlyphSheet, RefusesBadGreySheetsNamingLineAndColumn)
{
    struct BadCase
    {
        const char *name;
        std::string text;
        std::string message;
    };
    // In ".34" the '3' is still a level at 2 bits and the '4' at column 3 is the first that is
    // not. "FFF" holds one whole pixel, and the error points at column 3, where the second one
    // starts. A second "bpp 2" is refused although it repeats the same depth.
    const std::vector<BadCase> cases = {
        { "a level above 2 bits", "bpp 2\n--- 'A'\n.34\n",
          "line 3, column 3: the level 4 is above 3, the most ink at 2 bits a pixel" },
        { "half a pixel at 8 bits", "bpp 8\n--- 'A'\nFFF\n",
          "line 3, column 3: this row of 'A' U+0041 ends in half a pixel; at 8 bits a pixel is "
          "two hex digits" },
        { "an art character in a grey sheet", "bpp 4\n--- 'A'\n.#\n",
          "line 3, column 2: unexpected '#' in a glyph row of 4 bits a pixel; a pixel is a hex "
          "digit, '.' for no ink" },
        { "a depth of 3", "bpp 3\n--- 'A'\n1\n",
          "line 1, column 5: expected the bits a pixel after 'bpp': 1, 2, 4 or 8" },
        { "the depth after a glyph", "--- 'A'\n#\nbpp 2\n",
          "line 3, column 1: the depth belongs before the first glyph, where it holds for all" },
        { "the depth twice", "bpp 2\nbpp 2\n--- 'A'\n1\n",
          "line 2, column 1: the depth comes twice, here and at line 1" },
        { "a grey row wider than its box", "bpp 2\n--- 'A' left=0 top=1 advance=2 size=1x1\n12\n",
          "line 3, column 2: this row of 'A' U+0041 is wider than its size=1x1" },
    };
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            readFontSheet(c.text);
            ADD_FAILURE() << "no error";
        } catch (const InputError &error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

} // namespace
