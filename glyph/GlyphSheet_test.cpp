// SPDX-License-Identifier: MIT
#include "GlyphSheet.h"

#include "InputError.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace rastercode;

namespace {

// Checks the text form of glyph sheets from both sides: glyphs written by writeSheet must come
// back equal through readSheet, and hand-written variants must read as the same glyph list. Bad
// sheets are compared with their full error message, so a change of wording, line or column in the
// reader shows up here. Art for expected glyphs goes through readPicture, a separate reader, so
// those expectations do not depend on the sheet reader under test. A source without an end checks
// the byte bound, and the last test covers telling a sheet from a picture.
Picture pictureOf(std::string_view art)
{
    return readPicture(art);
}

TEST(GlyphSheet, WritesAndReadsBackEveryKindOfCharacter)
{
    Picture full(16, 16);
    // Column i goes with row 15 - i, so the line rises from bottom left to top right; a sheet read
    // upside down would not compare equal.
    for (int i = 0; i < 16; ++i)
        full.setPixel(i, 15 - i, true);
    Picture corner(16, 16);
    // Fifteen clear rows come before the only set pixel, so a writer or reader that dropped
    // leading clear rows would fail.
    corner.setPixel(15, 15, true);
    const GlyphList glyphs = {
        { U'\'', full }, // the quote itself
        { 0x07, corner }, // a control: no quoted form
        { U'Ж', full },
        { 0x1F600, corner }, // beyond the BMP
        { U' ', Picture(16, 16) }, // all clear
    };
    const std::string sheet = writeSheet(glyphs);
    // The quote is not escaped: it stands between two more quotes, and the reader has to take the
    // middle one as the character.
    EXPECT_TRUE(sheet.starts_with("--- ''' U+0027\n")) << sheet;
    EXPECT_NE(sheet.find("\n--- U+0007\n"), std::string::npos);
    EXPECT_NE(sheet.find("\n--- 'Ж' U+0416\n"), std::string::npos);
    // The four bytes are the UTF-8 form of U+1F600, and the code point is written with five digits
    // rather than padded or cut to four.
    EXPECT_NE(sheet.find("\n--- '\xF0\x9F\x98\x80' U+1F600\n"), std::string::npos);
    EXPECT_EQ(readSheet(sheet), glyphs);
}

TEST(GlyphSheet, HoldsGlyphsOfUpTo255Pixels)
{
    const std::pair<int, int> sizes[] = { { 255, 255 }, { 17, 3 }, { 200, 1 }, { 1, 255 } };
    for (const auto &[width, height] : sizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        Picture picture(width, height);
        // Running to the longer side with both indices wrapped puts a pixel in each column and
        // each row: for 17x3, i = 16 gives column 16, row 1.
        for (int i = 0; i < std::max(width, height); ++i)
            picture.setPixel(i % width, i % height, true);
        // The diagonal of a square is the same with columns and rows swapped; this extra corner
        // makes such a swap visible.
        picture.setPixel(width - 1, 0, true);
        const GlyphList glyphs = { { U'A', picture }, { U'B', Picture(width, height) } };
        EXPECT_EQ(readSheet(writeSheet(glyphs)), glyphs);
    }
}

TEST(GlyphSheet, ReadsWhatPeopleWrite)
{
    const GlyphList expected = {
        { U'A', pictureOf(".#.\n#.#\n###\n") },
        { U'B', pictureOf("##.\n###\n##.\n") },
    };
    // Each text spells the same two 3x3 glyphs. In the short-row case " 1" becomes ".#." because
    // the longest row of the glyph sets its width.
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
        // Only the first 40 bytes label the case, which keeps the generated rows of 256 and 1100
        // pixels out of the output.
        SCOPED_TRACE(text.substr(0, 40));
        try {
            readSheet(text);
            // Without this a bad sheet that was accepted would pass the test, as no exception
            // means no comparison.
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
    // Fills the whole buffer on each call and never reports fewer bytes, so the reader sees no end
    // of input.
    std::size_t read(char *buffer, std::size_t size) override
    {
        std::memset(buffer, '\n', size);
        served += size;
        return size;
    }
    std::size_t served = 0;
};

TEST(GlyphSheet, RefusesEndlessInputAtTheBound)
{
    EndlessLines source;
    EXPECT_THROW(readSheet(source, std::size_t(1) << 20), InputError);
    // The reader may fetch a block before it notices the limit, so up to 64 KiB over the 1 MiB
    // bound is accepted.
    EXPECT_LE(source.served, (std::size_t(1) << 20) + 64 * 1024);
}

TEST(GlyphSheet, TellsASheetFromAPicture)
{
    EXPECT_TRUE(looksLikeSheet("--- 'A'\n#\n"));
    // A byte order mark and empty lines, with either line ending, must be skipped before the
    // dashes are looked for.
    EXPECT_TRUE(looksLikeSheet("\xEF\xBB\xBF\r\n\n--- U+0041\n#\n"));
    EXPECT_FALSE(looksLikeSheet("#..\n.#.\n"));
    EXPECT_FALSE(looksLikeSheet("P1 1 1 1"));
}

} // namespace
